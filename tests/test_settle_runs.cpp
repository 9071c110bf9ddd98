// Whole runs of the accelerated rigid-plastic iteration and its stopping
// rule. Small cohesive and frictional models, footings and slopes, under
// loads and under prescribed velocities, and a deformation variant: each
// run at its tolerance, with the relaxation weights the generator writes and
// with others, ends with status 0 and a factor within its tolerance of the
// fixed point, which a run at a tolerance 100 times tighter gives. And the
// dynamic level ground at rest with a large relaxation weight, whose inner
// iteration runs away: caught, answered, and the ground stays at rest.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "test_util.hpp"

namespace {

using testutil::lines_of;
using testutil::TempDir;

void gen(const TempDir& dir, const std::string& args) {
    ASSERT_EQ(testutil::run_in(dir, "'" GEO_TOOLS_DIR "/gen_model' " + args + " >gen.out 2>gen.err"), 0)
        << dir.read("gen.err");
}

// The MAIN PARAMETER record of a gen_model file (header, one output step,
// three analysis-condition records).
constexpr std::size_t kMain = 10;

// Sets "Kasoku coefficient" and "Safety factor rate" to w (unless w is 0)
// and "Non-linear converge" to tol.
void set_main(const TempDir& dir, double w, double tol) {
    std::vector<std::string> L = lines_of(dir.read("2dyouso.dat"));
    std::string& l = L.at(kMain);
    l.resize(std::max<std::size_t>(l.size(), 85), ' ');
    char b[16];
    if (w > 0.0) {
        std::snprintf(b, sizeof b, "%10.4f", w);
        l.replace(0, 10, b);
        l.replace(20, 10, b);
    }
    std::snprintf(b, sizeof b, "%10.3E", tol);
    l.replace(50, 10, b);
    std::string s;
    for (const auto& x : L) s += x + "\n";
    dir.write("2dyouso.dat", s);
}

// The factor of the last iteration line (seven digits).
double last_factor(const std::string& result) {
    const std::size_t p = result.rfind(" * it. no");
    if (p == std::string::npos) return NAN;
    const std::size_t e = result.find('E', p + 20);
    return std::strtod(result.c_str() + e - 10, nullptr);
}

struct Settled {
    int status = -1;
    double factor = NAN;
    std::string err, result;
};

Settled run(const std::string& args, double w, double tol) {
    TempDir dir;
    gen(dir, args);
    set_main(dir, w, tol);
    Settled s;
    const testutil::RunResult r = testutil::run_program(dir);
    s.status = r.status;
    s.err = r.err;
    s.result = dir.read("result.d");
    s.factor = last_factor(s.result);
    return s;
}

struct SettleCase {
    const char* name;
    const char* args;  // gen_model
    double tol;        // "Non-linear converge", percent
    double weights[2]; // relaxation weights tried (0: as gen_model writes them)
};

const SettleCase kCases[] = {
    {"cohesive footing", "--nx 20 --ny 10 --width 10 --height 5 --layers 30000,0.3,0,0,20 --surface-load 1 "
                         "--load-from 0 --load-to 1 --analysis 3",
     0.01, {0.0, 0.1}},
    {"frictional footing", "--nx 16 --ny 8 --width 16 --height 8 --layers 30000,0.3,0,30,20 --surface-load 1 "
                           "--load-from 0 --load-to 1 --analysis 3",
     0.1, {0.0, 0.5}},
    {"cohesive slope", "--nx 30 --ny 5 --width 60 --height 10 --layers 30000,0.3,18,0,40 --gravity "
                       "--slope 10,45,30 --slope-rows 5 --analysis 4",
     0.01, {0.0, 0.05}},
    {"frictional slope", "--nx 20 --ny 10 --gravity --slope 5,45,10 --analysis 4", 0.1, {0.0, 0.2}},
    {"pushed footing", "--nx 16 --ny 8 --width 8 --height 4 --layers 30000,0.3,0,0,20 --prescribed-velocity -1 "
                       "--vel-from 0 --vel-to 1 --analysis 3",
     0.01, {0.0, 0.2}},
};

class SettleModels : public ::testing::TestWithParam<SettleCase> {};

TEST_P(SettleModels, FactorWithinItsToleranceOfTheFixedPoint) {
    const SettleCase& c = GetParam();
    const Settled ref = run(c.args, 0.0, c.tol / 100.0);
    ASSERT_EQ(ref.status, 0) << c.name << ref.err;
    for (double w : c.weights) {
        const Settled s = run(c.args, w, c.tol);
        ASSERT_EQ(s.status, 0) << c.name << " w " << w << s.err;
        EXPECT_NEAR(s.factor, ref.factor, 0.01 * c.tol * std::abs(ref.factor)) << c.name << " w " << w;
    }
}

std::string case_name(const ::testing::TestParamInfo<SettleCase>& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (ch == ' ') ch = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Models, SettleModels, ::testing::ValuesIn(kCases), case_name);

// The factor of every step of a deformation variant ("POWER.d"), run at
// the weights w (0: as gen_model writes them) and tolerance tol.
std::vector<double> step_factors(const char* args, double w, double tol) {
    TempDir dir;
    gen(dir, args);
    set_main(dir, w, tol);
    const testutil::RunResult r = testutil::run_program(dir);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<double> f;
    for (const auto& l : lines_of(dir.read("POWER.d")))
        if (l.size() > 10 && l.find("NSTEP") == std::string::npos) f.push_back(std::strtod(l.c_str() + 10, nullptr));
    return f;
}

// Each step of a deformation variant settles within its tolerance of the
// step's fixed point ("POWER.d" lists the factor of every step).
TEST(SettleRuns, DeformationStepsWithinTheirTolerance) {
    const char* args = "--nx 10 --ny 5 --width 5 --height 2.5 --layers 30000,0.3,0,0,20 --surface-load 1 "
                       "--load-from 0 --load-to 1 --analysis -3 --steps 3";
    const std::vector<double> ref = step_factors(args, 0.0, 1e-4), got = step_factors(args, 0.0, 0.01);
    ASSERT_EQ(ref.size(), 3u);
    ASSERT_EQ(got.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], ref[k], 1e-4 * ref[k]) << "step " << k + 1;
}

