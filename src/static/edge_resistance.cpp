// Edge-resistance pairs: two nodes joined by a purely cohesive rigid-plastic
// link with no length, no Gauss weight and no friction term.
#include <algorithm>
#include <cmath>

#include "material/strength.hpp"
#include "static/structures.hpp"

namespace geo {

void ASSEMBLE_EDGE_RESISTANCE(const Model& m, const FArray1<double>& vel, double factor, DeformationSystem& sys) {
    static const double kLink[4][4] = {{1, 0, -1, 0}, {0, 1, 0, -1}, {-1, 0, 1, 0}, {0, -1, 0, 1}};
    const int njm = m.c.njm, neq = m.c.neq;
    const double F = strength_divisor(m.ctl, factor);
    const double normdl = m.p.normdl;
    for (int i = 1; i <= njm; ++i) {
        const int eq[4] = {m.lmj(i, 1, 1), m.lmj(i, 1, 2), m.lmj(i, 2, 1), m.lmj(i, 2, 2)};
        double v[4];
        for (int a = 0; a < 4; ++a) v[a] = eq[a] != 0 ? vel(eq[a]) : 0.0;
        const double dx = v[2] - v[0], dy = v[3] - v[1];
        const double dv = std::sqrt(dx * dx + dy * dy);
        // The link dissipates chi/F |dv|: its secant stiffness is chi/F over
        // the relative speed, floored at "Norm of discon line".
        const double k = (m.chij(m.ljnt(i, 3)) / F) / std::max(normdl, dv);
        for (int a = 0; a < 4; ++a) {
            const int r = eq[a];
            if (r == 0) continue;
            for (int b = 0; b < 4; ++b) {
                const int c = eq[b];
                const double e = k * kLink[a][b];
                if (c != 0 && e != 0.0 && c >= r) ADD_DEFORMATION_ENTRY(sys, sys.ad, neq, r, c, e);
            }
        }
    }
}

}  // namespace geo
