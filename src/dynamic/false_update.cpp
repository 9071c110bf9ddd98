// Trial ("false") update of an outer pass: the nodes are moved to where the
// current acceleration estimate takes them at the Wilson point, so that the
// forces, the mass and the element matrices of the pass are built on that
// geometry, and every element gets the density and, with strain softening,
// the strengths of the trial geometry. An element that turns over in the
// trial geometry cuts the time step by ten until none does; the driver then
// repeats the step with the shorter time step.
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>

#include "core/finite.hpp"
#include "core/stop.hpp"
#include "dynamic/dynamic_analysis.hpp"
#include "dynamic/step_count.hpp"
#include "dynamic/strain_softening.hpp"
#include "io/units.hpp"
#include "model/input_checks.hpp"

namespace geo {

namespace {

using rec::Layout;

constexpr double kDetMin = kTurnedOverDet;  // the threshold of jacob
constexpr double kG0 = 0.577350269189626;

// The trial geometry of one element.
struct TrialElement {
    double x[4], y[4];
    double dc = 0.0;    // Jacobian determinant at the centre
    double g[4] = {};   // u,x; v,y; u,y; v,x of the trial increment
    double detF = 1.0;  // (1 + u,x)(1 + v,y) - u,y v,x
};

// The trial check: the element turns over when the deformation gradient of
// the increment has a determinant at or below the threshold of jacob (its
// density would have no sound value), or when the Jacobian fails (at
// or below the threshold of jacob) at the centre or at a point the pass will
// evaluate: the fixed 2 x 2 points of the body force and the points of the
// ngauss rule of the mass and element matrices. So no pass stops in jacob
// on a geometry that the check let through.
bool turns_over(const TrialElement& t, int e, int ngauss, rec::Unit& out, double dt) {
    bool marked = false;
    if (t.dc <= 0.0) return true;
    auto check = [&](double xi, double eta) {
        double di[2][2], d;
        jacobtf(di, d, t.x, t.y, xi, eta, e, out, dt);
        if (d <= kDetMin) marked = true;
    };
    static const double pts[4][2] = {{-kG0, -kG0}, {-kG0, kG0}, {kG0, -kG0}, {kG0, kG0}};
    for (const auto& p : pts) check(p[0], p[1]);
    if (ngauss == 3) {
        // (ngauss 1 evaluates the centre, ngauss 2 the points above; the
        // centre point of the three-point rule has been checked.)
        const GaussRule& g = gauss_rule(ngauss);
        for (int i = 0; i < g.n; ++i)
            for (int j = 0; j < g.n; ++j)
                if (g.xi[i] != 0.0 || g.xi[j] != 0.0) check(g.xi[i], g.xi[j]);
    }
    return t.detF <= kDetMin || t.dc <= kDetMin || marked;
}

// The "falseupdate to row.lt.0" block of an element that turns over, to
// "result.d" and (with a shorter second record) to the console.
void report_inversion(const DynamicState& st, int e, const TrialElement& t, rec::Units& units) {
    static const Layout L1("(/,3X,\"falseupdate to row.lt.0\")");
    static const Layout L2("(2I5,3E15.7)");
    static const Layout L2c("(2I5,E15.7)");
    static const Layout L3("(I5,6(2X,E15.7))");
    static const Layout L4("(I5,2E15.7)");
    rec::Unit& out = units[iout];
    rec::Unit& con = units.console();
    for (rec::Unit* u : {&out, &con}) {
        u->write(L1);
        if (u == &out) u->write(L2, {st.istep, e, st.dtime, st.rho0(e), t.dc});
        else u->write(L2c, {st.istep, e, st.dtime});
        u->write(L3, {e, t.detF, st.rho(e), t.g[0], t.g[2], t.g[3], t.g[1]});
        for (int k = 1; k <= 4; ++k) u->write(L4, {k, t.x[k - 1], t.y[k - 1]});
    }
}

// An element that turns over whatever the time step: the cuts have brought
// the step below the floor (the element folds already at the coordinates of
// the step start, or its motion is not finite).
[[noreturn]] void inversion_floor(const Model& m, const DynamicState& st, int e) {
    const std::string msg =
        "Dynamic analysis, step " + std::to_string(st.istep) + ": element " + std::to_string(e) +
        " still turns over in the trial geometry although the time step has been cut to " + value_text(st.dtime) +
        ", below " + value_text(kTimeStepFloor) + " times \"Time change\" = " + value_text(m.p.dtime) +
        ": the element is folded at the coordinates of the step start or its motion is not finite";
    throw RunStop(msg, 1);
}

rec::Unit& false_update_unit(rec::Units& units) {
    return units.connect(stepout::kFalseUpdateUnit, stepout::kFalseUpdateFile, rec::Status::Unknown);
}

void profile_block(const Model& m, const RunState& rs, rec::Unit& u, double time) {
    stepout::write_profile_block(u, time, std::span<const double>(rs.xy.data(), 2 * static_cast<std::size_t>(m.c.npm)),
                                 m.c.npm);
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

void APPLY_FALSE_UPDATE(const Model& m, RunState& rs, DynamicState& st, rec::Units& units) {
    const Controls& ctl = m.ctl;
    const int neq = m.c.neq, npm = m.c.npm, nem = m.c.nem;
    const double th = m.p.wtheta;
    const bool finite = ctl.finite_deformation();
    const int soften = finite && ctl.strain_softening() ? (ctl.softening_at_zero_strain() ? -1 : 1) : 0;
    rec::Unit& out = units[iout];

    FArray1<double> dut(2L * npm, 0.0);
    for (;;) {
        // ---- one attempt at the current time step ----
        const double dt = st.dtime, tau = th * dt;
        rs.xy.fill(0.0);
        st.rho.fill(0.0);
        dut.fill(0.0);
        for (int i = 1; i <= neq; ++i) {
            // Velocity at the Wilson point, and the displacement of the
            // linear acceleration rule over theta dt.
            rs.vel(i) = st.vt(i) + 0.5 * th * dt * (st.accel(i) + st.at(i));
            const double du = st.vt(i) * tau + st.at(i) * (tau * tau) / 3.0 + st.accel(i) * (tau * tau) / 6.0;
            dut(m.nlr(i)) = du;
        }
        require_finite(
            std::span<const double>(dut.data(), 2 * static_cast<std::size_t>(npm)),
            [](long i) {
                return "the trial displacement of node " + std::to_string(i / 2 + 1) + (i % 2 ? " (y)" : " (x)");
            },
            "in dynamic step " + std::to_string(st.istep),
            "\"Time change\" (" + value_text(dt) + ") or a load, strength or modulus of the model is too large "
            "for the arithmetic");
        for (int n = 1; n <= npm; ++n) {
            rs.xy(2 * n - 1) = finite ? st.xyt(2 * n - 1) + dut(2 * n - 1) : st.xyt(2 * n - 1);
            rs.xy(2 * n) = finite ? st.xyt(2 * n) + dut(2 * n) : st.xyt(2 * n);
        }
        if (!finite) {
            for (int e = 1; e <= nem; ++e) st.rho(e) = st.rho0(e);
            break;
        }

        int inverted = 0;
        TrialElement t;
        for (int e = 1; e <= nem; ++e) {
            double dinv[2][2], G[4][8], u[8];
            GET_ELEMENT_COORDS(t.x, t.y, rs.xy, m.ie, e);
            jacobtf(dinv, t.dc, t.x, t.y, 0.0, 0.0, e, out, dt);
            FORM_QUAD_GRADIENT(G, 0.0, 0.0, dinv);
            GATHER_NODE_DOFS(u, dut, m.ie, e);
            element_rows(G, 4, u, t.g);
            // Strain softening with the strain of the trial increment added
            // to the accumulated one (icon(14) = -1: the initial strengths).
            if (soften != 0) {
                const double* g = t.g;
                const double eps =
                    soften == 1 ? std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2] + g[3] * g[3]) + st.epsa(e) : 0.0;
                soften_element(m, rs, e, eps);
            }
            // The element keeps its mass: the density changes inversely
            // with its area (0 where det F is about 0: turned over).
            t.detF = (1.0 + t.g[0]) * (1.0 + t.g[1]) - t.g[2] * t.g[3];
            st.rho(e) = std::abs(t.detF) > kDetMin ? st.rho0(e) / t.detF : 0.0;
            if (turns_over(t, e, m.p.ngauss, out, dt)) {
                inverted = e;
                break;
            }
        }
        if (inverted == 0) break;

        // The element turns over: the trial coordinates go to "False
        // update.prof", which holds only what followed the last inversion of
        // the run, and the time step is cut by ten.
        report_inversion(st, inverted, t, units);
        st.last_cut = CutCause{0, inverted, true, dt};
        rec::Unit& prof = false_update_unit(units);
        prof.rewind();
        profile_block(m, rs, prof, st.time - dt);
        st.dtime = 0.1 * dt;
        if (st.dtime < kTimeStepFloor * st.dtime_in) inversion_floor(m, st, inverted);
    }

    if (st.dtime != st.dtref) {
        // The step has been cut (by this call or an earlier one of the
        // attempt): it takes one step more, and the output list follows.
        st.icut = 1;
        grow_step_count(rs, st);
        profile_block(m, rs, false_update_unit(units), st.time + st.dtime);
    }
}

}  // namespace geo
