// Result listing of a converged bearing capacity or slope stability analysis.
#include <cmath>

#include "io/table.hpp"
#include "static/static_listing.hpp"
#include "static/static_output.hpp"

namespace geo {

namespace {

using rec::Layout;

// Value of the yield function at the element's stress point, with the
// strengths undivided and the alpha of the yield function (phi).
double yield_value(const Model& m, const StaticState& st, int e, double i1, double j2) {
    const int mat = m.ie(e, 5);
    const Controls& ctl = m.ctl;
    const double k = ctl.ground_water() ? st.ekw(e) : ctl.dry() ? m.chi(mat) : 0.0;
    if (ctl.drucker_prager()) return m.phi(mat) * i1 + std::sqrt(j2) - k;
    if (ctl.high_order()) return m.phi(mat) * i1 - k + std::pow(j2, m.p.hon);
    return 0.0;
}

}  // namespace

void WRITE_STATIC_RESULTS(const Model& m, RunState& rs, StaticState& st, const DeformationSystem& sys,
                          const LoadTables& loads, rec::Units& units) {
    static const Layout kYieldHeadFile("(/,7X,\"No.\",2X,\"Yield Function\")");
    static const Layout kYieldHeadConsole("(/,3X,\"Yield Function\")");
    static const Layout kGkeiHeadFile("(/,7X,\"No.\",6X,\"gkei\")");
    static const Layout kGkeiHeadConsole("(/,3X,\"gkei\")");
    static const Layout kGkdHeadFile("(/,7X,\"No.\",6X,\"gkd\")");
    static const Layout kGkdHeadConsole("(/,3X,\"gkd\")");
    static const Layout kValueFile("(I10,2X,E12.5)");
    static const Layout kValueConsole("(5X,I5,3X,E12.5)");
    static const Layout kRestartHead("(/,1X,\"Using initial velocity displacement\")");
    static const Layout kRestart("(1X,I5,1P,E30.20)");

    const int nem = m.c.nem, ntdof = m.c.ntdof;
    const Controls& ctl = m.ctl;
    // Slope stability lists the k values divided by the safety factor as it
    // stood on entry (before a loading magnitude replaces it).
    const double F = ctl.slope_stability() && !ctl.deformation_steps() ? st.factor : 1.0;

    FArray1<double> u;
    scatter_to_dofs(m, st.u, 1.0, u);
    CentreTable t;
    compute_centre_table(m, rs, st, u, units, t);
    FArray1<double> f(nem, 0.0), gkei(nem, 0.0), gkd(nem, 0.0);
    for (int e = 1; e <= nem; ++e) {
        const int mat = m.ie(e, 5);
        rs.sj2(e) = t(e).j2;
        f(e) = yield_value(m, st, e, t(e).i1, rs.sj2(e));
        const double k = ctl.ground_water() ? st.ekw(e) : ctl.dry() ? m.chi(mat) : 0.0;
        const double kp = ctl.ground_water() ? st.ekpw(e) : ctl.dry() ? rs.ekpsi(e) : 0.0;
        gkei(e) = k / F;
        gkd(e) = kp / F;
    }
    if (ctl.prescribed_motion()) st.factor = CALC_LOADING_MAGNITUDE(m, rs, sys, loads, rs.vel, st.u);

    write_state_listing(m, st.factor, u, t, units);

    rec::Unit& out = units[iout];
    rec::Unit& con = units.console();
    const rec::HoldFlush hold(con);
    auto table = [&](const Layout& head_file, const Layout& head_console, const FArray1<double>& v) {
        out.write(head_file);
        con.write(head_console);
        rec::write_table(out, &con, nem, [&](long e, std::string& f, std::string& k) {
            rec::format_records(f, kValueFile, {e, v(e)});
            rec::format_records(k, kValueConsole, {e, v(e)});
        });
    };
    table(kYieldHeadFile, kYieldHeadConsole, f);
    table(kGkeiHeadFile, kGkeiHeadConsole, gkei);
    table(kGkdHeadFile, kGkdHeadConsole, gkd);

    // The converged velocities in the layout of "initial-vel.dat": one record
    // per node degree of freedom (beam-node rotations are not listed).
    out.write(kRestartHead);
    rec::write_table(out, nullptr, ntdof, [&](long i, std::string& f, std::string&) {
        rec::format_records(f, kRestart, {i, u(i)});
    });
}

}  // namespace geo
