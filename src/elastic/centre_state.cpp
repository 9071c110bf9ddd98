#include "elastic/centre_state.hpp"

#include "elastic/elastic.hpp"
#include "elements/quad.hpp"

namespace geo {

void elastic_centre_state(const Model& m, const FArray1<double>& d, int el, rec::Unit& out, double eps[3],
                          double sig[3]) {
    double x[4], y[4], dinv[2][2], det, B[3][8], ue[8], D[3][3];
    GET_ELEMENT_COORDS(x, y, m.xy, m.ie, el);
    jacob(dinv, det, x, y, 0.0, 0.0, el, out);
    FORM_QUAD_B(B, 0.0, 0.0, dinv);
    GATHER_NODE_DOFS(ue, d, m.ie, el);
    element_rows(B, 3, ue, eps);
    FORM_ELASTIC_D(D, m.e, m.poi, m.ie(el, 5));
    for (int r = 0; r < 3; ++r) sig[r] = D[r][0] * eps[0] + D[r][1] * eps[1] + D[r][2] * eps[2];
}

}  // namespace geo
