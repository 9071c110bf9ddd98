// Gravity body force: the weight of every element spread onto the y
// equations of its corners by the fixed 2 x 2 rule, scaled by the cosine of
// the slope inclination (the model is drawn in the slope's own axes).
#include <cmath>
#include <string>
#include "elements/quad.hpp"
#include "loads/loads.hpp"

namespace geo {

void CALC_BODY_FORCE(const Model& m, RunState& rs, const FArray1<double>& ev, const FArray1<double>& se, rec::Unit& out,
                     int istep, int selector, int kout) {
    static const rec::Layout no_head("(/,3X,'Not Body force vector')");
    static const rec::Layout no_rule("(3X,'---------------------')");
    static const rec::Layout head(
        "(/,3X,'Body force vector   Slope inclination(Positive is counterclockwise )',3X,F10.5)");
    static const rec::Layout rule("(3X,A)");
    static const rec::Layout row("(I5,2E15.5)");

    rs.bodyf.fill(0.0);

    if (m.ctl.body_weight()) {
        const GaussRule& g = gauss_two_point();
        // Shape functions at the four points, xi outer, eta inner.
        double N[2][2][4];
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                for (int k = 0; k < 4; ++k) N[i][j][k] = CALC_SHAPE_Q4(4, k + 1, g.xi[i], g.xi[j]);
        const double cs = std::cos(m.p.incl);
        const bool water = m.ctl.ground_water();
        for (int e = 1; e <= m.c.nem; ++e) {
            double x[4], y[4], dinv[2][2], det = 0.0;
            GET_ELEMENT_COORDS(x, y, rs.xy, m.ie, e);
            // Unit weight; with ground water the saturated pores add Se * e / (1 + e).
            double gw = m.ganma(m.ie(e, 5));
            if (water) gw = (gw * (1.0 + ev(e)) + se(e) * ev(e)) / (1.0 + ev(e));
            for (int i = 0; i < 2; ++i) {
                for (int j = 0; j < 2; ++j) {
                    jacob(dinv, det, x, y, g.xi[i], g.xi[j], e, out);
                    for (int k = 1; k <= 4; ++k) {
                        const int q = m.lm(e, k, 2);
                        if (q != 0) rs.bodyf(q) = rs.bodyf(q) - gw * det * N[i][j][k - 1] * cs;
                    }
                }
            }
        }
    }

    if (selector != 1) return;
    if (kout < 1 || kout > rs.outstep.size() || istep != rs.outstep(kout)) return;
    if (!m.ctl.gravity()) {
        out.write(no_head);
        out.write(no_rule);
        return;
    }
    out.write(head, {m.p.incl});
    out.write(rule, {std::string(68, '-')});
    const int nn = m.c.ntdof / 2;
    for (int n = 1; n <= nn; ++n) {
        const int ex = m.nld(2 * n - 1), ey = m.nld(2 * n);
        const double fx = ex != 0 ? rs.bodyf(ex) : 0.0;
        const double fy = ey != 0 ? rs.bodyf(ey) : 0.0;
        if (fx == 0.0 && fy == 0.0) continue;
        out.write(row, {n, fx, fy});
    }
}

void CALC_BODY_FORCE(const Model& m, RunState& rs, rec::Units& units, int istep, int selector, int kout) {
    CALC_BODY_FORCE(m, rs, m.ev, m.sat, units[iout], istep, selector, kout);
}

}  // namespace geo
