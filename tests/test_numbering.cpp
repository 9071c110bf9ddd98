// Equation numbering: maps between total degrees of freedom and equations,
// element equation tables, the listing of the maps and the checks of the
// constraint lists.
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/stop.hpp"
#include "io/units.hpp"
#include "model/model.hpp"
#include "model/number_equations.hpp"
#include "test_util.hpp"

using namespace geo;

namespace {

struct Numbering : ::testing::Test {
    testutil::TempDir dir;
    rec::Units units;
    Model m;

    void SetUp() override { units.open(iout, (dir / "result.d").string(), rec::Status::Replace); }

    void make(int npm, int nem, int nbm, int nbnode = 0, int nbbm = 0, int nbeam = 0) {
        m.c.npm = npm;
        m.c.nem = nem;
        m.c.nbm = nbm;
        m.c.nbnode = nbnode;
        m.c.nbbm = nbbm;
        m.c.nbeam = nbeam;
        m.c.derive();
        m.allocate();
    }
    // npm nodes, no elements, nbm constraints: the y of every third node,
    // listed from the last node down.
    void make_reversed(int npm, int nbm) {
        make(npm, 0, nbm);
        for (int k = 1; k <= nbm; ++k) m.ibc(k) = 2 * npm - 6 * (k - 1);
    }
    void set_ibc(const std::vector<int>& v) {
        for (std::size_t k = 0; k < v.size(); ++k) m.ibc(static_cast<long>(k) + 1) = v[k];
    }
    void set_element(int e, std::initializer_list<int> nodes) {
        int k = 1;
        for (int n : nodes) m.ie(e, k++) = n;
    }
    std::vector<int> nlr() const { return m.nlr.vec(); }
    std::vector<int> nld() const { return m.nld.vec(); }
    std::string listing() {
        units.flush_all();
        return dir.read("result.d");
    }
    // Status of the stop and the message it carried (status -1: no stop).
    std::pair<int, std::string> run_stopping() {
        try {
            NUMBER_EQUATIONS(m, units);
        } catch (const RunStop& s) {
            return {s.status(), s.what()};
        }
        return {-1, ""};
    }
};

std::vector<int> iota(int a, int b) {
    std::vector<int> v;
    for (int i = a; i <= b; ++i) v.push_back(i);
    return v;
}

}  // namespace

TEST_F(Numbering, WithoutConstraintsIsIdentity) {
    make(3, 0, 0);
    NUMBER_EQUATIONS(m, units);
    EXPECT_EQ(nlr(), iota(1, 6));
    EXPECT_EQ(nld(), iota(1, 6));
}

TEST_F(Numbering, FixedNodeHasNoEquationsAndListingIsExact) {
    make(2, 1, 2);
    set_ibc({1, 2});
    set_element(1, {1, 2, 2, 1});
    NUMBER_EQUATIONS(m, units);
    EXPECT_EQ(nlr(), (std::vector<int>{3, 4}));
    EXPECT_EQ(nld(), (std::vector<int>{0, 0, 1, 2}));
    EXPECT_EQ(m.lm(1, 1, 1), 0);
    EXPECT_EQ(m.lm(1, 1, 2), 0);
    EXPECT_EQ(m.lm(1, 2, 1), 1);
    EXPECT_EQ(m.lm(1, 3, 2), 2);
    EXPECT_EQ(m.lm(1, 4, 2), 0);
    EXPECT_EQ(listing(),
              "\n"
              "   location of condensed nodes (nld)\n"
              "       0    0    1    2\n"
              "\n"
              "   location of total nodes (nlr)\n"
              "       3    4\n");
}

// Constraints in any order number like the same constraints sorted, and the
// list is left sorted.
TEST_F(Numbering, ConstraintOrderDoesNotMatter) {
    make(6, 0, 3);
    set_ibc({10, 3, 11});  // node 5 y, node 2 x, node 6 x
    NUMBER_EQUATIONS(m, units);
    const std::vector<int> got_nlr = nlr(), got_nld = nld();
    EXPECT_EQ(m.ibc.vec(), (std::vector<int>{3, 10, 11}));
    EXPECT_EQ(got_nlr, (std::vector<int>{1, 2, 4, 5, 6, 7, 8, 9, 12}));
    EXPECT_EQ(got_nld[2], 0);
    EXPECT_EQ(got_nld[11], 9);

    m = Model{};
    make(6, 0, 3);
    set_ibc({3, 10, 11});
    NUMBER_EQUATIONS(m, units);
    EXPECT_EQ(nlr(), got_nlr);
    EXPECT_EQ(nld(), got_nld);
}

