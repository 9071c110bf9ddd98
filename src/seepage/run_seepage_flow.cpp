// The seepage flow driver: time steps with a Picard iteration inside each.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/stop.hpp"
#include "seepage/rain_water_line.hpp"
#include "seepage/seepage.hpp"
#include "seepage/seepage_stops.hpp"

namespace geo {

namespace {

using rec::Layout;

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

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

}  // namespace

void RUN_SEEPAGE_FLOW(const Model& m, RunState& rs, const FArray1<double>& xy, SeepageState& s, SeepageSystem& sys,
                      SeepagePass& pass, rec::Units& units) {
    static const Layout kText("(A)");
    static const Layout kIter("(1X,'* step',I5,'* it. no',I5,' Residual error',1P,E15.7)");
    const auto& iseep = m.ctl.iseep;
    const bool seepage_run = m.ctl.icon[1] == 2;
    const int npm = m.c.npm;
    rec::Unit& listing = units[isout];

    // Entry.
    units.open(iu_wline, "Water line.d", rec::Status::Unknown);
    Work w(m);
    units.console().write(kText, {"Seepage Flow Start"});
    w.hp = rs.ph;
    w.hf = rs.ph;
    w.hc = rs.ph;
    build_seepage_geometry(m, xy, s.geometry, listing);
    if (!s.index.built_for(sys, m.c.nem)) build_seepage_pattern_index(m, sys, s.index);
    sys.keep_analysis = true;
    CALC_SINK_FLUX(m, s.geometry, w.S);
    double t = pass.dtime;

    for (;;) {
        // ---- one time step ----
        s.hb = s.hb0;
        int it = 1;
        // A solution that is not finite names the heads of the step start
        // when one of them is already extreme (it can only be input).
        sys.context.non_finite_means = not_finite_cause(rs.ph, &rs.ph);
        if (iseep[4] == 1) {
            UPDATE_WATER_LINE_HEADS(m, xy, rs.nstep, s, w.second, pass, it, rs.ph, w.hc, w.hp, w.hf, units);
        } else {
            // A constant boundary: the head at the end of the next step is the one of this step.
            for (int i = 1; i <= npm; ++i) {
                w.second(i, 1) = s.hb0(i, 1);
                w.second(i, 2) = s.hb0(i, 2);
            }
        }
        const double rain = iseep[2] == 1 ? rain_of_step(m, s, pass.istep, units) : 0.0;
        if (iseep[2] == 1) CALC_RAIN_FLUX(m, xy, rain, w.r);
        w.held.clear(npm);
        std::vector<double> errors;  // residual error of every iteration of the step

        for (;;) {
            double t0 = now();
            w.rhs.fill(0.0);
            w.Fg.fill(0.0);
            w.R.fill(0.0);
            w.q.fill(0.0);
            CALC_GAUSS_SE(m, w.hc, s.gauss);
            CALCFAI(m, s.gauss);
            CALK(m, s.gauss);
            double t1 = now();
            s.times.gauss += t1 - t0;

            ASSEMBLE_SEEPAGE_SYSTEM(m, s.geometry, s.index, s.gauss, sys, w.Fg);  // K, C, Fg
            COMBINE_THETA_MATRICES(sys, m.p.omega, pass.dtime);
            double t2 = now();
            s.times.assembly += t2 - t1;

            // Rain: held surface nodes that draw more than their rain go back
            // to it, then every rain node takes its share or, ponded, what the
            // soil takes there.
            int released = 0;
            if (iseep[2] == 1) {
                CALC_NODAL_FLUX_BALANCE(sys, s.index, w.Fg, w.S, w.q, w.hf, rs.ph);
                released = release_unponded_nodes(sys, w.r, w.q, w.hf, w.held, s.hb);
                LIMIT_RAIN_FLUX(m, xy, rain, w.q, w.hf, s.hb, w.R);
            }
            BUILD_SEEPAGE_RHS(w.Fg, w.S, w.R, w.rhs);
            ADD_PREVIOUS_HEAD_TERM(sys, s.index, w.rhs, rs.ph);
            const int nb = APPLY_HEAD_BOUNDARY(sys, s.index, w.rhs, s.hb);
            const int nfree = npm - nb;
            w.free_rhs.resize(nfree, 0.0);
            for (int i = 1, k = 0; i <= npm; ++i)
                if (s.hb(i, 2) == 0.0) w.free_rhs(++k) = w.rhs(i);
            check_free_rows(m, sys, s.hb, w.hc, pass.istep);
            double t3 = now();
            s.times.rhs += t3 - t2;

            // Solve for the free nodes (nothing to solve when every node is prescribed).
            if (nfree > 0) {
                select_analysis(s, sys);
                const long before = sys.solver.times().analyses;
                SOLVE_SEEPAGE_SYSTEM(units, sys, m.ctl, w.free_rhs, s.hb);
                const auto& st = sys.solver.times();
                const double solver_time = st.factorization + st.solution + (st.analyses > before ? st.analysis : 0.0);
                if (st.analyses > before) {
                    ++s.times.analyses;
                    s.times.analysis += st.analysis;
                }
                s.times.factorization += st.factorization;
                s.times.solution += st.solution;
                s.times.solve_other += (now() - t3) - solver_time;
            } else {
                sys.aks = FArray1<double>();
                sys.ifree = FArray1<int>();
            }
            double t4 = now();

            for (int i = 1; i <= npm; ++i) w.hnew(i) = s.hb(i, 1);
            for (int k = 1; k <= nfree; ++k) w.hnew(sys.ifree(k)) = w.free_rhs(k);

            // Relative change of the heads against the previous iterate.
            double err = 0.0;
            if (it != 1) {
                double num = 0.0, den = 0.0;
                for (int i = 1; i <= npm; ++i) {
                    num += std::fabs(w.hnew(i) - w.hp(i));
                    den += std::fabs(w.hp(i));
                }
                err = num == 0.0 ? 0.0 : num / den;  // an unchanged field has converged, even an all-zero one
            }
            units.console().write(kIter, {pass.istep, it, err});
            listing.write(kIter, {pass.istep, it, err});
            ++s.times.iterations;
            errors.push_back(err);
            if (!std::isfinite(err)) {
                const int bad = first_not_finite(w.hnew);
                stop_with(units,
                          "Seepage flow, step " + std::to_string(pass.istep) + ", iteration " + std::to_string(it) +
                              ": the residual error is not a finite number; the heads cannot be trusted",
                          (bad ? "The pressure head of node " + std::to_string(bad) + " is " +
                                     (std::isnan(w.hnew(bad)) ? "not a number" : "infinite") + ". "
                               : std::string()) +
                              not_finite_cause(w.hnew, &rs.ph));
            }
            // With rain a step has settled only when its set of held surface
            // nodes no longer changes (no node released before this solve, none
            // to hold after it).
            const bool settled =
                iseep[2] != 1 || (released == 0 && !switch_would_hold(m, s.hb, w.hnew, w.R));
            if (it != 1 && err <= m.p.nlconv && settled) {
                s.times.update += now() - t4;
                break;
            }
            if (it >= kSeepageIterationCap) {
                char b[32];
                std::snprintf(b, sizeof b, "%.7E", err);
                stop_with(units,
                          "Seepage flow, step " + std::to_string(pass.istep) + ": no convergence in " +
                              std::to_string(kSeepageIterationCap) + " Picard iterations (residual error " + b + ")",
                          no_convergence_cause(m, errors, pass.dtime, pass.kasoku));
            }
            if (iseep[2] == 1) switch_surface(m, s.hb, w.hnew, &w.R, w.held);
            if (iseep[6] == 1) switch_surface(m, s.hb, w.hnew, nullptr, w.held);

            // Coefficient head for the next iteration: relaxed towards the
            // head of the previous time level.
            if (it == 1) {
                for (int i = 1; i <= npm; ++i) w.hc(i) = (w.hnew(i) + rs.ph(i)) / 2.0;
            } else {
                const double k = pass.kasoku;
                for (int i = 1; i <= npm; ++i) w.hc(i) = k * w.hnew(i) + (1.0 - k) * rs.ph(i);
            }
            w.hp = w.hnew;
            w.hf = w.hnew;
            ++it;
            s.times.update += now() - t4;
        }

        // ---- end of the step ----
        const double th = pass.wtheta;
        for (int i = 1; i <= npm; ++i)
            w.hw(i) = s.hb(i, 2) == 0.0 ? th * w.hnew(i) - (th - 1.0) * rs.ph(i) : 0.0;
        for (int i = 1; i <= npm; ++i) {
            const double hold = rs.ph(i);
            rs.ph(i) = w.hnew(i);
            w.hc(i) = w.hnew(i) + 0.5 * (w.hnew(i) - hold);
            w.hf(i) = 2.0 * w.hnew(i) - hold;
        }
        for (int i = 1; i <= npm; ++i)
            if (s.hb(i, 2) != 0.0) w.hw(i) = th * s.hb(i, 1) - (th - 1.0) * w.second(i, 1);
        CALC_ELEMENT_SE(m, w.hnew, w.hw, s.ese, s.eph, w.se_new, w.he_new);
        check_finite_seepage(m.c.nem, [&](int e) { return w.he_new(e); }, "element-centre pressure head", "element",
                             pass.istep, w.hnew);
        if (!seepage_run)  // handed to the dynamic analysis
            check_finite_seepage(m.c.nem, [&](int e) { return s.eph(e); },
                                 "element-centre pressure head at the Wilson point", "element", pass.istep, w.hnew);

        if (seepage_run && pass.kout <= rs.outstep.size() && pass.istep == rs.outstep(pass.kout)) {
            CALC_ELEMENT_ELEVATION(m, xy, w.ye);
            CALC_ELEMENT_VELOCITY(m, xy, w.hnew, w.he_new, w.se_new, w.v, listing);
            WRITE_SEEPAGE_RESULTS(m, xy, w.hnew, w.se_new, w.he_new, w.ye, w.v, t, pass.istep, units);
            ++pass.kout;
        }
        t += pass.dtime;
        if (!seepage_run) break;
        ++pass.istep;
        if (pass.istep > pass.last_step) break;
    }

    units.console().write(kText, {"Seepage Flow Finish"});
    if (m.ctl.icon[1] == 5) {
        // The water-level table of this pass (the finite deformation analysis).
        static const Layout kHead("('NSTEP = ',I10,3X,'TIME = ',E15.7,3X,'STEP = ',I10)");
        static const Layout kLevel("(I10,E15.7)");
        rec::Unit& f = units[iu_wline];
        f.rewind();
        f.write(kHead, {pass.istep, pass.dtime, rs.nstep});
        for (int i = 1; i <= rs.nstep; ++i) f.write(kLevel, {i, i <= s.wline.size() ? s.wline(i) : 0.0});
    }
}

}  // namespace geo
