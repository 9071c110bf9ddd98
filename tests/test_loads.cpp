// Load input and gravity body force: consistent nodal forces of distributed
// loads, nodal assignment, the body-force load on elements, beam-node loads,
// the listings in "result.d", and the rejection of lists that do not fit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/stop.hpp"
#include "io/units.hpp"
#include "loads/loads.hpp"
#include "model/model.hpp"
#include "test_util.hpp"

using namespace geo;

namespace {

// A model built by hand: nodes, quadrilaterals, fixed degrees of freedom;
// nld and lm numbered like the equation numbering does (free node degrees of
// freedom in ascending order).
struct HandModel {
    Model m;
    HandModel(const std::vector<std::pair<double, double>>& nodes, const std::vector<std::vector<int>>& elems,
              const std::set<int>& fixed, int nseg1, int nseg2) {
        Counts& c = m.c;
        c.npm = static_cast<int>(nodes.size());
        c.nem = static_cast<int>(elems.size());
        c.nbm = static_cast<int>(fixed.size());
        c.nmat = 2;
        c.nseg1 = nseg1;
        c.nseg2 = nseg2;
        c.nstep = 1;
        c.derive();
        m.allocate();
        for (int n = 1; n <= c.npm; ++n) {
            m.xy(2 * n - 1) = nodes[n - 1].first;
            m.xy(2 * n) = nodes[n - 1].second;
        }
        for (int e = 1; e <= c.nem; ++e)
            for (int k = 1; k <= 5; ++k) m.ie(e, k) = elems[e - 1][k - 1];
        int eq = 0;
        for (int d = 1; d <= c.ntdof; ++d) {
            m.nld(d) = fixed.count(d) ? 0 : ++eq;
            if (m.nld(d)) m.nlr(eq) = d;
        }
        for (int e = 1; e <= c.nem; ++e)
            for (int k = 1; k <= 4; ++k) {
                m.lm(e, k, 1) = m.nld(2 * m.ie(e, k) - 1);
                m.lm(e, k, 2) = m.nld(2 * m.ie(e, k));
            }
        m.ganma.fill(0.0);
        m.outstep.resize(1);  // the output-step list as read: one entry
        m.outstep(1) = 1;
    }
    double y_load(const FArray1<double>& v, int n) const { return m.nld(2 * n) ? v(m.nld(2 * n)) : 0.0; }
    double x_load(const FArray1<double>& v, int n) const { return m.nld(2 * n - 1) ? v(m.nld(2 * n - 1)) : 0.0; }
};

// Unit 5 on a model file holding just `records`, unit 11 on "result.d".
struct LoadRun {
    testutil::TempDir dir;
    rec::Units units;
    explicit LoadRun(const std::string& records) {
        dir.write("2dyouso.dat", records);
        units.open(inp, (dir / "2dyouso.dat").string(), rec::Status::Old);
        units.open(iout, (dir / "result.d").string(), rec::Status::Replace);
    }
    std::string listing() {
        units.flush_all();
        return dir.read("result.d");
    }
};

// Record builders in the layouts of the load lists.
std::string seg(char flag, int a, int b) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%c%5d%5d\n", flag, a, b);
    return buf;
}
std::string val(char flag, int n, double x, double y) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "%c%5d%15.5f%15.5f\n", flag, n, x, y);
    return buf;
}

// Three nodes on a horizontal line at x = 0, 2, 5 (segments of length 2 and 3).
HandModel line3(int nseg1, int nseg2, std::set<int> fixed = {}) {
    return HandModel({{0, 0}, {2, 0}, {5, 0}}, {}, fixed, nseg1, nseg2);
}

// Load 1 on the line: -10 at nodes 1 and 2, -4 at node 3, segments 1-2, 2-3.
const std::string kLine3Load1 = seg(' ', 1, 2) + seg('E', 2, 3) + val(' ', 1, 0, -10) + val(' ', 2, 0, -10) +
                                val('E', 3, 0, -4);

template <class F>
std::string stop_message(F&& f, int* status = nullptr) {
    try {
        f();
    } catch (const RunStop& s) {
        if (status) *status = s.status();
        return s.what();
    }
    return "<no stop>";
}

}  // namespace

