// Listing of the elastic beam results: beam-node displacements and rotations,
// and the axial strain, curvature, axial force and moment at each beam centre.
#include "elastic/elastic.hpp"
#include "elements/beam_tables.hpp"
#include "elements/line.hpp"

namespace geo {

// Copies u into a vector d and rotates each beam's end values to the beam axis. It then evaluates
// strain and force at the beam centre and hands both to the beam tables.
void WRITE_BEAM_RESULTS(const Model& m, const FArray1<double>& u, rec::Unit& out) {
    const int ntdof = m.c.ntdof, nbnode = m.c.nbnode, nbeam = m.c.nbeam;
    const int nfdof = m.c.nfdof, neq = m.c.neq;
    // Only equations nfdof+1..neq with a nonzero nlr are copied, each to entry nlr(k). Every other
    // entry of d stays 0.0.
    FArray1<double> d(ntdof + 3L * nbnode, 0.0);
    for (int k = nfdof + 1; k <= neq; ++k)
        if (m.nlr(k) != 0) d(m.nlr(k)) = u(k);

    FArray2<double> strain(nbeam, 2), force(nbeam, 2);
    for (int b = 1; b <= nbeam; ++b) {
        double T[6][6], B[2][6], D[2][2], h, g[6], loc[6];
        FORM_BEAM_ROTATION(b, m.xy, m.lbeam, T);
        for (int node = 1; node <= 2; ++node)
            for (int dof = 1; dof <= 3; ++dof) {
                const int eq = m.lmb(b, node, dof);
                // Slot 3(node-1)+dof-1 holds the value of that beam dof; for example, node 2, dof
                // 1 is slot 3. A dof with no equation number contributes 0.0.
                g[3 * (node - 1) + dof - 1] = eq != 0 ? d(m.nlr(eq)) : 0.0;
            }
        for (int r = 0; r < 6; ++r) {
            double s = 0.0;
            for (int c = 0; c < 6; ++c) s += T[r][c] * g[c];
            loc[r] = s;
        }
        // B is taken at xi = 0, the beam centre. h is not used here.
        FORM_BEAM_B(b, 0.0, B, m.xy, m.lbeam, h);
        FORM_BEAM_SECTION(m, b, D);
        double eps[2];
        for (int r = 0; r < 2; ++r) {
            double s = 0.0;
            for (int c = 0; c < 6; ++c) s += B[r][c] * loc[c];
            eps[r] = s;
        }
        strain(b, 1) = eps[0];
        strain(b, 2) = eps[1];
        // With the section's off-diagonal terms 0, the axial force is EA times the axial strain,
        // and the moment is EI times the curvature.
        force(b, 1) = D[0][0] * eps[0] + D[0][1] * eps[1];
        force(b, 2) = D[1][0] * eps[0] + D[1][1] * eps[1];
    }

    write_beam_tables(out, {BeamValues::displacement, d, ntdof, nbnode, strain, force});
}

}  // namespace geo
