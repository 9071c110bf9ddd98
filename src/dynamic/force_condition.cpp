// Loads of one outer pass of a dynamic step: Load 1 and Load 2 rebuilt from
// the node values the load input kept, the increasing load advanced to the
// Wilson point, and the "Deformation force condition" tables in the first
// pass of a listed step.
#include <array>
#include <string>
#include <string_view>

#include "dynamic/dynamic_analysis.hpp"
#include "io/table.hpp"

namespace geo {

namespace {

using rec::Layout;

// One load group: its kind (1 distributed, 2 nodal), whether its values
// grow with time, and its titles.
struct Group {
    int kind = 0;
    bool advanced = false;
    bool blank_first = false;
    int ntitles = 0;
    std::array<std::string_view, 3> titles{};
    int hyphens = 0;
};

void write_titles(rec::Unit& out, const Group& g) {
    static const Layout kFirstBlank("(/,3X,A)");
    static const Layout kLine("(3X,A)");
    for (int k = 0; k < g.ntitles; ++k)
        out.write(k == 0 && g.blank_first ? kFirstBlank : kLine, {g.titles[static_cast<std::size_t>(k)]});
    out.write(kLine, {std::string(static_cast<std::size_t>(g.hyphens), '-')});
}

// The increasing load: F(t + dt) = F(t) + sign(v) "Force dot" dt where the
// node value v is not 0, and the value used in the step is the one at the
// Wilson point, (1 - theta) F(t) + theta F(t + dt). The input value gives
// only the direction of the growth; its magnitude enters through F(t).
void ADVANCE_LOADS(const Model& m, DynamicState& st, FArray2<double>& v) {
    const int npm = m.c.npm;
    const double dt = st.dtime, fdot = m.p.fdot, th = m.p.wtheta;
    st.ldtab1.fill(0.0);
    if (m.ctl.iseep[5] == 1)
        for (int n = 1; n <= npm; ++n)
            for (int d = 1; d <= 2; ++d) st.ldtab2(n, d) = v(n, d);
    for (int n = 1; n <= npm; ++n)
        for (int d = 1; d <= 2; ++d) {
            if (v(n, d) != 0.0) st.ldtab1(n, d) = (v(n, d) > 0.0 ? 1.0 : -1.0) * dt * fdot + st.ldtab2(n, d);
            v(n, d) = (1.0 - th) * st.ldtab2(n, d) + th * st.ldtab1(n, d);
        }
}

// One group into `out` (cleared first). The loaded line is the chain of the
// nodes of the table's rows in row order: segment k joins row k to row k + 1.
// The segment lengths are measured on the coordinates `xy`.
void BUILD_LOAD_GROUP(const Model& m, const FArray1<double>& xy, DynamicState& st, const Group& g,
                      const FArray2<int>& table, int nseg, const FArray1<double>& source, FArray1<double>& out,
                      bool write, rec::Unit& lst) {
    static const Layout kSegHead("(3X,\"Load & Enforced displacement node number\")");
    static const Layout kRule("(3X,A)");
    static const Layout kSegment("(1X,A1,2I5)");
    static const Layout kValueHead("(/,3X,\"Magnitude of load / Enforced displacement\")");
    static const Layout kValue("(1X,A1,I5,2(5X,E15.5))");
    const int npm = m.c.npm;
    const FArray1<int>& nld = m.nld;
    const int rows = nseg + 1 <= table.size1() ? nseg + 1 : static_cast<int>(table.size1());

    out.fill(0.0);
    FArray2<double> v(npm, 2, 0.0);
    if (write) {
        lst.write(kSegHead);
        lst.write(kRule, {std::string(40, '-')});
    }
    FArray2<int> chain(nseg, 2, 0);
    for (int k = 1; k <= nseg && k + 1 <= rows; ++k) {
        chain(k, 1) = table(k, 3);
        chain(k, 2) = table(k + 1, 3);
        if (write) lst.write(kSegment, {" ", chain(k, 1), chain(k, 2)});
    }
    for (int k = 1; k <= rows; ++k) {
        const int n = table(k, 3);
        if (n == 0) continue;
        if (const int eq = nld(2 * n - 1); eq != 0) v(n, 1) = source(eq);
        if (const int eq = nld(2 * n); eq != 0) v(n, 2) = source(eq);
    }
    if (g.advanced) ADVANCE_LOADS(m, st, v);
    if (write) {
        lst.write(kValueHead);
        lst.write(kRule, {std::string(41, '-')});
        for (int k = 1; k <= rows; ++k) {
            const int n = table(k, 3);
            if (n != 0) lst.write(kValue, {" ", n, v(n, 1), v(n, 2)});
        }
    }

    // Intensities varying linearly along each segment on the current (trial)
    // coordinates, or node values assigned to the nodes of the chain.
    DISTRIBUTE_SEGMENT_LOADS(nld, chain, nseg, xy, v, g.kind, out);
}

}  // namespace

bool listed_step(const RunState& rs, const DynamicState& st) {
    return st.kout >= 1 && st.kout <= rs.outstep.size() && st.istep == rs.outstep(st.kout);
}

void BUILD_FORCE_CONDITION(const Model& m, RunState& rs, const LoadTables& loads, DynamicState& st, rec::Unit& out) {
    static const Layout kHead("(/,3X,\"Deformation force condition\")");
    static const Layout kStep("(\"STEP\",I10)");
    static const Layout kAnalysis("(/,3X,\"Deformation analysis\")");
    static const Layout kForce("(3X,\"node force vector\")");
    static const Layout kRule("(3X,A)");
    static const Layout kLoads("(18X,\"Load 1\",26X,\"Load 2\")");
    static const Layout kAxes("(12X,\"-x-\",12X,\"-y-\",15X,\"-x-\",12X,\"-y-\")");
    static const Layout kRow("(I5,2(2E15.5,3X))");
    const int kind = m.ctl.icon[4];
    rs.load1.fill(0.0);
    rs.load2.fill(0.0);
    if (kind == 0) return;

    const bool write = listed_step(rs, st) && st.nonl1 == 1;
    if (write) {
        out.write(kHead);
        out.write(kStep, {st.istep});
    }

    // Load 1 (group 1) and Load 2 (group 2) of each force kind.
    static const Group kIncreasedDistributed{
        1, true, false, 3, {"Stress boundary", "Uniformly distributed", "Increased load"}, 14};
    static const Group kIncreasedConcentrated{
        2, true, false, 3, {"Stress boundary", "Concentrated", "Increased load"}, 14};
    static const Group kVelocity{
        2, false, false, 2, {"Displacement boundary (constant velocity)", "Enforced displacement"}, 21};
    static const Group kAccel{
        2, false, false, 2, {"Displacement boundary (constant accel)", "Enforced displacement"}, 21};
    static const Group kConstant{1, false, true, 1, {"constant force"}, 14};
    static const Group kConstantStress{1, false, true, 1, {"constant force (stress boundary)"}, 40};
    static const Group kConstantStressUpper{1, false, true, 1, {"Constant force (stress boundary)"}, 40};
    const Group* g1 = nullptr;
    const Group* g2 = nullptr;
    switch (kind) {
    case 1: g1 = &kIncreasedDistributed; break;
    case 2: g1 = &kIncreasedDistributed; g2 = &kConstant; break;
    case -1: g1 = &kIncreasedConcentrated; break;
    case -2: g1 = &kIncreasedConcentrated; g2 = &kConstant; break;
    case 3: g1 = &kVelocity; break;
    case 4: g1 = &kVelocity; g2 = &kConstantStress; break;
    case -3: g1 = &kAccel; break;
    case -4: g1 = &kAccel; g2 = &kConstantStressUpper; break;
    default: break;  // 5, 6: no group, both loads stay 0
    }
    if (g1) {
        if (write) write_titles(out, *g1);
        BUILD_LOAD_GROUP(m, rs.xy, st, *g1, loads.ldnode, m.c.nseg1, st.vpresw, rs.load1, write, out);
    }
    if (g2) {
        if (write) write_titles(out, *g2);
        BUILD_LOAD_GROUP(m, rs.xy, st, *g2, loads.ldnode2, m.c.nseg2, st.load2w, rs.load2, write, out);
    }

    if (!write) return;
    out.write(kAnalysis);
    out.write(kForce);
    out.write(kRule, {std::string(17, '-')});
    out.write(kLoads);
    out.write(kAxes);
    const FArray1<int>& nld = m.nld;
    auto at = [](const FArray1<double>& v, int eq) { return eq != 0 ? v(eq) : 0.0; };
    rec::write_table(out, nullptr, m.c.npm, [&](long n, std::string& text, std::string&) {
        const int ex = nld(2 * n - 1), ey = nld(2 * n);
        const double a = at(rs.load1, ex), b = at(rs.load1, ey), c = at(rs.load2, ex), d = at(rs.load2, ey);
        if (a == 0.0 && b == 0.0 && c == 0.0 && d == 0.0) return;
        rec::format_records(text, kRow, {n, a, b, c, d});
    });
}

}  // namespace geo