// Kind 1: intensities varying linearly along each segment become consistent
// nodal forces: q L / 2 each for a uniform load, (2qa + qb) L / 6 and
// (qa + 2qb) L / 6 for a linear one; a node on two segments collects both.
TEST(LoadsBoundary, DistributedLoadGivesConsistentNodalForces) {
    HandModel h = line3(2, 0);
    h.m.ctl.icon[1] = 1;
    h.m.ctl.icon[4] = 1;
    LoadRun run(kLine3Load1);
    LoadTables lt;
    READ_LOADS(h.m, lt, run.units);
    EXPECT_NEAR(h.y_load(h.m.load1, 1), -10.0, 1e-12);                   // uniform -10 over L = 2
    EXPECT_NEAR(h.y_load(h.m.load1, 2), -10.0 + 3 * (-20 - 4) / 6.0, 1e-12);  // -10 and -12
    EXPECT_NEAR(h.y_load(h.m.load1, 3), 3 * (-10 - 8) / 6.0, 1e-12);      // -9
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(h.x_load(h.m.load1, n), 0.0);
    // Total force equals the integral of the load.
    double total = 0;
    for (int i = 1; i <= h.m.c.neq; ++i) total += h.m.load1(i);
    EXPECT_NEAR(total, -10 * 2 + (-10 - 4) / 2.0 * 3, 1e-12);
    // The table holds the y equations (x values are 0), vpres the copy of load1.
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(lt.ldnode(k, 1), 0);
        EXPECT_EQ(lt.ldnode(k, 2), 2 * k);
        EXPECT_EQ(lt.ldnode(k, 3), k);
    }
    EXPECT_EQ(lt.vpres.vec(), h.m.load1.vec());
    for (double v : h.m.load2) EXPECT_EQ(v, 0.0);
}

// The linear-load example: 0 at A, q at B over length L gives q L / 6 and q L / 3.
TEST(LoadsBoundary, TriangularLoadSplitsOneThirdTwoThirds) {
    HandModel h = line3(1, 0);
    h.m.ctl.icon[4] = 1;
    LoadRun run(seg('E', 2, 3) + val(' ', 2, 0, 0) + val('E', 3, 0, -6));
    LoadTables lt;
    READ_LOADS(h.m, lt, run.units);
    EXPECT_NEAR(h.y_load(h.m.load1, 2), -6 * 3 / 6.0, 1e-12);
    EXPECT_NEAR(h.y_load(h.m.load1, 3), -6 * 3 / 3.0, 1e-12);
    EXPECT_EQ(h.y_load(h.m.load1, 1), 0.0);
    // Node 2 is listed with a zero y value: no equation in the table.
    EXPECT_EQ(lt.ldnode(1, 2), 0);
    EXPECT_EQ(lt.ldnode(1, 3), 2);
    EXPECT_EQ(lt.ldnode(2, 2), h.m.nld(6));
}

// Kind 2 assigns the node values: a node on two segments gets its value once;
// a constrained direction gets nothing; the dynamic wording reads Load 1 with
// kind 2 whatever the force kind.
TEST(LoadsBoundary, NodalAssignmentOnSharedNodes) {
    struct Case {
        int icon1, icon4;
    };
    for (Case cs : {Case{1, -1}, Case{1, 3}, Case{5, 1}}) {
        SCOPED_TRACE("icon(1)=" + std::to_string(cs.icon1) + " icon(4)=" + std::to_string(cs.icon4));
        HandModel h = line3(2, 0, {5});  // node 3 fixed in x
        h.m.ctl.icon[1] = cs.icon1;
        h.m.ctl.icon[4] = cs.icon4;
        LoadRun run(seg(' ', 1, 2) + seg('E', 2, 3) + val(' ', 1, 0, -10) + val(' ', 2, 0, -10) +
                    val('E', 3, 7, -4));
        LoadTables lt;
        READ_LOADS(h.m, lt, run.units);
        EXPECT_EQ(h.y_load(h.m.load1, 1), -10.0);
        EXPECT_EQ(h.y_load(h.m.load1, 2), -10.0);
        EXPECT_EQ(h.y_load(h.m.load1, 3), -4.0);
        EXPECT_EQ(h.x_load(h.m.load1, 3), 0.0);  // constrained: dropped
        EXPECT_EQ(lt.ldnode(3, 1), 0);             // x value 7 but no equation
        EXPECT_EQ(lt.vpres.vec(), h.m.load1.vec());
    }
}

