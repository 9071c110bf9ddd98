// Static analyses run end to end: the deformation variants step by step
// (rigid translation, number of steps and blocks, the step files), and the
// restart list of a converged run read back as "initial-vel.dat".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "static_block_file.hpp"
#include "test_util.hpp"

namespace {

using static_test::Block;

std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string l;
    while (std::getline(in, l)) out.push_back(l);
    return out;
}

int count_lines(const std::string& s, const std::string& line) {
    int n = 0;
    for (const auto& l : lines(s)) n += l == line;
    return n;
}

// A 2 x 2 block under gravity lifted at the prescribed velocity vy = 1 at
// every node (node 1 held in x): the whole block translates upwards, and the
// load that lifts it is its weight, 18 x 4, per unit length of the loaded
// node line (from node 1 to node 9, 2 sqrt 2 long).
Block lifted_block(int icon1) {
    Block b;
    b.icon[1] = icon1;
    b.icon[2] = 1;
    b.icon[3] = 1;
    b.icon[4] = 3;
    b.sfrate = 1.0;
    b.cons.push_back({1, 1, 0});
    for (int n = 1; n < b.npm(); ++n) b.segs1.push_back({n, n + 1});
    for (int n = 1; n <= b.npm(); ++n) b.vals1.push_back({n, 0.0, 1.0});
    return b;
}

TEST(StaticDeformationRun, RigidBlockMovesByVelocityTimesStep) {
    testutil::TempDir dir;
    Block b = lifted_block(-3);
    b.dtime = 0.1;
    b.etime = 0.25;  // steps end at 0.1, 0.2, 0.3: three steps
    dir.write("2dyouso.dat", b.render());
    auto r = testutil::run_program(dir);
    ASSERT_EQ(r.status, 0) << r.err << r.out;

    // Three steps: blocks 1 (initial) to 4, three "POWER.d" rows.
    const std::string avs = dir.read("fort.8");
    EXPECT_EQ(count_lines(avs, "step"), 4);
    EXPECT_EQ(lines(dir.read("POWER.d")).size(), 1u + 3u);
    EXPECT_EQ(dir.read("AVS2.inp"), "# AVS\n           4\ndata_geom\n");
    EXPECT_EQ(count_lines(dir.read("result.d"), "   Result"), 3);

    // Every node value of every step block is (0, v dt); block k + 1 shows
    // the block shifted by (k - 1) v dt.
    const auto a = lines(avs);
    const int npm = b.npm(), nem = b.nx * b.ny;
    for (int blk = 1; blk <= 4; ++blk) {
        const std::size_t start = 1 + static_cast<std::size_t>(blk - 1) * (2 + npm + nem + 1 + npm + 1 + nem);
        ASSERT_EQ(a[start], "step");
        ASSERT_EQ(std::atoi(a[start + 1].c_str()), blk);
        for (int n = 1; n <= npm; ++n) {
            const std::string& row = a[start + 1 + n];
            const double x = std::strtod(row.substr(5, 11).c_str(), nullptr);
            const double y = std::strtod(row.substr(16, 11).c_str(), nullptr);
            const int i = (n - 1) % (b.nx + 1), j = (n - 1) / (b.nx + 1);
            EXPECT_EQ(x, i * b.size) << row;
            EXPECT_NEAR(y, j * b.size + (blk >= 2 ? (blk - 2) * 0.1 : 0.0), 1e-12) << row;
            const std::string& val = a[start + 1 + npm + nem + 1 + n];
            const double vx = std::strtod(val.substr(6, 10).c_str(), nullptr);
            const double vy = std::strtod(val.substr(17, 10).c_str(), nullptr);
            EXPECT_EQ(vx, 0.0) << val;
            EXPECT_EQ(vy, blk == 1 ? 0.0 : 0.1) << val;
        }
    }
    // The profile of the last step shows the block moved twice, labelled
    // with the end time of the third step.
    const auto p = lines(dir.read("fort.9"));
    ASSERT_EQ(p.size(), 3u * (2u + static_cast<std::size_t>(npm)));
    EXPECT_EQ(p[2 * (2 + npm)], "                       0.30000");
    EXPECT_EQ(p[2 * (2 + npm) + 4], "0         2.00000         0.20000");
    EXPECT_EQ(p[2 * (2 + npm) + 1 + npm], "0         2.00000         2.20000");

    // The loading magnitude of every step is the weight per unit length.
    const auto power = lines(dir.read("POWER.d"));
    for (int k = 1; k <= 3; ++k)
        EXPECT_NEAR(std::strtod(power[k].substr(10).c_str(), nullptr), 72.0 / std::sqrt(8.0), 1e-5) << power[k];
}

