// Element-centre values of the seepage state.
#include <cmath>

#include "elements/quad.hpp"
#include "seepage/seepage.hpp"
#include "seepage/seepage_matrices.hpp"

namespace geo {

// Each element takes the mean of its four corner heads, each weight being 1/4 at the centre, for
// both head sets A and B. Each mean is then passed to seepage_se with the element's material from
// column 5 of ie. Example: corner heads -1, -1, -3, -3 give a centre head of -2.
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

namespace geo {

// The centre elevation is the mean of the four corner y coordinates, which sit at the even
// positions 2n of xy.
void CALC_ELEMENT_ELEVATION(const Model& m, const FArray1<double>& xy, FArray1<double>& ye) {
    const int nem = m.c.nem;
    ye.resize(nem, 0.0);
    const double N = CALC_SHAPE_Q4(4, 1, 0.0, 0.0);
    for (int e = 1; e <= nem; ++e) {
        double v = 0.0;
        for (int k = 1; k <= 4; ++k) v += N * xy(2L * m.ie(e, k));
        ye(e) = v;
    }
}

// The Darcy velocity at each element centre sums, over the corners, the global shape-function
// derivative times seepage_k's coefficient times that corner's total head.
void CALC_ELEMENT_VELOCITY(const Model& m, const FArray1<double>& xy, const FArray1<double>& h,
                           const FArray1<double>& he, const FArray1<double>& se, FArray2<double>& v,
                           rec::Unit& out) {
    const int nem = m.c.nem;
    v.resize(nem, 2, 0.0);
    double x[4], y[4], dinv[2][2], det, dN[2][4];
    for (int e = 1; e <= nem; ++e) {
        const int mat = m.ie(e, 5);
        GET_ELEMENT_COORDS(x, y, xy, m.ie, e);
        // The inverse Jacobian at the centre (0,0) is needed before the global derivatives can be
        // formed.
        jacob(dinv, det, x, y, 0.0, 0.0, e, out);
        CALC_GLOBAL_DERIV_Q4(dN, 0.0, 0.0, dinv);
        const double k = seepage_k(m, mat, he(e), se(e));
        for (int a = 1; a <= 4; ++a) {
            const double H = h(m.ie(e, a)) + y[a - 1];  // total head: pressure head plus elevation
            // The minus sign makes flow run down the head gradient: a total head that falls toward
            // +x gives a positive v(e,1).
            v(e, 1) = v(e, 1) - dN[0][a - 1] * k * H;
            v(e, 2) = v(e, 2) - dN[1][a - 1] * k * H;
        }
    }
}

}  // namespace geo
