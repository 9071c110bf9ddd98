// Trial ("false") update of an outer pass: the nodes are moved to where the
// current acceleration estimate takes them at the Wilson point, so that the
// forces, the mass and the element matrices of the pass are built on that
// geometry, and every element gets the density of the trial geometry.
#include <cmath>
#include <string>

#include "core/stop.hpp"
#include "dynamic/dynamic_analysis.hpp"
#include "io/units.hpp"

namespace geo {

namespace {

using rec::Layout;

constexpr double kDetMin = 1e-20;  // the threshold of jacob
constexpr double kG0 = 0.577350269189626;

// An element that turns over in the trial geometry: the step would have to
// be cut and repeated with a shorter time step.
[[noreturn]] void turned_over(const DynamicState& st, int e, double detF, double dc, rec::Unit& out) {
    static const Layout L("(A)");
    char buf[160];
    std::snprintf(buf, sizeof buf, "det F = %.7E, centre Jacobian determinant %.7E", detF, dc);
    const std::string msg = "Dynamic analysis, step " + std::to_string(st.istep) + ": element " + std::to_string(e) +
                            " turns over in the trial geometry (" + buf +
                            "); the time-step cut that repeats such a step is not available in this version";
    out.write(L, {msg});
    throw RunStop(msg, 2);
}

}  // namespace

void FORM_QUAD_GRADIENT(double G[4][8], double xi, double eta, const double dinv[2][2]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c) G[r][c] = 0.0;
    for (int k = 1; k <= 4; ++k) {
        const double a = CALC_SHAPE_DERIV_Q4(4, k, 1, xi, eta);
        const double b = CALC_SHAPE_DERIV_Q4(4, k, 2, xi, eta);
        const double dx = dinv[0][0] * a + dinv[0][1] * b;
        const double dy = dinv[1][0] * a + dinv[1][1] * b;
        G[0][2 * k - 2] = dx;
        G[1][2 * k - 1] = dy;
        G[2][2 * k - 2] = dy;
        G[3][2 * k - 1] = dx;
    }
}

void jacobtf(double dinv[2][2], double& det, const double x[4], const double y[4], double xi, double eta,
             int elem, rec::Unit& out, double dt) {
    static const Layout L1("(/,10X,\"volume of this element is too small(jacobtf)\")");
    static const Layout L2("(\"JACOB VALUE\",2E30.10)");
    static const Layout L3("(\"Element No.\",I5)");
    static const Layout L4("(\"No.\",I2,2X,\"x=\",F10.5,2X,\"y=\",F10.5)");
    double j11 = 0.0, j12 = 0.0, j21 = 0.0, j22 = 0.0;
    for (int k = 1; k <= 4; ++k) {
        const double a = CALC_SHAPE_DERIV_Q4(4, k, 1, xi, eta);
        const double b = CALC_SHAPE_DERIV_Q4(4, k, 2, xi, eta);
        j11 += a * x[k - 1];
        j12 += a * y[k - 1];
        j21 += b * x[k - 1];
        j22 += b * y[k - 1];
    }
    det = j11 * j22 - j12 * j21;
    if (det <= kDetMin) {
        out.write(L1);
        out.write(L2, {det, dt});
        out.write(L3, {elem});
        for (int k = 1; k <= 4; ++k) out.write(L4, {k, x[k - 1], y[k - 1]});
    }
    if (det != 0.0) {
        dinv[0][0] = j22 / det;
        dinv[1][0] = -j21 / det;
        dinv[0][1] = -j12 / det;
        dinv[1][1] = j11 / det;
    } else {
        dinv[0][0] = dinv[0][1] = dinv[1][0] = dinv[1][1] = 0.0;
    }
}

void APPLY_FALSE_UPDATE(Model& m, DynamicState& st, rec::Units& units) {
    const int neq = m.c.neq, npm = m.c.npm, nem = m.c.nem;
    const double th = m.p.wtheta, dt = st.dtime;
    const double tau = th * dt;
    rec::Unit& out = units[iout];

    m.xy.fill(0.0);
    st.rho.fill(0.0);
    FArray1<double> dut(2L * npm, 0.0);
    for (int i = 1; i <= neq; ++i) {
        // Velocity at the Wilson point, and the displacement of the linear
        // acceleration rule over theta dt.
        m.vel(i) = st.vt(i) + 0.5 * th * dt * (st.accel(i) + st.at(i));
        const double du = st.vt(i) * tau + st.at(i) * (tau * tau) / 3.0 + st.accel(i) * (tau * tau) / 6.0;
        dut(m.nlr(i)) = du;
    }
    const bool finite = m.ctl.icon[1] == 5;
    for (int n = 1; n <= npm; ++n) {
        m.xy(2 * n - 1) = finite ? st.xyt(2 * n - 1) + dut(2 * n - 1) : st.xyt(2 * n - 1);
        m.xy(2 * n) = finite ? st.xyt(2 * n) + dut(2 * n) : st.xyt(2 * n);
    }

    if (!finite) {
        for (int e = 1; e <= nem; ++e) st.rho(e) = st.rho0(e);
        return;
    }
    for (int e = 1; e <= nem; ++e) {
        double x[4], y[4], dinv[2][2], dc, G[4][8], u[8];
        GET_ELEMENT_COORDS(x, y, m.xy, m.ie, e);
        jacobtf(dinv, dc, x, y, 0.0, 0.0, e, out, dt);
        FORM_QUAD_GRADIENT(G, 0.0, 0.0, dinv);
        for (int k = 1; k <= 4; ++k) {
            const long n = m.ie(e, k);
            u[2 * k - 2] = dut(2 * n - 1);
            u[2 * k - 1] = dut(2 * n);
        }
        double g[4];
        for (int r = 0; r < 4; ++r) {
            double s = 0.0;
            for (int c = 0; c < 8; ++c) s += G[r][c] * u[c];
            g[r] = s;
        }
        // Strain softening of the trial increment belongs here (icon(14) = 1
        // or -1); this version rejects it on input.
        const double detF = (1.0 + g[0]) * (1.0 + g[1]) - g[2] * g[3];
        st.rho(e) = st.rho0(e) * detF;
        bool marked = false;
        if (dc > 0.0) {
            // The element may fold at its corners while its centre is sound:
            // check the 2 x 2 points as well.
            static const double pts[4][2] = {{-kG0, -kG0}, {-kG0, kG0}, {kG0, -kG0}, {kG0, kG0}};
            for (const auto& p : pts) {
                double di[2][2], d;
                jacobtf(di, d, x, y, p[0], p[1], e, out, dt);
                if (d <= 0.0) marked = true;
            }
        }
        if (detF < 0.0 || dc <= 0.0 || marked) turned_over(st, e, detF, dc, out);
    }
    // No element turned over: the time step stands. (A call that had to cut
    // it would raise st.icut, lengthen the step count and rebuild the
    // output-step list here.)
}

}  // namespace geo