// A node with a value record that lies on no segment gets nothing (kind 2).
TEST(LoadsBoundary, NodalValueOffTheSegmentsIsNotApplied) {
    HandModel h = line3(2, 0);
    h.m.ctl.icon[4] = -1;
    LoadRun run(seg('E', 1, 2) + val(' ', 1, 0, -10) + val('E', 3, 0, -4));
    LoadTables lt;
    READ_LOADS(h.m, lt, run.units);
    EXPECT_EQ(h.y_load(h.m.load1, 1), -10.0);
    EXPECT_EQ(h.y_load(h.m.load1, 3), 0.0);
    EXPECT_EQ(lt.ldnode(2, 3), 3);  // still in the table
}

// Force kind 2: Load 1 distributed, Load 2 constant; a Load 2 node listed with
// a zero value in a direction ends with no constant load there. Whole listing
// checked byte for byte.
TEST(LoadsBoundary, StaticListingWithConstantLoad) {
    HandModel h = line3(2, 2);
    h.m.ctl.icon[1] = 4;
    h.m.ctl.icon[4] = 2;
    LoadRun run(kLine3Load1 + seg('E', 1, 2) + val(' ', 1, 0, -10) + val('E', 2, 3, 0));
    LoadTables lt;
    READ_LOADS(h.m, lt, run.units);
    // Segment 1-2 of Load 2 gives node 1 x = 1 and node 2 y = -3.33333; both
    // directions are listed with 0 and are cleared.
    EXPECT_EQ(h.x_load(h.m.load2, 1), 0.0);
    EXPECT_NEAR(h.y_load(h.m.load2, 1), -20.0 / 3.0, 1e-12);
    EXPECT_NEAR(h.x_load(h.m.load2, 2), 2.0, 1e-12);
    EXPECT_EQ(h.y_load(h.m.load2, 2), 0.0);
    const std::string expected =
        "\n"
        "   Static Analysis\n"
        "\n"
        "   Stress boundary\n"
        "   Uniformly distributed\n"
        "   Increased load\n"
        "   --------------\n"
        "   Load & Enforced displacement node number\n"
        "   ----------------------------------------\n"
        "      1    2\n"
        " E    2    3\n"
        "\n"
        "   Magnitude of load / Enforced displacement\n"
        "   -----------------------------------------\n"
        "  " "    1" "     " "    0.00000E+00" "     " "   -0.10000E+02\n"
        "  " "    2" "     " "    0.00000E+00" "     " "   -0.10000E+02\n"
        " E" "    3" "     " "    0.00000E+00" "     " "   -0.40000E+01\n"
        "\n"
        "   constant force\n"
        "   --------------\n"
        "   Load & Enforced displacement node number\n"
        "   ----------------------------------------\n"
        " E    1    2\n"
        "\n"
        "   Magnitude of load / Enforced displacement\n"
        "   -----------------------------------------\n"
        "  " "    1" "     " "    0.00000E+00" "     " "   -0.10000E+02\n"
        " E" "    2" "     " "    0.30000E+01" "     " "    0.00000E+00\n"
        "\n"
        "   node force vector\n"
        "   -----------------\n"
        "                  Increase\n"
        "            -x-            -y-\n"
        "    1" "    0.00000E+00" "   -0.10000E+02\n"
        "    2" "    0.00000E+00" "   -0.22000E+02\n"
        "    3" "    0.00000E+00" "   -0.90000E+01\n"
        "\n"
        "                  Constant\n"
        "                  Load 2\n"
        "            -x-            -y-\n"
        "    1" "    0.00000E+00" "   -0.66667E+01\n"
        "    2" "    0.20000E+01" "    0.00000E+00\n";
    EXPECT_EQ(run.listing(), expected);
}

