// Dynamic analyses run end to end: a free rigid block falling under gravity
// against the Wilson-theta recurrence in closed form, the displacement limit
// with its cut and repeat, step loads, the guards of the step loops, the
// input the analysis rejects, and the byte layout of the step files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dynamic_block_file.hpp"
#include "elastic_model_file.hpp"
#include "test_util.hpp"

namespace {

using dynamic_test::Block;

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

int count_prefix(const std::string& s, const std::string& prefix) {
    int n = 0;
    for (const auto& l : lines(s)) n += l.rfind(prefix, 0) == 0;
    return n;
}

// Runs the block in a fresh directory (with "initial-vel.dat" at rest when
// it starts from a given field).
struct BlockRun {
    testutil::TempDir dir;
    testutil::RunResult r;
    std::string result;
};
void run_block(BlockRun& run, const Block& b, int threads = 0) {
    run.dir.write("2dyouso.dat", b.render());
    if (b.icon[11] == 1) run.dir.write("initial-vel.dat", b.rest());
    if (threads > 0) {
        const std::string cmd = "OMP_NUM_THREADS=" + std::to_string(threads) + " '" FEM2D_EXE
                                "' >stdout.txt 2>stderr.txt";
        run.r.status = testutil::run_in(run.dir, cmd);
        run.r.out = run.dir.read("stdout.txt");
        run.r.err = run.dir.read("stderr.txt");
    } else {
        run.r = testutil::run_program(run.dir);
    }
    run.result = run.dir.read("result.d");
}

// The rows of a history file: the numbers of every line after the header.
std::vector<std::vector<double>> history_rows(const std::string& text) {
    std::vector<std::vector<double>> rows;
    const auto ls = lines(text);
    for (std::size_t k = 1; k < ls.size(); ++k) {
        std::istringstream in(ls[k]);
        std::vector<double> v;
        double x;
        while (in >> x) v.push_back(x);
        rows.push_back(v);
    }
    return rows;
}

// A free block: no constraint, gravity, starting from rest read from
// "initial-vel.dat" (the opening elastic solve of an unsupported body would
// be singular).
Block free_block(int icon1, double theta) {
    Block b;
    b.icon[1] = icon1;
    b.icon[11] = 1;
    b.wtheta = theta;
    b.dtime = 0.1;
    b.etime = 0.35;  // steps end at 0.1, 0.2, 0.3, 0.4
    b.outsteps = {1, 2, 3, 4};
    b.outnode = {1, 9};
    return b;
}

// With theta = 1 the Wilson point is the end of the step. A rigid body has
// K a = 0, so every solve gives M a = F: a = -g. The first step ramps the
// acceleration from 0 to -g, so the velocity lags by half a step:
// v_k = -g dt (k - 1/2) and y_k = -g dt^2 (k^2/2 - k/2 + 1/6).
TEST(DynamicRun, FreeFallWithThetaOneFollowsTheRecurrence) {
    const double g = 9.8, dt = 0.1;
    for (int icon1 : {-5, 5}) {
        BlockRun run;
        run_block(run, free_block(icon1, 1.0));
        ASSERT_EQ(run.r.status, 0) << run.r.err << run.result;
        EXPECT_NE(run.r.out.find("Dynamic Analysis Start"), std::string::npos);
        EXPECT_NE(run.r.out.find("Dynamic Analysis End"), std::string::npos);
        for (const char* file : {"file_node 001.dat", "file_node 009.dat"}) {
            const auto rows = history_rows(run.dir.read(file));
            ASSERT_EQ(rows.size(), 4u) << file;
            for (int k = 1; k <= 4; ++k) {
                const auto& v = rows[static_cast<std::size_t>(k - 1)];
                ASSERT_EQ(v.size(), 8u);
                EXPECT_NEAR(v[1], k * dt, 1e-12);
                for (int c : {2, 3, 4}) EXPECT_NEAR(v[static_cast<std::size_t>(c)], 0.0, 1e-9) << file;
                EXPECT_NEAR(v[5], -g, 1e-9) << icon1 << " step " << k;
                EXPECT_NEAR(v[6], -g * dt * (k - 0.5), 1e-9) << icon1 << " step " << k;
                EXPECT_NEAR(v[7], -g * dt * dt * (k * k / 2.0 - k / 2.0 + 1.0 / 6.0), 1e-9) << icon1 << " step " << k;
            }
        }
        // The profile shows the moved block, both in the finite analysis
        // (whose nodes move) and the infinitesimal one (model plus total
        // displacement).
        const auto prof = lines(run.dir.read("Coordinates_xy.prof"));
        ASSERT_EQ(prof.size(), 4u * (2 + 9));
        const double y4 = -g * dt * dt * (8.0 - 2.0 + 1.0 / 6.0);
        EXPECT_NEAR(std::strtod(prof[3 * 11 + 2 + 8].substr(18).c_str(), nullptr), 2.0 + y4, 1e-5);
        EXPECT_EQ(run.dir.read("AVS2.inp"), "# AVS\n           5\ndata_geom\n");
        EXPECT_EQ(count_lines(run.dir.read("AVS.inp"), "step"), 5);
        // Listed at every step, with the elapsed time after "dt = ".
        EXPECT_EQ(count_lines(run.result, "step"), 4);
        EXPECT_EQ(count_lines(run.result, " dt = .40000E+00"), 1);
        EXPECT_TRUE(run.dir.read("POWER.d").empty());
    }
}

// Above theta = 1 the end-of-step acceleration a = ((theta - 1) a_t + a_W)
// / theta with a_W = -g closes on -g by the factor (theta - 1) / theta per
// step: a_k = -g (1 - r^k).
TEST(DynamicRun, FreeFallWithThetaAboveOneApproachesGravity) {
    const double g = 9.8, dt = 0.1, theta = 1.4, r = (theta - 1.0) / theta;
    BlockRun run;
    run_block(run, free_block(-5, theta));
    ASSERT_EQ(run.r.status, 0) << run.r.err << run.result;
    const auto rows = history_rows(run.dir.read("file_node 009.dat"));
    ASSERT_EQ(rows.size(), 4u);
    double a = 0.0, v = 0.0, y = 0.0;
    for (int k = 1; k <= 4; ++k) {
        const double an = -g * (1.0 - std::pow(r, k));
        y += v * dt + a * dt * dt / 3.0 + an * dt * dt / 6.0;
        v += dt * (a + an) / 2.0;
        a = an;
        const auto& row = rows[static_cast<std::size_t>(k - 1)];
        EXPECT_NEAR(row[5], a, 1e-8) << "step " << k;
        EXPECT_NEAR(row[6], v, 1e-9) << "step " << k;
        EXPECT_NEAR(row[7], y, 1e-9) << "step " << k;
    }
}

// A step whose node increment reaches "Allow dis max value" is cut by ten
// until none does and repeated from its start with the shorter step; the
// next step starts again from the "Time change" as read. The falling block
// moves 9.8 dt^2 / 6 in its first step and more later, so each step is cut
// to the same length, once or twice, and the motion is the recurrence of
// that step length.
TEST(DynamicRun, DisplacementLimitCutsAndRepeatsTheStep) {
    struct Case {
        double dismax, dt_cut;
        const char* goto_record;
    };
    const Case cases[] = {
        {0.01, 0.01, "GOTO 100        10  0.1000000E-01"},
        {1.0e-4, 0.001, "GOTO 100        10  0.1000000E-02"},
    };
    const double g = 9.8;
    for (const Case& c : cases) {
        Block b = free_block(-5, 1.0);
        b.dismax = c.dismax;
        b.etime = 2.5 * c.dt_cut;  // three steps
        b.outsteps = {1, 2, 3};
        BlockRun run;
        run_block(run, b);
        ASSERT_EQ(run.r.status, 0) << run.r.err << run.result;
        EXPECT_EQ(count_lines(run.result, c.goto_record), 3) << c.dismax;
        EXPECT_EQ(count_prefix(run.result, "GOTO 100"), 3) << c.dismax;
        // Each step: the attempt that is cut, its record, the repeat, the
        // listing.
        const auto ls = lines(run.result);
        std::vector<std::string> events;
        for (const auto& l : ls) {
            if (l == " Convergence calculation") events.push_back("pass");
            if (l.rfind("GOTO 100", 0) == 0) events.push_back("goto");
            if (l == "step") events.push_back("step");
        }
        const std::vector<std::string> expected = {"pass", "goto", "pass", "step", "pass", "goto", "pass", "step",
                                                   "pass", "goto", "pass", "step"};
        EXPECT_EQ(events, expected) << c.dismax;
        const auto rows = history_rows(run.dir.read("file_node 001.dat"));
        ASSERT_EQ(rows.size(), 3u);
        for (int k = 1; k <= 3; ++k) {
            const auto& v = rows[static_cast<std::size_t>(k - 1)];
            EXPECT_NEAR(v[1], k * c.dt_cut, 1e-12);
            EXPECT_NEAR(v[7], -g * c.dt_cut * c.dt_cut * (k * k / 2.0 - k / 2.0 + 1.0 / 6.0), 1e-12);
        }
    }
}

// With no load and no gravity the accelerations are 0 in every iteration:
// a change of 0 over a reference of 0 counts as converged, so each inner
// loop stops at its second iteration and each step at its second pass
// (0/0 would never pass the test and every loop would run to itmax).
TEST(DynamicRun, UnloadedModelConvergesAtOnce) {
    Block b;
    b.icon[3] = 0;
    b.icon[11] = 1;
    b.etime = 0.25;
    for (int i = 0; i <= b.nx; ++i) b.cons.push_back({b.node(i, 0), 1, 1});
    BlockRun run;
    run_block(run, b);
    ASSERT_EQ(run.r.status, 0) << run.r.err << run.result;
    EXPECT_EQ(count_lines(run.result,
                          " *STEP       1 Non-L1   2 Non-L2      2 up  0.0000000E+00  diff.(%) 0.00000E+00"),
              1);
    EXPECT_EQ(count_prefix(run.result, " *STEP"), 3 * 2);
    EXPECT_EQ(count_prefix(run.r.out, " *STEP"), 3 * (2 + 2 + 2));
}

// Force kinds 5 and 6 (body-force loads in the static analysis) build no
// dynamic load group, but gravity still acts on them.
TEST(DynamicRun, BodyForceKindsFallUnderGravity) {
    for (int kind : {5, 6}) {
        Block b = free_block(-5, 1.0);
        b.icon[4] = kind;
        b.etime = 0.05;
        b.outsteps = {1};
        b.segs1 = {{7, 8}};
        b.vals1 = {{7, 0.0, -1.0}, {8, 0.0, -1.0}};
        b.segs2 = {{7, 8}};
        b.vals2 = {{7, 0.0, -1.0}, {8, 0.0, -1.0}};
        BlockRun run;
        run_block(run, b);
        ASSERT_EQ(run.r.status, 0) << run.r.err << run.result;
        const auto rows = history_rows(run.dir.read("file_node 009.dat"));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_NEAR(rows[0][5], -9.8, 1e-9) << kind;
        EXPECT_TRUE(run.dir.read("POWER.d").empty()) << kind;
    }
}

// An increasing load (force kind 1) grows at "Force dot" from its input
// value and acts at the Wilson point: input -10 in y, Force dot 2, dt 0.1,
// theta 1.4: F(t) = -10, F(t + dt) = -10.2 and the step uses -10.28, spread
// as a distributed load over the two top segments (half a segment's load at
// the ends, a whole one in the middle). "POWER.d" shows F(t + dt) of the
// node of row nseg1 after each listed step.
TEST(DynamicRun, IncreasingLoadGrowsAtForceDot) {
    Block b;
    b.icon[4] = 1;
    b.icon[3] = 0;
    b.wtheta = 1.4;
    b.fdot = 2.0;
    b.etime = 0.15;  // two steps
    b.outsteps = {1, 2};
    for (int i = 0; i <= b.nx; ++i) b.cons.push_back({b.node(i, 0), 1, 1});
    b.segs1 = {{7, 8}, {8, 9}};
    b.vals1 = {{7, 0.0, -10.0}, {8, 0.0, -10.0}, {9, 0.0, -10.0}};
    BlockRun run;
    run_block(run, b);
    ASSERT_EQ(run.r.status, 0) << run.r.err << run.result;
    EXPECT_EQ(run.dir.read("POWER.d"),
              "           dt                x-load              y-load\n"
              "    0.1000000000E+00    0.0000000000E+00   -0.1020000000E+02\n"
              "    0.2000000000E+00    0.0000000000E+00   -0.1040000000E+02\n");
    // The force-condition tables of step 1 (first pass only).
    const std::string tables =
        "\n"
        "   Deformation force condition\n"
        "STEP         1\n"
        "   Stress boundary\n"
        "   Uniformly distributed\n"
        "   Increased load\n"
        "   --------------\n"
        "   Load & Enforced displacement node number\n"
        "   ----------------------------------------\n"
        "      7    8\n"
        "      8    9\n"
        "\n"
        "   Magnitude of load / Enforced displacement\n"
        "   -----------------------------------------\n"
        "      7         0.00000E+00        -0.10280E+02\n"
        "      8         0.00000E+00        -0.10280E+02\n"
        "      9         0.00000E+00        -0.10280E+02\n"
        "\n"
        "   Deformation analysis\n"
        "   node force vector\n"
        "   -----------------\n"
        "                  Load 1                          Load 2\n"
        "            -x-            -y-               -x-            -y-\n"
        "    7    0.00000E+00   -0.51400E+01       0.00000E+00    0.00000E+00\n"
        "    8    0.00000E+00   -0.10280E+02       0.00000E+00    0.00000E+00\n"
        "    9    0.00000E+00   -0.51400E+01       0.00000E+00    0.00000E+00\n";
    EXPECT_NE(run.result.find(tables), std::string::npos) << run.result;
    EXPECT_EQ(count_lines(run.result, "   Deformation force condition"), 2);
    EXPECT_NE(run.result.find("      7         0.00000E+00        -0.10480E+02\n"), std::string::npos);
}

// Concentrated loads (force kind -1) measure the change of their
// accelerations like the distributed ones: the second inner iteration of a
// loaded block shows a change, and the loop goes on until it settles.
TEST(DynamicRun, ConcentratedLoadsMeasureTheirChange) {
    Block b;
    b.icon[4] = -1;
    b.etime = 0.05;
    for (int i = 0; i <= b.nx; ++i) b.cons.push_back({b.node(i, 0), 1, 1});
    b.segs1 = {{7, 8}};
    b.vals1 = {{7, 1.0, 0.0}, {8, 1.0, 0.0}};
    b.segs2 = {{7, 8}};  // read, and not used by this kind
    b.vals2 = {{7, 0.0, 0.0}, {8, 0.0, 0.0}};
    BlockRun run;
    run_block(run, b);
    ASSERT_EQ(run.r.status, 0) << run.r.err << run.result;
    const auto ls = lines(run.r.out);
    int inner2 = 0;
    for (const auto& l : ls)
        if (l.rfind(" *STEP       1 Non-L1   1 Non-L2      2 up", 0) == 0) {
            ++inner2;
            EXPECT_NE(l.find("diff.(%)"), std::string::npos);
            EXPECT_EQ(l.find("up  0.0000000E+00"), std::string::npos) << l;
        }
    EXPECT_GE(inner2, 1);
}

// A listed step past the end of the output-step list lists nothing (the
// list has nstep entries; the run goes on to "End time").
TEST(DynamicRun, StepsPastTheOutputListAreNotListed) {
    Block b = free_block(-5, 1.0);
    b.nstep = 1;
    b.outsteps = {1};
    b.etime = 0.25;  // three steps
    BlockRun run;
    run_block(run, b);
    ASSERT_EQ(run.r.status, 0) << run.r.err << run.result;
    EXPECT_EQ(count_lines(run.result, "step"), 1);
    EXPECT_EQ(history_rows(run.dir.read("file_node 001.dat")).size(), 1u);
    EXPECT_EQ(run.dir.read("AVS2.inp"), "# AVS\n           4\ndata_geom\n");
}

// A displacement that no cut brings under the limit (here a limit far
// below any motion) stops at a time step of 1e-12 "Time change" with a
// message naming the step, instead of cutting forever.
TEST(DynamicRun, TimeStepFloorStopsTheCuts) {
    Block b = free_block(-5, 1.0);
    b.dismax = 1e-30;
    BlockRun run;
    run_block(run, b);
    EXPECT_EQ(run.r.status, 1) << run.r.err;
    EXPECT_NE(run.r.err.find("Dynamic analysis, step 1: the displacement increment of node 1"), std::string::npos)
        << run.r.err;
    EXPECT_NE(run.result.find("below 1e-12 times \"Time change\""), std::string::npos);
}

// A step whose passes never meet "Coordinate converge" (here 1e-300 %, a
// change the passes of this block never come down to) stops after 1000
// passes with a message naming the step.
TEST(DynamicRun, PassCapStopsAStepThatDoesNotSettle) {
    Block b = free_block(-5, 1.0);
    b.nx = b.ny = 1;
    b.outnode = {1};
    b.cconv = 1e-300;
    BlockRun run;
    run_block(run, b);
    EXPECT_EQ(run.r.status, 1) << run.r.err;
    EXPECT_NE(run.r.err.find("Dynamic analysis, step 1: the coordinate loop has run 1000 passes"), std::string::npos)
        << run.r.err;
    EXPECT_EQ(count_prefix(run.result, " *STEP       1 Non-L1"), 1000);
}

// A ground column of 16 x 8 elements (c = 5, phi = 20) at rest under
// gravity, at the relaxation weight 0.2: once its accelerations have become
// small the inner iteration of the second step grows by a third in every
// iteration and then cycles for ever at a change of 167 %. The rule halves
// the weight when the growth shows, with a line saying so, and every pass
// settles within a few hundred iterations; the column stays where it is.
TEST(DynamicRun, GrowingInnerIterationHalvesItsWeightAndSettles) {
    testutil::TempDir dir;
    ASSERT_EQ(testutil::run_in(dir, "'" GEO_TOOLS_DIR "/gen_model' --nx 16 --ny 8 --layers 20000,0.3,18,20,5 "
                                    "--gravity --analysis 5 --steps 4 --kasoku 0.2 >gen.out 2>gen.err"),
              0)
        << dir.read("gen.err");
    const auto r = testutil::run_program(dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string result = dir.read("result.d");
    EXPECT_GE(count_prefix(result, " The iteration swings at step "), 1);
    EXPECT_NE(result.find("relaxation weight halved to \"Kasoku coefficient\"  1.000E-01"), std::string::npos);
    int passes = 0;
    for (const auto& l : lines(result)) {
        if (l.rfind(" *STEP", 0) != 0) continue;
        ++passes;
        EXPECT_LE(std::stoi(l.substr(l.find("Non-L2") + 6, 7)), 300) << l;
    }
    EXPECT_GE(passes, 8);
    // The node coordinates of the last step are those of the first.
    const auto prof = lines(dir.read("Coordinates_xy.prof"));
    const std::size_t block = 2 + 153;  // time, node count, nodes
    ASSERT_EQ(prof.size(), 4 * block);
    for (std::size_t k = 2; k < block; ++k) EXPECT_EQ(prof[3 * block + k], prof[k]) << k;
}

// A footing pushed at a steady 10 mm/s into clay (8 x 4 elements, 50 steps
// of 0.2 s): once the start has died away the accelerations come to rest, at
// some 1e-10 of their size at the start, and change by tens of per cent of
// that from iteration to iteration. Their loading magnitude has settled to
// its last digit; the field at the rounding level of the largest size it had
// in the run is at rest, so every step settles, and the run ends with status
// 0 instead of a "does not settle" stop.
TEST(DynamicRun, SteadyPushSettlesWithItsAccelerationsAtRest) {
    testutil::TempDir dir;
    ASSERT_EQ(testutil::run_in(dir, "'" GEO_TOOLS_DIR "/gen_model' --nx 8 --ny 4 --width 5 --height 2.5 "
                                    "--layers 30000,0.3,18,0,20 --gravity --prescribed-velocity -0.01 "
                                    "--vel-from 0 --vel-to 1 --analysis -5 --steps 50 --dt 0.2 "
                                    "--output-every 1 >gen.out 2>gen.err"),
              0)
        << dir.read("gen.err");
    const auto r = testutil::run_program(dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto power = lines(dir.read("POWER.d"));
    ASSERT_EQ(power.size(), 51u);
    // The pressure of the last steps is steady.
    auto pressure = [&](std::size_t k) { return std::stod(power[k].substr(power[k].find_last_of(' ') + 1)); };
    EXPECT_NEAR(pressure(50), pressure(40), 1e-6 * std::abs(pressure(40)));
}

// A strip load of 80 kPa on clay (c = 20 kPa: Prandtl's capacity (2 + pi)
// c = 103 kPa carries it), 20 x 10 elements, 50 steps of 0.01 s. The ground
// takes the load and comes to rest within a few steps: its accelerations
// fall to some 1e-10 of their first size and then change by per cents of
// that from iteration to iteration, against the loads of the step a field
// at rest. Every step settles (before, the run stopped at step 21 with "does
// not settle"), and the ground stays at rest: the loaded edge moves on at
// the steady creep of the strain-rate floor.
TEST(DynamicRun, GroundUnderALoadItCarriesComesToRestAndStays) {
    testutil::TempDir dir;
    ASSERT_EQ(testutil::run_in(dir, "'" GEO_TOOLS_DIR "/gen_model' --nx 20 --ny 10 --width 5 --height 2.5 "
                                    "--layers 30000,0.3,18,0,20 --gravity --surface-load 80 --load-from 0 "
                                    "--load-to 1 --analysis -5 --steps 50 --dt 0.01 --output-every 5 "
                                    "--output-nodes 231 >gen.out 2>gen.err"),
              0)
        << dir.read("gen.err");
    const auto r = testutil::run_program(dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // The rows of the listed steps 5, 10 ... 50 (no heading: step 1 is not
    // listed).
    std::vector<std::vector<double>> rows;
    for (const auto& l : lines(dir.read("file_node 231.dat"))) {
        std::istringstream in(l);
        std::vector<double> v;
        double x;
        while (in >> x) v.push_back(x);
        if (v.size() == 8) rows.push_back(v);
    }
    ASSERT_EQ(rows.size(), 10u);
    for (std::size_t k = 3; k < rows.size(); ++k) {
        EXPECT_LT(std::abs(rows[k][5]), 1e-6) << "acceleration at " << rows[k][1];
        EXPECT_NEAR(rows[k][6], rows[3][6], 1e-6 * std::abs(rows[3][6])) << "velocity at " << rows[k][1];
    }
    EXPECT_LT(std::abs(rows[3][6]), 1e-3 * 2.5);  // the floor's creep: "Norm of strain rate" x depth
}

// Input the dynamic analysis cannot run stops before the elastic analysis
// with status 2 and a message naming the record and what is wrong.
TEST(DynamicRun, RejectedInput) {
    struct Case {
        const char* what;
        void (*edit)(Block&);
        const char* message;
    };
    const Case cases[] = {
        {"dismax", [](Block& b) { b.dismax = 0.0; },
         "(Deformation information): \"Allow dis max value\" (columns 51-60) is 0; it must be above 0"},
        {"dtime", [](Block& b) { b.dtime = 0.0; },
         "(Deformation information): \"Time change\" (columns 1-10) is 0; it must be above 0"},
        {"wtheta", [](Block& b) { b.wtheta = 0.0; }, "\"Wilson-shita\" (columns 31-40) is 0; it must be 1 or above"},
        {"wtheta 0.9", [](Block& b) { b.wtheta = 0.9; },
         "\"Wilson-shita\" (columns 31-40) is 0.9; it must be 1 or above"},
        {"cconv", [](Block& b) { b.cconv = 0.0; }, "\"Coordinate converge\" (columns 41-50) is 0; it must be above 0"},
        {"etime", [](Block& b) { b.etime = -0.5; }, "\"End time\" (columns 11-20) is -0.5; it must be 0 or above"},
        {"normsr", [](Block& b) { b.normsr = 0.0; },
         "(MAIN PARAMETER): \"Norm of strain rate\" (columns 11-20) is 0; it must be above 0"},
        {"kind -3",
         [](Block& b) {
             b.icon[4] = -3;
             b.segs1 = {{7, 8}};
             b.vals1 = {{7, 0.0, 1.0}, {8, 0.0, 1.0}};
         },
         "(analysis conditions): icon(4) (force kind, columns 16-20) is -3; prescribed boundary accelerations have no "
         "dynamic form"},
        {"kind -4",
         [](Block& b) {
             b.icon[4] = -4;
             b.segs1 = b.segs2 = {{7, 8}};
             b.vals1 = b.vals2 = {{7, 0.0, 1.0}, {8, 0.0, 1.0}};
         },
         "icon(4) (force kind, columns 16-20) is -4; prescribed boundary accelerations have no dynamic form"},
        {"linear", [](Block& b) { b.icon[14] = 2; },
         "icon(14) (strength down, columns 16-20) is 2; \"Linear\" strength down belongs to the static analysis"},
        {"softening high order",
         [](Block& b) {
             b.icon[14] = 1;
             b.icon[2] = 2;
         },
         "icon(2) (yield function, columns 6-10) is 2; strain softening (icon(14) = 1) needs the \"Drucker-Prager\" "
         "yield function"},
        {"strength down kind", [](Block& b) { b.icon[14] = 3; },
         "icon(14) (strength down, columns 16-20) is 3; it must be 0 (none), 1 (strain softening) or -1"},
        // The strengths with suction start from the friction angle and the
        // cohesion as read, which strain softening and "High order" do not
        // keep.
        {"water softening",
         [](Block& b) {
             b.icon[6] = 1;
             b.icon[14] = 1;
         },
         "icon(14) (strength down, columns 16-20) is 1; ground water (icon(6) = 1) and strain softening do not go "
         "together"},
        {"water softening -1",
         [](Block& b) {
             b.icon[6] = 1;
             b.icon[14] = -1;
         },
         "icon(14) (strength down, columns 16-20) is -1; ground water (icon(6) = 1) and strain softening do not go "
         "together"},
        {"water high order",
         [](Block& b) {
             b.icon[6] = 1;
             b.icon[2] = 2;
         },
         "icon(2) (yield function, columns 6-10) is 2; ground water (icon(6) = 1) needs the \"Drucker-Prager\" yield "
         "function"},
        {"water switch", [](Block& b) { b.icon[6] = 2; },
         "(analysis conditions): icon(6) (water, columns 26-30) is 2; it must be 0 (dry) or 1 (ground water)"},
    };
    for (const Case& c : cases) {
        Block b;
        b.icon[11] = 1;
        c.edit(b);
        BlockRun run;
        run_block(run, b);
        EXPECT_EQ(run.r.status, 2) << c.what << ": " << run.r.err;
        EXPECT_NE(run.r.err.find(c.message), std::string::npos) << c.what << ": " << run.r.err;
        EXPECT_EQ(run.r.out.find("VARNOK Start"), std::string::npos) << c.what;
    }

    // Beams: the dynamic analysis steps the continuum nodes only.
    elastic_test::ModelFile mf;
    mf.icon[1] = -5;
    mf.icon[8] = 1;
    mf.bmats = {{2.0e8, 0.1}};
    mf.bnodes = {{0.0, 0.0}, {1.0, 0.0}};
    mf.bcons = {{1, 1, 1}, {0, 0, 0}};
    mf.beams = {{1, 2, 1}};
    BlockRun run;
    run.dir.write("2dyouso.dat", mf.render());
    run.r = testutil::run_program(run.dir);
    EXPECT_EQ(run.r.status, 2) << run.r.err;
    EXPECT_NE(run.r.err.find("the dynamic analysis has no beams"), std::string::npos) << run.r.err;
}

// Compares two texts record by record: every character outside the numbers
// must be equal, every number must end in the same column (so every field
// keeps its width and place) and have the same value within `tol`. The
// last digits of solver results may differ from one library build to the
// next; the layout may not.
void expect_same_layout(const std::string& actual, const std::string& expected, double tol, const std::string& what) {
    const auto a = lines(actual), e = lines(expected);
    ASSERT_EQ(a.size(), e.size()) << what << "\n" << actual;
    auto numbers = [](const std::string& s, std::string& skeleton) {
        std::vector<std::pair<std::size_t, double>> out;  // end column, value
        skeleton.clear();
        std::size_t i = 0;
        while (i < s.size()) {
            const char* b = s.c_str() + i;
            const bool start = std::isdigit(static_cast<unsigned char>(*b)) ||
                               ((*b == '-' || *b == '.') && i + 1 < s.size() &&
                                (std::isdigit(static_cast<unsigned char>(b[1])) || b[1] == '.'));
            if (start) {
                char* end = nullptr;
                const double v = std::strtod(b, &end);
                if (end != b) {
                    const std::size_t n = static_cast<std::size_t>(end - b);
                    out.push_back({i + n, v});
                    skeleton += '#';
                    i += n;
                    continue;
                }
            }
            skeleton += s[i] == '-' ? '#' : s[i];
            ++i;
        }
        return out;
    };
    for (std::size_t k = 0; k < a.size(); ++k) {
        std::string sa, se;
        const auto na = numbers(a[k], sa), ne = numbers(e[k], se);
        EXPECT_EQ(a[k].size(), e[k].size()) << what << " record " << k + 1 << "\n" << a[k] << "\n" << e[k];
        ASSERT_EQ(na.size(), ne.size()) << what << " record " << k + 1 << "\n" << a[k] << "\n" << e[k];
        for (std::size_t j = 0; j < na.size(); ++j) {
            EXPECT_EQ(na[j].first, ne[j].first) << what << " record " << k + 1 << "\n" << a[k] << "\n" << e[k];
            EXPECT_NEAR(na[j].second, ne[j].second, tol) << what << " record " << k + 1 << "\n" << a[k];
        }
    }
}

// The step files of a one-element block falling freely for two steps of
// 0.5 with theta = 1 and no strength (K = 0, so M a = F gives a = -9.8
// directly): y = -9.8 dt^2 / 6 = -0.408333 after step 1 and -2.858333
// after step 2, the velocities -2.45 and -7.35, and a density of
// 19.6 / 9.8 = 2.
TEST(DynamicRun, StepFileLayouts) {
    Block b;
    b.nx = b.ny = 1;
    b.icon[11] = 1;
    b.c = 0.0;
    b.penalty = 0.0;
    b.dtime = 0.5;
    b.etime = 0.9;
    b.outsteps = {1, 2};
    b.outnode = {3};
    b.outelem = {1};
    BlockRun run;
    run_block(run, b);
    ASSERT_EQ(run.r.status, 0) << run.r.err << run.result;

    const std::string listing =
        "step\n"
        "           1\n"
        " dt = .50000E+00\n"
        "   --------\n"
        "   npm    4   nem    1\n"
        "   dis\n"
        "   --------\n"
        "       1    0.000000000000000E+00   -0.408333333333333E+00\n"
        "       2    0.000000000000000E+00   -0.408333333333333E+00\n"
        "       3    0.000000000000000E+00   -0.408333333333333E+00\n"
        "       4    0.000000000000000E+00   -0.408333333333333E+00\n"
        "   strain & stress\n"
        "   ---------------\n"
        "  No   strain-x-      -y-        -z-        -xy-\n"
        "   1  0.00000E+00 0.00000E+00 0.00000E+00 0.00000E+00\n"
        "\n"
        "  No   stress-x-      -y-        -z-        -xy-\n"
        "   1  0.00000E+00 0.00000E+00 0.00000E+00 0.00000E+00\n"
        "\n"
        "       No.      -I1-        -SJ2- \n"
        "         1   0.00000E+00   0.00000E+00\n"
        "\n"
        "          -\x83\xCF- \n"
        "         1 0.20000E+01\n"
        "\n"
        "          -f(\x83\xD0)- \n"
        "         1 0.00000E+00\n";
    const std::size_t at = run.result.find("step\n           1\n");
    ASSERT_NE(at, std::string::npos);
    expect_same_layout(run.result.substr(at, listing.size()), listing, 1e-12, "step listing");

    const std::string avs =
        "    4       1\n"
        "step\n"
        "         1\n"
        "    1    0.00000    0.00000\n"
        "    2    1.00000    0.00000\n"
        "    3    0.00000    1.00000\n"
        "    4    1.00000    1.00000\n"
        "    1     1     2     4     3     1\n"
        " node,\n"
        "    1    0.00000    0.00000\n"
        "    2    0.00000    0.00000\n"
        "    3    0.00000    0.00000\n"
        "    4    0.00000    0.00000\n"
        " element,\n"
        "    1    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000 "
        "   0.00000\n"
        "step\n"
        "         2\n"
        "    1    0.00000   -0.40833\n"
        "    2    1.00000   -0.40833\n"
        "    3    0.00000    0.59167\n"
        "    4    1.00000    0.59167\n"
        "    1     1     2     4     3     1\n"
        " node,\n"
        "    1    0.00000   -0.40833\n"
        "    2    0.00000   -0.40833\n"
        "    3    0.00000   -0.40833\n"
        "    4    0.00000   -0.40833\n"
        " element,\n"
        "    1   0.0000000E+00   0.0000000E+00   0.0000000E+00   0.0000000E+00   0.0000000E+00   0.0000000E+00  "
        " 0.0000000E+00   0.0000000E+00   0.0000000E+00   0.0000000E+00\n"
        "step\n"
        "         3\n"
        "    1    0.00000   -2.85833\n"
        "    2    1.00000   -2.85833\n"
        "    3    0.00000   -1.85833\n"
        "    4    1.00000   -1.85833\n"
        "    1     1     2     4     3     1\n"
        " node,\n"
        "    1    0.00000   -2.45000\n"
        "    2    0.00000   -2.45000\n"
        "    3    0.00000   -2.45000\n"
        "    4    0.00000   -2.45000\n"
        " element,\n"
        "    1   0.0000000E+00   0.0000000E+00   0.0000000E+00   0.0000000E+00   0.0000000E+00   0.0000000E+00  "
        " 0.0000000E+00   0.0000000E+00   0.0000000E+00   0.0000000E+00\n";
    expect_same_layout(run.dir.read("AVS.inp"), avs, 1e-12, "AVS.inp");
    EXPECT_EQ(run.dir.read("AVS2.inp"), "# AVS\n           3\ndata_geom\n");

    const std::string profile =
        "                       0.50000\n"
        "    4\n"
        "0         0.00000        -0.40833\n"
        "0         1.00000        -0.40833\n"
        "0         0.00000         0.59167\n"
        "0         1.00000         0.59167\n"
        "                       1.00000\n"
        "    4\n"
        "0         0.00000        -2.85833\n"
        "0         1.00000        -2.85833\n"
        "0         0.00000        -1.85833\n"
        "0         1.00000        -1.85833\n";
    EXPECT_EQ(run.dir.read("Coordinates_xy.prof"), profile);

    const std::string node =
        "node        dt               x-accel              x-vel            x-distotal              y-accel        "
        "      y-vel            y-distotal\n"
        "    3    0.5000000E+00      0.0000000000E+00    0.0000000000E+00    0.0000000000E+00     -0.9800000000E+01 "
        "  -0.2450000000E+01   -0.4083333333E+00\n"
        "    3    0.1000000E+01      0.0000000000E+00    0.0000000000E+00    0.0000000000E+00     -0.9800000000E+01 "
        "  -0.7350000000E+01   -0.2858333333E+01\n";
    EXPECT_EQ(run.dir.read("file_node 003.dat"), node);
    const auto elem = lines(run.dir.read("file_element 001.dat"));
    ASSERT_EQ(elem.size(), 3u);
    EXPECT_EQ(elem[1].substr(0, 20), "      1 0.500E+00   ");
    EXPECT_EQ(elem[2].size(), 7u + 10u + 3u + 12u * 20u);
    EXPECT_TRUE(run.dir.exists("Water line and time.d"));
    EXPECT_TRUE(run.dir.read("Water line and time.d").empty());
}

std::string without_elapsed(const std::string& text) {
    std::string out;
    for (const auto& l : lines(text))
        if (l.find("[\x95\x62]") == std::string::npos) out += l + "\n";
    return out;
}

// A block on a fixed base under gravity and a growing surface load, with
// the element matrices, the output tables and the solver on 1 or 4
// threads: every file is the same, byte for byte.
TEST(DynamicRun, SameBytesForAnyThreadCount) {
    Block b;
    b.nx = 6;
    b.ny = 3;
    b.icon[1] = 5;
    b.icon[4] = 2;
    b.icon[15] = 1;
    b.fdot = 5.0;
    b.wtheta = 1.4;
    b.etime = 0.25;
    b.outsteps = {1, 3};
    b.outnode = {25, 28};
    b.outelem = {13, 18};
    for (int i = 0; i <= b.nx; ++i) b.cons.push_back({b.node(i, 0), 1, 1});
    b.segs1 = {{23, 24}, {24, 25}};
    b.vals1 = {{23, 0.0, -20.0}, {24, 0.0, -20.0}, {25, 0.0, -20.0}};
    b.segs2 = {{26, 27}};
    b.vals2 = {{26, 2.0, 0.0}, {27, 2.0, 0.0}};
    std::map<std::string, std::string> ref;
    for (int threads : {1, 4}) {
        BlockRun run;
        run_block(run, b, threads);
        ASSERT_EQ(run.r.status, 0) << run.r.err << run.result;
        std::map<std::string, std::string> files;
        for (const auto& f : std::filesystem::directory_iterator(run.dir.path)) {
            const std::string name = f.path().filename().string();
            files[name] = without_elapsed(run.dir.read(name));
        }
        if (ref.empty()) {
            ref = files;
            EXPECT_EQ(count_lines(ref["result.d"], "step"), 2);
            EXPECT_EQ(ref.count("file_element 018.dat"), 1u);
            continue;
        }
        ASSERT_EQ(files.size(), ref.size());
        for (const auto& [name, text] : ref) EXPECT_TRUE(files[name] == text) << name << " with " << threads;
    }
}

}  // namespace
