// Driver of the rigid-plastic static analysis: set-up, the relaxed
// fixed-point iteration and its end.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/phase_timer.hpp"
#include "core/stop.hpp"
#include "settle/settle.hpp"
#include "sparse/solve_timer.hpp"
#include "static/static_analysis.hpp"
#include "static/static_output.hpp"
#include "static/structures.hpp"
#include "static/water.hpp"

namespace geo {

namespace {

using rec::Layout;

void write_iteration_line(rec::Units& units, const Model& m, const StaticState& st) {
    static const Layout Lmag("(1X,\"* it. no\",I5,\" Loading magnitude\",1P,E15.7,1X,\" diff.(%)\",1P,E15.7)");
    static const Layout Lload("(1X,\"* it. no\",I5,\" Load factor\",1P,E15.7,1X,\" diff.(%)\",1P,E15.7)");
    static const Layout Lsafe("(1X,\"* it. no\",I5,\" Safety factor\",1P,E15.7,1X,\" diff.(%)\",1P,E15.7)");
    const Layout& L = m.ctl.prescribed_motion() ? Lmag : (m.ctl.bearing_capacity() ? Lload : Lsafe);
    check_iteration_line(m, st.factor, st.diff, st.it);
    units[iout].write(L, {st.it, st.factor, st.diff});
    units.console().write(L, {st.it, st.factor, st.diff});
    units[iout].checkpoint();  // the listing on disk follows the iterations; a Ctrl-C stops here
}

// "Linear" strength down starts every element from the strengths of its
// material.
void set_up_linear_strength_down(const Model& m, RunState& rs) {
    for (int e = 1; e <= m.c.nem; ++e) {
        const int mat = m.ie(e, 5);
        rs.alhf(e) = m.phi(mat);
        rs.alhd(e) = m.phid(mat);
        rs.gkei(e) = m.chi(mat);
        rs.gkd(e) = m.phi(mat) != m.phid(mat) ? rs.ekpsi(e) : m.chi(mat);
    }
}

// Ground water: the Uw & Se block, the body force with the pore water and the
// water forces; slope stability normalises the power of the new total load,
// so its pattern is built again for it.
void set_up_ground_water(const Model& m, RunState& rs, DeformationSystem& sys, StaticState& st, rec::Units& units) {
    READ_UNSATURATED_STRENGTH(m, st, units);
    const int kout = 1;
    CALC_BODY_FORCE(m, rs, st.ev, st.sew, units[iout], 1, 1, kout);
    CALC_WATER_BODY_FORCE(m, rs, st.pw, rs.vel, st.factor, units[iout], 1, kout, 1);
    if (m.ctl.slope_stability()) {
        REBUILD_DEFORMATION_PATTERN(m, sys);
        release_solver(sys);
    }
}

// One solve of the iteration: fills st.u (full length) and returns the new
// estimate x of the factor.
double solve_iteration(const Model& m, RunState& rs, DeformationSystem& sys, LoadTables& loads, StaticState& st,
                       rec::Units& units) {
    const int neq = m.c.neq;
    if (m.ctl.prescribed_motion()) {
        // The prescribed equations leave the system; their known velocities
        // move to the right-hand side (load1 holds -K(:,P) vpres(P)).
        const int np = REDUCE_PRESCRIBED_DOFS(sys, m.ctl, loads.vpres, rs.load1);
        FArray1<double> rhs(neq - np, 0.0);
        for (int k = 1, j = 0; k <= neq; ++k)
            if (loads.vpres(k) == 0.0) rhs(++j) = rs.load1(k) + rs.load2(k) + rs.bodyf(k);
        SOLVE_DEFORMATION_SYSTEM(units, sys, m.ctl, rhs);
        st.u.resize(neq, 0.0);
        for (int k = 1, j = 0; k <= neq; ++k) st.u(k) = loads.vpres(k) != 0.0 ? loads.vpres(k) : rhs(++j);
        return CALC_LOADING_MAGNITUDE(m, rs, sys, loads, rs.vel, st.u);
    }
    PowerPenalty pp;
    ADD_POWER_PENALTY(m, rs, pp);
    // The multiplier of the normalised load, as the rank-one solve has it.
    const double x = solve_with_power_penalty(units, sys, m.ctl, pp, st.u);
    return m.ctl.static_analysis() ? x : 0.0;
}

// A velocity-controlled model whose prescribed motion meets no resistance
// would only halve the factor forever. Its loading magnitude is 0 up to the
// rounding of the sums that form it: compare it with the sum of the
// magnitudes of their terms.
bool no_resistance(const Model& m, const RunState& rs, const DeformationSystem& sys, const LoadTables& loads,
                   const FArray1<double>& u, double x) {
    std::vector<char> on_line(static_cast<std::size_t>(m.c.neq) + 1, 0);
    for (int row = 1; row <= loads.ldnode.size1(); ++row)
        for (int col = 1; col <= 2; ++col)
            if (loads.ldnode(row, col) != 0) on_line[static_cast<std::size_t>(loads.ldnode(row, col))] = 1;
    double terms = 0.0;
    for (int i = 1; i <= sys.neq; ++i)
        for (int k = sys.iad(i); k < sys.iad(i + 1); ++k) {
            const int j = sys.jad(k);
            const double a = std::abs(sys.adk(k));
            if (on_line[static_cast<std::size_t>(i)]) terms += a * std::abs(u(j));
            if (j != i && on_line[static_cast<std::size_t>(j)]) terms += a * std::abs(u(i));
        }
    for (int k = 1; k <= m.c.neq; ++k)
        if (on_line[static_cast<std::size_t>(k)]) terms += std::abs(rs.bodyf(k));
    return std::abs(x) * loaded_line_length(loads, rs.xy) <= 1e-10 * terms;
}

void check_resistance(StaticState& st, bool none) {
    st.zero_magnitude_run = none ? st.zero_magnitude_run + 1 : 0;
    if (st.zero_magnitude_run >= 2)
        input_error("2dyouso.dat: the prescribed velocities meet no resistance: the loading magnitude along the "
                    "loaded line of Load 1 is 0 in two successive iterations, so the model carries no load "
                    "(check that the prescribed nodes belong to elements and are not all constrained)");
}

std::string factor_name(const Model& m) {
    if (m.ctl.prescribed_motion()) return "loading magnitude";
    return m.ctl.bearing_capacity() ? "load factor" : "safety factor";
}

// The remedies of an iteration that does not settle.
std::string remedies(const Model& m) {
    std::string r = "try a smaller \"Safety factor rate\" and \"Kasoku coefficient\", a larger \"Norm of strain "
                    "rate\", or a finer or coarser mesh";
    if (m.ctl.linear_strength_down())
        r += "; under \"Linear\" strength down the elements can switch between the pieces of the law from one "
             "iteration to the next";
    return r;
}

// No progress over the window of the settling rule: the run ends without a
// result.
[[noreturn]] void stop_no_progress(rec::Units& units, const Model& m, const StaticState& st) {
    static const Layout L("(A)");
    const std::string msg =
        "Static analysis, it. no " + std::to_string(st.it) + ": the " + factor_name(m) +
        " does not settle: its change and the change of the velocity field have not halved in " +
        std::to_string(SettleRule::kProgressWindow) + " iterations" +
        (st.weights.at_floor() ? " at the lowest relaxation weights" : "") + "; no " + factor_name(m) +
        " is reported (" + remedies(m) + ")";
    units[iout].write(L, {msg});
    throw RunStop(msg, 1);
}

void write_final_value(rec::Units& units, const Model& m, double factor) {
    static const Layout Lload("(/,3X,\"Load\")");
    static const Layout Lfactor("(/,3X,\"Load factor\")");
    static const Layout Lsafety("(/,3X,\"Safety factor\")");
    static const Layout Lvalue("(F20.5)");
    const bool load_factor = m.ctl.bearing_capacity() && !m.ctl.deformation_steps();
    const Layout& head = m.ctl.prescribed_motion() ? Lload : (load_factor ? Lfactor : Lsafety);
    units.console().write(head);
    units[iout].write(head);
    units.console().write(Lvalue, {factor});
    units[iout].write(Lvalue, {factor});
}

// The state of the analysis and what the model's options add to it:
// the AVS files of the deformation variants, the strengths of "Linear"
// strength down, ground water; then the iteration's start values. The
// pattern is the same in every iteration: the solver keeps its analysis and
// the element slots are found once.
void set_up(const Model& m, RunState& rs, DeformationSystem& sys, const LoadTables& loads, StaticState& st,
            rec::Units& units) {
    static const Layout Ltext("(A)");
    const int nem = m.c.nem;
    st.sj2o = rs.sj2;
    for (auto* v : {&st.ekw, &st.ekpw, &st.pw, &st.ev, &st.sew}) v->resize(nem, 0.0);
    st.step = 1;
    st.time = 0.0;
    if (m.ctl.deformation_steps()) WRITE_STATIC_AVS_START(m, units);
    if (m.ctl.linear_strength_down()) set_up_linear_strength_down(m, rs);
    if (m.ctl.ground_water()) set_up_ground_water(m, rs, sys, st, units);
    if (m.ctl.prescribed_motion()) check_loaded_line(loads, rs.xy);

    units.console().write(Ltext, {"Static Analysis Start"});
    st.factor = 1.0;
    st.it = 1;
    st.weights.kasoku = m.p.kasoku;
    st.weights.sfrate = m.p.sfrate;
    st.settle = SettleTest(m.p.nlconv);
    sys.keep_analysis = true;
    st.scatter.build(m, sys);
    set_rigid_plastic_solve_context(m, sys);
}

// The rigid-plastic matrix at the velocities of the previous iteration:
// continuum (none in a beam-only model), joints, beams, edge resistance.
void assemble_plastic_system(const Model& m, RunState& rs, DeformationSystem& sys, StaticState& st, rec::Unit& out) {
    const Controls& ctl = m.ctl;
    PhaseTimer timer(st.times, &StaticTimes::assembly);
    sys.context.stage = "static analysis, iteration " + std::to_string(st.it);
    sys.ad = FArray1<double>();
    sys.ad.resize(sys.nnz, 0.0);
    if (!ctl.beam_only()) ASSEMBLE_PLASTIC_CONTINUUM_STIFFNESS(st.plastic(m, rs), rs.vel, sys, st.scatter, out);
    if (ctl.joints()) ASSEMBLE_PLASTIC_JOINT_STIFFNESS(m, rs, rs.vel, st.factor, st.cdis, sys);
    if (ctl.beams()) ASSEMBLE_PLASTIC_BEAM_STIFFNESS(m, rs, rs.vel, st.factor, sys);
    if (ctl.edge_resistance()) ASSEMBLE_EDGE_RESISTANCE(m, rs.vel, st.factor, sys);
}

// The factor relaxed towards the new estimate x with "Safety factor rate",
// and the iteration line; returns its change in percent (0 in the first
// iteration).
double relax_factor(const Model& m, StaticState& st, double x, rec::Units& units) {
    const double a = st.weights.sfrate;
    const double before = st.factor;
    if (m.ctl.bearing_capacity()) st.factor = a * x + (1.0 - a) * st.factor;
    else st.factor = (a * x + 1.0 - a) * st.factor;
    check_factor(m, st.factor, st.it);
    const double change = st.it == 1 ? 0.0 : 100.0 * (st.factor - before) / std::abs(st.factor);
    st.diff = std::abs(change);
    write_iteration_line(units, m, st);
    return change;
}

// Whether the iteration has converged: the factor and the velocity field
// must both have settled (the first iteration never has), or the iteration
// reached its cap (accepted with a warning, the run then ends with a
// non-zero status). A swing halves the relaxation weights; no progress
// stops the run.
bool converged(const Model& m, const RunState& rs, StaticState& st, double change, rec::Units& units) {
    static const Layout Ltext("(A)");
    Verdict verdict = Verdict::Going;
    if (st.it != 1) {
        Observation o;
        o.has_factor = true;
        o.factor = st.factor;
        o.factor_change = change;
        relative_change(st.u, rs.vel, o.field_up, o.field_change);
        o.weight = st.weights.kasoku;
        verdict = st.settle.observe(o);
    }
    bool done = verdict == Verdict::Settled;
    if (done && st.settle.at_zero()) st.factor = 0.0;
    if (!done && st.it > Params::itmax) {
        const std::string w = "warning: the iteration reached its cap of " + std::to_string(Params::itmax) +
                              " iterations without settling; the last estimate is used but is not converged";
        units[iout].write(Ltext, {w});
        units.console().write(Ltext, {w});
        done = st.unsettled = true;
    }
    if (verdict == Verdict::Swing && st.weights.halve()) {
        write_weights_halved(units, "it. no " + std::to_string(st.it), st.weights, true);
        st.settle.weights_halved();
    }
    if (verdict == Verdict::NoProgress) stop_no_progress(units, m, st);
    return done;
}

// A non-converged iteration: the element states of the new solution, then
// the velocities relaxed towards it with "Kasoku coefficient" (halfway in
// the first iteration).
void next_iteration(const Model& m, RunState& rs, DeformationSystem& sys, StaticState& st, rec::Units& units) {
    if (m.ctl.prescribed_motion()) sys.adk = FArray1<double>();
    {
        PhaseTimer timer(st.times, &StaticTimes::update);
        if (!m.ctl.beam_only()) UPDATE_STATIC_ELEMENTS(m, rs, st, st.u, units);
    }
    const double w = st.weights.kasoku;
    for (int i = 1; i <= m.c.neq; ++i)
        rs.vel(i) = st.it == 1 ? 0.5 * (st.u(i) + rs.vel(i)) : w * st.u(i) + (1.0 - w) * rs.vel(i);
    ++st.it;
}

// A converged deformation step: the nodes move and the step is written; the
// iteration goes on from the moved configuration, where the next step
// settles on its own. False once the time has passed "End time".
bool next_deformation_step(const Model& m, RunState& rs, DeformationSystem& sys, LoadTables& loads,
                           StaticState& st, rec::Units& units) {
    WRITE_STATIC_STEP(m, rs, st, sys, loads, units);
    ++st.step;
    st.settle.restart();
    if (m.ctl.prescribed_motion()) sys.adk = FArray1<double>();
    return st.time <= m.p.etime;
}

// Converged bearing capacity or slope stability: the continuum listing (none
// for beams only), the beam tables (velocities of the last solve, strain
// rates of vel) and the final value.
void write_converged_results(const Model& m, RunState& rs, DeformationSystem& sys, LoadTables& loads,
                             StaticState& st, rec::Units& units) {
    if (!m.ctl.beam_only()) WRITE_STATIC_RESULTS(m, rs, st, sys, loads, units);
    if (m.ctl.beams()) WRITE_PLASTIC_BEAM_RESULTS(units[iout], m, rs, st.u, rs.vel, st.factor);
    write_final_value(units, m, st.factor);
}

}  // namespace

double RUN_STATIC_ANALYSIS(const Model& m, RunState& rs, DeformationSystem& sys, LoadTables& loads, rec::Units& units,
                           StaticTimes* times) {
    static const Layout Ltext("(A)");
    const bool vk = m.ctl.prescribed_motion();
    StaticState st;
    if (times) *times = StaticTimes{};
    st.times = times;
    set_up(m, rs, sys, loads, st, units);

    for (;;) {
        // "other" times the whole iteration; the phases are taken off it at
        // the end.
        PhaseTimer iteration(times, &StaticTimes::other);
        assemble_plastic_system(m, rs, sys, st, units[iout]);
        double x = 0.0;
        {
            const sparse::SolveTimer<StaticTimes> timer(times, sys.solver);
            x = solve_iteration(m, rs, sys, loads, st, units);
        }
        if (times) ++times->iterations;
        if (vk) check_resistance(st, no_resistance(m, rs, sys, loads, st.u, x));
        const double change = relax_factor(m, st, x, units);
        if (!converged(m, rs, st, change, units)) {
            next_iteration(m, rs, sys, st, units);
            continue;
        }
        if (m.ctl.deformation_steps()) {
            if (next_deformation_step(m, rs, sys, loads, st, units)) continue;
            break;
        }
        write_converged_results(m, rs, sys, loads, st, units);
        break;
    }
    release_solver(sys);
    sys.keep_analysis = false;
    if (times)
        times->other -= times->assembly + times->analysis + times->factorization + times->solution + times->update;
    units.console().write(Ltext, {"Static Analysis End"});
    if (st.unsettled)
        throw RunStop("Static analysis: the " + factor_name(m) + " was accepted at the iteration cap of " +
                          std::to_string(Params::itmax) + " iterations without settling (" + remedies(m) + ")",
                      1);
    return st.factor;
}

}  // namespace geo
