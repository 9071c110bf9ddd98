// Dynamic step loads, earthquake forces and velocity boundaries run end to
// end: the seismic coefficients at the Wilson point on a free block, a
// block on a purely cohesive layer against Newmark's rigid sliding block
// (above its yield acceleration it slides, below it only creeps; a pulse
// slides it as far with cut steps as without), a load
// growing at "Force dot" that starts the block sliding, a prescribed
// boundary velocity with the load it carries in "POWER.d", the
// force-condition tables, and the input these parts reject.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "dynamic_block_file.hpp"
#include "test_util.hpp"

namespace {

using dynamic_test::Block;
using testutil::lines_of;

struct BlockRun {
    testutil::TempDir dir;
    testutil::RunResult r;
    std::string result;
};

// Runs the block with the seismic coefficient files given (none when empty).
void run_block(BlockRun& run, const Block& b, const std::string& kh = {}, const std::string& kv = {}) {
    run.dir.write("2dyouso.dat", b.render());
    if (b.icon[11] == 1) run.dir.write("initial-vel.dat", b.rest());
    if (!kh.empty()) run.dir.write("kh.dat", kh);
    if (!kv.empty()) run.dir.write("kv.dat", kv);
    run.r = testutil::run_program(run.dir);
    run.result = run.dir.read("result.d");
}

// One F20.10 record per value.
std::string table(const std::vector<double>& v) {
    std::string s;
    char buf[64];
    for (double x : v) {
        std::snprintf(buf, sizeof buf, "%20.10f\n", x);
        s += buf;
    }
    return s;
}

// The numbers of every line of a history file or of "POWER.d" after its
// header.
std::vector<std::vector<double>> rows_after_header(const std::string& text) {
    std::vector<std::vector<double>> rows;
    const auto ls = lines_of(text);
    for (std::size_t k = 1; k < ls.size(); ++k) {
        std::istringstream in(ls[k]);
        std::vector<double> v;
        double x;
        while (in >> x) v.push_back(x);
        rows.push_back(v);
    }
    return rows;
}

// x and y of node n in the last block of "Coordinates_xy.prof".
std::pair<double, double> last_profile_xy(const std::string& text, int npm, int n) {
    const auto ls = lines_of(text);
    const std::string& l = ls[ls.size() - static_cast<std::size_t>(npm) + static_cast<std::size_t>(n - 1)];
    return {std::strtod(l.substr(2, 15).c_str(), nullptr), std::strtod(l.substr(18).c_str(), nullptr)};
}

// Wilson-theta motion of a rigid body whose Wilson-point acceleration is
// given per step, from rest: the end-of-step acceleration, velocity and
// displacement.
struct Motion {
    double a = 0.0, v = 0.0, u = 0.0;
    void step(double aw, double theta, double dt) {
        const double an = ((theta - 1.0) * a + aw) / theta;
        u += v * dt + a * dt * dt / 3.0 + an * dt * dt / 6.0;
        v += dt * (a + an) / 2.0;
        a = an;
    }
};

// A free block without strength or gravity under earthquake input moves
// with the ground acceleration turned round: M a = -M k, so a = -k at the
// Wilson point, k(t0) (1 - theta) + k(t1) theta from the coefficients of the
// step's start t0 and end t1, the records belonging to the times 0, 0.1,
// 0.2 ("Time change") and linear between them. The tables hold three
// records (nstep = 3) and the run takes five steps: the last record holds
// from its time, 0.2, on, with one warning at the set-up. A record written without a decimal point
// has ten implied decimals. With a small "Allow dis max value" some steps are
// cut and repeated with a tenth of the time step: they read the coefficients
// of the time they cover.
TEST(DynamicLoads, SeismicCoefficientsAtTheWilsonPoint) {
    const double theta = 1.4;
    for (double dismax : {100.0, 0.001}) {
        Block b;
        b.nx = b.ny = 1;
        b.icon[3] = 0;
        b.icon[11] = 1;
        b.icon[12] = 1;
        b.c = 0.0;
        b.penalty = 0.0;
        b.wtheta = theta;
        b.dtime = 0.1;
        b.dismax = dismax;
        b.etime = dismax > 1.0 ? 0.45 : 0.035;  // five steps; more when cut
        b.nstep = 3;
        b.outsteps = {1, 2, 3};
        b.outnode = {4};
        const std::vector<double> kh = {1.0, 2.0, 4.0}, kv = {0.0, -1.0, 0.5};
        BlockRun run;
        run_block(run, b, table(kh), "        0.0000000000\n       -1.0000000000\n          5000000000\n");
        ASSERT_EQ(run.r.status, 0) << run.r.err << run.result;
        if (dismax < 1.0) {
            EXPECT_NE(run.result.find("GOTO 100"), std::string::npos);
        }

        // The time at the end of every step, from the profile blocks.
        const auto prof = lines_of(run.dir.read("Coordinates_xy.prof"));
        const int steps = static_cast<int>(prof.size() / 6);
        if (dismax > 1.0) {
            ASSERT_EQ(steps, 5);
        }
        ASSERT_GT(steps, 3);
        // The coefficient at the time t, the last record held.
        auto at = [](const std::vector<double>& r, double t) {
            const double p = std::min(t / 0.1, 2.0);
            const std::size_t i = std::min(static_cast<std::size_t>(p + 1e-9), std::size_t{1});
            return r[i] + (p - static_cast<double>(i)) * (r[i + 1] - r[i]);
        };
        auto wilson = [&](const std::vector<double>& r, double t0, double t1) {
            return at(r, t0) * (1.0 - theta) + at(r, t1) * theta;
        };
        Motion x, y;
        double t0 = 0.0;
        const auto rows = rows_after_header(run.dir.read("file_node 004.dat"));
        ASSERT_EQ(rows.size(), 3u);
        for (int s = 1; s <= steps; ++s) {
            const double t = std::strtod(prof[6 * static_cast<std::size_t>(s - 1)].c_str(), nullptr);
            x.step(-wilson(kh, t0, t), theta, t - t0);
            y.step(-wilson(kv, t0, t), theta, t - t0);
            t0 = t;
            if (s > 3) continue;
            const auto& r = rows[static_cast<std::size_t>(s - 1)];
            ASSERT_EQ(r.size(), 8u);
            EXPECT_NEAR(r[1], t, 1e-12) << dismax << " step " << s;
            EXPECT_NEAR(r[2], x.a, 1e-9) << dismax << " step " << s;
            EXPECT_NEAR(r[3], x.v, 1e-9) << dismax << " step " << s;
            EXPECT_NEAR(r[4], x.u, 1e-9) << dismax << " step " << s;
            EXPECT_NEAR(r[5], y.a, 1e-9) << dismax << " step " << s;
            EXPECT_NEAR(r[6], y.v, 1e-9) << dismax << " step " << s;
            EXPECT_NEAR(r[7], y.u, 1e-9) << dismax << " step " << s;
        }
        // Steps 4 and 5 are past the output list; the profile shows where
        // they took the block.
        const auto [px, py] = last_profile_xy(run.dir.read("Coordinates_xy.prof"), 4, 4);
        EXPECT_NEAR(px, 1.0 + x.u, 2e-5);
        EXPECT_NEAR(py, 1.0 + y.u, 2e-5);
        // Five steps on a table of three records (nstep = 3) hold the third
        // record from its time on: said once, at the set-up, on standard
        // error and in "result.d" (not again when a step reaches past the
        // table); the cut run ends within the table and says nothing.
        const std::string warning =
            "warning: \"kh.dat\" and \"kv.dat\" (earthquake tables): 3 records read from each, one per time step "
            "as nstep = 3 (header record 5, columns 6-15) counts them, but \"End time\" (0.45) / \"Time change\" "
            "(0.1) plan 5 steps, which read 6 records (each step also reads the record of its end): the "
            "coefficients of record 3 (kh = 4, kv = 0.5) hold from its time, t = 0.2, to the end of the run; the "
            "files hold no more records. Give 6 records in each file and nstep = 6";
        const auto err = lines_of(run.r.err);
        const auto listing = lines_of(run.result);
        EXPECT_EQ(std::count(err.begin(), err.end(), warning), dismax > 1.0 ? 1 : 0) << run.r.err;
        EXPECT_EQ(std::count(listing.begin(), listing.end(), " " + warning), dismax > 1.0 ? 1 : 0);
        for (const std::string* text : {&run.r.out, &run.r.err, &run.result})
            EXPECT_EQ(text->find("past the earthquake tables"), std::string::npos);
    }
}

}  // namespace

