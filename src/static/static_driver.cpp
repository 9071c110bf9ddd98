// Driver of the rigid-plastic static analysis: set-up, the relaxed
// fixed-point iteration and its end.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/phase_timer.hpp"
#include "core/stop.hpp"
#include "model/input_checks.hpp"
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
    return std::abs(x) * loaded_line_length(loads, rs.xy) <= 1e-12 * terms;
}

// The prescribed velocities set the scale of the field they drive: a
// mechanism moves at a few times their speed. A velocity a million times the
// largest of them is no result but an iteration running away at that node:
// the secant stiffness of a rigid-plastic element falls as its strain rate
// grows, and an element drawn out far beyond its neighbours (a node moved
// far off) lets the velocity of its node feed itself from one iteration to
// the next until the matrix turns singular. (Its terms would swamp the sums
// of the loading magnitude, which would then look like 0.)
constexpr double kRunawayRatio = 1e6;

void check_runaway(const Model& m, const RunState& rs, const StaticState& st, const LoadTables& loads, double x) {
    double vmax = 0.0, umax = 0.0;
    int far = 0;
    for (int k = 1; k <= m.c.neq; ++k) {
        const double v = std::abs(loads.vpres(k)), u = std::abs(st.u(k));
        vmax = std::max(vmax, v);
        if (v == 0.0 && !(u <= umax)) {
            umax = u;
            far = k;
        }
    }
    if (far == 0 || umax <= kRunawayRatio * vmax) return;
    const long dof = m.nlr(far), npm = m.c.npm;
    long node = (dof + 1) / 2;
    std::string dir = dof % 2 ? "x" : "y";
    if (dof > 2 * npm) {
        static const char* const kDir[3] = {"x", "y", "rotation"};
        node = npm + (dof - 2 * npm - 1) / 3 + 1;
        dir = kDir[(dof - 2 * npm - 1) % 3];
    }
    char where[96];
    std::snprintf(where, sizeof where, "(%.6g, %.6g)", rs.xy(2 * node - 1), rs.xy(2 * node));
    throw RunStop("Static analysis, it. no " + std::to_string(st.it) + ": the " + dir + " velocity of node " +
                      std::to_string(node) + " has grown to " + value_text(umax) + ", more than " +
                      value_text(kRunawayRatio) + " times the largest prescribed velocity (" + value_text(vmax) +
                      "), while the loading magnitude is " + value_text(x) + ": the iteration runs away at that "
                      "node, and no loading magnitude is reported; node " + std::to_string(node) + " lies at " +
                      where + ": an element drawn out far beyond its neighbours, or a node its elements hardly "
                      "hold, lets its velocity grow from one iteration to the next (check the coordinates of that "
                      "node and its neighbours)",
                  1);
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

// The remedies of an iteration that does not settle, by what it did: one
// that swings or wanders may need smaller relaxation weights (unless they
// stand at their floor), one that creeps does not (smaller weights only
// slow it down).
std::string remedies(const Model& m, SettleTest::Pattern p, bool at_floor) {
    std::string r;
    if (p != SettleTest::Pattern::Creep && !at_floor)
        r = "try a smaller \"Safety factor rate\" and \"Kasoku coefficient\", a larger \"Norm of strain rate\", "
            "or a finer or coarser mesh";
    else
        r = "try a larger \"Norm of strain rate\", a larger \"Non-linear converge\", or a finer or coarser mesh";
    if (m.ctl.linear_strength_down())
        r += "; under \"Linear\" strength down the elements can switch between the pieces of the law from one "
             "iteration to the next";
    return r;
}

std::string pattern_text(SettleTest::Pattern p, bool at_floor) {
    const std::string floor = at_floor ? " at the lowest relaxation weights" : "";
    switch (p) {
    case SettleTest::Pattern::Swing: return "its changes swing" + floor;
    case SettleTest::Pattern::Creep: return "it creeps in one direction" + floor;
    default: return "its changes wander" + floor;
    }
}

// No progress over the window of the settling rule: the run ends without a
// result. The message goes to the listing (once, by the stop) and to the
// console.
[[noreturn]] void stop_no_progress(const Model& m, const StaticState& st) {
    const SettleTest::Pattern p = st.changes.pattern();
    const bool floor = st.weights.at_floor();
    const std::string msg = "Static analysis, it. no " + std::to_string(st.it) + ": the " + factor_name(m) +
                            " does not settle: its change and the change of the velocity field have not fallen in " +
                            std::to_string(SettleRule::kProgressWindow) + " iterations (" + pattern_text(p, floor) +
                            "); no " + factor_name(m) + " is reported (" + remedies(m, p, floor) + ")";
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

// The per-element strengths that the element update moves and the next
// assembly reads, each visited in turn: the relaxed J2 of "High order"
// (unless n = 1/2), the strengths of "Linear" strength down, the k of the
// plastic potential under the non-associated rule. With them the
// iteration's state is more than the velocity field and the factor, and
// they belong in its accelerated iterates. Drucker-Prager with the
// associated rule and no strength down has none (a beam-only model neither:
// it has no element update).
template <class F>
void for_each_element_strength(const Model& m, RunState& rs, StaticState& st, F f) {
    const Controls& c = m.ctl;
    if (c.beam_only()) return;
    // With n = 1/2 the J2 cancels from the "High order" matrix (it is the
    // Drucker-Prager one): then it is no state, and in the state it only
    // burdens the extrapolation with the noise of J2 in the rigid zones.
    if (c.high_order() && m.p.hon != 0.5) f(rs.sj2);
    if (c.linear_strength_down()) {
        f(rs.alhf);
        f(rs.gkei);
        f(rs.alhd);
        if (c.non_associated()) f(rs.gkd);
    }
    if (c.non_associated()) {
        f(rs.ekpsi);
        if (c.ground_water()) f(st.ekpw);
    }
}

// Under the associated rule the factor is stationary in the velocity field
// (the load factor is the least of the dissipation over the mechanisms the
// penalty normalises): an error of the field moves it to second order only,
// and a field still some way from its end may go with a settled factor.
// Under the non-associated rule with a potential's angle other than the
// friction angle it is not: the factor moves to first order with the
// field's remaining error (a footing at phi 35, psi 0 settled 1.4
// tolerances high while its field still had 1.6 tolerances to go).
bool factor_first_order(const Model& m) {
    if (!m.ctl.non_associated()) return false;
    for (int mat = 1; mat <= m.c.nmat; ++mat)
        if (m.phi(mat) != m.phid(mat)) return true;
    return m.ctl.linear_strength_down();
}

// The iteration may be accelerated under loads or prescribed velocities
// alike, and in every step of the deformation variants, whose mesh stands
// still while a step iterates; the element strengths (if any) are blocks
// of their own in the accelerated state. Not under "Linear" strength down:
// its pieces do not join, so an element's strengths jump when its I1
// crosses from one to the next, and an extrapolation across the jumps
// stalls where the plain iteration settles (four of ten runs of a
// frictional slope under two cohesion laws stopped with "does not settle").
bool accelerable(const Model& m) { return m.ctl.static_analysis() && !m.ctl.linear_strength_down(); }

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
    SettleOptions opt;
    opt.estimate_distance = true;
    opt.zero_evidence = true;
    opt.swing_without_drift = true;
    st.settle.set_options(opt);
    st.band = SettledBand(m.p.nlconv);
    st.first_order = factor_first_order(m);
    st.acc = Accelerator(m.p.nlconv, true, accelerable(m));
    std::vector<std::size_t> blocks{static_cast<std::size_t>(m.c.neq)};
    for_each_element_strength(m, rs, st,
                              [&](FArray1<double>& a) { blocks.push_back(static_cast<std::size_t>(a.size())); });
    st.acc.set_blocks(std::move(blocks));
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

// The factor relaxed towards the new estimate x with "Safety factor rate"
// (the plain step of the factor).
double relaxed_factor(const Model& m, const StaticState& st, double x) {
    const double a = st.weights.sfrate;
    if (m.ctl.bearing_capacity()) return a * x + (1.0 - a) * st.factor;
    return (a * x + 1.0 - a) * st.factor;
}

// The velocities relaxed towards the new solution with "Kasoku coefficient"
// (halfway in the first iteration): the plain step of the field.
double relaxed_velocity(const StaticState& st, const RunState& rs, int i) {
    const double w = st.weights.kasoku;
    return st.it == 1 ? 0.5 * (st.u(i) + rs.vel(i)) : w * st.u(i) + (1.0 - w) * rs.vel(i);
}

// The element update of a non-converged iteration, once: with element
// strengths in the state, their values before it are kept (the iterate)
// and its results are their plain image.
void update_elements(const Model& m, RunState& rs, StaticState& st, rec::Units& units) {
    if (st.elements_updated) return;
    st.elements_updated = true;
    st.strengths_before.clear();
    for_each_element_strength(m, rs, st, [&](FArray1<double>& a) {
        st.strengths_before.insert(st.strengths_before.end(), a.data(), a.data() + a.size());
    });
    PhaseTimer timer(st.times, &StaticTimes::update);
    if (!m.ctl.beam_only()) UPDATE_STATIC_ELEMENTS(m, rs, st, st.u, units);
}

// The iterate of this iteration (velocities, element strengths, then the
// factor before its update) and its plain image; the element update must
// have run.
void plain_pair(const Model& m, RunState& rs, StaticState& st, double before, double plain, std::vector<double>& z,
                std::vector<double>& g) {
    const int neq = m.c.neq;
    const std::size_t ns = st.strengths_before.size();
    z.resize(static_cast<std::size_t>(neq) + ns + 1);
    g.resize(z.size());
    for (int i = 1; i <= neq; ++i) {
        z[static_cast<std::size_t>(i - 1)] = rs.vel(i);
        g[static_cast<std::size_t>(i - 1)] = relaxed_velocity(st, rs, i);
    }
    std::size_t k = static_cast<std::size_t>(neq);
    std::copy(st.strengths_before.begin(), st.strengths_before.end(), z.begin() + static_cast<long>(k));
    for_each_element_strength(m, rs, st, [&](FArray1<double>& a) {
        for (long e = 1; e <= a.size(); ++e) g[k++] = a(e);
    });
    z.back() = before;
    g.back() = plain;
}

// The new factor, its change in percent (0 in the first iteration) and the
// iteration line.
double set_factor(const Model& m, StaticState& st, double before, double factor, rec::Units& units) {
    st.factor = factor;
    check_factor(m, st.factor, st.it);
    const double change = st.it == 1 ? 0.0 : 100.0 * (st.factor - before) / std::abs(st.factor);
    st.diff = std::abs(change);
    write_iteration_line(units, m, st);
    st.band.push(st.factor);
    if (st.it != 1) st.changes.push(change);
    return change;
}

// The iteration reached its cap: the estimate is accepted with a warning,
// and the run will end with a non-zero status.
bool accept_at_cap(StaticState& st, rec::Units& units) {
    static const Layout Ltext("(A)");
    if (st.it <= Params::itmax) return false;
    const std::string w = "warning: the iteration reached its cap of " + std::to_string(Params::itmax) +
                          " iterations without settling; the last estimate is used but is not converged";
    units[iout].write(Ltext, {w});
    units.console().write(Ltext, {w});
    return st.unsettled = true;
}

// A swing or a divergence halves the relaxation weights (down to their
// floor), with a line saying so.
void answer_swing(StaticState& st, Verdict verdict, rec::Units& units) {
    if (st.weights.halve()) {
        write_weights_halved(units, "it. no " + std::to_string(st.it), st.weights, true,
                             verdict == Verdict::Diverging);
        st.settle.weights_halved();
        st.band.clear();
    }
}

// The settling rule's view of a plain iteration: the factor, its change,
// and the estimate y it is relaxed towards (the new estimate x of a load
// factor or loading magnitude, x times the factor for a safety factor),
// whose residual the relaxation still has to close and whose own changes
// follow the field.
Verdict observe_plain(const Model& m, StaticState& st, double change, double y, double y_before, double up,
                      double fc) {
    Observation o;
    o.has_factor = true;
    o.factor = st.factor;
    o.factor_change = change;
    o.factor_residual = 100.0 * (y - st.factor) / std::abs(st.factor);
    o.estimate_change = 100.0 * (y - y_before) / std::abs(y);
    o.field_up = up;
    o.field_change = fc;
    o.weight = m.p.kasoku;
    o.step_weight = st.weights.sfrate;
    o.field_distance = st.first_order;
    return st.settle.observe(o);
}

// The finish starts afresh: the settling rule decides on its plain steps
// alone, leaving out their first ones (the transient from the accelerated
// iterate).
void start_finish(StaticState& st) {
    st.settle.restart();
    st.settle.set_min_changes(AccelerationRule::kMinFinishChanges);
    st.settle.skip_transient(AccelerationRule::kTransient);
}

// Accelerated stage: the next iterate is the extrapolation of the plain
// steps; the iteration is never taken as settled here, but once its
// residuals are well within the tolerance the finish begins.
void accelerated_iteration(const Model& m, RunState& rs, StaticState& st, double before, double plain, double fc,
                           rec::Units& units) {
    std::vector<double> z, g;
    update_elements(m, rs, st, units);
    plain_pair(m, rs, st, before, plain, z, g);
    st.acc.accelerate(z, g, st.next);
    st.take_next = true;
    const double next = st.next.back();
    set_factor(m, st, before, next, units);
    Residuals r;
    r.field = fc;
    // The factor's own residual, unrelaxed: its plain step is the weight
    // times it, and says little about the distance when the weight is small.
    r.factor_plain = 100.0 * std::abs(plain - before) / (st.weights.sfrate * std::abs(plain));
    r.factor_step = st.diff;
    if (st.acc.maybe_finish(r) || st.acc.stage() == Stage::Finish) start_finish(st);
}

// Whether the iteration has converged: the factor and the velocity field
// must both have settled (the first iteration never has), or the iteration
// reached its cap (accepted with a warning, the run then ends with a
// non-zero status). Between, the stages of the accelerated iteration; in
// the plain and finish stages a swing or divergence halves the relaxation
// weights and no progress stops the run (plain) or goes back to
// acceleration (finish).
bool settle_iteration(const Model& m, RunState& rs, StaticState& st, double x, rec::Units& units) {
    const double before = st.factor;
    const double plain = relaxed_factor(m, st, x);
    // The value the factor is relaxed towards.
    const double y = m.ctl.bearing_capacity() ? x : x * before;
    const double y_before = st.estimate;
    st.estimate = y;
    double up = 0.0, fc = 0.0;
    if (st.it != 1) relative_change(st.u, rs.vel, up, fc);
    st.take_next = false;
    if (st.acc.stage() == Stage::Accelerated) {
        accelerated_iteration(m, rs, st, before, plain, fc, units);
        if (st.acc.no_progress()) stop_no_progress(m, st);
        return accept_at_cap(st, units);
    }
    const double change = set_factor(m, st, before, plain, units);
    Verdict verdict = st.it == 1 ? Verdict::Going : observe_plain(m, st, change, y, y_before, up, fc);
    if (verdict == Verdict::Settled && !st.acc.may_settle(fc)) verdict = Verdict::Going;
    // A factor that has stayed within a small fraction of the tolerance for
    // hundreds of iterations is settled, whatever its changes do, once its
    // field's step is within the tolerance (its change is noise too: the
    // finish's bound on it does not apply).
    if (verdict != Verdict::Settled && st.band.holds() && m.p.kasoku * fc <= m.p.nlconv) verdict = Verdict::Settled;
    if (verdict == Verdict::Settled) {
        if (st.settle.at_zero()) st.factor = 0.0;
        return true;
    }
    if (accept_at_cap(st, units)) return true;
    const bool swing = verdict == Verdict::Swing || verdict == Verdict::Diverging;
    if (st.acc.stage() == Stage::Finish) {
        std::vector<double> z, g;
        update_elements(m, rs, st, units);
        plain_pair(m, rs, st, before, plain, z, g);
        const bool spent = st.acc.finish_step(z, g);
        if (swing) {
            answer_swing(st, verdict, units);
            st.acc.weights_changed();
        }
        if (spent || swing || verdict == Verdict::NoProgress) st.acc.resume();
        if (st.acc.no_progress()) stop_no_progress(m, st);
        return false;
    }
    if (swing) answer_swing(st, verdict, units);
    if (verdict == Verdict::NoProgress) stop_no_progress(m, st);
    // Close enough for extrapolation: the next iterations are accelerated,
    // from a history that holds this plain step already.
    if (st.it != 1 && st.acc.maybe_start(fc)) {
        st.settle.restart();
        std::vector<double> z, g;
        update_elements(m, rs, st, units);
        plain_pair(m, rs, st, before, plain, z, g);
        st.acc.accelerate(z, g, st.next);  // no history yet: the plain step itself
    }
    return false;
}

// A non-converged iteration: the element states of the new solution, then
// the velocities (and element strengths): the accelerated iterate, or
// relaxed towards the new solution with "Kasoku coefficient" (halfway in
// the first iteration).
void next_iteration(const Model& m, RunState& rs, DeformationSystem& sys, StaticState& st, rec::Units& units) {
    if (m.ctl.prescribed_motion()) sys.adk = FArray1<double>();
    update_elements(m, rs, st, units);
    for (int i = 1; i <= m.c.neq; ++i)
        rs.vel(i) = st.take_next ? st.next[static_cast<std::size_t>(i - 1)] : relaxed_velocity(st, rs, i);
    if (st.take_next && !st.strengths_before.empty()) {
        std::size_t k = static_cast<std::size_t>(m.c.neq);
        for_each_element_strength(m, rs, st, [&](FArray1<double>& a) {
            for (long e = 1; e <= a.size(); ++e) a(e) = st.next[k++];
        });
        // The next update relaxes J2 against the value now in force.
        st.sj2o = rs.sj2;
    }
    st.elements_updated = false;
    ++st.it;
}

// A converged deformation step: the nodes move and the step is written; the
// iteration goes on from the moved configuration, where the next step
// settles on its own. False once the time has passed "End time".
bool next_deformation_step(const Model& m, RunState& rs, DeformationSystem& sys, LoadTables& loads,
                           StaticState& st, rec::Units& units) {
    check_penalty(m, rs, st, units);
    WRITE_STATIC_STEP(m, rs, st, sys, loads, units);
    ++st.step;
    st.settle.restart();
    st.settle.set_min_changes(1);
    st.acc.restart();
    st.band.clear();
    st.changes.clear();
    if (m.ctl.prescribed_motion()) sys.adk = FArray1<double>();
    return st.time <= m.p.etime;
}

// Converged bearing capacity or slope stability: the continuum listing (none
// for beams only), the beam tables (velocities of the last solve, strain
// rates of vel) and the final value.
void write_converged_results(const Model& m, RunState& rs, DeformationSystem& sys, LoadTables& loads,
                             StaticState& st, rec::Units& units) {
    check_penalty(m, rs, st, units);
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
        if (vk) check_runaway(m, rs, st, loads, x);
        if (vk) check_resistance(st, no_resistance(m, rs, sys, loads, st.u, x));
        if (!settle_iteration(m, rs, st, x, units)) {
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
                          std::to_string(Params::itmax) + " iterations without settling (" +
                          remedies(m, st.changes.pattern(), st.weights.at_floor()) + ")",
                      1);
    return st.factor;
}

}  // namespace geo