// npm = 2, two beam nodes (3 and 4), rotation of beam node 3 fixed: total
// degrees of freedom 5..10, equations 5..9 for 5, 6, 8, 9, 10.
TEST_F(Numbering, BeamNodesFollowNodeEquations) {
    make(2, 0, 0, 2, 1, 1);
    m.ctl.icon[8] = 1;
    m.ibcb(1) = 3 * 3 - 2;  // 3n - npm
    m.bcnode(1) = 3;
    m.bcnode(2) = 4;
    m.lbeam(1, 1) = 1;
    m.lbeam(1, 2) = 3;
    m.lbeam(1, 3) = 4;
    NUMBER_EQUATIONS(m, units);
    EXPECT_EQ(nlr(), (std::vector<int>{1, 2, 3, 4, 5, 6, 8, 9, 10}));
    EXPECT_EQ(nld(), (std::vector<int>{1, 2, 3, 4, 5, 6, 0, 7, 8, 9}));
    const int want[2][3] = {{5, 6, 0}, {7, 8, 9}};
    for (int i = 1; i <= 2; ++i)
        for (int d = 1; d <= 3; ++d) EXPECT_EQ(m.lmb(1, i, d), want[i - 1][d - 1]) << i << "," << d;
}

// Without beams (icon(8) = 0) the beam part stays 0.
TEST_F(Numbering, BeamPartUntouchedWithoutBeams) {
    make(1, 0, 0, 1, 0, 0);
    NUMBER_EQUATIONS(m, units);
    EXPECT_EQ(nlr(), (std::vector<int>{1, 2, 0, 0, 0}));
    EXPECT_EQ(nld(), (std::vector<int>{1, 2, 0, 0, 0}));
}

// Joints and edge-resistance pairs: a node above npm takes the x and y
// equations of that beam node when icon(8) = 2; the tables are built only
// for icon(5) = 1 and icon(7) = 1.
TEST_F(Numbering, JointAndEdgeResistanceTables) {
    struct Case {
        int icon5, icon7;
    };
    for (const Case c : {Case{1, 1}, Case{0, 0}}) {
        m = Model{};
        m.c.ndm = 1;
        m.c.njm = 1;
        make(2, 0, 1, 1, 0, 0);
        m.ctl.icon[8] = 2;
        m.ctl.icon[5] = c.icon5;
        m.ctl.icon[7] = c.icon7;
        set_ibc({1});
        m.bcnode(1) = 3;
        const int jn[4] = {1, 2, 3, 1};
        for (int k = 1; k <= 4; ++k) m.ldis(1, k) = jn[k - 1];
        m.ljnt(1, 1) = 3;
        m.ljnt(1, 2) = 2;
        m.lmd.fill(-7);
        m.lmj.fill(-7);
        NUMBER_EQUATIONS(m, units);
        // nld: node 1 (0, 1), node 2 (2, 3), beam node 3 (4, 5, 6)
        if (c.icon5 == 1) {
            const int want[4][2] = {{0, 1}, {2, 3}, {4, 5}, {0, 1}};
            for (int k = 1; k <= 4; ++k)
                for (int d = 1; d <= 2; ++d) EXPECT_EQ(m.lmd(1, k, d), want[k - 1][d - 1]);
            EXPECT_EQ(m.lmj(1, 1, 1), 4);
            EXPECT_EQ(m.lmj(1, 1, 2), 5);
            EXPECT_EQ(m.lmj(1, 2, 1), 2);
            EXPECT_EQ(m.lmj(1, 2, 2), 3);
        } else {
            EXPECT_EQ(m.lmd(1, 3, 1), -7);
            EXPECT_EQ(m.lmj(1, 1, 1), -7);
        }
    }
}

// 25 total degrees of freedom: the first table takes records of 10, 10, 5.
TEST_F(Numbering, ListingWrapsTenPerRecord) {
    make(11, 0, 0, 1, 0, 0);
    m.ctl.icon[8] = 1;
    m.bcnode(1) = 12;
    NUMBER_EQUATIONS(m, units);
    const std::string text = listing();
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        lines.push_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[2], "       1    2    3    4    5    6    7    8    9   10");
    EXPECT_EQ(lines[2].size(), 53u);
    EXPECT_EQ(lines[3].size(), 53u);
    EXPECT_EQ(lines[4], "      21   22   23   24   25");
    EXPECT_EQ(lines[6], "   location of total nodes (nlr)");
    EXPECT_EQ(lines[9], "      21   22   23   24   25");
}

