// Whole runs of the rigid-plastic static analysis against published limit
// loads, the layout of its iteration lines, and the model input it rejects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "elastic_model_file.hpp"
#include "test_util.hpp"

namespace {

using testutil::TempDir;

using testutil::lines_of;

std::string join(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

void gen(const TempDir& dir, const std::string& args) {
    ASSERT_EQ(testutil::run_in(dir, "'" GEO_TOOLS_DIR "/gen_model' " + args + " >gen.out 2>gen.err"), 0)
        << dir.read("gen.err");
}

// Replaces columns [col, col + text.size()) (0-based) of line `k`.
void put(std::vector<std::string>& L, std::size_t k, std::size_t col, const std::string& text) {
    std::string& l = L.at(k);
    if (l.size() < col + text.size()) l.resize(col + text.size(), ' ');
    l.replace(col, text.size(), text);
}

// Line numbers of a gen_model file: header, output steps, three icon
// records, MAIN PARAMETER, Deformation information.
constexpr std::size_t kHeader6 = 5, kIcon1 = 7, kIcon2 = 8, kMain = 10, kDeform = 11;

std::string field5(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%5d", v);
    return b;
}

// The value printed under the final heading ("Load factor", "Safety factor"
// or "Load") at the end of "result.d".
double final_value(const std::string& result, const std::string& heading) {
    const std::string key = "\n   " + heading + "\n";
    const std::size_t p = result.rfind(key);
    if (p == std::string::npos) return NAN;
    return std::strtod(result.c_str() + p + key.size(), nullptr);
}

struct ModelRun {
    TempDir dir;
    testutil::RunResult r;
    std::string result;
    void go() {
        r = testutil::run_program(dir);
        result = dir.read("result.d");
    }
};

// A small footing under "Linear" strength down (icon(14) = 2) that lists
// one element in its strength-down output list.
void write_strength_down_footing(ModelRun& run, int listed) {
    gen(run.dir, "--nx 4 --ny 2 --width 4 --height 2 --layers 10000,0.3,0,10,1 --surface-load 1 --load-from 0 "
                 "--load-to 1 --analysis 3");
    std::vector<std::string> L = lines_of(run.dir.read("2dyouso.dat"));
    put(L, kHeader6, 10, field5(1));
    put(L, kIcon2, 15, field5(2));
    std::size_t ipar = 13;
    while (L[ipar].rfind("  1  ", 0) != 0) ++ipar;
    L.insert(L.begin() + static_cast<long>(ipar), field5(listed));
    run.dir.write("2dyouso.dat", join(L));
}

const double kPrandtl = 2.0 + 3.14159265358979;

// A smooth strip footing of half width 1 on weightless purely cohesive
// ground (c = 1, phi = 0: Drucker-Prager is Tresca with k = c): the limit
// pressure is Prandtl's (2 + pi) c. The rigid-plastic method gives an upper
// bound, a few percent above on this mesh of the half model.
TEST(StaticRuns, PrandtlStripFootingLoadFactor) {
    ModelRun run;
    gen(run.dir, "--nx 40 --ny 20 --width 10 --height 5 --layers 100000,0.3,0,0,1 --surface-load 1 "
                 "--load-from 0 --load-to 1 --analysis 3 --tolerance 0.01");
    run.go();
    ASSERT_EQ(run.r.status, 0) << run.r.err;
    const double f = final_value(run.result, "Load factor");
    EXPECT_GT(f, kPrandtl);
    EXPECT_LT(f, 1.04 * kPrandtl);
    EXPECT_NE(run.r.out.find("Static Analysis Start"), std::string::npos);
    EXPECT_NE(run.r.out.find("Static Analysis End"), std::string::npos);
}

// The same footing pushed down at a prescribed velocity: the loading
// magnitude is the footing pressure (a reaction, so negative here).
TEST(StaticRuns, PrandtlRigidFootingLoadingMagnitude) {
    ModelRun run;
    gen(run.dir, "--nx 40 --ny 20 --width 10 --height 5 --layers 100000,0.3,0,0,1 --prescribed-velocity -0.01 "
                 "--vel-from 0 --vel-to 1 --analysis 3 --tolerance 0.01");
    run.go();
    ASSERT_EQ(run.r.status, 0) << run.r.err;
    const double f = -final_value(run.result, "Load");
    EXPECT_GT(f, kPrandtl);
    EXPECT_LT(f, 1.10 * kPrandtl);
    EXPECT_NE(run.result.find(" Loading magnitude"), std::string::npos);
}

// The pushed footing with the node next to it moved from the surface up to
// y = 89.99: the element under it is drawn out 36 times beyond its
// neighbours, and the velocity of that node grows from one iteration to the
// next while the loading magnitude stays near 69. The run stops naming the
// node where the iteration runs away (it used to end in a false "no
// resistance, check the constraints" once that velocity swamped the sums).
TEST(StaticRuns, RunawayVelocityIsNamed) {
    ModelRun run;
    gen(run.dir, "--nx 20 --ny 10 --width 5 --height 2.5 --layers 30000,0.3,18,0,20 --gravity "
                 "--prescribed-velocity -0.01 --vel-from 0 --vel-to 1 --analysis 3 --tolerance 0.01");
    std::vector<std::string> L = lines_of(run.dir.read("2dyouso.dat"));
    bool moved = false;
    for (std::string& l : L)
        if (l.size() == 36 && l.compare(1, 5, "  216") == 0 && !moved) {
            l.replace(21, 15, "       89.99000");
            moved = true;
        }
    ASSERT_TRUE(moved);
    run.dir.write("2dyouso.dat", join(L));
    run.go();
    EXPECT_EQ(run.r.status, 1) << run.r.err;
    for (const char* w : {"the y velocity of node 216 has grown to", "times the largest prescribed velocity (0.01)",
                          "the iteration runs away at that node, and no loading magnitude is reported; node 216 "
                          "lies at (1.25, 89.99)"})
        EXPECT_NE(run.r.err.find(w), std::string::npos) << w << "\n" << run.r.err;
    EXPECT_EQ(run.r.err.find("no resistance"), std::string::npos) << run.r.err;
}

// "High order" with a = 0 is a yield function of J2 alone: with n = 2 and
// b = 20 it is the von Mises surface sqrt(J2) = 20^(1/4), which n = 1/2
// (the Drucker-Prager form) gives with b = 20^(1/4). Both footings carry the
// same load. (With a = 0 the out-of-plane stress is the mean of sx and sy,
// the limit of its formula; an element with sx = sy divided 0 by 0.)
TEST(StaticRuns, HighOrderWithoutFrictionIsVonMises) {
    double factor[2] = {};
    for (int k = 0; k < 2; ++k) {
        ModelRun run;
        gen(run.dir, "--nx 6 --ny 4 --width 6 --height 4 --layers 10000,0.3,18,0,20 --gravity --surface-load 50 "
                     "--load-from 0 --load-to 1 --analysis 3");
        std::vector<std::string> L = lines_of(run.dir.read("2dyouso.dat"));
        put(L, kIcon1, 5, field5(2));
        put(L, kMain, 70, k == 0 ? "    2.0000" : "    0.5000");
        for (std::string& l : L)
            if (l.rfind("E    1    10000.00000", 0) == 0)
                l.replace(36, 35, std::string("   0.00000   0.00000") + (k == 0 ? "       20.00000" : "        2.11474"));
        run.dir.write("2dyouso.dat", join(L));
        run.go();
        ASSERT_EQ(run.r.status, 0) << run.r.err;
        factor[k] = final_value(run.result, "Load factor");
    }
    EXPECT_GT(factor[0], 0.0);
    EXPECT_NEAR(factor[0], factor[1], 2e-3 * factor[1]);
}

// A vertical cut of height H in purely cohesive ground stands up to
// gamma H / c = 3.78 (the bounds of Pastor et al. 2000: 3.772 to 3.786;
// Taylor's circle 3.83): the safety factor by strength reduction is that
// number times c / (gamma H), here from above on a mesh of H/20.
TEST(StaticRuns, VerticalCutSafetyFactor) {
    ModelRun run;
    gen(run.dir, "--nx 60 --ny 10 --width 30 --height 5 --layers 100000,0.3,20,0,80 --gravity "
                 "--slope 10,90,15 --slope-rows 20 --analysis 4 --tolerance 0.01");
    run.go();
    ASSERT_EQ(run.r.status, 0) << run.r.err;
    const double N = final_value(run.result, "Safety factor") * 20.0 * 10.0 / 80.0;
    EXPECT_GT(N, 3.772);
    EXPECT_LT(N, 1.06 * 3.78);
}

// A "Penalty" too small for the model lets the soil lose volume instead of
// shearing, and the factor comes out below what the rigid-plastic upper
// bound can give: a vertical cut in clay (gamma H / c at collapse 3.772 to
// 3.786; gen_model's penalty 7.2e9) run with the bearing example's 1e5, and
// a strip footing on weightless clay (Prandtl's (2 + pi) c; gen_model's
// penalty 5e3) run with 1 k P L = 5. Each says so once, on standard error
// and in "result.d", naming the penalty read, the volume lost and about the
// penalty gen_model would write; with gen_model's penalty the factor is an
// upper bound again and nothing is said.
TEST(StaticRuns, PenaltyTooSmallForTheModelIsWarned) {
    struct Case {
        const char* args;
        const char* heading;
        double weak;
        double bound;  // the exact factor lies above it
        const char* loss;
    };
    const Case cases[] = {
        {"--nx 30 --ny 5 --width 30 --height 5 --layers 100000,0.3,20,0,80 --gravity --slope 10,90,15 "
         "--slope-rows 10 --analysis 4",
         "Safety factor", 1e5, 3.772 * 80.0 / (20.0 * 10.0), "where the soil shears, the settled velocity field loses"},
        {"--nx 20 --ny 10 --width 10 --height 5 --layers 100000,0.3,0,0,1 --surface-load 1 --load-from 0 "
         "--load-to 1 --analysis 3",
         "Load factor", 5.0, kPrandtl, "over the mesh, the settled velocity field loses"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        for (const bool weak : {true, false}) {
            ModelRun run;
            gen(run.dir, c.args);
            std::vector<std::string> L = lines_of(run.dir.read("2dyouso.dat"));
            const double suits = std::strtod(L[kMain].substr(40, 10).c_str(), nullptr);
            char field[16];
            std::snprintf(field, sizeof field, "%10.3E", c.weak);
            if (weak) put(L, kMain, 40, field);
            run.dir.write("2dyouso.dat", join(L));
            run.go();
            ASSERT_EQ(run.r.status, 0) << run.r.err;
            const double f = final_value(run.result, c.heading);
            const auto err = lines_of(run.r.err);
            if (!weak) {
                EXPECT_GT(f, c.bound);
                EXPECT_TRUE(err.empty()) << run.r.err;
                EXPECT_EQ(run.result.find("\"Penalty\""), std::string::npos);
                continue;
            }
            EXPECT_LT(f, 0.7 * c.bound);
            ASSERT_EQ(err.size(), 1u) << run.r.err;
            const std::string& w = err[0];
            char value[32];
            std::snprintf(value, sizeof value, "%g", c.weak);
            EXPECT_EQ(w.rfind("warning: \"2dyouso.dat\", record 11 (MAIN PARAMETER): \"Penalty\" (columns 41-50) is " +
                                  std::string(value) + ", too small for this model: " + c.loss,
                              0),
                      0u)
                << w;
            const std::size_t at = w.find("1e3 k P L = ");
            ASSERT_NE(at, std::string::npos) << w;
            const double suggested = std::strtod(w.c_str() + at + 12, nullptr);
            EXPECT_GT(suggested, 0.5 * suits) << w;
            EXPECT_LT(suggested, 2.0 * suits) << w;
            const auto listing = lines_of(run.result);
            EXPECT_EQ(std::count(listing.begin(), listing.end(), " " + w), 1);
        }
    }
}

// The iteration line: label by analysis and force kind, the first diff 0,
// written to the listing and then to the console in the same bytes; the
// final heading and value on both. The result is independent of the thread
// count.
TEST(StaticRuns, IterationLinesAndFinalValue) {
    std::string first_result;
    for (const char* threads : {"1", "3"}) {
        ModelRun run;
        gen(run.dir, "--nx 6 --ny 3 --width 6 --height 3 --layers 10000,0.3,0,10,1 --surface-load 1 --load-from 0 "
                     "--load-to 2 --analysis 3");
        setenv("OMP_NUM_THREADS", threads, 1);
        run.go();
        unsetenv("OMP_NUM_THREADS");
        ASSERT_EQ(run.r.status, 0) << run.r.err;
        const std::regex line(R"( \* it\. no {4}1 Load factor [ -]\d\.\d{7}E[+-]\d{2}  diff\.\(%\)  0\.0000000E\+00)");
        std::smatch mr, mo;
        ASSERT_TRUE(std::regex_search(run.result, mr, line)) << run.result.substr(run.result.size() - 2000);
        ASSERT_TRUE(std::regex_search(run.r.out, mo, line));
        EXPECT_EQ(mr.str(), mo.str());
        const std::vector<std::string> L = lines_of(run.result);
        // The final heading: the last "Load factor" (the result listing has one too).
        std::size_t k = L.size();
        while (k > 0 && L[k - 1] != "   Load factor") --k;
        ASSERT_GT(k, 0u);
        --k;
        ASSERT_LT(k + 1, L.size());
        EXPECT_EQ(L[k - 1], "");
        EXPECT_TRUE(std::regex_match(L[k + 1], std::regex(R"( {10,}\d+\.\d{5})"))) << L[k + 1];
        EXPECT_EQ(L[k + 1].size(), 20u);
        EXPECT_NE(run.r.out.find("\n   Load factor\n" + L[k + 1] + "\n"), std::string::npos);
        std::string body = run.result.substr(0, run.result.rfind("\n\n"));  // without the elapsed time
        if (first_result.empty()) first_result = body;
        else EXPECT_EQ(body, first_result);
    }
}

// "High order" with n = 1/2 is Drucker-Prager with alpha = a and k = b: the
// same footing gives the same load factor with either yield function.
TEST(StaticRuns, HighOrderHalfMatchesDruckerPrager) {
    double factor[2];
    for (int yield : {1, 2}) {
        ModelRun run;
        gen(run.dir, "--nx 8 --ny 4 --width 8 --height 4 --layers 10000,0.3,0,10,1 --surface-load 1 --load-from 0 "
                     "--load-to 2 --analysis 3 --tolerance 0.01");
        std::vector<std::string> L = lines_of(run.dir.read("2dyouso.dat"));
        if (yield == 2) {
            put(L, kIcon1, 5, field5(2));
            put(L, kMain, 70, "    0.5000");
            // a = tan(10)/sqrt(9 + 12 tan^2 10), b = 3c/sqrt(...), as read.
            std::size_t k = 0;
            while (L.at(k).rfind("E    1    10000.00000", 0) != 0) ++k;
            const double t = std::tan(10.0 * 0.017453292516666667), s = std::sqrt(9.0 + 12.0 * t * t);
            char buf[64];
            std::snprintf(buf, sizeof buf, "%10.5f%10.5f%15.5f", t / s, t / s, 3.0 / s);
            put(L, k, 36, buf);
        }
        run.dir.write("2dyouso.dat", join(L));
        run.go();
        ASSERT_EQ(run.r.status, 0) << run.r.err << run.result.substr(0, 3000);
        factor[yield - 1] = final_value(run.result, "Load factor");
    }
    EXPECT_NEAR(factor[1], factor[0], 2e-4 * factor[0]);
}

// Model input the static analysis cannot run stops before the elastic
// analysis with a message naming the file and the field.
TEST(StaticRuns, RejectedInput) {
    struct Case {
        const char* name;
        std::size_t line, col;
        const char* text;
        const char* expect;
    };
    const Case cases[] = {
        {"no such analysis", kIcon1, 0, "    7", "(analysis conditions): icon(1) (analysis, columns 1-5) is 7; it names no analysis"},
        {"zero is no analysis", kIcon1, 0, "    0", "icon(1) (analysis, columns 1-5) is 0; it names no analysis"},
        {"slope stability with velocities", kIcon1, 0, "    4", "slope stability (icon(1) = 4) with prescribed"},
        {"strain softening", kIcon2, 15, "    1", "icon(14) (strength down, columns 16-20) is 1; strain softening is a law of the dynamic analysis"},
        {"zero strain-rate floor", kMain, 10, "  0.000000", "(MAIN PARAMETER): \"Norm of strain rate\" (columns 11-20) is 0; it must be above 0"},
        {"deformation without a time step", kDeform, 0, "  0.000000", "(Deformation information): \"Time change\" (columns 1-10) is 0; it must be above 0"},
    };
    for (const Case& c : cases) {
        ModelRun run;
        gen(run.dir, "--nx 4 --ny 2 --width 4 --height 2 --layers 10000,0.3,0,10,1 --prescribed-velocity -0.01 "
                     "--vel-from 0 --vel-to 1 --analysis 3");
        std::vector<std::string> L = lines_of(run.dir.read("2dyouso.dat"));
        put(L, c.line, c.col, c.text);
        if (std::string(c.name) == "deformation without a time step") put(L, kIcon1, 0, "   -3");
        run.dir.write("2dyouso.dat", join(L));
        run.go();
        EXPECT_EQ(run.r.status, 2) << c.name;
        EXPECT_NE(run.r.err.find(c.expect), std::string::npos) << c.name << ": " << run.r.err;
        EXPECT_NE(run.r.err.find("2dyouso.dat"), std::string::npos) << c.name;
        EXPECT_EQ(run.r.out.find("VARNOK Start"), std::string::npos) << c.name;
    }
    // A strength-down output list naming an element that does not exist
    // (the history file would be opened for it).
    ModelRun run;
    write_strength_down_footing(run, 9);
    run.go();
    EXPECT_EQ(run.r.status, 2);
    EXPECT_NE(run.r.err.find("output element is 9, outside 1..8"), std::string::npos) << run.r.err;
}

// A block on a smooth base pushed sideways at its left side meets no
// resistance: the loading magnitude stays 0 and the run says so instead of
// iterating without end.
TEST(StaticRuns, PrescribedMotionWithoutResistanceStops) {
    elastic_test::ModelFile mf;
    mf.icon[1] = 3;
    mf.icon[2] = 1;
    mf.icon[4] = 3;
    mf.mats = {{10000.0, 0.3}};
    mf.nodes = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
    mf.elems = {{1, 2, 5, 4, 1}, {2, 3, 6, 5, 1}};
    mf.cons = {{1, 0, 1}, {2, 0, 1}, {3, 0, 1}};
    mf.segs1 = {{1, 4}};
    mf.vals1 = {{1, 1.0, 0.0}, {4, 1.0, 0.0}};
    ModelRun run;
    run.dir.write("2dyouso.dat", mf.render());
    run.go();
    EXPECT_EQ(run.r.status, 2) << run.r.err;
    EXPECT_NE(run.r.err.find("meet no resistance"), std::string::npos) << run.r.err << run.r.out;
    EXPECT_NE(run.r.out.find(" * it. no    1"), std::string::npos);
}

// "Linear" strength down with a listed element: one history file, its
// header at the first update and a row per update.
TEST(StaticRuns, LinearStrengthDownHistory) {
    ModelRun run;
    write_strength_down_footing(run, 7);
    run.go();
    ASSERT_EQ(run.r.status, 0) << run.r.err;
    const std::vector<std::string> H = lines_of(run.dir.read("file_strength down 007.dat"));
    ASSERT_GE(H.size(), 2u);
    EXPECT_EQ(H[0], "element    step              I1                 alhf                alhd                 gkei");
    const std::regex row(R"(    7 {9}1 {3}( {3}[ -]0\.\d{10}E[+-]\d{2}){4})");
    EXPECT_TRUE(std::regex_match(H[1], row)) << H[1];
    int updates = 0;
    for (const auto& l : lines_of(run.result))
        if (l.rfind(" * it. no", 0) == 0) ++updates;
    EXPECT_EQ(static_cast<int>(H.size()) - 1, updates - 1);  // no update after the converged iteration
}

}  // namespace

namespace {

// The example models run as their READMEs describe.
TEST(StaticRuns, ExamplesGiveTheirDocumentedFactors) {
    struct Ex {
        const char* name;
        const char* heading;
        double lo, hi;
    };
    // Within 0.05 % of the values the iterations settle at (long runs at
    // smaller weights and tolerances agree on them to 1e-5): 2.5 % above
    // Prandtl's (2 + pi) c, c = 20, and the stability number 5.42 of the
    // 45 degree slope (Taylor's charts: about 5.5).
    const Ex examples[] = {
        {"bearing", "Load factor", 105.379 * (1.0 - 5e-4), 105.379 * (1.0 + 5e-4)},
        {"slope", "Safety factor", 1.20542 * (1.0 - 5e-4), 1.20542 * (1.0 + 5e-4)},
    };
    for (const Ex& ex : examples) {
        ModelRun run;
        std::ifstream f(std::string(GEO_SOURCE_DIR) + "/examples/" + ex.name + "/2dyouso.dat", std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        run.dir.write("2dyouso.dat", ss.str());
        run.go();
        ASSERT_EQ(run.r.status, 0) << ex.name << run.r.err;
        const double v = final_value(run.result, ex.heading);
        EXPECT_GT(v, ex.lo) << ex.name;
        EXPECT_LT(v, ex.hi) << ex.name;
    }
}

// A 45 degree slope with c = 10, phi = 30 (the generator's slope of
// 60 x 10 m with a 10 m slope, on a mesh of 20 x 4 + 4 rows): at the
// relaxation weights 0.2 its iteration swings between two values without
// end; at 0.1 and 0.05 the plain test of the change stops 2.8 % and 5.5 %
// above where the iteration settles. Each run now settles within its
// tolerance (0.1 %) of the fixed point, 1.26002 (the same runs at 1e-4 %,
// accelerated or plain), the swinging one after halving its weights, with a
// line saying so.
TEST(StaticRuns, FrictionalSlopeSettlesAtAnyWeight) {
    double f[3];
    const double weights[3] = {0.2, 0.1, 0.05};
    for (int k = 0; k < 3; ++k) {
        ModelRun run;
        gen(run.dir, "--nx 20 --ny 4 --width 60 --height 10 --layers 20000,0.3,18,30,10 --gravity "
                     "--slope 10,45,30 --slope-rows 4 --analysis 4");
        std::vector<std::string> L = lines_of(run.dir.read("2dyouso.dat"));
        char w[16];
        std::snprintf(w, sizeof w, "%10.4f", weights[k]);
        put(L, kMain, 0, w);   // "Kasoku coefficient"
        put(L, kMain, 20, w);  // "Safety factor rate"
        run.dir.write("2dyouso.dat", join(L));
        run.go();
        ASSERT_EQ(run.r.status, 0) << weights[k] << run.r.err;
        f[k] = final_value(run.result, "Safety factor");
        const bool halved = run.result.find(" The iteration swings at it. no ") != std::string::npos &&
                            run.r.out.find(" The iteration swings at it. no ") != std::string::npos;
        if (k == 0) {
            EXPECT_TRUE(halved);
            EXPECT_NE(run.result.find("relaxation weights halved to \"Kasoku coefficient\"  1.000E-01 and "
                                      "\"Safety factor rate\"  1.000E-01"),
                      std::string::npos);
        }
    }
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(f[k], 1.26002, 1e-3 * 1.26002) << weights[k];
}

// "Linear" strength down whose pieces switch from one iteration to the
// next: the strengths of the elements under the footing change with their
// I1, the load factor alternates between two values 0.05 to 0.1 % apart
// while it drifts, and the iteration never settles (the plain test of the
// change stopped it after 12 iterations at 181, far from anything). The run
// ends with status 1 and a message naming the remedy, and lists no factor.
TEST(StaticRuns, CyclingLinearStrengthDownStops) {
    ModelRun run;
    gen(run.dir, "--nx 4 --ny 2 --width 4 --height 2 --layers 10000,0.3,0,10,1 --surface-load 1 --load-from 0 "
                 "--load-to 1 --analysis 3");
    std::vector<std::string> L = lines_of(run.dir.read("2dyouso.dat"));
    put(L, kIcon2, 15, field5(2));
    // a, b, c, residual of the friction angle, the potential angle and the
    // cohesion.
    L.at(13) = "     1  1       30.0000000000      -20.0000000000       -5.0000000000        5.0000000000";
    L.at(14) = "     1  2       30.0000000000      -20.0000000000       -5.0000000000        5.0000000000";
    L.at(15) = "E    1  3        2.0000000000      -20.0000000000       -5.0000000000        0.5000000000";
    run.dir.write("2dyouso.dat", join(L));
    run.go();
    EXPECT_EQ(run.r.status, 1) << run.r.err;
    EXPECT_NE(run.r.err.find("the load factor does not settle"), std::string::npos) << run.r.err;
    EXPECT_NE(run.r.err.find("under \"Linear\" strength down the elements can switch between the pieces"),
              std::string::npos);
    // The stop message ends the listing, once.
    const std::size_t at = run.result.find("the load factor does not settle");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(run.result.find("the load factor does not settle", at + 1), std::string::npos);
    EXPECT_NE(run.result.find(" The iteration swings at it. no "), std::string::npos);
    EXPECT_EQ(run.result.find("\n   Load factor\n"), std::string::npos) << "no factor is reported";
}

}  // namespace