namespace {

// A block of two elements (material 1, strong) on a layer of two elements
// (material 2: purely cohesive, cohesion 1, no weight) on a fixed base:
// the block's mass is 2 x 2 = 4 per unit thickness (unit weight 19.6), the
// layer resists sliding with c L = 1 x 2, so the yield acceleration is
// c L / m = 0.5.
Block layered_block() {
    Block b;
    b.nx = 2;
    b.ny = 2;
    b.icon[3] = 0;
    b.c = 1000.0;
    b.penalty = 1.0e6;
    b.more_mats = {{0.0, 1.0, 0.0}};
    b.row_mat = {2, 1};
    for (int i = 0; i <= b.nx; ++i) b.cons.push_back({b.node(i, 0), 1, 1});
    b.outnode = {4, 8};
    return b;
}

// Newmark's rigid sliding block under a constant horizontal seismic
// coefficient k: above the yield acceleration a_y = c L / m = 0.5 the block
// slides on the layer with the relative acceleration -(k - a_y), from rest,
// and its motion is the Wilson-theta recurrence of that constant excess
// acceleration (with theta = 1 the first step ramps the acceleration, so the
// velocity lags by half a step; with theta = 1.4 the end-of-step
// acceleration approaches the excess step by step). Below the yield
// acceleration the layer, whose strain-rate floor makes it a stiff viscous
// material at low rates, lets the block only creep at the rate where the
// floor's shear stress carries the inertia force: gamma = sqrt(2) normsr k /
// a_y over the layer thickness of 1. Gravity presses the block onto the
// layer and changes neither, and the finite deformation analysis, whose
// layer shears into a parallelogram of the same base, slides the same way.
// A low strain-rate floor makes the sliding mechanism climb from rest over
// many iterations in the first step, each growing the accelerations in one
// direction: an approach, not a runaway.
TEST(DynamicLoads, BlockOnCohesiveLayerSlidesLikeNewmarksBlock) {
    const double ay = 0.5;
    struct Case {
        int icon1;
        double k, theta, dt, normsr;
    };
    for (const Case& c : {Case{-5, 1.5, 1.0, 0.1, 1e-3}, Case{-5, 0.25, 1.0, 0.1, 1e-3}, Case{5, 1.5, 1.0, 0.1, 1e-3},
                          Case{-5, 1.5, 1.4, 0.05, 1e-3}, Case{-5, 1.5, 1.4, 0.05, 1e-5}, Case{5, 1.5, 1.4, 0.05, 1e-5},
                          Case{-5, 0.25, 1.4, 0.05, 1e-5}}) {
        const double k = c.k, dt = c.dt;
        const int steps = 6;
        Block b = layered_block();
        b.icon[1] = c.icon1;
        b.icon[3] = 1;
        b.icon[11] = 1;
        b.icon[12] = 1;
        b.wtheta = c.theta;
        b.dtime = dt;
        b.normsr = c.normsr;
        b.etime = (steps - 0.5) * dt;
        b.nstep = steps;
        b.outsteps = {1, 2, 3, 4, 5, 6};
        BlockRun run;
        run_block(run, b, table(std::vector<double>(steps, k)), table(std::vector<double>(steps, 0.0)));
        const std::string what = std::to_string(c.icon1) + " k " + std::to_string(k) + " theta " +
                                 std::to_string(c.theta) + " normsr " + std::to_string(c.normsr);
        ASSERT_EQ(run.r.status, 0) << what << run.r.err << run.result;
        for (const char* file : {"file_node 004.dat", "file_node 008.dat"}) {
            const auto rows = rows_after_header(run.dir.read(file));
            ASSERT_EQ(rows.size(), 6u) << file;
            if (k > ay) {
                Motion x;
                for (int s = 1; s <= 6; ++s) {
                    x.step(-(k - ay), c.theta, dt);
                    const auto& r = rows[static_cast<std::size_t>(s - 1)];
                    EXPECT_NEAR(r[2], x.a, 5e-4) << what << " " << file << " step " << s;
                    EXPECT_NEAR(r[3], x.v, 5e-5) << what << " " << file << " step " << s;
                    EXPECT_NEAR(r[4], x.u, 5e-5) << what << " " << file << " step " << s;
                    EXPECT_NEAR(r[6], 0.0, 1e-4) << what << " " << file << " step " << s;  // it hardly sinks
                }
            } else if (c.normsr >= 1e-3) {
                const double creep = -std::sqrt(2.0) * b.normsr * k / ay;
                for (int s = 2; s <= 6; ++s) {
                    const double v0 = rows[static_cast<std::size_t>(s - 2)][3];
                    const double v1 = rows[static_cast<std::size_t>(s - 1)][3];
                    EXPECT_LT(std::abs(v1), std::sqrt(2.0) * b.normsr) << what << " " << file << " step " << s;
                    EXPECT_NEAR((v0 + v1) / 2.0, creep, 0.05 * std::abs(creep)) << what << " " << file << " step " << s;
                }
                EXPECT_LT(std::abs(rows[5][4]), 1e-3) << what << " " << file;
            } else {
                // At a low floor the penalty's volume change under the
                // block's weight (p / penalty) shows beside the shear creep:
                // the block stays put all the same, where it would slide
                // some 0.01 m above its yield acceleration.
                for (const auto& r : rows) {
                    EXPECT_LT(std::abs(r[3]), 1e-4) << what << " " << file;
                    EXPECT_LT(std::abs(r[4]), 1e-5) << what << " " << file;
                }
            }
        }
    }
}

// The block under a pulse: the coefficient rises from a_y = 0.5 at 0 to 1.5
// at 0.1, stays there to 0.4 and falls to 0 by 0.5 (one record per "Time
// change" 0.1, linear between them). Newmark's rigid block slides from the
// start and until its relative velocity has died away under -a_y: 0.240
// (integrated here in fine steps). The uncut run follows it closely (the
// Wilson method with theta = 1 is exact for an acceleration linear over each
// step). With a small "Allow dis max value" the fast steps are cut to a
// tenth and the later steps start between the records: they read the
// coefficients at the time they cover, and the block slides as far. (Read
// by step number, the cut steps stretched the pulse's records over less
// time, and the block slid 0.072.)
TEST(DynamicLoads, PulseSlidesTheBlockAlikeWithAndWithoutCuts) {
    const double ay = 0.5;
    std::vector<double> kh(20, 0.0);
    kh[0] = ay;
    for (int i = 1; i <= 4; ++i) kh[static_cast<std::size_t>(i)] = 1.5;
    double newmark = 0.0;
    {
        auto k = [&](double t) {
            const double p = t / 0.1;
            const std::size_t i = static_cast<std::size_t>(p);
            return kh[i] + (p - static_cast<double>(i)) * (kh[i + 1] - kh[i]);
        };
        double v = 0.0;
        const double h = 1e-5;
        for (double t = 0.0; t < 1.5; t += h) {
            const double a = -(k(t + h / 2.0) - ay);
            if (v < 0.0 || a < 0.0) v = std::min(0.0, v + a * h);
            newmark += v * h;
        }
    }
    double slide[2] = {};
    for (const double dismax : {100.0, 0.02}) {
        Block b = layered_block();
        b.icon[3] = 1;
        b.icon[11] = 1;
        b.icon[12] = 1;
        b.wtheta = 1.0;
        b.dismax = dismax;
        b.etime = 1.45;
        b.nstep = 20;
        BlockRun run;
        run_block(run, b, table(kh), table(std::vector<double>(20, 0.0)));
        ASSERT_EQ(run.r.status, 0) << run.r.err << run.result;
        EXPECT_EQ(run.result.find("GOTO 100") != std::string::npos, dismax < 1.0);
        slide[dismax < 1.0] = last_profile_xy(run.dir.read("Coordinates_xy.prof"), 9, 8).first - 1.0;
    }
    EXPECT_NEAR(slide[1], slide[0], 0.02 * std::abs(slide[0]));
    for (const double u : slide) EXPECT_NEAR(u, newmark, 0.02 * std::abs(newmark));
    EXPECT_NEAR(newmark, -0.24, 0.001);
}

// Newmark's rigid block under the coefficients k(t) (linear between the
// records of the times 0, 0.1, 0.2 ..., the last record holding after its
// time) with the yield acceleration ay: the slide at the time `end`,
// integrated in fine steps.
double newmark_slide(const std::vector<double>& kh, double ay, double end) {
    auto k = [&](double t) {
        const double p = t / 0.1;
        const std::size_t i = static_cast<std::size_t>(p);
        if (i + 1 >= kh.size()) return kh.back();
        return kh[i] + (p - static_cast<double>(i)) * (kh[i + 1] - kh[i]);
    };
    double v = 0.0, u = 0.0;
    const double h = 1e-5;
    for (double t = 0.0; t < end; t += h) {
        const double a = -(k(t + h / 2.0) - ay);
        if (v < 0.0 || a < 0.0) v = std::min(0.0, v + a * h);
        u += v * h;
    }
    return u;
}

// The pulse of the test above, whose files hold 20 records, read with
// nstep = 4 while "End time" plans 15 steps: only four records are read,
// and the fourth, the pulse's 1.5, holds from its time 0.3 to the end, so
// the block slides on under 1.5 - ay = 1 to t = 1.5, as Newmark's block
// under that held table does: 10 x 0.1^3 / 6 + 0.05 x 1.4 + 1.4^2 / 2 =
// 1.0517 (the ramp to 0.1 s, then 1.4 s at 1) instead of 0.24. Said on standard
// error and in "result.d": the records read, the one that holds, from when,
// and the 16 records of each file that are not read. The output steps 5, 10
// and 15 lie beyond nstep but not beyond the run, which goes by time: they
// are listed, and no warning says otherwise.
TEST(DynamicLoads, EarthquakeTablesCutShortByNstepAreWarned) {
    const double ay = 0.5;
    std::vector<double> kh(20, 0.0);
    kh[0] = ay;
    for (int i = 1; i <= 4; ++i) kh[static_cast<std::size_t>(i)] = 1.5;
    Block b = layered_block();
    b.icon[3] = 1;
    b.icon[11] = 1;
    b.icon[12] = 1;
    b.wtheta = 1.0;
    b.etime = 1.45;
    b.nstep = 4;
    b.outsteps = {5, 10, 15};
    BlockRun run;
    run_block(run, b, table(kh), table(std::vector<double>(20, 0.0)));
    ASSERT_EQ(run.r.status, 0) << run.r.err << run.result;
    const std::string warning =
        "warning: \"kh.dat\" and \"kv.dat\" (earthquake tables): 4 records read from each, one per time step as "
        "nstep = 4 (header record 5, columns 6-15) counts them, but \"End time\" (1.45) / \"Time change\" (0.1) "
        "plan 15 steps, which read 16 records (each step also reads the record of its end): the coefficients of "
        "record 4 (kh = 1.5, kv = 0) hold from its time, t = 0.3, to the end of the run; the files hold 16 "
        "(\"kh.dat\") and 16 (\"kv.dat\") records after them, which are not read. Give 16 records in each file "
        "and nstep = 16";
    EXPECT_EQ(lines_of(run.r.err), std::vector<std::string>{warning});
    const auto listing = lines_of(run.result);
    EXPECT_EQ(std::count(listing.begin(), listing.end(), " " + warning), 1);
    // Step 1 is not listed: the history file has no header.
    const auto rows = rows_after_header("\n" + run.dir.read("file_node 008.dat"));
    ASSERT_EQ(rows.size(), 3u);
    const double held = newmark_slide(std::vector<double>(kh.begin(), kh.begin() + 4), ay, 1.5);
    EXPECT_NEAR(held, -(10.0 * 0.001 / 6.0 + 0.05 * 1.4 + 0.5 * 1.4 * 1.4), 1e-4);
    for (std::size_t k = 0; k < 3; ++k) {
        const double t = 0.5 * static_cast<double>(k + 1);
        EXPECT_NEAR(rows[k][1], t, 1e-9);
        EXPECT_NEAR(rows[k][4], newmark_slide(std::vector<double>(kh.begin(), kh.begin() + 4), ay, t),
                    0.02 * std::abs(held));
    }
}

// The output steps are step numbers, and a step cut to a shorter "Time
// change" takes a step number like any other: the pulse run with every
// planned step listed (1 to 15, "End time" 1.45) and a small "Allow dis max
// value" lists its fifteenth step well before 1.5 and goes on to "End time"
// with nothing more listed. Said once, on standard error and in "result.d",
// with the time the listed output ends at, which is that of the last
// history row. Without cuts the list reaches the end; a list that ends
// early by the model's choice, without cuts, says nothing.
TEST(DynamicLoads, CutStepsThatOutlastTheOutputListAreWarned) {
    struct Case {
        double dismax;
        int listed;  // output steps 1 .. listed
        bool warned;
    };
    const Case cases[] = {{0.02, 15, true}, {100.0, 15, false}, {100.0, 5, false}};
    std::vector<double> kh(20, 0.0);
    kh[0] = 0.5;
    for (int i = 1; i <= 4; ++i) kh[static_cast<std::size_t>(i)] = 1.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dismax);
        Block b = layered_block();
        b.icon[3] = 1;
        b.icon[11] = 1;
        b.icon[12] = 1;
        b.wtheta = 1.0;
        b.dismax = c.dismax;
        b.etime = 1.45;
        b.nstep = 20;
        b.outsteps.clear();
        for (int k = 1; k <= c.listed; ++k) b.outsteps.push_back(k);
        BlockRun run;
        run_block(run, b, table(kh), table(std::vector<double>(20, 0.0)));
        ASSERT_EQ(run.r.status, 0) << run.r.err << run.result;
        const auto rows = rows_after_header(run.dir.read("file_node 008.dat"));
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.listed));
        const double last = rows.back()[1];
        const auto err = lines_of(run.r.err);
        if (!c.warned) {
            EXPECT_TRUE(err.empty()) << run.r.err;
            EXPECT_NEAR(last, 0.1 * c.listed, 1e-9);
            continue;
        }
        EXPECT_LT(last, 1.0);
        ASSERT_EQ(err.size(), 1u) << run.r.err;
        const std::string& w = err[0];
        const std::string head = "warning: the output-step list ends at step 15 (its last entry, 15 in "
                                 "\"2dyouso.dat\", record 21), which the run reached at t = ";
        ASSERT_EQ(w.rfind(head, 0), 0u) << w;
        EXPECT_NEAR(std::strtod(w.c_str() + head.size(), nullptr), last, 1e-5) << w;
        for (const char* part : {", not at the 1.5 that steps of \"Time change\" (0.1) reach: the time step was cut ",
                                 "The run goes on to \"End time\" (1.45) with no step listed after t = ",
                                 "List more output steps", "raise \"Allow dis max value\" (0.02)"})
            EXPECT_NE(w.find(part), std::string::npos) << part << "\n" << w;
        const auto listing = lines_of(run.result);
        EXPECT_EQ(std::count(listing.begin(), listing.end(), " " + w), 1);
        // The run itself went on to "End time".
        const auto prof = lines_of(run.dir.read("Coordinates_xy.prof"));
        EXPECT_GT(std::strtod(prof[prof.size() - 10].c_str(), nullptr), 1.45);
    }
}