// Sets "Kasoku coefficient", "Safety factor rate" and "Non-linear
// converge" apart, and with `non_associated` icon(15) = 1 (gen_model
// writes the potential's angle equal to the friction angle).
void set_weights(const TempDir& dir, double kasoku, double sfrate, double tol, bool non_associated) {
    set_main(dir, kasoku, tol);
    std::vector<std::string> L = lines_of(dir.read("2dyouso.dat"));
    char b[16];
    std::snprintf(b, sizeof b, "%10.4f", sfrate);
    L.at(kMain).replace(20, 10, b);
    if (non_associated) L.at(kMain - 2).replace(20, 5, "    1");
    std::string s;
    for (const auto& x : L) s += x + "\n";
    dir.write("2dyouso.dat", s);
}

// Paths the table of equal weights did not cover, each against its fixed
// point: a factor weight far above "Kasoku coefficient" at a wide tolerance
// (the plain steps before acceleration settled after five iterations, 59 %
// above the fixed point), and the non-associated rule with the potential's
// angle equal to the friction angle, whose fixed point is the associated
// run's (its plain iteration settled 1.7 tolerances high: the factor's
// changes fell faster than the field it follows).
TEST(SettleRuns, UnequalWeightsAndThePlainPathWithinTheirTolerance) {
    struct Case {
        const char* name;
        const char* args;
        double kasoku, sfrate, tol;
        bool non_associated;
    } cases[] = {
        {"cohesive footing, Kasoku 0.02, factor weight 0.5",
         "--nx 20 --ny 10 --width 10 --height 5 --layers 30000,0.3,0,0,20 --surface-load 1 --load-from 0 "
         "--load-to 1 --analysis 3",
         0.02, 0.5, 3.0, false},
        {"non-associated frictional slope", "--nx 20 --ny 10 --gravity --slope 5,45,10 --analysis 4", 0.1, 0.1, 0.01,
         true},
    };
    for (const Case& c : cases) {
        const Settled ref = run(c.args, 0.0, c.tol / 100.0);  // associated, gen_model's weights
        ASSERT_EQ(ref.status, 0) << c.name << ref.err;
        TempDir dir;
        gen(dir, c.args);
        set_weights(dir, c.kasoku, c.sfrate, c.tol, c.non_associated);
        const testutil::RunResult r = testutil::run_program(dir);
        ASSERT_EQ(r.status, 0) << c.name << r.err;
        EXPECT_NEAR(last_factor(dir.read("result.d")), ref.factor, 0.01 * c.tol * std::abs(ref.factor)) << c.name;
    }
}

