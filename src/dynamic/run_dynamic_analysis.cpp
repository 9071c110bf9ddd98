// Driver of the dynamic analyses: set-up, time steps with their outer
// coordinate passes and inner nonlinear iterations, the repeat of a cut step
// and the acceptance of a closed one.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/stop.hpp"
#include "dynamic/dynamic_analysis.hpp"
#include "dynamic/dynamic_water.hpp"
#include "dynamic/step_count.hpp"
#include "dynamic/strain_softening.hpp"
#include "settle/settle.hpp"
#include "static/static_analysis.hpp"
#include "static/water.hpp"

namespace geo {

namespace {

using rec::Layout;

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void write_step_line(rec::Unit& u, const DynamicState& st) {
    static const Layout L("(\" *STEP\",I8,\" Non-L1\",I4,\" Non-L2\",I7,\" up\",E15.7,1X,\" diff.(%)\",1P,E12.5)");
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
    units.open(stepout::kProfileUnit, stepout::kProfileFile, rec::Status::Unknown);
    units.open(stepout::kWaterLineUnit, stepout::kWaterLineFile, rec::Status::Unknown);
    stepout::write_avs_header(avs, npm, nem);
    stepout::write_avs_initial_block(avs, std::span<const double>(rs.xy.data(), 2 * static_cast<std::size_t>(npm)),
                                     npm, nem, m.ie);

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
    if (m.ctl.icon[6] == 1) {
        if (!water) throw RunStop("internal error: a dynamic analysis with ground water without its seepage input", 3);
        st.water = water;
        SAVE_SEEPAGE_STEP_START(rs, st);
    }

    for (int e = 1; e <= nem; ++e) st.rho0(e) = m.ganma(m.ie(e, 5)) / 9.8;
    // Strain softening: every element starts from the strengths of the law
    // at zero strain, before the first assembly reads them.
    if (std::abs(m.ctl.icon[14]) == 1) set_up_strain_softening(m, rs);

    // F(t) of the first step: the node values of Load 1 as read.
    if (m.ctl.icon[4] != 0)
        for (int i = 1; i <= loads.ldnode.size1(); ++i) {
            const int n = loads.ldnode(i, 3);
            if (n == 0) continue;
            if (const int eq = m.nld(2 * n - 1); eq != 0) st.ldtab2(n, 1) = rs.load1(eq);
            if (const int eq = m.nld(2 * n); eq != 0) st.ldtab2(n, 2) = rs.load1(eq);
        }

    st.scatter.build(m, sys);
    set_rigid_plastic_solve_context(m, sys);

    // Earthquake input: the coefficient histories, read once.
    if (m.ctl.icon[12] == 1) READ_SEISMIC_TABLES(m, st, units);
    // Velocity boundaries: the loading magnitude is per unit length of the
    // loaded line.
    if (velocity_boundary(m.ctl)) check_loaded_line(loads, rs.xy);
}

// Forces and mass of an outer pass, on the trial geometry.
void pass_forces(const Model& m, RunState& rs, DeformationSystem& sys, const LoadTables& loads, DynamicState& st,
                 rec::Units& units) {
    rec::Unit& out = units[iout];
    CALC_BODY_FORCE(m, rs, st.ev, st.ese, out, st.istep, st.nonl1, st.kout);
    // The pore-water pressures of the seepage step load the skeleton.
    if (m.ctl.icon[3] == 1 && m.ctl.icon[6] == 1)
        CALC_WATER_BODY_FORCE(m, rs, st.eph, rs.vel, st.factor, out, st.nonl1, st.kout, st.istep);
    BUILD_FORCE_CONDITION(m, rs, loads, st, out);
    // The prescribed accelerations of the velocity boundaries are 0.
    if (velocity_boundary(m.ctl)) CLEAR_PRESCRIBED_LOADS(m, rs, loads);
    st.seisf.fill(0.0);
    // The mass matrix changes with the trial geometry and densities; in the
    // infinitesimal analysis neither moves, so one matrix serves every pass.
    if (!st.mass_current) {
        ASSEMBLE_MASS_MATRIX(m, rs.xy, st.rho, sys, sys.am, st.scatter, out);
        st.mass_current = m.ctl.icon[1] == -5;
    }
    // The earthquake force is that same consistent mass times the
    // coefficients of the step.
    if (m.ctl.icon[12] == 1) ASSEMBLE_SEISMIC_FORCE(m, sys, sys.am, st, units);
}

// One inner iteration up to the change measure: assemble, form, solve.
void solve_iteration(const Model& m, RunState& rs, DeformationSystem& sys, const LoadTables& loads, DynamicState& st,
                     rec::Units& units) {
    const int neq = m.c.neq;
    rec::Unit& out = units[iout];
    DynamicTimes& tm = st.times;
    const double t0 = now();
    sys.ad = FArray1<double>();
    sys.ad.resize(sys.nnz, 0.0);
    st.accel.fill(0.0);
    ASSEMBLE_PLASTIC_CONTINUUM_STIFFNESS(st.plastic(m, rs), rs.vel, sys, st.scatter, out);
    const double t1 = now();
    FORM_DYNAMIC_RHS(m, rs, sys, st, st.accel);
    FORM_EFFECTIVE_MATRIX(m.ctl, sys, st.dtime, m.p.wtheta);
    const double t2 = now();
    const bool vb = velocity_boundary(m.ctl);
    if (neq > 0) {
        const long analyses = sys.solver.times().analyses;
        // The velocity boundaries solve for the free equations only.
        int np = 0;
        if (vb) np = SOLVE_PRESCRIBED_SYSTEM(units, m, rs, sys, loads, st);
        else SOLVE_DEFORMATION_SYSTEM(units, sys, m.ctl, st.accel);
        if (neq - np > 0 && sys.solver.kept_rows() != neq - np)
            throw RunStop("internal error: the dynamic system kept " + std::to_string(sys.solver.kept_rows()) +
                              " of its " + std::to_string(neq - np) + " free equations",
                          3);
        const sparse::SolverTimes& so = sys.solver.times();
        const double t3 = now();
        const bool analysed = so.analyses != analyses;
        if (analysed) {
            ++tm.analyses;
            tm.analysis += so.analysis;
        }
        tm.factorization += so.factorization;
        tm.solution += (t3 - t2) - so.factorization - (analysed ? so.analysis : 0.0);
    } else {
        sys.ad = FArray1<double>();
    }
    tm.assembly += t1 - t0;
    tm.effective += t2 - t1;
    ++tm.iterations;
    if (vb) ITERATION_LOADING_MAGNITUDE(m, rs, sys, loads, st);
}

[[noreturn]] void pass_cap(const DynamicState& st, rec::Units& units) {
    static const Layout L("(A)");
    const std::string msg = "Dynamic analysis, step " + std::to_string(st.istep) + ": the coordinate loop has run " +
                            std::to_string(kPassCap) +
                            " passes without meeting \"Coordinate converge\"; the step does not settle (try a smaller "
                            "\"Time change\" or \"Kasoku coefficient\", or a larger \"Coordinate converge\")";
    units[iout].write(L, {msg});
    throw RunStop(msg, 1);
}

// The relaxation weights of the step are halved (down to the floor of the
// settling rule), with a line saying so; false at the floor.
bool lower_weights(const Model& m, DynamicState& st, rec::Units& units) {
    RelaxWeights w{st.kasoku, st.sfrate, st.halvings};
    if (!w.halve()) return false;
    st.kasoku = w.kasoku;
    st.sfrate = w.sfrate;
    st.halvings = w.halvings;
    const std::string where = "step " + std::to_string(st.istep) + ", Non-L1 " + std::to_string(st.nonl1) +
                              ", Non-L2 " + std::to_string(st.nonl2);
    write_weights_halved(units, where, w, velocity_boundary(m.ctl));
    return true;
}

// The inner loop makes no progress: the run ends without accepting the step.
[[noreturn]] void stop_no_progress(const DynamicState& st, rec::Units& units) {
    static const Layout L("(A)");
    const std::string msg =
        "Dynamic analysis, step " + std::to_string(st.istep) + ", Non-L1 " + std::to_string(st.nonl1) +
        ", Non-L2 " + std::to_string(st.nonl2) + ": the nonlinear iteration does not settle: its change has not "
        "halved in " + std::to_string(SettleRule::kProgressWindow) + " iterations" +
        (RelaxWeights{0, 0, st.halvings}.at_floor() ? " at the lowest relaxation weights" : "") +
        " (try a smaller \"Kasoku coefficient\" or \"Time change\", a larger \"Norm of strain rate\", or a "
        "finer or coarser mesh)";
    units[iout].write(L, {msg});
    throw RunStop(msg, 1);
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

}  // namespace

void RUN_DYNAMIC_ANALYSIS(const Model& m, RunState& rs, DeformationSystem& sys, LoadTables& loads, rec::Units& units,
                          DynamicWater* water, DynamicTimes* times) {
    static const Layout kText("(A)");
    static const Layout kConvergence("(/,1X,\"Convergence calculation\")");
    static const Layout kGoto("(\"GOTO 100\",I10,E15.7)");
    const int neq = m.c.neq;
    const double th = m.p.wtheta;
    const bool vb = velocity_boundary(m.ctl);
    rec::Unit& out = units[iout];
    rec::Unit& con = units.console();

    DynamicState st;
    set_up(m, rs, sys, loads, st, water, units);
    DynamicTimes& tm = st.times;
    con.write(kText, {"Dynamic Analysis Start"});
    // One pattern for the whole run: the solver keeps its ordering and
    // symbolic factorization between the solves.
    sys.keep_analysis = true;

    for (;;) {
        // ---- step start (a cut step comes back here) ----
        sys.context.stage = "dynamic analysis, step " + std::to_string(st.istep);
        if (vb) SET_PRESCRIBED_MOTION(m, rs, loads, st);
        st.factor = 1.0;
        st.nonl1 = 1;
        st.icut = 0;
        double tp = now();
        APPLY_FALSE_UPDATE(m, rs, st, units);
        tm.pass += now() - tp;
        // Ground water: one seepage step of this attempt's length, and the
        // strengths and loads it gives.
        if (st.water) ADVANCE_DYNAMIC_SEEPAGE(m, rs, loads, st, units);

        bool repeat = false;
        SettleTest settle(m.p.nlconv);
        for (;;) {
            // ---- outer pass ----
            st.icut = 0;
            st.nonl2 = 1;
            tp = now();
            if (st.nonl1 > 1) {
                APPLY_FALSE_UPDATE(m, rs, st, units);
                if (st.icut == 1) {
                    repeat = true;
                    break;
                }
            }
            pass_forces(m, rs, sys, loads, st, units);
            tm.pass += now() - tp;
            ++tm.passes;

            settle.restart();
            for (;;) {
                // ---- inner iteration ----
                solve_iteration(m, rs, sys, loads, st, units);
                const double t0 = now();
                double up = 0.0, field = 0.0;
                if (st.nonl2 != 1) relative_change(st.accel, st.acco, up, field);
                if (st.nonl2 == 1) {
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
                write_step_line(con, st);
                if (st.nonl2 != 1) {
                    // The shared settling rule: the loading magnitude (velocity
                    // boundaries) and the acceleration field.
                    Observation o;
                    o.has_factor = vb;
                    o.factor = st.factor;
                    o.factor_change = sign * st.diff;
                    o.field_up = up;
                    o.field_change = field;
                    o.weight = st.kasoku;
                    const Verdict v = settle.observe(o);
                    bool done = v == Verdict::Settled;
                    // A loading magnitude at the rounding level of its size is 0.
                    if (done && settle.at_zero()) st.factor = st.factor_iter = 0.0;
                    if (!done && st.nonl2 > Params::itmax) {
                        warn_iteration_cap(st, units);
                        done = true;
                    }
                    if (done) {
                        tm.other += now() - t0;
                        break;
                    }
                    if (v == Verdict::Swing && lower_weights(m, st, units)) settle.weights_halved();
                    if (v == Verdict::NoProgress) stop_no_progress(st, units);
                }
                const double w = st.kasoku;
                for (int i = 1; i <= neq; ++i) {
                    st.accel(i) = st.nonl2 == 1 ? (st.accel(i) + st.acco(i)) / 2.0
                                                : w * st.accel(i) + (1.0 - w) * st.acco(i);
                    rs.vel(i) = st.vt(i) + 0.5 * th * st.dtime * (st.accel(i) + st.at(i));
                    st.acco(i) = st.accel(i);
                }
                const double t1 = now();
                UPDATE_DYNAMIC_ELEMENTS(m, rs, st, out);
                tm.update += now() - t1;
                tm.other += t1 - t0;
                ++st.nonl2;
            }

            // ---- end of the pass ----
            if (st.nonl1 == 1) {
                out.write(kConvergence);
                st.up = st.diff = 0.0;
            } else if (vb) {
                st.up = st.factor;
                st.diff = factor_change(st.factor_pass, st.factor);
            } else {
                relative_change(st.accel, st.accp, st.up, st.diff);
            }
            write_step_line(con, st);
            write_step_line(out, st);
            out.checkpoint();  // the listing on disk follows the passes; a Ctrl-C stops here
            if (st.nonl1 != 1 && (st.diff <= m.p.cconv || st.nonl2 > Params::itmax)) break;
            if (st.nonl1 >= kPassCap) pass_cap(st, units);
            // A pass that moved the acceleration by its own size or more
            // halves the relaxation weight for the rest of the step.
            if (st.diff >= 100.0) lower_weights(m, st, units);
            const double w = st.kasoku;
            for (int i = 1; i <= neq; ++i) {
                st.accel(i) = w * st.accel(i) + (1.0 - w) * st.acco(i);
                rs.vel(i) = st.vt(i) + 0.5 * th * st.dtime * (st.accel(i) + st.at(i));
                st.accp(i) = st.accel(i);
            }
            st.factor_pass = st.factor;
            ++st.nonl1;
        }

        if (!repeat) {
            // ---- close ----
            st.icut = 0;
            const double tc = now();
            WRITE_DYNAMIC_STEP(m, rs, sys, loads, st, units);
            tm.close += now() - tc;
        }

        if (st.icut == 1) {
            // ---- repeat with the reduced time step ----
            out.write(kGoto, {rs.nstep, st.dtime});
            st.dtref = st.dtime;
            // With ground water a cut by the step close also makes the step
            // count grow (the output list only takes its length); the
            // seepage step starts again from the step start.
            if (st.water) {
                grow_step_count_after_close(rs, st);
                RESTORE_SEEPAGE_STEP_START(rs, st);
            }
            continue;
        }

        // ---- accept ----
        ++tm.steps;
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
        if (m.p.etime < st.time) break;
    }

    release_solver(sys);
    sys.keep_analysis = false;
    sys.am = FArray1<double>();
    st.history.flush();
    if (times) *times = tm;
    con.write(kText, {"Dynamic Analysis End"});
    if (st.unsettled)
        throw RunStop("Dynamic analysis: a nonlinear iteration was accepted at the iteration cap of " +
                          std::to_string(Params::itmax) + " iterations without settling",
                      1);
}

}  // namespace geo