// A constant coefficient of three times the yield acceleration for 0.3 s,
// then none, at a strain-rate floor of 1e-5 and Wilson-shita 1.4: the block
// slides from rest, is braked at a_y once the shaking stops and comes to
// rest. Newmark's rigid block slides (k - a_y) T^2 k / (2 a_y) = 0.135. The
// Wilson-theta steps start from rest and lag the excess acceleration, by
// about a step's worth of slide: the error halves with the step, and the
// extrapolation of the two finest runs to a step of 0 is Newmark's slide.
TEST(DynamicLoads, SlideConvergesAsTheTimeStepIsHalved) {
    const double ay = 0.5, k = 1.5, T = 0.3;
    const double newmark = (k - ay) * T * T * k / (2.0 * ay);
    std::vector<double> error;
    for (const double dt : {0.05, 0.025, 0.0125}) {
        const int steps = static_cast<int>(std::lround(1.2 / dt));
        std::vector<double> kh(static_cast<std::size_t>(steps) + 1, 0.0);
        for (int i = 0; i * dt < T - 1e-9; ++i) kh[static_cast<std::size_t>(i)] = k;
        Block b = layered_block();
        b.icon[3] = 1;
        b.icon[11] = 1;
        b.icon[12] = 1;
        b.wtheta = 1.4;
        b.normsr = 1e-5;
        b.dtime = dt;
        b.etime = (steps - 0.5) * dt;
        b.nstep = steps + 1;
        BlockRun run;
        run_block(run, b, table(kh), table(std::vector<double>(kh.size(), 0.0)));
        ASSERT_EQ(run.r.status, 0) << "dt " << dt << run.r.err;
        const double slide = last_profile_xy(run.dir.read("Coordinates_xy.prof"), 9, 8).first - 1.0;
        error.push_back(newmark + slide);  // the slide is in -x
    }
    for (std::size_t i = 1; i < error.size(); ++i) {
        EXPECT_GT(error[i], 0.4 * error[i - 1]) << i;
        EXPECT_LT(error[i], 0.65 * error[i - 1]) << i;
    }
    EXPECT_NEAR(2.0 * error[2] - error[1], 0.0, 0.02 * newmark);
}

}  // namespace

