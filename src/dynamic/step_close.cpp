// Close of a dynamic time step: the Wilson-point acceleration becomes the
// end-of-step motion, the displacement limit may cut the step, and an
// accepted step is committed and written to the step files.
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "core/finite.hpp"
#include "core/stop.hpp"
#include "dynamic/dynamic_analysis.hpp"
#include "dynamic/dynamic_water.hpp"
#include "dynamic/step_count.hpp"
#include "dynamic/step_listing.hpp"
#include "dynamic/strain_softening.hpp"
#include "material/centre_state.hpp"
#include "model/drucker_prager.hpp"
#include "model/input_checks.hpp"
#include "static/static_analysis.hpp"

namespace geo {

namespace {

using rec::Layout;

// End-of-step acceleration, velocity and displacement increment of every
// equation for the time step dt, from the Wilson-point acceleration aw:
// a = ((theta - 1) a_t + aw) / theta, v = v_t + dt (a_t + a) / 2,
// du = v_t dt + a_t dt^2 / 3 + a dt^2 / 6.
void end_of_step_motion(const DynamicState& st, const FArray1<double>& aw, double th, double dt,
                        FArray1<double>& accel, FArray1<double>& vel, FArray1<double>& du) {
    const long n = aw.size();
    for (long k = 1; k <= n; ++k) {
        const double a = ((th - 1.0) * st.at(k) + aw(k)) / th;
        accel(k) = a;
        vel(k) = st.vt(k) + dt * (st.at(k) + a) / 2.0;
        du(k) = st.vt(k) * dt + st.at(k) * (dt * dt) / 3.0 + a * (dt * dt) / 6.0;
    }
}

// The first node whose increment reaches the limit (0 when none does).
int node_at_limit(const Model& m, const FArray1<double>& du, double dismax) {
    for (int n = 1; n <= m.c.npm; ++n) {
        const int ex = m.nld(2 * n - 1), ey = m.nld(2 * n);
        const double ux = ex != 0 ? du(ex) : 0.0, uy = ey != 0 ? du(ey) : 0.0;
        if (std::sqrt(ux * ux + uy * uy) >= dismax) return n;
    }
    return 0;
}

// Node increments by node degree of freedom (0.0 where constrained).
void scatter_to_dofs(const Model& m, const FArray1<double>& byeq, FArray1<double>& bydof) {
    bydof.fill(0.0);
    for (int k = 1; k <= m.c.neq; ++k) bydof(m.nlr(k)) = byeq(k);
}

// Centre displacement gradient g = (u,x; v,y; u,y; v,x) of the node
// increments udof of element e on the coordinates xy (a degenerate element
// stops the run in jacob); returns det F = (1 + u,x)(1 + v,y) - u,y v,x.
double increment_gradient(const Model& m, const FArray1<double>& xy, const FArray1<double>& udof, int e,
                          rec::Unit& out, double g[4]) {
    double x[4], y[4], dinv[2][2], det, G[4][8], u[8];
    GET_ELEMENT_COORDS(x, y, xy, m.ie, e);
    jacob(dinv, det, x, y, 0.0, 0.0, e, out);
    FORM_QUAD_GRADIENT(G, 0.0, 0.0, dinv);
    GATHER_NODE_DOFS(u, udof, m.ie, e);
    element_rows(G, 4, u, g);
    return (1.0 + g[0]) * (1.0 + g[1]) - g[2] * g[3];
}

// The first element that the increment turns over (0 when none does).
int element_turned_over(const Model& m, const FArray1<double>& xy, const FArray1<double>& udof, rec::Unit& out) {
    for (int e = 1; e <= m.c.nem; ++e) {
        double g[4];
        if (increment_gradient(m, xy, udof, e, out, g) <= kTurnedOverDet) return e;
    }
    return 0;
}

// The cuts have brought the time step below the floor: a node whose
// increment stays at the displacement limit, or an element that the
// increment still turns over.
[[noreturn]] void time_step_floor(const Model& m, const DynamicState& st, int node, int elem) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7E", st.dtime);
    const std::string cut = " although the time step has been cut to " + std::string(buf) + ", below " +
                            value_text(kTimeStepFloor) + " times \"Time change\"";
    const std::string msg =
        node != 0 ? "Dynamic analysis, step " + std::to_string(st.istep) + ": the displacement increment of node " +
                        std::to_string(node) + " stays at or above \"Allow dis max value\"" + cut +
                        ": the motion is not finite (check the loads, the densities and \"Allow dis max value\" = " +
                        value_text(m.p.dismax) + ")"
                  : "Dynamic analysis, step " + std::to_string(st.istep) + ": the increment of the step still turns "
                        "element " + std::to_string(elem) + " over" + cut + ": the motion is not finite";
    throw RunStop(msg, 1);
}

// Element-centre state of pass B on the coordinates xy.
struct CloseElement {
    CentreStress cs;
    double f = 0.0;  // yield-function value
};

// What the close of an accepted step computes and its output reads.
struct StepClose {
    FArray1<double> du;          // displacement increment by equation
    FArray1<double> udof, vdof;  // increment and velocity by node degree of freedom
    std::vector<stepout::SofteningValues> sv;  // strain softening committed per element (when on)
    std::vector<double> shown;   // the configuration as reported (2 npm)
    std::vector<CloseElement> ce;  // end-of-step state per element
    double magnitude = 0.0;      // load the velocity boundary carries at the end of the step
    StepWaterValues wv;          // element-centre heads and Se (ground water)
    // "AVS2.inp" and "POWER.d", connected at every call as by every step
    // writer (step_files.hpp).
    rec::Unit* avs_count = nullptr;
    rec::Unit* power = nullptr;
};

// The history files of the listed nodes and elements, opened at the first
// step.
void open_histories(const Model& m, DynamicState& st, rec::Units& units) {
    if (st.istep != 1 || st.ihist != 0) return;
    const std::span<const int> none;
    st.history.open(units, std::span<const int>(m.outnode.data(), static_cast<std::size_t>(m.outnode.size())),
                    std::span<const int>(m.outelem.data(), static_cast<std::size_t>(m.outelem.size())),
                    m.ctl.strength_down()
                        ? std::span<const int>(m.outsd.data(), static_cast<std::size_t>(m.outsd.size()))
                        : none);
    st.ihist = 1;
}

// End-of-step motion; the displacement limit cuts the time step by ten
// until no node reaches it, and in the finite deformation analysis until
// the increment turns no element over. The acceleration is the same for
// every dt. True when the step was cut.
bool end_of_step_motion_with_cuts(const Model& m, RunState& rs, DynamicState& st, StepClose& c, rec::Units& units) {
    const FArray1<double> aw = st.accel;
    bool cut = false;
    for (;;) {
        end_of_step_motion(st, aw, m.p.wtheta, st.dtime, st.accel, rs.vel, c.du);
        scatter_to_dofs(m, c.du, c.udof);
        const int n = node_at_limit(m, c.du, m.p.dismax);
        const int e = n == 0 && m.ctl.finite_deformation() ? element_turned_over(m, st.xyt, c.udof, units[iout]) : 0;
        if (n == 0 && e == 0) return cut;
        st.last_cut = CutCause{n, e, false, st.dtime};
        st.dtime = st.dtime * 0.1;
        st.icut = 1;
        cut = true;
        if (st.dtime < kTimeStepFloor * st.dtime_in) time_step_floor(m, st, n, e);
    }
}

// Total displacement, velocity by node dof, and the time at the end of the
// step.
void accumulate_motion(const Model& m, const RunState& rs, DynamicState& st, StepClose& c) {
    for (int n = 1; n <= m.c.npm; ++n) {
        const int ex = m.nld(2 * n - 1), ey = m.nld(2 * n);
        if (ex != 0) st.distotal(2 * n - 1) += c.du(ex);
        if (ey != 0) st.distotal(2 * n) += c.du(ey);
    }
    scatter_to_dofs(m, rs.vel, c.vdof);
    st.time += st.dtime;
}

// Pass A, on the geometry before this step's move: the density follows the
// deformation gradient of the increment, the element keeping its mass
// (finite deformation), and strain softening accumulates the strain of the
// increment and weakens the yield function with it (both analyses).
void commit_increment(const Model& m, RunState& rs, DynamicState& st, StepClose& c, rec::Unit& out) {
    const int nem = m.c.nem;
    const bool finite = m.ctl.finite_deformation();
    const int soften = m.ctl.strain_softening();
    c.sv.assign(static_cast<std::size_t>(soften && nem > 0 ? nem : 0), stepout::SofteningValues{});
    if (!finite && !soften) return;
    for (int e = 1; e <= nem; ++e) {
        double g[4];
        const double detF = increment_gradient(m, st.xyt, c.udof, e, out, g);
        if (finite) st.rho0(e) = st.rho0(e) / detF;
        if (soften) {
            st.epsa(e) += std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2] + g[3] * g[3]);
            c.sv[static_cast<std::size_t>(e - 1)] = soften_committed(m, rs, e, st.epsa(e));
        }
    }
}