TEST(StaticDeformationRun, StepCountFollowsEndTime) {
    struct Case { double dtime, etime; int steps; };
    // The run goes on while the time is at most "End time"; a step longer
    // than "End time" is taken once.
    for (const Case c : {Case{0.2, 0.5, 3}, Case{1.0, 0.5, 1}}) {
        testutil::TempDir dir;
        Block b = lifted_block(-3);
        b.dtime = c.dtime;
        b.etime = c.etime;
        dir.write("2dyouso.dat", b.render());
        auto r = testutil::run_program(dir);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(count_lines(dir.read("fort.8"), "step"), c.steps + 1) << c.dtime << " " << c.etime;
        const auto power = lines(dir.read("POWER.d"));
        ASSERT_EQ(power.size(), static_cast<std::size_t>(c.steps + 1));
        EXPECT_EQ(power[0], "   NSTEP     Factor");
        EXPECT_EQ(power.back().substr(0, 10), std::string(9, ' ') + std::to_string(c.steps).substr(0, 1));
    }
}

}  // namespace

namespace {

// A 4 x 2 block, bottom fixed, sides on rollers, pushed down at the
// prescribed velocity vy = -1 over the middle of its top (a rigid footing).
Block footing(int icon1) {
    Block b;
    b.nx = 4;
    b.ny = 2;
    b.icon[1] = icon1;
    b.icon[2] = 1;
    b.icon[4] = 3;
    for (int i = 0; i <= b.nx; ++i) b.cons.push_back({b.node(i, 0), 1, 1});
    for (int j = 1; j <= b.ny; ++j) {
        b.cons.push_back({b.node(0, j), 1, 0});
        b.cons.push_back({b.node(b.nx, j), 1, 0});
    }
    b.segs1 = {{b.node(1, b.ny), b.node(2, b.ny)}, {b.node(2, b.ny), b.node(3, b.ny)}};
    for (int i = 1; i <= 3; ++i) b.vals1.push_back({b.node(i, b.ny), 0.0, -1.0});
    return b;
}

// Factor of the iteration lines of "result.d", in order.
std::vector<double> iteration_factors(const std::string& result) {
    std::vector<double> f;
    for (const auto& l : lines(result))
        if (l.rfind(" * it. no", 0) == 0) f.push_back(std::strtod(l.substr(32, 15).c_str(), nullptr));
    return f;
}

}  // namespace

TEST(StaticResultRun, RestartListStartsTheNextRun) {
    testutil::TempDir first;
    Block b = footing(3);
    b.sfrate = 1.0;  // each iteration line shows the estimate of its own solve
    first.write("2dyouso.dat", b.render());
    auto r = testutil::run_program(first);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string result = first.read("result.d");
    const auto f1 = iteration_factors(result);
    ASSERT_GE(f1.size(), 2u);

    // The restart list: one record per node degree of freedom after its heading.
    const auto all = lines(result);
    std::size_t h = 0;
    while (h < all.size() && all[h] != " Using initial velocity displacement") ++h;
    ASSERT_LT(h + 2 * b.npm(), all.size() + 0) << "no restart list";
    std::string restart;
    std::vector<double> v;
    for (int i = 1; i <= 2 * b.npm(); ++i) {
        const std::string& l = all[h + i];
        ASSERT_EQ(l.size(), 36u) << l;
        ASSERT_EQ(std::atoi(l.substr(1, 5).c_str()), i);
        v.push_back(std::strtod(l.substr(6).c_str(), nullptr));
        restart += l + "\n";
    }
    // Constrained directions are 0.0; the footing nodes move at -1.
    EXPECT_EQ(v[0], 0.0);
    EXPECT_EQ(v[2 * (b.node(2, b.ny) - 1) + 1], -1.0);

    testutil::TempDir second;
    b.icon[11] = 1;
    second.write("2dyouso.dat", b.render());
    second.write("initial-vel.dat", restart);
    r = testutil::run_program(second);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string result2 = second.read("result.d");
    // The elastic part lists the field it read: the converged velocities.
    const auto rows = lines(result2.substr(result2.find("   - Ground -\n")));
    for (int n = 1; n <= b.npm(); ++n) {
        const std::string& l = rows[static_cast<std::size_t>(n)];
        EXPECT_NEAR(std::strtod(l.substr(8, 20).c_str(), nullptr), v[2 * (n - 1)], 1e-12) << l;
        EXPECT_NEAR(std::strtod(l.substr(28, 20).c_str(), nullptr), v[2 * (n - 1) + 1], 1e-12) << l;
    }
    // Its first iteration starts from the converged state: the loading
    // magnitude is already within a small fraction of the converged one,
    // where the first run started far from it.
    const auto f2 = iteration_factors(result2);
    ASSERT_FALSE(f2.empty());
    const double converged = f1.back();
    EXPECT_NEAR(f2.front(), converged, 0.01 * std::abs(converged)) << f2.front() << " vs " << converged;
    EXPECT_GT(std::abs(f1.front() - converged), 0.05 * std::abs(converged));
}
