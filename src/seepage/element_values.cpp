// Element-centre values of the seepage state.
#include <cmath>

#include "elements/quad.hpp"
#include "seepage/seepage.hpp"

namespace geo {

void CALC_ELEMENT_SE(const Model& m, const FArray1<double>& hA, const FArray1<double>& hB, FArray1<double>& seB,
                     FArray1<double>& heB, FArray1<double>& seA, FArray1<double>& heA) {
    const int nem = m.c.nem;
    for (auto* v : {&seB, &heB, &seA, &heA}) v->resize(nem, 0.0);
    const double N = CALC_SHAPE_Q4(4, 1, 0.0, 0.0);  // every shape function is 1/4 at the centre
    for (int e = 1; e <= nem; ++e) {
        const int mat = m.ie(e, 5);
        double a = 0.0, b = 0.0;
        for (int k = 1; k <= 4; ++k) {
            a += N * hA(m.ie(e, k));
            b += N * hB(m.ie(e, k));
        }
        heA(e) = a;
        heB(e) = b;
        seA(e) = seepage_se(m, mat, a);
        seB(e) = seepage_se(m, mat, b);
    }
}

}  // namespace geo