// Dynamic wording: "Load 1" without a leading empty record, "Load 2" with one,
// both read with kind 2; the force vector is labelled "Load 1".
TEST(LoadsBoundary, DynamicListing) {
    HandModel h = line3(1, 1);
    h.m.ctl.icon[1] = -5;
    h.m.ctl.icon[4] = 4;
    LoadRun run(seg('E', 1, 2) + val('E', 1, 0.5, 0) + seg('E', 2, 3) + val('E', 3, 0, -2));
    LoadTables lt;
    READ_LOADS(h.m, lt, run.units);
    EXPECT_EQ(h.x_load(h.m.load1, 1), 0.5);
    EXPECT_EQ(h.y_load(h.m.load2, 3), -2.0);
    EXPECT_EQ(h.y_load(h.m.load2, 2), 0.0);
    const std::string expected =
        "\n"
        "   Dynamic Analysis\n"
        "   Load 1\n"
        "   --------------\n"
        "   Load & Enforced displacement node number\n"
        "   ----------------------------------------\n"
        " E    1    2\n"
        "\n"
        "   Magnitude of load / Enforced displacement\n"
        "   -----------------------------------------\n"
        " E" "    1" "     " "    0.50000E+00" "     " "    0.00000E+00\n"
        "\n"
        "   Load 2\n"
        "   --------------\n"
        "   Load & Enforced displacement node number\n"
        "   ----------------------------------------\n"
        " E    2    3\n"
        "\n"
        "   Magnitude of load / Enforced displacement\n"
        "   -----------------------------------------\n"
        " E" "    3" "     " "    0.00000E+00" "     " "   -0.20000E+01\n"
        "\n"
        "   node force vector\n"
        "   -----------------\n"
        "                  Load 1\n"
        "            -x-            -y-\n"
        "    1" "    0.50000E+00" "    0.00000E+00\n"
        "\n"
        "                  Constant\n"
        "                  Load 2\n"
        "            -x-            -y-\n"
        "    3" "    0.00000E+00" "   -0.20000E+01\n";
    EXPECT_EQ(run.listing(), expected);
}

// icon(4) = 0: nothing read or written, tables made and zero.
TEST(LoadsBoundary, NoForceKindReadsNothing) {
    HandModel h = line3(2, 1);
    LoadRun run("not a load record\n");
    LoadTables lt;
    READ_LOADS(h.m, lt, run.units);
    EXPECT_EQ(run.listing(), "");
    EXPECT_EQ(lt.ldnode.size1(), 3);
    EXPECT_EQ(lt.ldnode2.size1(), 2);
    EXPECT_EQ(lt.vpres.size(), h.m.c.neq);
    for (double v : lt.vpres) EXPECT_EQ(v, 0.0);
}

namespace {

// Four unit squares in a row, materials 2, 2, 1, 2; nodes 1..5 at y = 0 and
// 6..10 at y = 1; node 1 fixed in y.
HandModel strip4(int nseg1) {
    std::vector<std::pair<double, double>> nodes;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 5; ++i) nodes.push_back({double(i), double(j)});
    std::vector<std::vector<int>> elems;
    const int mat[4] = {2, 2, 1, 2};
    for (int i = 1; i <= 4; ++i) elems.push_back({i, i + 1, i + 6, i + 5, mat[i - 1]});
    return HandModel(nodes, elems, {2}, nseg1, 0);
}

std::string body_record(int sel, double bx, double by) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%6d%15.5f%15.5f\n", sel, bx, by);
    return buf;
}

}  // namespace

