// Driver of the dynamic analyses: set-up, time steps with their outer
// coordinate passes and inner nonlinear iterations, the repeat of a cut step
// and the acceptance of a closed one.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/phase_timer.hpp"
#include "core/stop.hpp"
#include "dynamic/dynamic_analysis.hpp"
#include "dynamic/dynamic_water.hpp"
#include "dynamic/step_count.hpp"
#include "dynamic/strain_softening.hpp"
#include "model/input_checks.hpp"
#include "settle/settle.hpp"
#include "sparse/solve_timer.hpp"
#include "static/static_analysis.hpp"
#include "static/water.hpp"

namespace geo {

namespace {

using rec::Layout;

void write_step_line(rec::Unit& u, const DynamicState& st) {
    static const Layout L("(\" *STEP\",I8,\" Non-L1\",I4,\" Non-L2\",I7,\" up\",E15.7,1X,\" diff.(%)\",1P,E12.5)");
    check_step_line(st);
    u.write(L, {st.istep, st.nonl1, st.nonl2, st.up, st.diff});
}

void set_up(const Model& m, RunState& rs, DeformationSystem& sys, const LoadTables& loads, DynamicState& st,
            DynamicWater* water, rec::Units& units) {
    const int neq = m.c.neq, npm = m.c.npm, nem = m.c.nem;
    for (auto* v : {&st.accel, &st.acco, &st.accp, &st.at, &st.vt, &st.vellm, &st.seisf}) v->resize(neq, 0.0);
    st.vpresw = loads.vpres;
    st.load2w = rs.load2;
    st.xyt = rs.xy;
    st.distotal.resize(2L * npm, 0.0);
    for (auto* v : {&st.rho0, &st.rho, &st.epsa, &st.ekw, &st.ekpw, &st.csuc, &st.ev, &st.ese, &st.eph})
        v->resize(nem, 0.0);
    st.sj2o = rs.sj2;
    st.ldtab1.resize(npm, 2, 0.0);
    st.ldtab2.resize(npm, 2, 0.0);

    // The step files of the run and the initial configuration.
    rec::Unit& avs = units.open(stepout::kAvsUnit, stepout::kAvsFile, rec::Status::Unknown);
    units.open(stepout::kWaterLineUnit, stepout::kWaterLineFile, rec::Status::Unknown);
    stepout::write_avs_header(avs, npm, nem);
    stepout::write_avs_initial_block(avs, std::span<const double>(rs.xy.data(), 2 * static_cast<std::size_t>(npm)),
                                     npm, nem, m.ie);
    stepout::start_step_files(units, stepout::kProfileFile);

    st.istep = 1;
    st.kout = 1;
    st.ihist = 0;
    st.dtime = st.dtime_in = st.dtref = m.p.dtime;
    st.kasoku = st.kasoku_in = m.p.kasoku;
    st.sfrate = m.p.sfrate;
    st.nstepa = rs.nstep;
    st.outstept = rs.outstep.vec();
    st.time = 0.0;
    rs.vel.fill(0.0);  // the analysis starts from rest
    if (m.ctl.ground_water()) {
        if (!water) throw RunStop("internal error: a dynamic analysis with ground water without its seepage input", 3);
        st.water = water;
        SAVE_SEEPAGE_STEP_START(rs, st);
    }

    for (int e = 1; e <= nem; ++e) st.rho0(e) = m.ganma(m.ie(e, 5)) / 9.8;
    // Strain softening: every element starts from the strengths of the law
    // at zero strain, before the first assembly reads them.
    if (m.ctl.strain_softening()) set_up_strain_softening(m, rs);

    // F(t) of the first step: the node values of Load 1 as read.
    if (m.ctl.has_loads())
        for (int i = 1; i <= loads.ldnode.size1(); ++i) {
            const int n = loads.ldnode(i, 3);
            if (n == 0) continue;
            if (const int eq = m.nld(2 * n - 1); eq != 0) st.ldtab2(n, 1) = rs.load1(eq);
            if (const int eq = m.nld(2 * n); eq != 0) st.ldtab2(n, 2) = rs.load1(eq);
        }

    st.scatter.build(m, sys);
    set_rigid_plastic_solve_context(m, sys);
    // The inner iteration is accelerated where its map is a function of the
    // accelerations alone (associated flow: the element update moves no
    // strength) and nothing else is relaxed alongside (no loading magnitude).
    st.acc = Accelerator(m.p.nlconv, false,
                         m.ctl.associated() && !m.ctl.prescribed_velocities());

    // Earthquake input: the coefficient histories, read once.
    if (m.ctl.earthquake()) READ_SEISMIC_TABLES(m, st, units);
    // Velocity boundaries: the loading magnitude is per unit length of the
    // loaded line.
    if (m.ctl.prescribed_velocities()) check_loaded_line(loads, rs.xy);
}

// Forces and mass of an outer pass, on the trial geometry.
void pass_forces(const Model& m, RunState& rs, DeformationSystem& sys, const LoadTables& loads, DynamicState& st,
                 rec::Units& units) {
    rec::Unit& out = units[iout];
    CALC_BODY_FORCE(m, rs, st.ev, st.ese, out, st.istep, st.nonl1, st.kout);
    // The pore-water pressures of the seepage step load the skeleton.
    if (m.ctl.gravity() && m.ctl.ground_water())
        CALC_WATER_BODY_FORCE(m, rs, st.eph, rs.vel, st.factor, out, st.nonl1, st.kout, st.istep);
    BUILD_FORCE_CONDITION(m, rs, loads, st, out);
    // The prescribed accelerations of the velocity boundaries are 0.
    if (m.ctl.prescribed_velocities()) CLEAR_PRESCRIBED_LOADS(m, rs, loads);
    st.seisf.fill(0.0);
    // The mass matrix changes with the trial geometry and densities; in the
    // infinitesimal analysis neither moves, so one matrix serves every pass.
    if (!st.mass_current) {
        ASSEMBLE_MASS_MATRIX(m, rs.xy, st.rho, sys, sys.am, st.scatter, out);
        st.mass_current = m.ctl.infinitesimal_deformation();
    }
    // The earthquake force is that same consistent mass times the
    // coefficients of the step.
    if (m.ctl.earthquake()) ASSEMBLE_SEISMIC_FORCE(m, sys, sys.am, st, units);
}

// One inner iteration up to the change measure: assemble, form, solve.
void solve_iteration(const Model& m, RunState& rs, DeformationSystem& sys, const LoadTables& loads, DynamicState& st,
                     rec::Units& units) {
    const int neq = m.c.neq;
    {
        PhaseTimer timer(st.times, &DynamicTimes::assembly);
        sys.ad = FArray1<double>();
        sys.ad.resize(sys.nnz, 0.0);
        st.accel.fill(0.0);
        ASSEMBLE_PLASTIC_CONTINUUM_STIFFNESS(st.plastic(m, rs), rs.vel, sys, st.scatter, units[iout]);
    }
    {
        PhaseTimer timer(st.times, &DynamicTimes::effective);
        FORM_DYNAMIC_RHS(m, rs, sys, st, st.accel);
        FORM_EFFECTIVE_MATRIX(m.ctl, sys, st.dtime, m.p.wtheta);
    }
    const bool vb = m.ctl.prescribed_velocities();
    if (neq > 0) {
        const sparse::SolveTimer<DynamicTimes> timer(st.times, sys.solver);
        // The velocity boundaries solve for the free equations only.
        int np = 0;
        if (vb) np = SOLVE_PRESCRIBED_SYSTEM(units, m, rs, sys, loads, st);
        else SOLVE_DEFORMATION_SYSTEM(units, sys, m.ctl, st.accel);
        if (neq - np > 0 && sys.solver.kept_rows() != neq - np)
            throw RunStop("internal error: the dynamic system kept " + std::to_string(sys.solver.kept_rows()) +
                              " of its " + std::to_string(neq - np) + " free equations",
                          3);
    } else {
        sys.ad = FArray1<double>();
    }
    if (st.times) ++st.times->iterations;
    if (vb) ITERATION_LOADING_MAGNITUDE(m, rs, sys, loads, st);
}

[[noreturn]] void pass_cap(const DynamicState& st) {
    const std::string msg = "Dynamic analysis, step " + std::to_string(st.istep) + ": the coordinate loop has run " +
                            std::to_string(kPassCap) +
                            " passes without meeting \"Coordinate converge\"; the step does not settle (try a smaller "
                            "\"Time change\" or \"Kasoku coefficient\", or a larger \"Coordinate converge\")";
    throw RunStop(msg, 1);
}

// The relaxation weights of the step are halved (down to the floor of the
// settling rule), with a line saying so; false at the floor.
bool lower_weights(const Model& m, DynamicState& st, rec::Units& units, bool diverges = false) {
    RelaxWeights w{st.kasoku, st.sfrate, st.halvings};
    if (!w.halve()) return false;
    st.kasoku = w.kasoku;
    st.sfrate = w.sfrate;
    st.halvings = w.halvings;
    const std::string where = "step " + std::to_string(st.istep) + ", Non-L1 " + std::to_string(st.nonl1) +
                              ", Non-L2 " + std::to_string(st.nonl2);
    write_weights_halved(units, where, w, m.ctl.prescribed_velocities(), diverges);
    return true;
}

// The inner loop makes no progress: the run ends without accepting the
// step. The message names the remedy that fits what the iteration did (a
// swing or wander may need a smaller weight, unless it stands at its
// floor), and reaches the listing once, through the stop.
[[noreturn]] void stop_no_progress(const DynamicState& st) {
    const SettleTest::Pattern p = st.settle.pattern();
    const bool floor = RelaxWeights{0, 0, st.halvings}.at_floor();
    const std::string what = std::string(p == SettleTest::Pattern::Swing   ? "its changes swing"
                                         : p == SettleTest::Pattern::Creep ? "it creeps in one direction"
                                                                           : "its changes wander") +
                             (floor ? " at the lowest relaxation weights" : "");
    const std::string remedy =
        p != SettleTest::Pattern::Creep && !floor
            ? "try a smaller \"Kasoku coefficient\" or \"Time change\", a larger \"Norm of strain rate\", or a "
              "finer or coarser mesh"
            : "try a smaller \"Time change\", a larger \"Norm of strain rate\" or \"Non-linear converge\", or a "
              "finer or coarser mesh";
    const std::string msg = "Dynamic analysis, step " + std::to_string(st.istep) + ", Non-L1 " +
                            std::to_string(st.nonl1) + ", Non-L2 " + std::to_string(st.nonl2) +
                            ": the nonlinear iteration does not settle: its change has not fallen in " +
                            std::to_string(SettleRule::kProgressWindow) + " iterations (" + what + "; " + remedy + ")";
    throw RunStop(msg, 1);
}

// The inner iteration diverges even at the lowest relaxation weight: the
// time step is cut by ten (a shorter step leans on the mass matrix, which
// damps the iteration) and the step is repeated from its start; below the
// floor of the cuts the run stops.
void cut_diverging_step(DynamicState& st, rec::Units& units) {
    static const Layout L("(1X,A,1P,E15.7)");
    st.dtime *= 0.1;
    if (st.dtime < kTimeStepFloor * st.dtime_in)
        throw RunStop("Dynamic analysis, step " + std::to_string(st.istep) +
                          ": the nonlinear iteration diverges at the lowest relaxation weight although the time step "
                          "has been cut below " + value_text(kTimeStepFloor) + " times \"Time change\" (try a "
                          "larger \"Norm of strain rate\" or a finer or coarser mesh)",
                      1);
    const std::string text = "The iteration diverges at step " + std::to_string(st.istep) + ", Non-L1 " +
                             std::to_string(st.nonl1) + ", Non-L2 " + std::to_string(st.nonl2) +
                             " at the lowest relaxation weight: time step cut to";
    units.console().write(L, {text, st.dtime});
    units[iout].write(L, {text, st.dtime});
    // The repeated attempt starts from the state of a step start: the
    // trial update reads accel, the first inner iteration acco.
    st.acco = st.acco_step;
    st.accel.fill(0.0);
    st.icut = 1;
}

// The inner loop starts afresh (a new pass, or a divergence sent it back to
// the pass start): its next solution is measured against nothing and taken
// halfway, its direction is not known, and acceleration starts over.
void start_inner_loop(DynamicState& st) {
    st.fresh = true;
    st.change_known = false;
    st.acc.restart();
    st.acc_retry_up = std::numeric_limits<double>::infinity();
}

// A divergence of the inner iteration: the weights are halved and the
// inner loop starts again from the acceleration of the pass start; at the
// lowest weight the step is cut. True when the pass ends (the step is cut).
bool answer_divergence(const Model& m, RunState& rs, DynamicState& st, rec::Units& units) {
    if (!lower_weights(m, st, units, true)) {
        cut_diverging_step(st, units);
        return true;
    }
    st.settle.weights_halved();
    st.acco = st.acco_pass;
    st.factor = st.factor_iter = st.factor_start;
    const double th = m.p.wtheta;
    for (int i = 1; i <= m.c.neq; ++i) rs.vel(i) = st.vt(i) + 0.5 * th * st.dtime * (st.acco(i) + st.at(i));
    // The next iteration starts the loop afresh: its solution is not
    // measured against the pass start (which at the first step is a field
    // of zeros).
    start_inner_loop(st);
    return false;
}

// The inner loop reached the iteration cap: the step goes on with a state
// that has not settled, and the run will end with a non-zero status.
void warn_iteration_cap(DynamicState& st, rec::Units& units) {
    static const Layout L("(A)");
    const std::string w = "warning: the iteration reached its cap of " + std::to_string(Params::itmax) +
                          " iterations without settling; the last estimate is used but is not converged";
    units[iout].write(L, {w});
    units.console().write(L, {w});
    st.unsettled = true;
}


// Start of an attempt at the step (a cut step comes back here): the
// prescribed motion, the trial geometry of the first pass and, with ground
// water, one seepage step of the attempt's length and the strengths and
// loads it gives; the inner loops of the attempt settle by a rule of their
// own.
void start_step(const Model& m, RunState& rs, DeformationSystem& sys, const LoadTables& loads, DynamicState& st,
                rec::Units& units) {
    sys.context.stage = "dynamic analysis, step " + std::to_string(st.istep);
    if (m.ctl.prescribed_velocities()) SET_PRESCRIBED_MOTION(m, rs, loads, st);
    st.factor = 1.0;
    st.nonl1 = 1;
    st.icut = 0;
    {
        PhaseTimer timer(st.times, &DynamicTimes::pass);
        APPLY_FALSE_UPDATE(m, rs, st, units);
    }
    if (st.water) ADVANCE_DYNAMIC_SEEPAGE(m, rs, loads, st, units);
    st.settle = SettleTest(m.p.nlconv);
    st.acco_step = st.acco;
}

// Start of an outer pass: the trial geometry of every pass after the first
// (false when it cuts the time step), then the forces and mass on it.
bool start_pass(const Model& m, RunState& rs, DeformationSystem& sys, const LoadTables& loads, DynamicState& st,
                rec::Units& units) {
    st.icut = 0;
    st.nonl2 = 1;
    {
        PhaseTimer timer(st.times, &DynamicTimes::pass);
        if (st.nonl1 > 1) {
            APPLY_FALSE_UPDATE(m, rs, st, units);
            if (st.icut == 1) return false;
        }
        pass_forces(m, rs, sys, loads, st, units);
    }
    if (st.times) ++st.times->passes;
    st.drive = DRIVE_SIZE(m, rs, sys, st, loads);
    st.settle.restart();
    st.acco_pass = st.acco;
    st.factor_start = st.factor;
    start_inner_loop(st);
    return true;
}

// What the settling rule makes of an inner iteration.
enum class Inner { Go, Done, Restart, Cut };

// The direction of this iteration's unrelaxed change against the last
// one's (the cosine; 0 when not known) and the size of the new field; the
// change is kept for the next iteration.
double change_turn(DynamicState& st, double& size) {
    const int n = st.accel.size();
    if (st.change_prev.size() != n) st.change_prev.resize(n, 0.0);
    double dd = 0.0, dp = 0.0, pp = 0.0;
    size = 0.0;
    for (int i = 1; i <= n; ++i) {
        const double d = st.accel(i) - st.acco(i);
        dd += d * d;
        dp += d * st.change_prev(i);
        pp += st.change_prev(i) * st.change_prev(i);
        size += std::abs(st.accel(i));
        st.change_prev(i) = d;
    }
    const bool known = st.change_known;
    st.change_known = true;
    return known && dd > 0.0 && pp > 0.0 ? dp / std::sqrt(dd * pp) : 0.0;
}

// The plain pair of an inner iteration: the relaxed iterate the solve
// started from and its plain image, the new solution relaxed against it.
void plain_pair(const DynamicState& st, std::vector<double>& z, std::vector<double>& g) {
    const int n = st.accel.size();
    const double w = st.kasoku;
    z.resize(static_cast<std::size_t>(n));
    g.resize(z.size());
    for (int i = 1; i <= n; ++i) {
        z[static_cast<std::size_t>(i - 1)] = st.acco(i);
        g[static_cast<std::size_t>(i - 1)] = w * st.accel(i) + (1.0 - w) * st.acco(i);
    }
}

// Accelerated stage: the next iterate is the extrapolation of the plain
// steps; never settled here, but once the field's change is well within
// the tolerance plain steps follow, and the settling rule decides on them.
Inner accelerated_iteration(DynamicState& st, double up, double field, rec::Units& units) {
    // A change far beyond the one acceleration started from: the iteration
    // is not near its end after all (a mechanism still climbing from rest
    // does not extrapolate); back to plain steps.
    if (up > AccelerationRule::kBackToPlain * st.acc_start_up) {
        // Acceleration starts again only once the plain steps have brought
        // the change well below where this attempt started (the settling
        // rule watches them on, with its count of iterations without
        // progress).
        st.acc.restart();
        st.acc_retry_up = 0.5 * st.acc_start_up;
        return Inner::Go;
    }
    std::vector<double> z, g;
    plain_pair(st, z, g);
    st.acc.accelerate(z, g, st.next);
    st.take_next = true;
    Residuals r;
    r.field = field;
    if (st.acc.maybe_finish(r) || st.acc.stage() == Stage::Finish) {
        st.settle.restart();
        st.settle.set_min_changes(AccelerationRule::kMinFinishChanges);
    }
    if (st.acc.no_progress()) stop_no_progress(st);
    if (st.nonl2 > Params::itmax) {
        warn_iteration_cap(st, units);
        return Inner::Done;
    }
    return Inner::Go;
}

// The change measures of an inner iteration and its console line, and what
// follows: done when the inner loop has settled by the shared rule (the
// loading magnitude of the velocity boundaries and the acceleration field)
// or reached the iteration cap. A swing halves the relaxation weights; a
// divergence halves them and starts the inner loop again from the pass
// start, or at the lowest weight cuts the step; no progress stops the run.
Inner inner_done(const Model& m, RunState& rs, DynamicState& st, rec::Units& units) {
    const bool vb = m.ctl.prescribed_velocities();
    bool first = st.fresh;
    st.take_next = false;
    double up = 0.0, field = 0.0, size = 0.0, turn = 0.0;
    if (!first) {
        relative_change(st.accel, st.acco, up, field);
        // A field of zeros as the reference (nothing moved yet): no change
        // to measure against it; the loop starts here.
        if (std::isfinite(field)) turn = change_turn(st, size);
        else first = st.fresh = true;
    }
    if (first) {
        st.up = st.diff = 0.0;
    } else if (vb) {
        // The velocity boundaries measure their loading magnitude.
        st.up = st.factor;
        st.diff = factor_change(st.factor_iter, st.factor);
    } else {
        st.up = up;
        st.diff = field;
    }
    const double sign = st.factor < st.factor_iter ? -1.0 : 1.0;
    st.factor_iter = st.factor;
    write_step_line(units.console(), st);
    if (first) return Inner::Go;
    if (st.acc.stage() == Stage::Accelerated) return accelerated_iteration(st, up, field, units);
    Observation o;
    o.has_factor = vb;
    o.factor = st.factor;
    o.factor_change = sign * st.diff;
    o.field_up = up;
    o.field_change = field;
    o.weight = st.kasoku_in;
    o.step_weight = vb ? st.sfrate : st.kasoku;
    o.has_turn = true;
    o.turn = turn;
    o.field_size = size;
    o.drive = st.drive;
    Verdict v = st.settle.observe(o);
    // After accelerated steps only a field well within the tolerance may
    // settle (or one at rest).
    if (v == Verdict::Settled && !st.acc.may_settle(field) && !st.settle.resting()) v = Verdict::Going;
    bool done = v == Verdict::Settled;
    // A loading magnitude at the rounding level of its size is 0.
    if (done && st.settle.at_zero()) st.factor = st.factor_iter = 0.0;
    if (!done && st.nonl2 > Params::itmax) {
        warn_iteration_cap(st, units);
        done = true;
    }
    if (done) return Inner::Done;
    if (st.acc.stage() == Stage::Finish) {
        std::vector<double> z, g;
        plain_pair(st, z, g);
        const bool spent = st.acc.finish_step(z, g);
        const bool swing = v == Verdict::Swing || v == Verdict::Diverging;
        if (swing) {
            if (lower_weights(m, st, units)) st.settle.weights_halved();
            st.acc.weights_changed();
        }
        if (spent || swing || v == Verdict::NoProgress) st.acc.resume();
        if (st.acc.no_progress()) stop_no_progress(st);
        return Inner::Go;
    }
    if (v == Verdict::Swing) {
        if (lower_weights(m, st, units)) st.settle.weights_halved();
        // A swing that still grows at the lowest weights diverges.
        else if (st.settle.swing_grows()) return answer_divergence(m, rs, st, units) ? Inner::Cut : Inner::Restart;
    }
    if (v == Verdict::Diverging) return answer_divergence(m, rs, st, units) ? Inner::Cut : Inner::Restart;
    if (v == Verdict::NoProgress) stop_no_progress(st);
    // Close enough for extrapolation, and contracting: the next iterations
    // are accelerated, from a history that holds this plain step already.
    if (st.settle.contracting() && up < st.acc_retry_up && st.acc.maybe_start(field)) {
        st.acc_start_up = up;
        st.settle.restart();
        std::vector<double> z, g;
        plain_pair(st, z, g);
        st.acc.accelerate(z, g, st.next);  // no history yet: the plain step itself
    }
    return Inner::Go;
}

// The Wilson-point acceleration relaxed with "Kasoku coefficient" (halfway
// in the first iteration) and the velocity at the Wilson point it gives.
void relax_iteration(const Model& m, RunState& rs, DynamicState& st) {
    const double th = m.p.wtheta;
    const double w = st.kasoku;
    for (int i = 1; i <= m.c.neq; ++i) {
        st.accel(i) = st.fresh                ? (st.accel(i) + st.acco(i)) / 2.0
                      : st.take_next ? st.next[static_cast<std::size_t>(i - 1)]
                                     : w * st.accel(i) + (1.0 - w) * st.acco(i);
        rs.vel(i) = st.vt(i) + 0.5 * th * st.dtime * (st.accel(i) + st.at(i));
        st.acco(i) = st.accel(i);
    }
    st.fresh = false;
}

// The inner nonlinear loop of a pass: assemble and solve, measure, relax
// and update the elements until it is done; false when a divergence cut
// the step.
bool iterate_pass(const Model& m, RunState& rs, DeformationSystem& sys, const LoadTables& loads, DynamicState& st,
                  rec::Units& units) {
    for (;;) {
        solve_iteration(m, rs, sys, loads, st, units);
        {
            PhaseTimer timer(st.times, &DynamicTimes::other);
            const Inner next = inner_done(m, rs, st, units);
            if (next == Inner::Done) return true;
            if (next == Inner::Cut) return false;
            if (next == Inner::Go) relax_iteration(m, rs, st);
        }
        {
            PhaseTimer timer(st.times, &DynamicTimes::update);
            UPDATE_DYNAMIC_ELEMENTS(m, rs, st, units[iout]);
        }
        ++st.nonl2;
    }
}

// End of an outer pass: its change against the previous pass (the loading
// magnitude of the velocity boundaries, else the acceleration field), its
// line on the console and in the listing; true when the coordinate loop
// has converged ("Coordinate converge", or an inner loop at its cap).
bool pass_converged(const Model& m, DynamicState& st, rec::Units& units) {
    static const Layout kConvergence("(/,1X,\"Convergence calculation\")");
    rec::Unit& out = units[iout];
    if (st.nonl1 == 1) {
        out.write(kConvergence);
        st.up = st.diff = 0.0;
    } else if (m.ctl.prescribed_velocities()) {
        st.up = st.factor;
        st.diff = factor_change(st.factor_pass, st.factor);
    } else {
        relative_change(st.accel, st.accp, st.up, st.diff);
    }
    write_step_line(units.console(), st);
    write_step_line(out, st);
    out.checkpoint();  // the listing on disk follows the passes; a Ctrl-C stops here
    if (st.nonl1 == 1) return false;
    // A field at rest against the loads of the step changes from pass to
    // pass by any per cent of nothing: at rest in this pass and the last,
    // the coordinate loop has converged.
    bool rest = false;
    if (!m.ctl.prescribed_velocities()) {
        double size = 0.0, before = 0.0;
        for (int i = 1; i <= m.c.neq; ++i) {
            size += std::abs(st.accel(i));
            before += std::abs(st.accp(i));
        }
        rest = at_rest(std::max(size, before), st.up, st.drive, m.p.cconv);
    }
    return st.diff <= m.p.cconv || rest || st.nonl2 > Params::itmax;
}

// The next outer pass starts from the acceleration relaxed against the
// previous pass. A pass that moved the acceleration by its own size or
// more halves the relaxation weight for the rest of the step; too many
// passes stop the run.
void next_pass(const Model& m, RunState& rs, DynamicState& st, rec::Units& units) {
    if (st.nonl1 >= kPassCap) pass_cap(st);
    if (st.diff >= 100.0) lower_weights(m, st, units);
    const double th = m.p.wtheta;
    const double w = st.kasoku;
    for (int i = 1; i <= m.c.neq; ++i) {
        st.accel(i) = w * st.accel(i) + (1.0 - w) * st.acco(i);
        rs.vel(i) = st.vt(i) + 0.5 * th * st.dtime * (st.accel(i) + st.at(i));
        st.accp(i) = st.accel(i);
    }
    st.factor_pass = st.factor;
    ++st.nonl1;
}

// The outer coordinate loop of an attempt; false when a trial update cut
// the time step.
bool run_passes(const Model& m, RunState& rs, DeformationSystem& sys, const LoadTables& loads, DynamicState& st,
                rec::Units& units) {
    for (;;) {
        if (!start_pass(m, rs, sys, loads, st, units)) return false;
        if (!iterate_pass(m, rs, sys, loads, st, units)) return false;
        if (pass_converged(m, st, units)) return true;
        next_pass(m, rs, st, units);
    }
}

// A cut step is repeated with the reduced time step. With ground water a
// cut by the step close also makes the step count grow (the output list
// only takes its length); the seepage step starts again from the step
// start.
void prepare_repeat(RunState& rs, DynamicState& st, rec::Unit& out) {
    static const Layout kGoto("(\"GOTO 100\",I10,E15.7)");
    out.write(kGoto, {rs.nstep, st.dtime});
    st.dtref = st.dtime;
    if (st.water) {
        grow_step_count_after_close(rs, st);
        RESTORE_SEEPAGE_STEP_START(rs, st);
    }
}

// An accepted step: the next starts from rest at the Wilson point with the
// time step and weights as read.
void accept_step(const Model& m, const RunState& rs, DynamicState& st) {
    if (st.times) ++st.times->steps;
    st.icut = 0;
    ++st.istep;
    st.accel.fill(0.0);
    st.dtref = st.dtime = st.dtime_in;
    st.kasoku = st.kasoku_in;
    st.sfrate = m.p.sfrate;
    st.halvings = 0;
    if (st.water) SAVE_SEEPAGE_STEP_START(rs, st);
    st.outstept = rs.outstep.vec();
    st.nstepa = rs.nstep;
}

}  // namespace

void RUN_DYNAMIC_ANALYSIS(const Model& m, RunState& rs, DeformationSystem& sys, LoadTables& loads, rec::Units& units,
                          DynamicWater* water, DynamicTimes* times) {
    static const Layout kText("(A)");
    DynamicState st;
    set_up(m, rs, sys, loads, st, water, units);
    if (times) *times = DynamicTimes{};
    st.times = times;
    units.console().write(kText, {"Dynamic Analysis Start"});
    // One pattern for the whole run: the solver keeps its ordering and
    // symbolic factorization between the solves.
    sys.keep_analysis = true;

    for (;;) {
        start_step(m, rs, sys, loads, st, units);
        if (run_passes(m, rs, sys, loads, st, units)) {
            st.icut = 0;
            PhaseTimer timer(times, &DynamicTimes::close);
            WRITE_DYNAMIC_STEP(m, rs, sys, loads, st, units);
        }
        if (st.icut == 1) {
            prepare_repeat(rs, st, units[iout]);
            CHECK_CUT_BOUND(m, st, units);
            continue;
        }
        accept_step(m, rs, st);
        if (m.p.etime < st.time) break;
    }

    release_solver(sys);
    sys.keep_analysis = false;
    sys.am = FArray1<double>();
    st.history.flush();
    units.console().write(kText, {"Dynamic Analysis End"});
    if (st.unsettled)
        throw RunStop("Dynamic analysis: a nonlinear iteration was accepted at the iteration cap of " +
                          std::to_string(Params::itmax) + " iterations without settling",
                      1);
}

}  // namespace geo