// A deformation step whose accelerated iterate stood where the plain
// iteration only passes slowly: step 2 settled at 24.40166 when its fixed
// point is 24.306 (40 tolerances), its plain steps fading while the field's
// change levelled off. Each step within its tolerance of the step of a run
// 100 times tighter (whose earlier steps end a little elsewhere, which
// moves the later fixed points by a fraction of the tolerance).
TEST(SettleRuns, AStepDoesNotSettleWhereThePlainIterationOnlyPasses) {
    const char* args = "--nx 10 --ny 5 --width 5 --height 2.5 --layers 20000,0.3,18,20,10 --gravity --surface-load 10 "
                       "--load-from 0 --load-to 1 --analysis -3 --steps 2";
    const std::vector<double> ref = step_factors(args, 0.5, 1e-4), got = step_factors(args, 0.5, 0.01);
    ASSERT_EQ(ref.size(), 2u);
    ASSERT_EQ(got.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) EXPECT_NEAR(got[k], ref[k], 1e-4 * ref[k]) << "step " << k + 1;
}

// Level ground under its own weight, at rest, with "Kasoku coefficient" 0.2:
// from the fourth step on the inner iteration swings with a growing size
// (its changes reverse their direction in every iteration). It is caught
// and answered by halving the weight, before any no-progress stop; the run
// ends with status 0 and the ground has not moved.
TEST(SettleRuns, LevelGroundAtRestWithALargeWeightStaysAtRest) {
    TempDir dir;
    gen(dir, "--analysis 5 --gravity --kasoku 0.2 --steps 5 --nx 20 --ny 10 --output-every 1 "
             "--output-nodes 221,231");
    const testutil::RunResult r = testutil::run_program(dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string result = dir.read("result.d");
    EXPECT_NE(result.find(": relaxation weight halved to \"Kasoku coefficient\""), std::string::npos);
    EXPECT_EQ(result.find("does not settle"), std::string::npos);
    for (const char* file : {"file_node 221.dat", "file_node 231.dat"}) {
        const auto rows = lines_of(dir.read(file));
        ASSERT_EQ(rows.size(), 6u) << file;  // heading and five steps
        for (std::size_t k = 1; k < rows.size(); ++k) {
            double v[8];
            ASSERT_EQ(std::sscanf(rows[k].c_str(), "%lf %lf %lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3],
                                  &v[4], &v[5], &v[6], &v[7]),
                      8);
            for (int c : {2, 5}) EXPECT_LT(std::abs(v[c]), 1e-2) << file << " acceleration, step " << k;
            for (int c : {3, 6}) EXPECT_LT(std::abs(v[c]), 1e-4) << file << " velocity, step " << k;
            for (int c : {4, 7}) EXPECT_LT(std::abs(v[c]), 1e-5) << file << " displacement, step " << k;
        }
    }
}

}  // namespace