// The configuration: finite deformation moves the nodes; infinitesimal
// deformation keeps them and reports the model moved by the total
// displacement.
void move_configuration(const Model& m, DynamicState& st, StepClose& c) {
    const int npm = m.c.npm;
    const bool finite = m.ctl.finite_deformation();
    c.shown.assign(2 * static_cast<std::size_t>(npm), 0.0);
    for (int i = 1; i <= 2 * npm; ++i) {
        if (finite) st.xyt(i) += c.udof(i);
        c.shown[static_cast<std::size_t>(i - 1)] = finite ? st.xyt(i) : st.xyt(i) + st.distotal(i);
    }
    require_finite(
        c.shown,
        [](long i) { return "the position of node " + std::to_string(i / 2 + 1) + (i % 2 ? " (y)" : " (x)"); },
        "at the end of dynamic step " + std::to_string(st.istep),
        "\"Time change\" (" + value_text(st.dtime) + ") or a load, strength or modulus of the model is too "
        "large for the arithmetic");
}

// Yield-function value of element e at the stress state cs with the
// strengths in force.
double yield_value(const Model& m, const RunState& rs, const DynamicState& st, int e, const CentreStress& cs) {
    const Controls& ctl = m.ctl;
    const int mat = m.ie(e, 5);
    double af = 0.0, kf = 0.0;
    if (!ctl.strength_down()) {
        af = m.phi(mat);
        kf = ctl.dry() ? m.chi(mat) : ctl.ground_water() ? st.ekw(e) : 0.0;
    } else if (ctl.strain_softening()) {
        af = rs.alhf(e);
        kf = rs.gkei(e);
    }
    if (ctl.drucker_prager()) return std::sqrt(cs.j2) + af * cs.i1 - kf;
    if (ctl.high_order()) return af * cs.i1 - kf + std::pow(cs.j2, m.p.hon);
    return 0.0;
}

