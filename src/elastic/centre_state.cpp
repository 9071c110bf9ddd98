#include "elastic/centre_state.hpp"

#include <algorithm>
#include <climits>

#include "core/fp_mode.hpp"
#include "elastic/elastic.hpp"
#include "elements/quad.hpp"

namespace geo {

namespace {

// Meshes below this many elements are computed on the calling thread: a
// team costs more than it saves there.
constexpr int kParallelMinElements = 4096;

// Strain and stress of element el; false (nothing set) where its centre is
// degenerate.
bool centre_state(const Model& m, const FArray1<double>& d, int el, double eps[3], double sig[3]) {
    double x[4], y[4], dinv[2][2], det, B[3][8], ue[8], D[3][3];
    GET_ELEMENT_COORDS(x, y, m.xy, m.ie, el);
    if (!jacob_checked(dinv, det, x, y, 0.0, 0.0)) return false;
    FORM_QUAD_B(B, 0.0, 0.0, dinv);
    GATHER_NODE_DOFS(ue, d, m.ie, el);
    element_rows(B, 3, ue, eps);
    FORM_ELASTIC_D(D, m.e, m.poi, m.ie(el, 5));
    for (int r = 0; r < 3; ++r) sig[r] = D[r][0] * eps[0] + D[r][1] * eps[1] + D[r][2] * eps[2];
    return true;
}

}  // namespace

void elastic_centre_state(const Model& m, const FArray1<double>& d, int el, rec::Unit& out, double eps[3],
                          double sig[3]) {
    if (centre_state(m, d, el, eps, sig)) return;
    // The report of the degenerate centre: jacob writes its block and stops.
    double x[4], y[4], dinv[2][2], det;
    GET_ELEMENT_COORDS(x, y, m.xy, m.ie, el);
    jacob(dinv, det, x, y, 0.0, 0.0, el, out);
}

void elastic_centre_states(const Model& m, const FArray1<double>& d, rec::Unit& out, FArray2<double>* strain,
                           FArray2<double>& stress) {
    const int nem = m.c.nem;
    stress.resize(nem, 3);
    if (strain) strain->resize(nem, 3);
    int failed = INT_MAX;  // lowest degenerate element
#pragma omp parallel if (nem >= kParallelMinElements) reduction(min : failed)
    {
        enable_flush_to_zero();
#pragma omp for schedule(static)
        for (int el = 1; el <= nem; ++el) {
            double eps[3], sig[3];
            if (!centre_state(m, d, el, eps, sig)) {
                failed = std::min(failed, el);
                continue;
            }
            for (int r = 0; r < 3; ++r) {
                if (strain) (*strain)(el, r + 1) = eps[r];
                stress(el, r + 1) = sig[r];
            }
        }
    }
    if (failed != INT_MAX) {
        double eps[3], sig[3];
        elastic_centre_state(m, d, failed, out, eps, sig);
    }
}

}  // namespace geo
