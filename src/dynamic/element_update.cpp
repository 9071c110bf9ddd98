// Element update of a non-converged inner iteration: under the
// non-associated flow rule the plastic potential of every element is moved
// to pass through the element's current stress point, so that the next
// assembly uses it. J2 and strength down belong to the step close.
#include <cmath>

#include "dynamic/dynamic_analysis.hpp"
#include "material/centre_state.hpp"
#include "model/drucker_prager.hpp"

namespace geo {

void UPDATE_DYNAMIC_ELEMENTS(const Model& m, RunState& rs, DynamicState& st, rec::Unit& out) {
    const Controls& ctl = m.ctl;
    if (ctl.associated()) return;
    const int nem = m.c.nem;
    const PlasticInputs in = st.plastic(m, rs);
    const int soften = ctl.strain_softening();
    for (int e = 1; e <= nem; ++e) {
        const int mat = m.ie(e, 5);
        double x[4], y[4], dinv[2][2], det, B[3][8], ue[8], D[3][3], eps[3], sig[3];
        GET_ELEMENT_COORDS(x, y, rs.xy, m.ie, e);
        jacob(dinv, det, x, y, 0.0, 0.0, e, out);
        FORM_QUAD_B(B, 0.0, 0.0, dinv);
        // One velocity (the Wilson-point velocity) gives both the matrices
        // and the strain rates.
        GATHER_ELEMENT_DOFS(ue, rs.vel, m.lm, e);
        plastic_d_sum(in, e, B, ue, D);
        element_rows(B, 3, ue, eps);
        for (int r = 0; r < 3; ++r) sig[r] = D[r][0] * eps[0] + D[r][1] * eps[1] + D[r][2] * eps[2];
        // The Drucker-Prager out-of-plane stress for both yield functions.
        const double a = !ctl.strength_down() ? m.phid(mat) : soften ? rs.alhf(e) : 0.0;
        bool capped = false;
        const double sz = out_of_plane_stress(1, sig[0], sig[1], a, m.p.hon, m.p.nlconv, capped);
        const double i1 = sig[0] + sig[1] + sz;
        if (!ctl.strength_down()) {
            if (ctl.dry())
                rs.ekpsi(e) = potential_through_stress_point(m.chi(mat), m.phi(mat), m.phid(mat), i1);
            else if (ctl.ground_water())
                st.ekpw(e) = potential_through_stress_point(st.ekw(e), m.phi(mat), m.phid(mat), i1);
        } else if (soften) {
            rs.gkd(e) = potential_through_stress_point(rs.gkei(e), rs.alhf(e), rs.alhd(e), i1);
        }
    }
}

}  // namespace geo