// Pass B, on the configuration as it now stands: stresses of the
// end-of-step velocities, J2 relaxed into sj2, the plastic potential moved
// through the stress point (non-associated flow rule).
void close_elements(const Model& m, RunState& rs, DynamicState& st, StepClose& c, rec::Units& units) {
    const Controls& ctl = m.ctl;
    const int nem = m.c.nem;
    const int soften = ctl.strain_softening();
    rec::Unit& out = units[iout];
    c.ce.assign(static_cast<std::size_t>(nem > 0 ? nem : 0), CloseElement{});
    const PlasticInputs in = st.plastic(m, rs);
    const double w = st.kasoku;
    bool capped = false;
    for (int e = 1; e <= nem; ++e) {
        CloseElement& ce = c.ce[static_cast<std::size_t>(e - 1)];
        CentreStress& cs = ce.cs;
        const int mat = m.ie(e, 5);
        double x[4], y[4], dinv[2][2], det, B[3][8], ue[8], ud[8], D[3][3];
        GET_ELEMENT_COORDS(x, y, st.xyt, m.ie, e);
        jacob(dinv, det, x, y, 0.0, 0.0, e, out);
        FORM_QUAD_B(B, 0.0, 0.0, dinv);
        GATHER_ELEMENT_DOFS(ue, rs.vel, m.lm, e);
        plastic_d_sum(in, e, B, ue, D);
        GATHER_NODE_DOFS(ud, c.vdof, m.ie, e);
        element_rows(B, 3, ud, cs.eps);
        for (int r = 0; r < 3; ++r) cs.sig[r] = D[r][0] * cs.eps[0] + D[r][1] * cs.eps[1] + D[r][2] * cs.eps[2];
        const double a = ctl.high_order()          ? m.phid(mat)
                         : !ctl.strength_down() ? m.phid(mat)
                         : soften               ? rs.alhf(e)
                                                : 0.0;
        cs.sz = out_of_plane_stress(ctl.icon[2], cs.sig[0], cs.sig[1], a, m.p.hon, m.p.nlconv, capped);
        cs.j2 = stress_j2(cs.sig, cs.sz, cs.i1);
        ce.f = yield_value(m, rs, st, e, cs);
        rs.sj2(e) = (1.0 - w) * cs.j2 + w * st.sj2o(e);
        if (ctl.non_associated()) {
            if (!ctl.strength_down() && ctl.dry())
                rs.ekpsi(e) = potential_through_stress_point(m.chi(mat), m.phi(mat), m.phid(mat), cs.i1);
            else if (!ctl.strength_down() && ctl.ground_water())
                st.ekpw(e) = potential_through_stress_point(st.ekw(e), m.phi(mat), m.phid(mat), cs.i1);
            else if (soften)
                rs.gkd(e) = potential_through_stress_point(rs.gkei(e), rs.alhf(e), rs.alhd(e), cs.i1);
        }
    }
    if (capped) warn_sz_cap(st.sz_warned, units);
}

