/*
 * Computes the rigid-plastic stress state at an element's centre, evaluating everything at natural
 * coordinates (0, 0). plastic_centre_state builds the material matrix from the element velocities
 * and the strain rates from the total-dof vector, then multiplies them to get in-plane stresses.
 * It derives sz from those stresses, then I1 and J2. `capped` is only ever set, never cleared, so
 * the caller resets it and later passes it to warn_sz_cap.
 */
#include "material/centre_state.hpp"

#include <cmath>
#include <string>

#include "elements/quad.hpp"

namespace geo {

double out_of_plane_stress(int yield, double sx, double sy, double a, double hon, double nlconv, bool& capped) {
    const double mean = (sx + sy) / 2.0;
    if (yield == 1) {
        const double d = sy - sx;
        // For sx = sy the root vanishes and sz is the plain mean.
        return mean - 3.0 * a * std::sqrt(d * d / (4.0 * (1.0 - 3.0 * (a * a))));
    }
    // Other yield codes give sz = 0 and leave `capped` untouched.
    if (yield != 2) return 0.0;
    const double n = hon;
    // With n = 1 the power term is constant, so no iteration is needed.
    if (n == 1.0 || a == 0.0) return mean - 1.5 * a;
    const double d = sy - sx;
    const double q = 0.75 * ((a / n) * (a / n));
    double x = 0.0;
    for (int it = 1;; ++it) {
        const double xn = 0.25 * (d * d) + q * std::pow(x, 2.0 - 2.0 * n);
        // Equal iterates have settled, also where the relative change is 0/0.
        const bool settled = it >= 2 && (xn == x || 100.0 * std::abs(x - xn) / std::abs(xn) < nlconv);
        x = xn;
        if (settled) break;
        if (it >= kSzIterationCap) {
            capped = true;
            break;
        }
    }
    return mean - 1.5 * a / (n * std::pow(x, n - 1.0));
}

double stress_j2(const double sig[3], double sz, double& i1) {
    i1 = sig[0] + sig[1] + sz;
    const double p = i1 / 3.0;
    const double dx = sig[0] - p, dy = sig[1] - p, dz = sz - p;
    // Example: sig = {3, 0, 0}, sz = 0 gives i1 = 3, deviators 2, -1, -1, so j2 = 3.
    return 0.5 * (dx * dx + dy * dy + dz * dz + 2.0 * (sig[2] * sig[2]));
}

void plastic_centre_state(const PlasticInputs& in, int e, const FArray1<double>& vel, const FArray1<double>& u,
                          rec::Unit& out, CentreStress& cs, bool& capped) {
    const Model& m = in.m;
    double x[4], y[4], dinv[2][2], det, B[3][8], ue[8], ud[8], D[3][3];
    GET_ELEMENT_COORDS(x, y, in.rs.xy, m.ie, e);
    jacob(dinv, det, x, y, 0.0, 0.0, e, out);
    FORM_QUAD_B(B, 0.0, 0.0, dinv);
    GATHER_ELEMENT_DOFS(ue, vel, m.lm, e);
    plastic_d_sum(in, e, B, ue, D);
    GATHER_NODE_DOFS(ud, u, m.ie, e);
    element_rows(B, 3, ud, cs.eps);
    // D comes from `vel` but eps from `u`, so the two vectors must describe the same state.
    for (int r = 0; r < 3; ++r) cs.sig[r] = D[r][0] * cs.eps[0] + D[r][1] * cs.eps[1] + D[r][2] * cs.eps[2];
    const int mat = m.ie(e, 5);
    cs.sz = out_of_plane_stress(m.ctl.icon[2], cs.sig[0], cs.sig[1], m.phid(mat), m.p.hon, m.p.nlconv, capped);
    cs.j2 = stress_j2(cs.sig, cs.sz, cs.i1);
}

void warn_sz_cap(bool& warned, rec::Units& units) {
    if (warned) return;
    warned = true;
    static const rec::Layout L("(A)");
    units.console().write(L, {"warning: the out-of-plane stress of the \"High order\" yield function did not settle in " +
                              std::to_string(kSzIterationCap) + " iterations; the last iterate is used"});
}

}  // namespace geo