namespace {

// The layered block pushed at a prescribed velocity: every block node moves
// at 0.5 in x (the chain of Load 1 runs along the layer's top, up the right
// side and back along the top, rows 4 5 6 9 8 7; its length for the loading
// magnitude is that from its first to its last node, 4 to 7, 1.0; two
// further rows of the table stay empty). With force kind 4 a constant
// vertical load of intensity 1 presses on the top.
Block pushed_block(int kind) {
    Block b = layered_block();
    b.icon[4] = kind;
    b.icon[11] = 1;
    b.wtheta = 1.4;
    b.etime = 0.35;  // four steps
    b.nstep = 4;
    b.outsteps = {1, 2, 3, 4};
    b.outnode = {4, 7, 8, 9};
    b.segs1 = {{4, 5}, {5, 6}, {6, 9}, {9, 8}, {8, 7}};
    b.vals1 = {{4, 0.5, 0.0}, {5, 0.5, 0.0}, {6, 0.5, 0.0}, {9, 0.5, 0.0}, {8, 0.5, 0.0}, {7, 0.5, 0.0}};
    b.nseg1_room = 7;
    b.segs2 = {{7, 8}, {8, 9}};
    b.vals2 = {{7, 0.0, -1.0}, {8, 0.0, -1.0}, {9, 0.0, -1.0}};
    return b;
}

// The prescribed nodes move exactly at their velocity, without
// acceleration, and the load the boundary carries is the layer's shear
// resistance c L = 2 over the length of the loaded line, 1.0: "POWER.d"
// reports 2.0 at every step. The vertical load of kind 4 changes nothing in
// x; it presses the block into the layer at the rates the volume penalty
// allows: at the top's middle node the layer (sheared, so its plastic part
// is small) and the block (rigid, plastic part at the strain-rate floor)
// shorten at q / (penalty + d) each. The finite deformation analysis moves
// the loaded line with the block, keeping its length.
TEST(DynamicLoads, PrescribedVelocityMovesTheBoundaryAndReportsItsLoad) {
    for (const auto& [icon1, kind] : {std::pair{-5, 3}, std::pair{-5, 4}, std::pair{5, 3}}) {
        Block b = pushed_block(kind);
        b.icon[1] = icon1;
        BlockRun run;
        run_block(run, b);
        ASSERT_EQ(run.r.status, 0) << icon1 << " " << kind << ": " << run.r.err << run.result;
        const auto power = rows_after_header(run.dir.read("POWER.d"));
        EXPECT_EQ(lines_of(run.dir.read("POWER.d"))[0], "          dt          Uniformly distributed");
        ASSERT_EQ(power.size(), 4u);
        for (int s = 1; s <= 4; ++s) {
            const auto& r = power[static_cast<std::size_t>(s - 1)];
            EXPECT_NEAR(r[0], 0.1 * s, 1e-12);
            EXPECT_NEAR(r[1], 2.0, 1e-6) << icon1 << " " << kind << " step " << s;
        }
        for (const char* file : {"file_node 004.dat", "file_node 007.dat", "file_node 008.dat", "file_node 009.dat"}) {
            const auto rows = rows_after_header(run.dir.read(file));
            ASSERT_EQ(rows.size(), 4u);
            for (int s = 1; s <= 4; ++s) {
                const auto& r = rows[static_cast<std::size_t>(s - 1)];
                EXPECT_EQ(r[2], 0.0) << file << " step " << s;
                EXPECT_EQ(r[3], 0.5) << file << " step " << s;
                EXPECT_NEAR(r[4], 0.05 * s, 1e-15) << file << " step " << s;
            }
        }
        // The passes measure the loading magnitude: "up" shows it.
        int pass_lines = 0;
        for (const auto& l : lines_of(run.result)) {
            if (l.rfind(" *STEP       1 Non-L1   2 Non-L2", 0) != 0) continue;
            ++pass_lines;
            EXPECT_NEAR(std::strtod(l.substr(l.find(" up") + 3).c_str(), nullptr), 2.0, 1e-3) << l;
        }
        EXPECT_EQ(pass_lines, 1);
        const double vy = rows_after_header(run.dir.read("file_node 008.dat"))[3][6];
        if (kind == 3 && icon1 == -5) {
            EXPECT_NEAR(vy, 0.0, 1e-12);
        } else if (kind == 4) {
            const double g = std::sqrt(0.5);
            const double d_layer = 1.0 / (g * std::sqrt(0.5 * 0.25)), d_block = b.c / (g * b.normsr);
            const double expected = -(1.0 / (b.penalty + d_layer) + 1.0 / (b.penalty + d_block));
            EXPECT_NEAR(vy, expected, 0.01 * std::abs(expected));
        }
    }
}

// The force-condition tables of the first pass of a listed step, kind 4:
// the chain of Load 1 over every row of its table (empty rows show node 0),
// the values of the loaded nodes, the constant load, and the node forces
// (Load 1 still shows the prescribed velocities, which leave the forces
// only after the table).
TEST(DynamicLoads, ForceConditionTablesOfTheVelocityBoundary) {
    Block b = pushed_block(4);
    b.etime = 0.05;
    b.outsteps = {1};
    BlockRun run;
    run_block(run, b);
    ASSERT_EQ(run.r.status, 0) << run.r.err << run.result;
    const std::string tables =
        "\n"
        "   Deformation force condition\n"
        "STEP         1\n"
        "   Displacement boundary (constant velocity)\n"
        "   Enforced displacement\n"
        "   ---------------------\n"
        "   Load & Enforced displacement node number\n"
        "   ----------------------------------------\n"
        "      4    5\n"
        "      5    6\n"
        "      6    9\n"
        "      9    8\n"
        "      8    7\n"
        "      7    0\n"
        "      0    0\n"
        "\n"
        "   Magnitude of load / Enforced displacement\n"
        "   -----------------------------------------\n"
        "      4         0.50000E+00         0.00000E+00\n"
        "      5         0.50000E+00         0.00000E+00\n"
        "      6         0.50000E+00         0.00000E+00\n"
        "      9         0.50000E+00         0.00000E+00\n"
        "      8         0.50000E+00         0.00000E+00\n"
        "      7         0.50000E+00         0.00000E+00\n"
        "\n"
        "   constant force (stress boundary)\n"
        "   ----------------------------------------\n"
        "   Load & Enforced displacement node number\n"
        "   ----------------------------------------\n"
        "      7    8\n"
        "      8    9\n"
        "\n"
        "   Magnitude of load / Enforced displacement\n"
        "   -----------------------------------------\n"
        "      7         0.00000E+00        -0.10000E+01\n"
        "      8         0.00000E+00        -0.10000E+01\n"
        "      9         0.00000E+00        -0.10000E+01\n"
        "\n"
        "   Deformation analysis\n"
        "   node force vector\n"
        "   -----------------\n"
        "                  Load 1                          Load 2\n"
        "            -x-            -y-               -x-            -y-\n"
        "    4    0.50000E+00    0.00000E+00       0.00000E+00    0.00000E+00\n"
        "    5    0.50000E+00    0.00000E+00       0.00000E+00    0.00000E+00\n"
        "    6    0.50000E+00    0.00000E+00       0.00000E+00    0.00000E+00\n"
        "    7    0.50000E+00    0.00000E+00       0.00000E+00   -0.50000E+00\n"
        "    8    0.50000E+00    0.00000E+00       0.00000E+00   -0.10000E+01\n"
        "    9    0.50000E+00    0.00000E+00       0.00000E+00   -0.50000E+00\n"
        "\n"
        " Convergence calculation\n";
    EXPECT_NE(run.result.find(tables), std::string::npos) << run.result;
    // Once: the later passes of the step write nothing.
    EXPECT_EQ(run.result.find("Deformation force condition"), run.result.rfind("Deformation force condition"));
}

// A horizontal load on the block's top that grows at "Force dot" from the
// intensity 0.3 (force kind 1): F(t) = (0.3 + 5 t) L_top. With theta = 1
// each step acts with the load of its end, and "POWER.d" shows that load at
// the node of row nseg1 after each step. While the load stays below the
// layer's resistance c L = 2 (step 1: 0.8 x 2) the block only creeps; from
// then on it slides with (F - c L) / m.
TEST(DynamicLoads, GrowingLoadStartsTheBlockSliding) {
    const double q0 = 0.3, fdot = 5.0, dt = 0.1, m = 4.0, cl = 2.0, ltop = 2.0;
    Block b = layered_block();
    b.icon[4] = 1;
    b.icon[11] = 1;
    b.wtheta = 1.0;
    b.fdot = fdot;
    b.etime = 0.35;  // four steps
    b.nstep = 4;
    b.outsteps = {1, 2, 3, 4};
    b.segs1 = {{7, 8}, {8, 9}};
    b.vals1 = {{7, q0, 0.0}, {8, q0, 0.0}, {9, q0, 0.0}};
    BlockRun run;
    run_block(run, b);
    ASSERT_EQ(run.r.status, 0) << run.r.err << run.result;
    const auto power = rows_after_header(run.dir.read("POWER.d"));
    const auto rows = rows_after_header(run.dir.read("file_node 008.dat"));
    ASSERT_EQ(power.size(), 4u);
    ASSERT_EQ(rows.size(), 4u);
    for (int s = 1; s <= 4; ++s) {
        const double q = q0 + fdot * dt * s;
        const auto& p = power[static_cast<std::size_t>(s - 1)];
        EXPECT_NEAR(p[0], dt * s, 1e-12);
        EXPECT_NEAR(p[1], q, 1e-12) << "step " << s;
        EXPECT_EQ(p[2], 0.0);
        const double a = rows[static_cast<std::size_t>(s - 1)][2];
        if (s == 1) EXPECT_LT(std::abs(a), 0.05);
        else EXPECT_NEAR(a, (q * ltop - cl) / m, 5e-4) << "step " << s;
    }
}

// Input these parts cannot run stops with status 2 and a message naming
// the file and the record: a seismic table that is missing, shorter than
// the number of steps or malformed, and a loaded line of a velocity
// boundary without length (one node: the load per unit length would divide
// by zero).
TEST(DynamicLoads, RejectedInput) {
    struct Case {
        const char* what;
        bool quake;
        std::string kh, kv;
        const char* message;
    };
    const std::string three = table({0.1, 0.2, 0.3});
    const Case cases[] = {
        {"no kh.dat", true, "", three, "cannot open \"kh.dat\" (unit 22)"},
        {"no kv.dat", true, three, "", "cannot open \"kv.dat\" (unit 23)"},
        {"short kv.dat", true, three, table({0.1, 0.2}),
         "\"kv.dat\": unexpected end of file after record 2 while reading the vertical seismic coefficients (3 "
         "records, one per time step)"},
        {"bad kh.dat", true, "       0.1\n     0.x2\n       0.3\n", three,
         "\"kh.dat\", record 2, columns 1-20: \"     0.x2\" is not a valid number for F20.10"},
        {"point line", false, "", "", "the loaded node line of Load 1 has zero length"},
    };
    for (const Case& c : cases) {
        Block b = layered_block();
        b.icon[11] = 1;
        b.nstep = 3;
        b.outsteps = {1};
        if (c.quake) {
            b.icon[12] = 1;
        } else {
            b.icon[4] = 3;
            b.segs1 = {{7, 7}};
            b.vals1 = {{7, 0.5, 0.0}};
        }
        BlockRun run;
        run_block(run, b, c.kh, c.kv);
        EXPECT_EQ(run.r.status, 2) << c.what << ": " << run.r.err;
        EXPECT_NE(run.r.err.find(c.message), std::string::npos) << c.what << ": " << run.r.err;
        EXPECT_EQ(run.r.out.find("Dynamic Analysis Start"), std::string::npos) << c.what;
    }
}

}  // namespace
