// Nodal forces of the pore-water pressure, added to the body force.
#include <cmath>
#include <string>

#include "elements/line.hpp"
#include "elements/quad.hpp"
#include "io/table.hpp"
#include "material/strength.hpp"
#include "static/structures.hpp"
#include "static/water.hpp"

namespace geo {

void CALC_WATER_BODY_FORCE(const Model& m, RunState& rs, const FArray1<double>& p, const FArray1<double>& vel,
                           double factor, rec::Unit& out, int selector, int kout, int istep) {
    static const rec::Layout Lhead("(/,3X,'Water Body force vector (& Void water pressure)')");
    static const rec::Layout Lrule("(3X,A)");
    static const rec::Layout Lcols("(10X,'- Bf x -',7X,'- Bf y -',7X,'- Uw x -',7X,'- Uw y -')");
    static const rec::Layout Lrow("(I5,4E15.5)");

    const int neq = m.c.neq;
    // The water part alone, for the listing.
    FArray1<double> w(neq, 0.0);

    // A pressure constant over the element: B^T (1, 1, 0) p det summed over
    // the fixed 2 x 2 rule, in the order x1, y1 ... x4, y4.
    const GaussRule& g = gauss_two_point();
    for (int e = 1; e <= m.c.nem; ++e) {
        const double pe = p(e);
        double x[4], y[4];
        GET_ELEMENT_COORDS(x, y, rs.xy, m.ie, e);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) {
                double dinv[2][2], det = 0.0, B[3][8];
                jacob(dinv, det, x, y, g.xi[i], g.xi[j], e, out);
                FORM_QUAD_B(B, g.xi[i], g.xi[j], dinv);
                for (int a = 0; a < 8; ++a) {
                    const int q = m.lm(e, a / 2 + 1, a % 2 + 1);
                    if (q == 0) continue;
                    const double f = pe * det * (B[0][a] + B[1][a]);
                    rs.bodyf(q) += f;
                    w(q) += f;
                }
            }
    }

    // Joint elements: the water pressure "Uw-dis" (when not a suction) on
    // the joint, u (L/2) T^T (1, 1), turned onto the two sides by the joint's
    // B at each point of the fixed two-point rule. B takes its orientation
    // from the faster side of the velocity field `vel`, so a joint whose
    // sides move at equal speed receives nothing.
    if (m.ctl.joints()) {
        const double F = strength_divisor(m.ctl, factor);
        for (int k = 1; k <= m.c.ndm; ++k) {
            const double u = m.uwdis(k);
            const double psi = reduced_angle(m.phidd(m.ldis(k, 5)), F);
            double T[2][2], half;
            FORM_LINE_ROTATION(rs.xy, m.ldis, k, T, half);
            const double t1 = u >= 0.0 ? u * half * (T[0][0] + T[1][0]) : 0.0;
            const double t2 = u >= 0.0 ? u * half * (T[0][1] + T[1][1]) : 0.0;
            for (int i = 0; i < 2; ++i) {
                double norm, h[2], B[2][8];
                FORM_JOINT_KINEMATICS(m, k, g.xi[i], psi, T, vel, norm, h, B);
                for (int a = 0; a < 8; ++a) {
                    const int q = m.lmd(k, a / 2 + 1, a % 2 + 1);
                    if (q == 0) continue;
                    const double f = B[0][a] * t1 + B[1][a] * t2;
                    rs.bodyf(q) += f;
                    w(q) += f;
                }
            }
        }
    }

    if (selector != 1) return;
    if (kout < 1 || kout > rs.outstep.size() || istep != rs.outstep(kout)) return;
    out.write(Lhead);
    out.write(Lrule, {std::string(47, '-')});
    out.write(Lcols);
    // A zero of either sign is listed as 0.0.
    auto at = [](const FArray1<double>& v, int q) { return q != 0 && v(q) != 0.0 ? v(q) : 0.0; };
    rec::write_table(out, nullptr, m.c.ntdof / 2, [&](long n, std::string& a, std::string&) {
        const int qx = m.nld(2 * n - 1), qy = m.nld(2 * n);
        const double bx = at(rs.bodyf, qx), by = at(rs.bodyf, qy);
        if (bx == 0.0 && by == 0.0) return;
        rec::format_records(a, Lrow, {static_cast<int>(n), bx, by, at(w, qx), at(w, qy)});
    });
}

}  // namespace geo
