// The example models of examples/ run as their READMEs describe: each runs
// to the end (exit 0) and gives the value its README documents, within the
// tolerance stated there. (The bearing-capacity and slope examples are run
// by the static run tests.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_util.hpp"

namespace {

using testutil::lines_of;
namespace fs = std::filesystem;

struct ExampleRun {
    testutil::TempDir dir;
    testutil::RunResult r;
};

// Copies every file of examples/<name> into a scratch folder and runs the
// program there.
// `edit`, when given, changes the model file's text before the run.
void run_example(ExampleRun& run, const std::string& name,
                 const std::function<void(std::string&)>& edit = nullptr) {
    const fs::path src = fs::path(GEO_SOURCE_DIR) / "examples" / name;
    for (const auto& f : fs::directory_iterator(src))
        if (f.is_regular_file()) fs::copy_file(f.path(), run.dir.path / f.path().filename());
    if (edit) {
        std::string model = run.dir.read("2dyouso.dat");
        edit(model);
        run.dir.write("2dyouso.dat", model);
    }
    run.r = testutil::run_program(run.dir);
}

// The numbers of a line.
std::vector<double> numbers(const std::string& line) {
    std::vector<double> v;
    static const std::regex num(R"([-+]?(\d+\.?\d*|\.\d+)([EeDd][-+]?\d+)?)");
    for (auto it = std::sregex_iterator(line.begin(), line.end(), num); it != std::sregex_iterator(); ++it)
        v.push_back(std::strtod(it->str().c_str(), nullptr));
    return v;
}

// The rows of the last block of a seepage table (fort.16 or fort.17): the
// records after the last column heading up to the empty record.
std::vector<std::vector<double>> last_table_block(const std::string& text) {
    const auto L = lines_of(text);
    std::size_t k = L.size();
    while (k > 0 && L[k - 1].rfind(" STEP", 0) != 0) --k;
    std::vector<std::vector<double>> rows;
    for (; k < L.size() && !L[k].empty(); ++k) rows.push_back(numbers(L[k]));
    return rows;
}

// The last row of a history file.
std::vector<double> last_row(const std::string& text) { return numbers(lines_of(text).back()); }

// examples/footing: 100 kPa on 2 m shared as 50, 100, 50 kN between the
// three loaded nodes, and a settlement trough symmetric about the footing's
// centre (node 388).
TEST(Examples, FootingSharesItsLoadAndSettlesSymmetrically) {
    ExampleRun run;
    run_example(run, "footing");
    ASSERT_EQ(run.r.status, 0) << run.r.err;
    const std::string result = run.dir.read("result.d");
    EXPECT_NE(result.find("  387    0.00000E+00   -0.50000E+02\n"
                          "  388    0.00000E+00   -0.10000E+03\n"
                          "  389    0.00000E+00   -0.50000E+02\n"),
              std::string::npos);
    const std::size_t at = result.find("   displacement\n");
    ASSERT_NE(at, std::string::npos);
    std::vector<std::vector<double>> u(404);
    std::istringstream in(result.substr(at));
    std::string line;
    std::getline(in, line);  // heading
    std::getline(in, line);  // rule
    while (std::getline(in, line)) {
        std::vector<double> v = numbers(line);
        if (v.size() != 3) break;
        u[static_cast<std::size_t>(v[0])] = {v[1], v[2]};
    }
    ASSERT_EQ(u[388].size(), 2u);
    EXPECT_LT(u[388][1], -0.03);  // the footing settles by some 40 mm
    for (int d = 1; d <= 15; ++d) {
        const auto& l = u[static_cast<std::size_t>(388 - d)];
        const auto& r = u[static_cast<std::size_t>(388 + d)];
        ASSERT_EQ(l.size(), 2u);
        EXPECT_NEAR(l[0], -r[0], 1e-9) << d;
        EXPECT_NEAR(l[1], r[1], 1e-9) << d;
    }
}

// examples/rain: steady rain R = 0.0036 m/h on a column above a water table;
// above the capillary fringe the water drains at unit gradient, so the
// pressure head is the h* where the conductivity equals the rain,
// Kr(h*) = R / ks = 0.1: h* = -0.17677 m (README: within 0.5 %), and the
// Darcy velocity there is the rain itself.
TEST(Examples, RainColumnDrainsAtTheConductivityOfTheRain) {
    ExampleRun run;
    run_example(run, "rain");
    ASSERT_EQ(run.r.status, 0) << run.r.err;
    const auto nodes = last_table_block(run.dir.read("fort.17"));
    ASSERT_EQ(nodes.size(), 42u);
    const double hstar = -0.17677;
    EXPECT_NEAR(nodes[40][1], hstar, 0.005 * std::abs(hstar));  // node 41 at the surface
    EXPECT_NEAR(nodes[41][1], hstar, 0.005 * std::abs(hstar));
    EXPECT_NEAR(nodes[10][1], 0.0, 1e-12);  // the water table at y = 0.5 is held
    const auto elems = last_table_block(run.dir.read("fort.16"));
    ASSERT_EQ(elems.size(), 20u);
    EXPECT_NEAR(elems[19][5], 0.0036, 0.005 * 0.0036);
}

// examples/footing-push: the footing of the bearing example pushed into the
// clay in 25 steps. Step 1 is the bearing capacity of the flat ground
// (Prandtl's (2 + pi) c = 102.83 kPa, at most 4 % above it on this mesh),
// and the load factor rises as the footing sinks (README: 3 to 9 % by step
// 25).
TEST(Examples, PushedFootingCurveStartsAtPrandtlAndRises) {
    ExampleRun run;
    run_example(run, "footing-push");
    ASSERT_EQ(run.r.status, 0) << run.r.err;
    const auto L = lines_of(run.dir.read("POWER.d"));
    ASSERT_EQ(L.size(), 26u);
    const double prandtl = (2.0 + std::acos(-1.0)) * 20.0;
    const double first = numbers(L[1])[1], last = numbers(L[25])[1];
    EXPECT_GT(first, prandtl);
    EXPECT_LT(first, 1.04 * prandtl);
    EXPECT_GT(last / first, 1.03);
    EXPECT_LT(last / first, 1.09);
    EXPECT_NE(run.dir.read("AVS2.inp").find("26"), std::string::npos);
    EXPECT_TRUE(run.dir.exists("fort.8"));
    EXPECT_TRUE(run.dir.exists("fort.9"));
}

// examples/newmark and examples/newmark-water: a block on a cohesive seam
// under a rectangular acceleration pulse of 2 m/s2 for 0.5 s, yield
// acceleration 1 m/s2. Newmark's rigid sliding block slides 0.25 m; the
// time stepping, whose acceleration starts from rest, gives 0.25 m less
// half a step of the sliding speed: 0.245 m (README: within 1 %). With a
// water table in the block the seam's strength and the sliding mass are the
// same, so is the slide; the heads stay hydrostatic (total head 1.0 m).
TEST(Examples, BlockSlidesAsNewmarksBlockWithAndWithoutWater) {
    double slide[2] = {0.0, 0.0};
    const char* names[2] = {"newmark", "newmark-water"};
    for (int k = 0; k < 2; ++k) {
        ExampleRun run;
        run_example(run, names[k]);
        ASSERT_EQ(run.r.status, 0) << names[k] << run.r.err;
        for (const char* file : {"file_node 020.dat", "file_node 010.dat"}) {
            const std::vector<double> row = last_row(run.dir.read(file));
            ASSERT_EQ(row.size(), 8u) << names[k] << " " << file;
            EXPECT_NEAR(row[1], 1.2, 1e-9) << names[k];
            EXPECT_NEAR(row[4], -0.245, 0.01 * 0.245) << names[k] << " " << file;
            EXPECT_NEAR(row[3], 0.0, 1e-3) << names[k] << " " << file;  // at rest again
        }
        slide[k] = last_row(run.dir.read("file_node 020.dat"))[4];
        if (k == 1) {
            const auto elems = last_table_block(run.dir.read("fort.16"));
            ASSERT_EQ(elems.size(), 12u);
            for (const auto& e : elems) EXPECT_NEAR(e[4], 1.0, 1e-9) << e[0];
        }
    }
    EXPECT_NEAR(slide[1], slide[0], 1e-4);
}

// The same block with "Norm of strain rate" 1e-5 in place of 1e-3: the seam
// starts from rest a hundred times stiffer, and in the first step the
// sliding mechanism climbs over dozens of inner iterations, its
// accelerations growing in one direction by a fifth in each. That is an
// approach, not a runaway: the block slides as far as before.
TEST(Examples, BlockSlidesAlikeAtALowStrainRateFloor) {
    for (const char* name : {"newmark", "newmark-water"}) {
        ExampleRun run;
        run_example(run, name, [](std::string& model) {
            const std::string floor = "  0.001000";  // columns 11-20 of the main parameters
            const std::size_t at = model.find("    0.5000" + floor);
            ASSERT_NE(at, std::string::npos);
            model.replace(at + 10, floor.size(), "  0.000010");
        });
        ASSERT_EQ(run.r.status, 0) << name << run.r.err;
        EXPECT_EQ(run.r.out.find("diverges"), std::string::npos) << name;
        for (const char* file : {"file_node 020.dat", "file_node 010.dat"}) {
            const std::vector<double> row = last_row(run.dir.read(file));
            ASSERT_EQ(row.size(), 8u) << name << " " << file;
            EXPECT_NEAR(row[4], -0.245, 0.01 * 0.245) << name << " " << file;
        }
    }
}

// examples/slope-steps: the clay slope of examples/slope on 2 m elements,
// slumping in 10 steps. Step 1 is the slope stability of the slope as built:
// Taylor's stability number 5.5 gives F = 1.2, and the coarse mesh bounds it
// from above (README: 1.2177, at most 2.5 % above Taylor). The slope
// flattens and its factor rises from step to step (README: 9 to 16 % by
// step 10).
TEST(Examples, SlumpingSlopeStartsAtTaylorAndGainsSafety) {
    ExampleRun run;
    run_example(run, "slope-steps");
    ASSERT_EQ(run.r.status, 0) << run.r.err;
    const auto L = lines_of(run.dir.read("POWER.d"));
    ASSERT_EQ(L.size(), 11u);
    std::vector<double> f;
    for (std::size_t k = 1; k < L.size(); ++k) f.push_back(numbers(L[k])[1]);
    EXPECT_GT(f[0], 1.2);
    EXPECT_LT(f[0], 1.025 * 1.2);
    for (std::size_t k = 1; k < f.size(); ++k) EXPECT_GT(f[k], f[k - 1]) << "step " << k + 1;
    EXPECT_GT(f[9] / f[0], 1.09);
    EXPECT_LT(f[9] / f[0], 1.16);
    EXPECT_NE(run.dir.read("AVS2.inp").find("11"), std::string::npos);
}

// examples/footing-dynamic: a smooth rigid footing pushed into clay (c = 20
// kPa) at 0.01 m/s for 10 s in the dynamic finite deformation analysis. Once
// the start has died away (from step 11), the footing pressure lies above
// Prandtl's (2 + pi) c and rises as the footing sinks (README: 3 to 9 % from
// step 11 to 25); at 0.1 m it is the static deformation analysis's 119.14
// kPa within 1 %. The footing sinks by exactly v t, and the clay beside it
// heaves.
TEST(Examples, SlowlyPushedFootingFollowsTheStaticCollapsePressure) {
    ExampleRun run;
    run_example(run, "footing-dynamic");
    ASSERT_EQ(run.r.status, 0) << run.r.err;
    const auto L = lines_of(run.dir.read("POWER.d"));
    ASSERT_EQ(L.size(), 26u);
    const double prandtl = (2.0 + std::acos(-1.0)) * 20.0;
    std::vector<double> p(26, 0.0);  // p[k]: the pressure of step k, pushing down
    for (std::size_t k = 1; k <= 25; ++k) p[k] = -numbers(L[k])[1];
    for (std::size_t k = 11; k <= 25; ++k) {
        EXPECT_GT(p[k], prandtl) << "step " << k;
        EXPECT_LT(p[k], 1.2 * prandtl) << "step " << k;
    }
    EXPECT_GT(p[25] / p[11], 1.03);
    EXPECT_LT(p[25] / p[11], 1.09);
    EXPECT_NEAR(p[25], 119.14, 0.01 * 119.14);
    const std::vector<double> centre = last_row(run.dir.read("file_node 211.dat"));
    ASSERT_EQ(centre.size(), 8u);
    EXPECT_NEAR(centre[1], 10.0, 1e-9);
    EXPECT_NEAR(centre[7], -0.1, 1e-9);
    const std::vector<double> beside = last_row(run.dir.read("file_node 216.dat"));
    ASSERT_EQ(beside.size(), 8u);
    EXPECT_GT(beside[7], 0.05);
}

}  // namespace