// Constraint lists and element tables that point outside the model stop
// the run with an input error instead of writing past the maps.
TEST_F(Numbering, BadInputStopsWithMessage) {
    struct Case {
        const char* name;
        std::vector<int> ibc;
        int icon5;
        std::vector<int> bcnode;  // for a model with 2 beam nodes
        int elem_node;
        const char* text;
    };
    const Case cases[] = {
        {"dof above the nodes", {1, 9}, 0, {5, 6}, 1, "node 5"},
        {"dof zero", {0, 1}, 0, {5, 6}, 1, "node 0"},
        {"repeated", {4, 4}, 0, {5, 6}, 1, "node 2 is constrained more than once"},
        {"icon(5) not a switch", {1, 2}, 2, {5, 6}, 1, "icon(5)"},
        {"beam records out of order", {1, 2}, 0, {6, 5}, 1, "record 1 names node 6"},
        {"missing beam record", {1, 2}, 0, {5, 0}, 1, "record 2 names node 0"},
        {"element node outside", {1, 2}, 0, {5, 6}, 7, "element 1 names node 7"},
    };
    for (const Case& c : cases) {
        m = Model{};
        make(4, 1, 2, 2, 0, 1);
        m.ctl.icon[8] = 1;
        m.ctl.icon[5] = c.icon5;
        set_ibc(c.ibc);
        m.bcnode(1) = c.bcnode[0];
        m.bcnode(2) = c.bcnode[1];
        m.lbeam(1, 2) = 5;
        m.lbeam(1, 3) = 6;
        set_element(1, {1, 2, 3, c.elem_node});
        auto [status, msg] = run_stopping();
        EXPECT_EQ(status, 2) << c.name;
        EXPECT_NE(msg.find(c.text), std::string::npos) << c.name << ": " << msg;
        EXPECT_NE(msg.find("2dyouso.dat"), std::string::npos) << c.name;
    }
    // Beam-node constraints: out of range and repeated.
    for (int bad : {3 * 7 - 4, 3 * 5 - 4}) {  // beyond the beam nodes; repeated
        m = Model{};
        make(4, 0, 0, 2, 2, 0);
        m.ctl.icon[8] = 1;
        m.bcnode(1) = 5;
        m.bcnode(2) = 6;
        m.ibcb(1) = 3 * 5 - 4;
        m.ibcb(2) = bad;
        auto [status, msg] = run_stopping();
        EXPECT_EQ(status, 2) << bad;
        EXPECT_NE(msg.find("beam-node constraint list"), std::string::npos) << msg;
    }
}

// Large models: constraints listed in reverse order come out sorted, and
// degrees of freedom beyond 999999 number like any other.
TEST_F(Numbering, LargeModelNumbers) {
    const int npm = 600000, nbm = 200000;
    make_reversed(npm, nbm);
    NUMBER_EQUATIONS(m, units);
    EXPECT_EQ(m.nld(2 * npm), 0);
    EXPECT_EQ(m.nld(2 * npm - 1), m.c.neq);
    EXPECT_EQ(m.nlr(m.c.neq), 2 * npm - 1);
    EXPECT_EQ(m.ibc(1), 2 * npm - 6 * (nbm - 1));
    EXPECT_EQ(m.ibc(nbm), 2 * npm);
}

// The numbering grows with the model, not with its square: a model 16 times
// larger (nodes and reversed constraints) takes at most some 16 to 20 times
// the processor time when the work is linear or n log n (less where the fixed
// costs of the small model weigh), 256 times when it is quadratic. The test
// compares the two sizes on the same machine (the best of three runs each, in
// the processor time of this thread), so neither the speed nor the load of
// the machine enters; the bound lies a factor 4 from both.
TEST_F(Numbering, TimeGrowsWithTheModelNotItsSquare) {
    auto best_seconds = [&](int npm) {
        double best = 1e300;
        for (int run = 0; run < 3; ++run) {
            make_reversed(npm, npm / 3);
            timespec t0{}, t1{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
            NUMBER_EQUATIONS(m, units);
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
            const double s = static_cast<double>(t1.tv_sec - t0.tv_sec) +
                             1e-9 * static_cast<double>(t1.tv_nsec - t0.tv_nsec);
            best = std::min(best, s);
        }
        return best;
    };
    const double small = best_seconds(10000), large = best_seconds(160000);
    ASSERT_GT(small, 0.0);
    EXPECT_LT(large / small, 64.0) << "processor time, 10000 nodes: " << small << " s, 160000 nodes: " << large
                                   << " s";
}
