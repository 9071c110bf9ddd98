// Ground water in the dynamic analyses: the seepage step of every attempt,
// the strengths it gives, the loads of the boundary pressure heads and the
// water values of the step close.
#include "dynamic/dynamic_water.hpp"

#include <cmath>
#include <stdexcept>

#include "core/angles.hpp"
#include "core/phase_timer.hpp"
#include "model/drucker_prager.hpp"
#include "static/water.hpp"

namespace geo {

void ADVANCE_DYNAMIC_SEEPAGE(const Model& m, RunState& rs, const LoadTables& loads, DynamicState& st,
                             rec::Units& units) {
    PhaseTimer timer(st.times, &DynamicTimes::seepage);
    DynamicWater& w = *st.water;
    // One seepage step of the attempt's length from the heads in rs.ph, on the
    // geometry at the start of the step; the seepage run's own step counter
    // and output position are the dynamic ones, and it advances neither.
    SeepagePass pass;
    pass.istep = st.istep;
    pass.last_step = st.istep;
    pass.kout = st.kout;
    pass.dtime = st.dtime;
    pass.kasoku = st.kasoku;
    pass.wtheta = m.p.wtheta;
    pass.dtime_in = st.dtime_in;
    RUN_SEEPAGE_FLOW(m, rs, st.xyt, w.state, w.sys, pass, units);
    st.ese = w.state.ese;
    st.eph = w.state.eph;
    if (!st.cdat) st.cdat = &units.open_stream("c.dat");
    UPDATE_UNSATURATED_STRENGTH(m, rs, st);
    if (m.ctl.iseep[5] == 1) SET_LINE_NODE_FORCES(m, loads, w.state, st);
}

void UPDATE_UNSATURATED_STRENGTH(const Model& m, const RunState& rs, DynamicState& st) {
    static const rec::Layout kStep("('nstep=',I5)");
    const int nem = m.c.nem;
    if (!st.cdat) throw std::logic_error("UPDATE_UNSATURATED_STRENGTH without \"c.dat\"");
    rec::Unit& cdat = *st.cdat;
    cdat.write(kStep, {st.istep});
    const bool listed = listed_step(rs, st) && st.nonl1 == 1;

    st.ekw.fill(0.0);
    st.ekpw.fill(0.0);
    for (int e = 1; e <= nem; ++e) {
        const int mat = m.ie(e, 5);
        const double d = m.SIs(mat) - m.SIr(mat);
        st.ev(e) = d == 1.0 ? 0.0 : d / (1.0 - d);
        const double se = st.ese(e);
        const double s = 9.8 * st.eph(e);
        st.eph(e) = s > 0.0 ? s : 0.0;
        // Suction raises the cohesion only where the element is unsaturated.
        const double c0 = m.chi0(mat), phi = m.phi0(mat), psi = m.phid0(mat);
        const double c = (se == 1.0 || s >= 0.0) ? c0 : c0 - se * s * std::tan(phi * kDegToRad);
        st.csuc(e) = c;
        if (listed) write_cdat_record(cdat, e, se, s, c, phi);
        st.ekw(e) = water_drucker_prager_k(c, phi);
        // The plastic potential keeps the cohesion as read.
        if (psi != phi) st.ekpw(e) = water_drucker_prager_k(c0, psi);
    }
}

void SET_LINE_NODE_FORCES(const Model& m, const LoadTables& loads, const SeepageState& s, DynamicState& st) {
    const int rows = m.c.nseg1 + 1 <= loads.ldnode.size1() ? m.c.nseg1 + 1 : static_cast<int>(loads.ldnode.size1());
    for (int i = 1; i <= rows; ++i) {
        const int n = loads.ldnode(i, 3);
        if (n == 0) continue;
        const double p = 9.80665 * s.hb(n, 1);
        const double a = s.hb0(n, 4) * kDegToRad;
        // The direction of the force is that of the magnitude as read.
        if (const int kx = m.nld(2 * n - 1); kx != 0)
            st.vpresw(kx) = (loads.vpres(kx) < 0.0 ? -1.0 : 1.0) * p * std::sin(a);
        if (const int ky = m.nld(2 * n); ky != 0)
            st.vpresw(ky) = (loads.vpres(ky) < 0.0 ? -1.0 : 1.0) * p * std::cos(a);
    }
}

void SAVE_SEEPAGE_STEP_START(const RunState& rs, DynamicState& st) {
    const SeepageState& s = st.water->state;
    st.wlinet = s.wline;
    st.pht = rs.ph;
    st.eset = s.ese;
    st.epht = s.eph;
}

void RESTORE_SEEPAGE_STEP_START(RunState& rs, const DynamicState& st) {
    SeepageState& s = st.water->state;
    rs.ph = st.pht;
    s.ese = st.eset;
    s.eph = st.epht;
    RESTORE_WATER_LEVELS(rs, st, s);
}

void RESTORE_WATER_LEVELS(const RunState& rs, const DynamicState& st, SeepageState& s) {
    const long nstep = rs.nstep > 0 ? rs.nstep : 0;
    const long kept = st.wlinet.size();
    const double last = kept > 0 ? st.wlinet(kept) : 0.0;
    s.wline = FArray1<double>(nstep, 0.0);
    for (long i = 1; i <= nstep; ++i) s.wline(i) = i <= kept ? st.wlinet(i) : last;
}

double water_level_of_step(const SeepageState& s, int k) {
    const long n = s.wline.size();
    if (n == 0) return 0.0;
    return k >= 1 && k <= n ? s.wline(k) : s.wline(n);
}

void CLOSE_DYNAMIC_WATER(const Model& m, const RunState& rs, const DynamicState& st, const FArray1<double>& xy,
                         bool listed, StepWaterValues& out, rec::Units& units) {
    // Element-centre values of the end-of-step heads (the same heads in both
    // slots: only the first result is wanted here).
    FArray1<double> se2, head2, ye;
    CALC_ELEMENT_SE(m, rs.ph, rs.ph, se2, head2, out.se, out.head);
    CALC_ELEMENT_ELEVATION(m, xy, ye);
    const int nem = m.c.nem;
    out.total.resize(nem, 0.0);
    for (int e = 1; e <= nem; ++e) out.total(e) = out.head(e) + ye(e);
    if (!listed) return;
    FArray2<double> v;
    CALC_ELEMENT_VELOCITY(m, xy, rs.ph, out.head, out.se, v, units[iout]);
    WRITE_SEEPAGE_RESULTS(m, xy, rs.ph, out.se, out.head, ye, v, st.time, st.istep, units);
}

}  // namespace geo