// The step's loads and water: F(t) of the next step is F(t + dt) of this
// one; the load the velocity boundary carries at the end of the step (the
// reaction K v + M a - bodyf along the loaded line, with K and M of the
// end-of-step state); with ground water the element-centre heads and Se of
// the step for the AVS block, and at a listed step the seepage tables and
// histories.
void close_loads_and_water(const Model& m, RunState& rs, DeformationSystem& sys, const LoadTables& loads,
                           DynamicState& st, StepClose& c, rec::Units& units) {
    for (int n = 1; n <= m.c.npm; ++n)
        for (int d = 1; d <= 2; ++d) st.ldtab2(n, d) = st.ldtab1(n, d);
    if (m.ctl.prescribed_velocities()) {
        ASSEMBLE_BOUNDARY_SYSTEM(m, rs, sys, st, units[iout]);
        c.magnitude = CALC_LOADING_MAGNITUDE(m, rs, sys, loads, st.xyt, st.accel, rs.vel);
    }
    if (m.ctl.ground_water()) CLOSE_DYNAMIC_WATER(m, rs, st, st.xyt, listed_step(rs, st), c.wv, units);
}

// The history columns of element e at the end of the step.
stepout::ElementHistoryValues element_history(const StepClose& c, int e) {
    const CentreStress& cs = c.ce[static_cast<std::size_t>(e - 1)].cs;
    stepout::ElementHistoryValues v;
    v.f = c.ce[static_cast<std::size_t>(e - 1)].f;
    v.i1 = cs.i1;
    v.j2 = cs.j2;
    v.stress[0] = cs.sig[0];
    v.stress[1] = cs.sz;
    v.stress[2] = cs.sig[1];
    v.stress[3] = cs.sig[2];
    v.strain[0] = cs.eps[0];
    v.strain[1] = 0.0;
    v.strain[2] = cs.eps[1];
    v.strain[3] = cs.eps[2];
    v.ev = cs.eps[0] + cs.eps[1];
    return v;
}

// Histories of the listed nodes, elements and strength-down elements (the
// strain measure with the friction angle and the cohesion the softening law
// gave the element).
void write_histories(const Model& m, const RunState& rs, DynamicState& st, const StepClose& c) {
    const bool head = st.istep == 1;
    const double time = st.time;
    for (int k = 1; k <= m.c.nonode; ++k) {
        const int n = m.outnode(k);
        stepout::NodeHistoryValues v;
        for (int d = 0; d < 2; ++d) {
            const int eq = m.nld(2 * n - 1 + d);
            if (eq == 0) continue;
            v.accel[d] = st.accel(eq);
            v.vel[d] = rs.vel(eq);
            v.distotal[d] = st.distotal(2 * n - 1 + d);
        }
        if (head) st.history.write_node_header(k);
        st.history.write_node_row(k, n, time, v);
    }
    for (int k = 1; k <= m.c.noelem; ++k) {
        const int e = m.outelem(k);
        if (head) st.history.write_element_header(k);
        st.history.write_element_row(k, e, time, element_history(c, e));
    }
    if (!m.ctl.strength_down()) return;
    const bool soften = m.ctl.strain_softening();
    for (int k = 1; k <= m.c.nosd; ++k) {
        const int e = m.outsd(k);
        if (head) st.history.write_strength_down_header(k);
        st.history.write_strength_down_row(
            k, e, time, element_history(c, e),
            soften ? c.sv[static_cast<std::size_t>(e - 1)] : stepout::SofteningValues{st.epsa(e), 0.0, 0.0});
    }
}

// "POWER.d": the load of one node of the loaded line, the node of row
// nseg1 of the loaded-node table of Load 1 (a row that holds no node
// reports no load), or the loading magnitude of the velocity boundary.
void write_power_row(const Model& m, const LoadTables& loads, const DynamicState& st, const StepClose& c) {
    rec::Unit& power = *c.power;
    const stepout::PowerKind pk = stepout::dynamic_power_kind(m.ctl.icon[4]);
    if (st.istep == 1) stepout::write_power_header(power, pk);
    if (pk == stepout::PowerKind::NodeLoad) {
        const int row = m.c.nseg1;
        const int n = row >= 1 && row <= loads.ldnode.size1() ? loads.ldnode(row, 3) : 0;
        stepout::write_power_load_row(power, st.time, n != 0 ? st.ldtab2(n, 1) : 0.0, n != 0 ? st.ldtab2(n, 2) : 0.0);
    } else if (pk == stepout::PowerKind::LoadingMagnitude) {
        stepout::write_power_magnitude_row(power, st.time, c.magnitude);
    }
}