// Body-force load on the elements of one material: a quarter of the element
// load per corner, shared corners collect from each loaded element, elements
// of other materials carry nothing; the element table prints the empty slots
// with element 0.
TEST(LoadsBodyForce, MaterialSelectionAndTable) {
    HandModel h = strip4(9);
    h.m.ctl.icon[4] = 5;
    LoadRun run(body_record(2, 0.0, -20.0));
    LoadTables lt;
    READ_LOADS(h.m, lt, run.units);
    // Corners of the loaded elements 1, 2 and 4; nodes 2 and 7 are shared by
    // two of them; node 1 is fixed in y.
    const double expect_y[11] = {0, 0, -10, -5, -5, -5, -5, -10, -5, -5, -5};
    for (int n = 1; n <= 10; ++n) {
        EXPECT_NEAR(h.y_load(h.m.load1, n), expect_y[n], 1e-12) << "node " << n;
        EXPECT_EQ(h.x_load(h.m.load1, n), 0.0);
    }
    // ldnode: every marked node ascending, y equation (by != 0), no x equation.
    for (int k = 1; k <= 10; ++k) {
        EXPECT_EQ(lt.ldnode(k, 3), k);
        EXPECT_EQ(lt.ldnode(k, 1), 0);
        EXPECT_EQ(lt.ldnode(k, 2), h.m.nld(2 * k));
    }
    const std::string out = run.listing();
    EXPECT_NE(out.find("\n   Body force (Increae)\n   --------------------\n"
                       "    1   " "    0" "    0\n"
                       "    2   " "    0" "    3\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("   Load & Enforced displacement element number\n"
                       "   ----------------------------------------\n"
                       " " "    1" "         1" "        0.00000" "      -20.00000\n"
                       " " "    2" "         2" "        0.00000" "      -20.00000\n"
                       " " "    3" "         4" "        0.00000" "      -20.00000\n"
                       " " "    4" "         0" "        0.00000" "      -20.00000\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(" " "    9" "         0" "        0.00000" "      -20.00000\n\n   node force vector\n"),
              std::string::npos);
    // Kind 5 writes the Constant block with no rows (no Load 2 is read).
    EXPECT_NE(out.find("                  Constant\n                  Load 2\n            -x-            -y-\n"),
              std::string::npos);
}

// Selector 0: the element list is read, nseg1 records, 0 = empty slot.
TEST(LoadsBodyForce, ExplicitElementList) {
    HandModel h = strip4(3);
    h.m.ctl.icon[4] = 5;
    LoadRun run(body_record(0, 4.0, 0.0) + "     3\n     0\n     0\n");
    LoadTables lt;
    READ_LOADS(h.m, lt, run.units);
    for (int n : {3, 4, 8, 9}) EXPECT_NEAR(h.x_load(h.m.load1, n), 1.0, 1e-12) << n;
    double total = 0;
    for (double v : h.m.load1) total += v;
    EXPECT_NEAR(total, 4.0, 1e-12);
    EXPECT_EQ(lt.ldnode(1, 3), 3);
    EXPECT_EQ(lt.ldnode(1, 1), h.m.nld(5));
    EXPECT_EQ(lt.ldnode(1, 2), 0);  // by = 0
    EXPECT_EQ(lt.ldnode(4, 3), 9);
}

// Beam-node loads: Fx, Fy added at the beam equations, the moment of a node
// whose rotation is constrained dropped; the table prints nbload rows, an
// unused row as node 0 and zeros.
TEST(LoadsBeam, BeamNodeLoadsAndListing) {
    Model m;
    m.c.npm = 2;
    m.c.nbnode = 2;
    m.c.nbbm = 1;
    m.c.nbload = 2;
    m.c.derive();
    m.allocate();
    m.ctl.icon[8] = 1;
    m.ctl.icon[9] = 1;
    // Node dofs 1..4 free, beam dofs 5..10 with 7 (rotation of beam node 3) fixed.
    const int nld[10] = {1, 2, 3, 4, 5, 6, 0, 7, 8, 9};
    for (int d = 1; d <= 10; ++d) m.nld(d) = nld[d - 1];
    m.load1(2) = 1.5;  // a node load from Load 1 stays
    char rec[128];
    std::string in = seg('E', 3, 4);
    std::snprintf(rec, sizeof rec, "E%5d%15.5f%15.5f%15.5f\n", 3, 1.0, 2.0, 3.0);
    in += rec;
    LoadRun run(in);
    LoadTables lt;
    READ_BEAM_LOADS(m, lt, run.units);
    const std::vector<double> want = {0, 1.5, 0, 0, 1.0, 2.0, 0, 0, 0};
    EXPECT_EQ(m.load1.vec(), want);
    EXPECT_EQ(lt.vpres.vec(), want);
    EXPECT_EQ(lt.blnode(1, 2), 3);
    EXPECT_EQ(lt.blnode(1, 1), 0);
    const std::string expected =
        "\n"
        "   Beam load\n"
        "E    3    4\n"
        "E" "    3" "        1.00000" "        2.00000" "        3.00000\n"
        "\n"
        "   Beam node force vector\n"
        "   -----------------\n"
        "                  Increase\n"
        "            -x-            -y-               -\x83\xC6-\n"
        "    3" "    0.10000E+01" "    0.20000E+01" "    0.00000E+00\n"
        "    0" "    0.00000E+00" "    0.00000E+00" "    0.00000E+00\n";
    EXPECT_EQ(run.listing(), expected);
}

TEST(LoadsBeam, NoBeamForceReadsNothing) {
    Model m;
    m.c.npm = 2;
    m.c.nbload = 3;
    m.c.derive();
    m.allocate();
    LoadRun run("");
    LoadTables lt;
    READ_BEAM_LOADS(m, lt, run.units);
    EXPECT_EQ(lt.blnode.size1(), 4);
    EXPECT_EQ(run.listing(), "");
}

// Lists that do not fit their tables, and numbers outside the model, stop
// the run with a message naming the file, the record and the fault.
TEST(LoadsErrors, BadInputStopsWithMessage) {
    struct Case {
        const char* name;
        int icon4, nseg1;
        std::string input;
        const char* record;
        const char* what;
        int nseg2 = 0;
    };
    const std::vector<Case> cases = {
        {"segment list too long", 1, 1, seg(' ', 1, 2) + seg('E', 2, 3), "record 2",
         "the Load 1 segment list has more than nseg1 = 1 segments, the room the header gives it (record 1, columns "
         "21-25)"},
        {"Load 2 segment list too long", 2, 1,
         seg('E', 1, 2) + val(' ', 1, 0, -1) + val('E', 2, 0, -1) + seg(' ', 1, 2) + seg('E', 2, 3), "record 5",
         "the Load 2 segment list has more than nseg2 = 1 segments, the room the header gives it (record 1, columns "
         "26-30)",
         1},
        {"node list too long", 1, 1, seg('E', 1, 2) + val(' ', 1, 0, 1) + val(' ', 2, 0, 1) + val('E', 3, 0, 1),
         "record 4", "the Load 1 node-value list has more than nseg1 + 1 = 2 records"},
        {"segment node out of range", 1, 2, seg('E', 1, 9), "record 1", "node 9 is outside 1..3"},
        {"node-value node 0", -1, 2, seg('E', 1, 2) + val('E', 0, 0, 1), "record 2", "node 0 is outside 1..3"},
        {"zero capacity", 3, 0, seg('E', 1, 2), "record 1", "more than nseg1 = 0 segments"},
        {"body-force element out of range", 5, 2, body_record(0, 0, 1) + "     1\n     7\n", "record 3",
         "element 7 is outside 1..4"},
        {"body-force material too large", 5, 2, body_record(2, 0, 1), "record 1",
         "material 2 has more than nseg1 = 2 elements, the room the header gives the loaded elements (record 1, "
         "columns 21-25)"},
        {"body-force nodes too many", 5, 2, body_record(0, 0, 1) + "     1\n     3\n", "record 3",
         "have 8 nodes, more than nseg1 + 1 = 3, the loaded nodes the header gives room for (nseg1, record 1, "
         "columns 21-25)"},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        HandModel h = cs.icon4 == 5 ? strip4(cs.nseg1) : line3(cs.nseg1, cs.nseg2);
        h.m.ctl.icon[4] = cs.icon4;
        LoadRun run(cs.input);
        LoadTables lt;
        int status = 0;
        const std::string msg = stop_message([&] { READ_LOADS(h.m, lt, run.units); }, &status);
        EXPECT_EQ(status, 2);
        EXPECT_NE(msg.find("2dyouso.dat\", " + std::string(cs.record) + ":"), std::string::npos) << msg;
        EXPECT_NE(msg.find(cs.what), std::string::npos) << msg;
    }
}

TEST(LoadsErrors, BeamLoadOutsideTableStops) {
    struct Case {
        const char* name;
        std::string nodes;
        const char* what;
    };
    auto node = [](char f, int n) {
        char b[96];
        std::snprintf(b, sizeof b, "%c%5d%15.5f%15.5f%15.5f\n", f, n, 1.0, 0.0, 0.0);
        return std::string(b);
    };
    const std::vector<Case> cases = {
        {"too many records", node(' ', 3) + node(' ', 4) + node('E', 3),
         "the beam-load node list has more than nbload + 1 = 2 records, one more than the beam loads the header "
         "gives room for (nbload, record 4, columns 21-25)"},
        {"not a beam node", node('E', 2), "node 2 is not a beam node (3..4)"},
        {"beyond the beam nodes", node('E', 5), "node 5 is not a beam node"},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        Model m;
        m.c.npm = 2;
        m.c.nbnode = 2;
        m.c.nbload = 1;
        m.c.derive();
        m.allocate();
        m.ctl.icon[8] = 1;
        m.ctl.icon[9] = 1;
        LoadRun run(seg('E', 3, 4) + cs.nodes);
        LoadTables lt;
        int status = 0;
        const std::string msg = stop_message([&] { READ_BEAM_LOADS(m, lt, run.units); }, &status);
        EXPECT_EQ(status, 2);
        EXPECT_NE(msg.find("2dyouso.dat\", record"), std::string::npos) << msg;
        EXPECT_NE(msg.find(cs.what), std::string::npos) << msg;
    }
}

// ---------------------------------------------------------------- body force

namespace {

// One unit square, material 1 with unit weight 20; node 1 fixed in y when asked.
HandModel unit_square(bool fix_node1_y) {
    std::set<int> fixed;
    if (fix_node1_y) fixed.insert(2);
    HandModel h({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{1, 2, 3, 4, 1}}, fixed, 0, 0);
    h.m.ganma(1) = 20.0;
    h.m.ctl.icon[3] = 1;
    return h;
}

}  // namespace

// Level ground: a quarter of the weight on each node's y equation; the
// inclination scales by its cosine only; the void ratio enters only with
// water, and with ev = 0 the unit weight is ganma whatever Se holds.
TEST(LoadsGravity, WeightSharedByCorners) {
    struct Case {
        const char* name;
        double incl;
        int water;
        double ev, se, want;
    };
    const double pi = std::acos(-1.0);
    const std::vector<Case> cases = {
        {"level", 0.0, 0, 0.0, 0.0, -5.0},
        {"60 degrees", 60.0 * pi / 180.0, 0, 0.0, 0.0, -2.5},
        {"water, ev = 0", 0.0, 1, 0.0, 0.7, -5.0},
        {"water, ev = 1, Se = 0.5", 0.0, 1, 1.0, 0.5, -(20.0 * 2 + 0.5) / 2 / 4},
        {"void ratio ignored without water", 0.0, 0, 1.0, 0.5, -5.0},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        HandModel h = unit_square(false);
        h.m.p.incl = cs.incl;
        h.m.ctl.icon[6] = cs.water;
        h.m.ev(1) = cs.ev;
        h.m.sat(1) = cs.se;
        LoadRun run("");
        RunState rs = RunState::start(h.m);
        CALC_BODY_FORCE(h.m, rs, run.units, 1, 0, 1);
        for (int n = 1; n <= 4; ++n) {
            EXPECT_NEAR(h.y_load(rs.bodyf, n), cs.want, 1e-12);
            EXPECT_EQ(h.x_load(rs.bodyf, n), 0.0);
        }
        EXPECT_EQ(run.listing(), "");  // selector 0 writes nothing
    }
}

// Listing at a listed step: constrained y shows 0.0; a node with both entries
// 0.0 is left out.
TEST(LoadsGravity, ListingAtListedStep) {
    HandModel h = unit_square(true);
    h.m.ev(1) = 123.0;  // ignored without water
    h.m.c.ntdof = 2 * 5;  // a fifth node without equations or weight
    h.m.nld.resize(10);
    for (int d = 1; d <= 8; ++d) h.m.nld(d) = d == 1 ? 1 : d == 2 ? 0 : d - 1;
    LoadRun run("");
    RunState rs = RunState::start(h.m);
    CALC_BODY_FORCE(h.m, rs, run.units, 1, 1, 1);
    EXPECT_EQ(rs.bodyf(1), 0.0);
    const std::string expected =
        "\n"
        "   Body force vector   Slope inclination(Positive is counterclockwise )   " "   0.00000\n"
        "   --------------------------------------------------------------------\n"
        "    2" "    0.00000E+00" "   -0.50000E+01\n"
        "    3" "    0.00000E+00" "   -0.50000E+01\n"
        "    4" "    0.00000E+00" "   -0.50000E+01\n";
    EXPECT_EQ(run.listing(), expected);
}

TEST(LoadsGravity, NoGravityAndUnlistedStep) {
    HandModel h = unit_square(false);
    h.m.ctl.icon[3] = 0;
    {
        LoadRun run("");
        RunState rs = RunState::start(h.m);
        CALC_BODY_FORCE(h.m, rs, run.units, 1, 1, 1);
        for (double v : rs.bodyf) EXPECT_EQ(v, 0.0);
        EXPECT_EQ(run.listing(), "\n   Not Body force vector\n   ---------------------\n");
    }
    h.m.ctl.icon[3] = 1;
    h.m.outstep(1) = 3;  // step 1 is not listed
    LoadRun run("");
    RunState rs = RunState::start(h.m);
    CALC_BODY_FORCE(h.m, rs, run.units, 1, 1, 1);
    EXPECT_NEAR(h.y_load(rs.bodyf, 1), -5.0, 1e-12);
    EXPECT_EQ(run.listing(), "");
}
