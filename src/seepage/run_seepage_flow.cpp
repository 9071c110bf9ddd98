// The seepage flow driver: time steps with a Picard iteration inside each.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/phase_timer.hpp"
#include "core/stop.hpp"
#include "seepage/rain_water_line.hpp"
#include "seepage/seepage.hpp"
#include "seepage/seepage_stops.hpp"
#include "sparse/solve_timer.hpp"

namespace geo {

namespace {

using rec::Layout;

// Work vectors of one pass.
struct Work {
    FArray1<double> hc, hp, hf, hnew, hw;  // coefficient, previous iterate, flux-balance, new, Wilson heads
    FArray1<double> S, Fg, R, q, rhs, free_rhs;
    FArray1<double> r;                     // rain share of every node in this step (inflow negative)
    HeldSurface held;                      // surface nodes the switches hold at head 0 in this step
    FArray2<double> second;                // boundary head and flag at the end of the next step
    FArray1<double> se_new, he_new, ye;    // element-centre Se and head of the new heads, elevation
    FArray2<double> v;                     // element-centre Darcy velocity
    explicit Work(const Model& m) {
        const int npm = m.c.npm;
        for (auto* v : {&hc, &hp, &hf, &hnew, &hw, &S, &Fg, &R, &q, &rhs, &r}) v->resize(npm, 0.0);
        held.clear(npm);
        second.resize(npm, 2, 0.0);
        se_new.resize(m.c.nem, 0.0);
        he_new.resize(m.c.nem, 0.0);
    }
};

// A node switched to a prescribed head of 0 (rain and free-surface switches).
void prescribe_zero(FArray2<double>& hb, int a) {
    hb(a, 1) = 0.0;
    hb(a, 2) = static_cast<double>(a);
    hb(a, 3) = 0.0;
    hb(a, 4) = 0.0;
}

void release(FArray2<double>& hb, int a) {
    for (int c = 1; c <= 4; ++c) hb(a, c) = 0.0;
}

// After an iteration that has not converged: rain-surface nodes that are not
// prescribed now become head-0 nodes when ponded (h >= 0) or, with rain, when
// their rain flux is an outflow; the others are kept free. The nodes it holds
// are marked in `held`.
void switch_surface(const Model& m, FArray2<double>& hb, const FArray1<double>& hnew, const FArray1<double>* R,
                    HeldSurface& held) {
    for (int k = 1; k <= m.c.nbph; ++k)
        for (int c = 1; c <= 2; ++c) {
            const int a = m.rsnode(k, c);
            if (hb(a, 2) != 0.0) continue;
            if (hnew(a) >= 0.0 || (R && (*R)(a) > 0.0)) {
                prescribe_zero(hb, a);
                held.now[a] = 1;
            } else {
                release(hb, a);
            }
        }
}

// Whether the rain switch would hold a node that is free now.
bool switch_would_hold(const Model& m, const FArray2<double>& hb, const FArray1<double>& hnew,
                       const FArray1<double>& R) {
    for (int k = 1; k <= m.c.nbph; ++k)
        for (int c = 1; c <= 2; ++c) {
            const int a = m.rsnode(k, c);
            if (hb(a, 2) == 0.0 && (hnew(a) >= 0.0 || R(a) > 0.0)) return true;
        }
    return false;
}

// Stops when a free node's equation holds no nonzero value: the compression
// of the solve would drop it and the solution would land on the wrong nodes.
void check_free_rows(const Model& m, const SeepageSystem& sys, const FArray2<double>& hb, const FArray1<double>& hc,
                     int istep) {
    const int* ia = sys.ias.data();
    const double* a = sys.aks.data();
    for (int i = 1; i <= sys.npm; ++i) {
        if (hb(i, 2) != 0.0) continue;
        bool kept = false;
        for (int k = ia[i - 1] - 1; k < ia[i] - 1 && !kept; ++k) kept = a[k] != 0.0 || a[k] != a[k];
        if (!kept) {
            char h[32];
            std::snprintf(h, sizeof h, "%.7E", hc(i));
            input_error("Seepage flow, step " + std::to_string(istep) + ": node " + std::to_string(i) +
                        " (coefficient head " + h + ") has an empty seepage equation: it belongs to no "
                        "element, or its elements conduct and store no water there (ks = 0 and Ss = 0, or "
                        "a head so low that k and the capacity vanish), so its head cannot be solved\n" +
                        empty_equation_cause(m, i, hc(i)));
        }
    }
}

// Puts the solver analysis of the current prescribed set into sys.solver:
// the one sys holds, one held in s.held, or a fresh solver.
void select_analysis(SeepageState& s, SeepageSystem& sys) {
    std::vector<int> set;
    for (int i = 1; i <= sys.npm; ++i)
        if (s.hb(i, 2) != 0.0) set.push_back(i);
    if (s.current_known && set == s.current_set) return;
    constexpr std::size_t kHeld = 4;
    if (s.current_known) {
        s.held.insert(s.held.begin(), SeepageState::HeldAnalysis{s.current_set, std::move(sys.solver)});
        sys.solver = sparse::DirectSolver();
    }
    for (std::size_t k = 0; k < s.held.size(); ++k)
        if (s.held[k].prescribed == set) {
            sys.solver = std::move(s.held[k].solver);
            s.held.erase(s.held.begin() + static_cast<long>(k));
            break;
        }
    if (s.held.size() > kHeld) s.held.resize(kHeld);
    s.current_set = std::move(set);
    s.current_known = true;
}

// The message goes to the seepage listing; on standard error the
// explanation follows it on a line of its own.
[[noreturn]] void stop_with(rec::Units& units, const std::string& msg, const std::string& explanation) {
    static const Layout kText("(1X,A)");
    units[isout].write(kText, {msg});
    throw RunStop(msg + "\n" + explanation, 1);
}

// The first node whose head is not a finite number (0 when none).
int first_not_finite(const FArray1<double>& h) {
    for (int i = 1; i <= h.size(); ++i)
        if (!std::isfinite(h(i))) return i;
    return 0;
}

// One seepage pass: what it reads and changes, its work vectors and the
// values of the current time step.
struct PassRun {
    const Model& m;
    RunState& rs;
    const FArray1<double>& xy;  // node coordinates of the pass
    SeepageState& s;
    SeepageSystem& sys;
    SeepagePass& pass;
    rec::Units& units;
    Work w;
    // ---- the current time step ----
    double rain = 0.0;           // rain strength of the step (0 without rain)
    int it = 1;                  // Picard iteration
    std::vector<double> errors;  // residual error of every iteration of the step
};

// Entry of the pass: the heads of the iteration start from rs.ph; geometry,
// scatter index and the sink flux are the pass's.
void start_pass(PassRun& r) {
    static const Layout kText("(A)");
    const Model& m = r.m;
    Work& w = r.w;
    r.units.console().write(kText, {"Seepage Flow Start"});
    w.hp = r.rs.ph;
    w.hf = r.rs.ph;
    w.hc = r.rs.ph;
    build_seepage_geometry(m, r.xy, r.s.geometry, r.units[isout]);
    if (!r.s.index.built_for(r.sys, m.c.nem)) build_seepage_pattern_index(m, r.sys, r.s.index);
    r.sys.keep_analysis = true;
    CALC_SINK_FLUX(m, r.s.geometry, w.S);
}

// Start of a time step: the boundary table as read, moved by the water
// level (or the same head at both ends of the step), the rain of the step.
void start_step(PassRun& r) {
    const Model& m = r.m;
    SeepageState& s = r.s;
    Work& w = r.w;
    s.hb = s.hb0;
    r.it = 1;
    // A solution that is not finite names the heads of the step start
    // when one of them is already extreme (it can only be input).
    r.sys.context.non_finite_means = not_finite_cause(r.rs.ph, &r.rs.ph);
    if (m.ctl.iseep[4] == 1) {
        UPDATE_WATER_LINE_HEADS(m, r.xy, r.rs.nstep, s, w.second, r.pass, r.it, r.rs.ph, w.hc, w.hp, w.hf, r.units);
    } else {
        // A constant boundary: the head at the end of the next step is the one of this step.
        for (int i = 1; i <= m.c.npm; ++i) {
            w.second(i, 1) = s.hb0(i, 1);
            w.second(i, 2) = s.hb0(i, 2);
        }
    }
    r.rain = m.ctl.iseep[2] == 1 ? rain_of_step(m, s, r.pass.istep, r.units) : 0.0;
    if (m.ctl.iseep[2] == 1) CALC_RAIN_FLUX(m, r.xy, r.rain, w.r);
    w.held.clear(m.c.npm);
    r.errors.clear();
}

// Se, capacity and conductivity at the Gauss points of the coefficient
// heads, then K, C, the gravity flux and their theta combination.
void assemble_system(PassRun& r) {
    const Model& m = r.m;
    Work& w = r.w;
    SeepageTimes* tm = r.s.times;
    {
        PhaseTimer timer(tm, &SeepageTimes::gauss);
        w.rhs.fill(0.0);
        w.Fg.fill(0.0);
        w.R.fill(0.0);
        w.q.fill(0.0);
        CALC_GAUSS_SE(m, w.hc, r.s.gauss);
        CALCFAI(m, r.s.gauss);
        CALK(m, r.s.gauss);
    }
    PhaseTimer timer(tm, &SeepageTimes::assembly);
    ASSEMBLE_SEEPAGE_SYSTEM(m, r.s.geometry, r.s.index, r.s.gauss, r.sys, w.Fg);  // K, C, Fg
    COMBINE_THETA_MATRICES(r.sys, m.p.omega, r.pass.dtime);
}

// The right-hand side of the free nodes. Rain: held surface nodes that draw
// more than their rain go back to it, then every rain node takes its share
// or, ponded, what the soil takes there. Returns the number of free nodes;
// `released` counts the nodes let go.
int form_rhs(PassRun& r, int& released) {
    const Model& m = r.m;
    SeepageState& s = r.s;
    Work& w = r.w;
    PhaseTimer timer(s.times, &SeepageTimes::rhs);
    const int npm = m.c.npm;
    released = 0;
    if (m.ctl.iseep[2] == 1) {
        CALC_NODAL_FLUX_BALANCE(r.sys, s.index, w.Fg, w.S, w.q, w.hf, r.rs.ph);
        released = release_unponded_nodes(r.sys, w.r, w.q, w.hf, w.held, s.hb);
        LIMIT_RAIN_FLUX(m, r.xy, r.rain, w.q, w.hf, s.hb, w.R);
    }
    BUILD_SEEPAGE_RHS(w.Fg, w.S, w.R, w.rhs);
    ADD_PREVIOUS_HEAD_TERM(r.sys, s.index, w.rhs, r.rs.ph);
    const int nb = APPLY_HEAD_BOUNDARY(r.sys, s.index, w.rhs, s.hb);
    const int nfree = npm - nb;
    w.free_rhs.resize(nfree, 0.0);
    for (int i = 1, k = 0; i <= npm; ++i)
        if (s.hb(i, 2) == 0.0) w.free_rhs(++k) = w.rhs(i);
    check_free_rows(m, r.sys, s.hb, w.hc, r.pass.istep);
    return nfree;
}

// Solves for the free nodes (nothing to solve when every node is
// prescribed).
void solve_free_heads(PassRun& r, int nfree) {
    SeepageState& s = r.s;
    SeepageSystem& sys = r.sys;
    if (nfree == 0) {
        sys.aks = FArray1<double>();
        sys.ifree = FArray1<int>();
        return;
    }
    {
        PhaseTimer timer(s.times, &SeepageTimes::solve_other);
        select_analysis(s, sys);
    }
    const sparse::SolveTimer<SeepageTimes> timer(s.times, sys.solver, &SeepageTimes::solve_other);
    SOLVE_SEEPAGE_SYSTEM(r.units, sys, r.m.ctl, r.w.free_rhs, s.hb);
}

// The new heads of every node: prescribed from the boundary table, free
// from the solution.
void scatter_new_heads(PassRun& r, int nfree) {
    Work& w = r.w;
    for (int i = 1; i <= r.m.c.npm; ++i) w.hnew(i) = r.s.hb(i, 1);
    for (int k = 1; k <= nfree; ++k) w.hnew(r.sys.ifree(k)) = w.free_rhs(k);
}

// The residual error of the iteration, the relative change of the heads
// against the previous iterate (0 in the first iteration), with its line on
// the console and in the listing; an error that is not finite stops the run.
double residual_error(PassRun& r) {
    static const Layout kIter("(1X,'* step',I5,'* it. no',I5,' Residual error',1P,E15.7)");
    const Work& w = r.w;
    const int istep = r.pass.istep;
    double err = 0.0;
    if (r.it != 1) {
        double num = 0.0, den = 0.0;
        for (int i = 1; i <= r.m.c.npm; ++i) {
            num += std::fabs(w.hnew(i) - w.hp(i));
            den += std::fabs(w.hp(i));
        }
        err = num == 0.0 ? 0.0 : num / den;  // an unchanged field has converged, even an all-zero one
    }
    r.units.console().write(kIter, {istep, r.it, err});
    r.units[isout].write(kIter, {istep, r.it, err});
    if (r.s.times) ++r.s.times->iterations;
    r.errors.push_back(err);
    if (!std::isfinite(err)) {
        const int bad = first_not_finite(w.hnew);
        stop_with(r.units,
                  "Seepage flow, step " + std::to_string(istep) + ", iteration " + std::to_string(r.it) +
                      ": the residual error is not a finite number; the heads cannot be trusted",
                  (bad ? "The pressure head of node " + std::to_string(bad) + " is " +
                             (std::isnan(w.hnew(bad)) ? "not a number" : "infinite") + ". "
                       : std::string()) +
                      not_finite_cause(w.hnew, &r.rs.ph));
    }
    return err;
}

// Stops the run when the step has used up its Picard iterations.
void check_iteration_cap(PassRun& r, double err) {
    if (r.it < kSeepageIterationCap) return;
    char b[32];
    std::snprintf(b, sizeof b, "%.7E", err);
    stop_with(r.units,
              "Seepage flow, step " + std::to_string(r.pass.istep) + ": no convergence in " +
                  std::to_string(kSeepageIterationCap) + " Picard iterations (residual error " + b + ")",
              no_convergence_cause(r.m, r.errors, r.pass.dtime, r.pass.kasoku));
}

// After an iteration that has not converged: the rain and free-surface
// switches, then the coefficient head of the next iteration, relaxed
// towards the head of the previous time level.
void next_iteration(PassRun& r) {
    const Model& m = r.m;
    const FArray1<double>& ph = r.rs.ph;
    Work& w = r.w;
    const int npm = m.c.npm;
    if (m.ctl.iseep[2] == 1) switch_surface(m, r.s.hb, w.hnew, &w.R, w.held);
    if (m.ctl.iseep[6] == 1) switch_surface(m, r.s.hb, w.hnew, nullptr, w.held);
    if (r.it == 1) {
        for (int i = 1; i <= npm; ++i) w.hc(i) = (w.hnew(i) + ph(i)) / 2.0;
    } else {
        const double k = r.pass.kasoku;
        for (int i = 1; i <= npm; ++i) w.hc(i) = k * w.hnew(i) + (1.0 - k) * ph(i);
    }
    w.hp = w.hnew;
    w.hf = w.hnew;
    ++r.it;
}

// The Picard iterations of one time step, until the heads have settled.
void iterate_step(PassRun& r) {
    for (;;) {
        assemble_system(r);
        int released = 0;
        const int nfree = form_rhs(r, released);
        solve_free_heads(r, nfree);
        PhaseTimer timer(r.s.times, &SeepageTimes::update);
        scatter_new_heads(r, nfree);
        const double err = residual_error(r);
        // With rain a step has settled only when its set of held surface
        // nodes no longer changes (no node released before this solve, none
        // to hold after it).
        const bool settled =
            r.m.ctl.iseep[2] != 1 || (released == 0 && !switch_would_hold(r.m, r.s.hb, r.w.hnew, r.w.R));
        if (r.it != 1 && err <= r.m.p.nlconv && settled) break;
        check_iteration_cap(r, err);
        next_iteration(r);
    }
}

// End of a time step: the new heads become rs.ph; the coefficient and
// flux-balance heads of the next step are extrapolated; the element-centre
// Se and pressure head of the heads at the Wilson point go to s.ese, s.eph.
void end_step(PassRun& r) {
    const Model& m = r.m;
    SeepageState& s = r.s;
    Work& w = r.w;
    FArray1<double>& ph = r.rs.ph;
    const int npm = m.c.npm;
    const double th = r.pass.wtheta;
    for (int i = 1; i <= npm; ++i) w.hw(i) = s.hb(i, 2) == 0.0 ? th * w.hnew(i) - (th - 1.0) * ph(i) : 0.0;
    for (int i = 1; i <= npm; ++i) {
        const double hold = ph(i);
        ph(i) = w.hnew(i);
        w.hc(i) = w.hnew(i) + 0.5 * (w.hnew(i) - hold);
        w.hf(i) = 2.0 * w.hnew(i) - hold;
    }
    for (int i = 1; i <= npm; ++i)
        if (s.hb(i, 2) != 0.0) w.hw(i) = th * s.hb(i, 1) - (th - 1.0) * w.second(i, 1);
    CALC_ELEMENT_SE(m, w.hnew, w.hw, s.ese, s.eph, w.se_new, w.he_new);
    check_finite_seepage(m.c.nem, [&](int e) { return w.he_new(e); }, "element-centre pressure head", "element",
                         r.pass.istep, w.hnew);
    if (!m.ctl.seepage_flow())  // handed to the dynamic analysis
        check_finite_seepage(m.c.nem, [&](int e) { return s.eph(e); },
                             "element-centre pressure head at the Wilson point", "element", r.pass.istep, w.hnew);
}

// A seepage run's listed step: the seepage tables and history files at the
// time t of the step's end.
void write_listed_step(PassRun& r, double t) {
    SeepagePass& pass = r.pass;
    Work& w = r.w;
    if (pass.kout > r.rs.outstep.size() || pass.istep != r.rs.outstep(pass.kout)) return;
    CALC_ELEMENT_ELEVATION(r.m, r.xy, w.ye);
    CALC_ELEMENT_VELOCITY(r.m, r.xy, w.hnew, w.he_new, w.se_new, w.v, r.units[isout]);
    WRITE_SEEPAGE_RESULTS(r.m, r.xy, w.hnew, w.se_new, w.he_new, w.ye, w.v, t, pass.istep, r.units);
    ++pass.kout;
}

// End of the pass; the finite deformation analysis gets the water-level
// table of this pass.
void finish_pass(PassRun& r) {
    static const Layout kText("(A)");
    r.units.console().write(kText, {"Seepage Flow Finish"});
    if (!r.m.ctl.finite_deformation()) return;
    static const Layout kHead("('NSTEP = ',I10,3X,'TIME = ',E15.7,3X,'STEP = ',I10)");
    static const Layout kLevel("(I10,E15.7)");
    const int nstep = r.rs.nstep;
    rec::Unit& f = r.units[iu_wline];
    f.rewind();
    f.write(kHead, {r.pass.istep, r.pass.dtime, nstep});
    for (int i = 1; i <= nstep; ++i) f.write(kLevel, {i, i <= r.s.wline.size() ? r.s.wline(i) : 0.0});
}

}  // namespace

void RUN_SEEPAGE_FLOW(const Model& m, RunState& rs, const FArray1<double>& xy, SeepageState& s, SeepageSystem& sys,
                      SeepagePass& pass, rec::Units& units) {
    const bool seepage_run = m.ctl.seepage_flow();
    units.open(iu_wline, "Water line.d", rec::Status::Unknown);
    PassRun r{m, rs, xy, s, sys, pass, units, Work(m), 0.0, 1, {}};
    start_pass(r);
    double t = pass.dtime;
    for (;;) {
        start_step(r);
        iterate_step(r);
        end_step(r);
        if (seepage_run) write_listed_step(r, t);
        t += pass.dtime;
        if (!seepage_run) break;
        ++pass.istep;
        if (pass.istep > pass.last_step) break;
    }
    finish_pass(r);
}

}  // namespace geo
