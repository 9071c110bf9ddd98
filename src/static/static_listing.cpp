// Tables shared by the static result listing and the deformation step.
#include "static/static_listing.hpp"

#include <span>
#include <string>

#include "core/finite.hpp"
#include "io/table.hpp"

namespace geo {

using rec::Layout;

void scatter_to_dofs(const Model& m, const FArray1<double>& by_equation, double scale, FArray1<double>& dofs) {
    // Beam equations map past ntdof: the table holds the beam-node dofs too.
    dofs.resize(m.c.ntdof + 3L * m.c.nbnode, 0.0);
    // Each equation k writes its value, times scale, into the dof nlr(k). Dofs that no equation
    // reaches keep the fill value from the resize. With scale = 1 the result is the velocities; a
    // caller passing dt gets the increments of a step.
    for (int k = 1; k <= m.c.neq; ++k) dofs(m.nlr(k)) = by_equation(k) * scale;
}

void compute_centre_table(const Model& m, const RunState& rs, StaticState& st, const FArray1<double>& u,
                          rec::Units& units, CentreTable& t) {
    const int nem = m.c.nem;
    // A non-positive nem gives an empty table, and both loops below then do nothing.
    t.cs.assign(static_cast<std::size_t>(nem > 0 ? nem : 0), CentreStress{});
    const PlasticInputs in = st.plastic(m, rs);
    rec::Unit& out = units[iout];
    // Any element may set this flag while its centre state is computed. The warning is issued at
    // most once, after every element has been done.
    bool capped = false;
    for (int e = 1; e <= nem; ++e)
        plastic_centre_state(in, e, rs.vel, u, out, t.cs[static_cast<std::size_t>(e - 1)], capped);
    if (capped) warn_sz_cap(st, units);
    // The listed strain rates, stresses and invariants.
    for (int e = 1; e <= nem; ++e) {
        const CentreStress& c = t(e);
        // The nine listed values of one element are checked in this order. The index that
        // require_finite reports picks the matching name from kName, so the two arrays must keep
        // the same order and length.
        const double v[9] = {c.eps[0], c.eps[1], c.eps[2], c.sig[0], c.sig[1], c.sig[2], c.sz, c.i1, c.j2};
        static const char* const kName[9] = {"strain rate x", "strain rate y", "strain rate xy", "stress x",
                                             "stress y", "stress xy", "stress z", "I1", "J2"};
        require_finite(
            std::span<const double>(v, 9), [&](long i) { return std::string("the ") + kName[i] + " of element " +
                                                                 std::to_string(e); },
            "in the static result of iteration " + std::to_string(st.it),
            "a strength, modulus or load of the model is too large for the arithmetic, or \"Norm of strain "
            "rate\" too small");
    }
}

void write_state_listing(const Model& m, double factor, const FArray1<double>& u, const CentreTable& t,
                         rec::Units& units) {
    static const Layout kResult("(/,3X,\"Result\")");
    static const Layout kLoadFactor("(3X,\"Load factor\")");
    static const Layout kSafetyFactor("(3X,\"Safety factor\")");
    static const Layout kFactor("(F20.5)");
    static const Layout kVelocityHead("(/,3X,\"Total velocity displacement\")");
    static const Layout kVelocityRule("(3X,\"---------------------------\")");
    static const Layout kVelocityConsole("(I5,2E12.5)");
    static const Layout kVelocityFile("(3X,I5,2E25.15)");
    static const Layout kStrainStress("(/,3X,\"strain & stress\")");
    static const Layout kStrainStressRule("(3X,\"---------------\")");
    static const Layout kStrainHead("(2X,\"No\",3X,\"strain-x-\",6X,\"-y-\",8X,\"-z-\",8X,\"-xy-\")");
    static const Layout kStressHead("(/,2X,\"No\",3X,\"stress-x-\",6X,\"-y-\",8X,\"-z-\",8X,\"-xy-\")");
    static const Layout kElement("(I4,1X,4E12.5)");
    static const Layout kInvariantHeadFile("(/,7X,\"No.\",6X,\"-I1-\",8X,\"-SJ2- \")");
    static const Layout kInvariantHeadConsole("(/,9X,\" -I1-    -SJ2- \")");
    static const Layout kInvariantFile("(I10,2(2X,E12.5))");
    static const Layout kInvariantConsole("(5X,I5,3X,2E12.5)");

    rec::Unit& out = units[iout];
    rec::Unit& con = units.console();
    // The hold lasts for the whole function, so it covers every console table written below.
    const rec::HoldFlush hold(con);  // the console tables in large blocks
    // Each node has two dofs, x at 2n-1 and y at 2n. For example, node 3 reads u(5) and u(6); any
    // dofs past ntdof are not listed.
    const int npm = m.c.ntdof / 2, nem = m.c.nem;
    auto both = [&](const Layout& l) {
        out.write(l);
        con.write(l);
    };

    out.write(kResult);
    out.write(m.ctl.bearing_capacity() ? kLoadFactor : kSafetyFactor);
    out.write(kFactor, {factor});

    both(kVelocityHead);
    both(kVelocityRule);
    // The names c and f match the console and file layouts, which suggests the first string goes
    // to the first unit and the second to the pointed-to unit. The later tables swap the unit
    // order and their lambda parameters with it.
    rec::write_table(con, &out, npm, [&](long n, std::string& c, std::string& f) {
        rec::format_records(c, kVelocityConsole, {n, u(2 * n - 1), u(2 * n)});
        rec::format_records(f, kVelocityFile, {n, u(2 * n - 1), u(2 * n)});
    });

    // Four columns in the order x, out-of-plane, y, xy: the out-of-plane
    // column stands under the heading "-y-".
    both(kStrainStress);
    both(kStrainStressRule);
    both(kStrainHead);
    rec::write_table(out, &con, nem, [&](long e, std::string& f, std::string& k) {
        const CentreStress& c = t(static_cast<int>(e));
        // The record's start offset within f is noted first, so that k.append copies only the
        // newly formatted record and none of the earlier content of f.
        const std::size_t at = f.size();
        // The out-of-plane strain rate is written as 0.0, while the stress table puts sz in the
        // same column.
        rec::format_records(f, kElement, {e, c.eps[0], 0.0, c.eps[1], c.eps[2]});
        k.append(f, at);  // the same record on the console
    });
    both(kStressHead);
    rec::write_table(out, &con, nem, [&](long e, std::string& f, std::string& k) {
        const CentreStress& c = t(static_cast<int>(e));
        const std::size_t at = f.size();
        rec::format_records(f, kElement, {e, c.sig[0], c.sz, c.sig[1], c.sig[2]});
        k.append(f, at);
    });
    // "-SJ2-" is J2 itself, not its square root.
    out.write(kInvariantHeadFile);
    // The console heading has no "No." column, and its layout differs from the file heading.
    con.write(kInvariantHeadConsole);
    rec::write_table(out, &con, nem, [&](long e, std::string& f, std::string& k) {
        const CentreStress& c = t(static_cast<int>(e));
        // Unlike the strain and stress tables, the file and console records here use different
        // layouts, so each is formatted on its own rather than copied.
        rec::format_records(f, kInvariantFile, {e, c.i1, c.j2});
        rec::format_records(k, kInvariantConsole, {e, c.i1, c.j2});
    });
}

}  // namespace geo