// A listed step: the histories, "POWER.d" and the step listing.
void write_listed_step(const Model& m, const RunState& rs, const LoadTables& loads, DynamicState& st,
                       const StepClose& c, rec::Units& units) {
    const int nem = m.c.nem;
    write_histories(m, rs, st, c);
    write_power_row(m, loads, st, c);
    std::vector<StepListingElement> rows(static_cast<std::size_t>(nem > 0 ? nem : 0));
    for (int e = 1; e <= nem; ++e) {
        const CloseElement& ce = c.ce[static_cast<std::size_t>(e - 1)];
        rows[static_cast<std::size_t>(e - 1)] = StepListingElement{ce.cs, st.rho0(e), ce.f};
    }
    write_dynamic_step_listing(units[iout], st.istep, st.time, m.c.npm, st.distotal, rows);
    ++st.kout;
}

// Every accepted step: the water level (ground water), the profile, the AVS
// block and "AVS2.inp" counting it.
void write_step_files(const Model& m, const RunState& rs, const DynamicState& st, const StepClose& c,
                      rec::Units& units) {
    const int npm = m.c.npm, nem = m.c.nem;
    const bool water = m.ctl.ground_water();
    if (water)
        stepout::write_water_line_row(units[stepout::kWaterLineUnit], st.istep, st.dtime, st.time,
                                      water_level_of_step(st.water->state, st.istep));
    stepout::write_profile_block(units[stepout::kProfileUnit], st.time, c.shown, npm);
    std::vector<double> ev(stepout::kAvsElementValues * static_cast<std::size_t>(nem > 0 ? nem : 0), 0.0);
    for (int e = 1; e <= nem; ++e) {
        const CentreStress& cs = c.ce[static_cast<std::size_t>(e - 1)].cs;
        double* v = ev.data() + stepout::kAvsElementValues * static_cast<std::size_t>(e - 1);
        stepout::set_avs_stress_values(v, cs.eps, cs.sig, cs.i1, rs.sj2(e));
        if (water) {
            v[6] = c.wv.head(e);
            v[7] = c.wv.total(e);
            v[8] = c.wv.se(e);
        }
        v[9] = st.csuc(e);
    }
    stepout::write_avs_block(
        units[stepout::kAvsUnit],
        {st.istep + 1, c.shown, std::span<const double>(c.udof.data(), static_cast<std::size_t>(2 * npm)), ev}, npm,
        nem, m.ie);
    stepout::count_avs_blocks(units[stepout::kAvsUnit], *c.avs_count, st.istep + 1);
}

}  // namespace

void WRITE_DYNAMIC_STEP(const Model& m, RunState& rs, DeformationSystem& sys, const LoadTables& loads, DynamicState& st,
                        rec::Units& units) {
    const int neq = m.c.neq, npm = m.c.npm;
    StepClose c;
    c.avs_count = &stepout::avs_count_unit(units);
    c.power = &stepout::power_unit(units);
    open_histories(m, st, units);
    c.du.resize(neq, 0.0);
    c.vdof.resize(2L * npm, 0.0);
    c.udof.resize(2L * npm, 0.0);
    if (end_of_step_motion_with_cuts(m, rs, st, c, units)) return;  // nothing is committed; the driver repeats the step

    accumulate_motion(m, rs, st, c);
    commit_increment(m, rs, st, c, units[iout]);
    for (int e = 1; e <= m.c.nem; ++e) st.sj2o(e) = rs.sj2(e);
    move_configuration(m, st, c);
    close_elements(m, rs, st, c, units);
    close_loads_and_water(m, rs, sys, loads, st, c, units);
    for (int k = 1; k <= neq; ++k) {
        st.at(k) = st.accel(k);
        st.vt(k) = rs.vel(k);
    }
    const bool listed = listed_step(rs, st);
    if (listed) write_listed_step(m, rs, loads, st, c, units);
    write_step_files(m, rs, st, c, units);
    check_output_reach(m, rs, st, listed, units);
}

}  // namespace geo
