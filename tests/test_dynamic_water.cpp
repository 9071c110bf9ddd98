// Ground water in the dynamic analyses: the seepage step of every time step,
// the cohesion raised by suction ("c.dat"), the water force, the loads of the
// boundary pressure heads, the water values of the step close, and the step
// count, water levels, tables and seepage state after cut steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "seepage_model_file.hpp"

namespace {

using seepage_test::Model;
using testutil::lines_of;

constexpr double kDeg = 0.017453292516666667;

// ---- readers ---------------------------------------------------------------

// "c.dat": the records of each call, by call.
struct CdatRecord {
    int e = 0;
    double se = 0, s = 0, c = 0, fai = 0;
};
struct CdatCall {
    int step = 0;
    std::vector<CdatRecord> records;
};
std::vector<CdatCall> read_cdat(const std::string& text) {
    std::vector<CdatCall> calls;
    for (const std::string& l : lines_of(text)) {
        if (l.rfind("nstep=", 0) == 0) {
            calls.push_back({std::stoi(l.substr(6)), {}});
            continue;
        }
        // A13,I5,A4,E15.7,A3,E15.7,A3,E15.7,A5,E15.7
        EXPECT_EQ(l.size(), 93u) << l;
        EXPECT_EQ(l.substr(0, 13), " element No.=") << l;
        CdatRecord r;
        r.e = std::stoi(l.substr(13, 5));
        r.se = std::stod(l.substr(22, 15));
        r.s = std::stod(l.substr(40, 15));
        r.c = std::stod(l.substr(58, 15));
        r.fai = std::stod(l.substr(78, 15));
        EXPECT_FALSE(calls.empty());
        if (!calls.empty()) calls.back().records.push_back(r);
    }
    return calls;
}

// A seepage table ("fort.16" or "fort.17"): per listed step its number, time
// and rows of values (the number of each row dropped).
struct SeepageTable {
    int step = 0;
    std::string time;
    std::vector<std::vector<double>> rows;
};
std::vector<SeepageTable> read_tables(const std::string& text) {
    std::vector<SeepageTable> tables;
    const auto ls = lines_of(text);
    for (std::size_t i = 0; i < ls.size(); ++i) {
        if (ls[i] != "   NSTEP & TIME") continue;
        SeepageTable t;
        std::istringstream head(ls[i + 1]);
        head >> t.step >> t.time;
        for (std::size_t k = i + 3; k < ls.size() && !ls[k].empty(); ++k) {
            std::istringstream row(ls[k]);
            int n;
            row >> n;
            std::vector<double> v;
            double x;
            while (row >> x) v.push_back(x);
            t.rows.push_back(v);
        }
        tables.push_back(t);
    }
    return tables;
}

// "Water line and time.d": step, dt, time, level.
struct LevelRow {
    int step = 0;
    double dt = 0, time = 0, level = 0;
};
std::vector<LevelRow> read_levels(const std::string& text) {
    std::vector<LevelRow> rows;
    for (const std::string& l : lines_of(text)) {
        EXPECT_EQ(l.size(), 95u) << l;  // I5, 3E30.15
        std::istringstream in(l);
        LevelRow r;
        in >> r.step >> r.dt >> r.time >> r.level;
        rows.push_back(r);
    }
    return rows;
}

// Every file of a run directory, without the elapsed-time records (the
// console capture included).
std::map<std::string, std::string> output_files(const testutil::TempDir& dir) {
    std::map<std::string, std::string> files;
    for (const auto& f : std::filesystem::directory_iterator(dir.path)) {
        const std::string name = f.path().filename().string();
        std::string text;
        for (const std::string& l : lines_of(dir.read(name)))
            if (l.find("\x8C\x76\x8E\x5A\x8E\x9E\x8A\xD4") == std::string::npos) text += l + "\n";
        files[name] = text;
    }
    return files;
}

// The files of two runs are the same, byte for byte.
void expect_same_files(const testutil::TempDir& a, const testutil::TempDir& b) {
    const auto fa = output_files(a), fb = output_files(b);
    ASSERT_EQ(fa.size(), fb.size());
    for (const auto& [name, text] : fa) {
        const auto it = fb.find(name);
        ASSERT_NE(it, fb.end()) << name;
        EXPECT_TRUE(text == it->second) << name << " differs";
    }
}

// ---- the soil-water law of the seepage materials, for the hand calculations

double vg_se(double h, const seepage_test::SoilMat& s) {
    if (h > 0.0) return 1.0;
    const double m = 1.0 - 1.0 / s.n;
    return std::pow(1.0 + std::pow(s.Alf * std::fabs(h), s.n), -m);
}

// The strength with suction of an element whose centre pressure head is h:
// Se, s = 9.8 h and c = c' - Se s tan(phi) where unsaturated and under
// suction.
CdatRecord suction_law(int e, double h, const seepage_test::SoilMat& soil, double c0, double phi) {
    CdatRecord r;
    r.e = e;
    r.se = vg_se(h, soil);
    r.s = 9.8 * h;
    r.c = (r.se == 1.0 || r.s >= 0.0) ? c0 : c0 - r.se * r.s * std::tan(phi * kDeg);
    r.fai = phi;
    return r;
}

void expect_record(const CdatRecord& got, const CdatRecord& want, double tol, const std::string& what) {
    EXPECT_EQ(got.e, want.e) << what;
    EXPECT_NEAR(got.se, want.se, tol * std::max(1.0, std::fabs(want.se))) << what << " Se";
    EXPECT_NEAR(got.s, want.s, tol * std::max(1.0, std::fabs(want.s))) << what << " s";
    EXPECT_NEAR(got.c, want.c, tol * std::max(1.0, std::fabs(want.c))) << what << " c";
    EXPECT_EQ(got.fai, want.fai) << what;
}

// ---- models ------------------------------------------------------------------

// A 2 x 4 ground of unit squares (nodes row by row from the bottom: node
// (i, j) = 3 j + i + 1), held at the bottom and on rollers at the sides,
// under gravity. Seepage: water level `level` above the bottom, the bottom
// row prescribed (node 1 the reference node of the water level, kind 5),
// the side nodes following the level (kind 2: free above it), every head
// hydrostatic at the start (the heads of the boundary list included); every
// step listed.
Model ground(int icon1, double level, int steps) {
    Model m = Model::grid(2, 4, 2.0, 4.0);
    m.icon1 = icon1;
    m.gravity = true;
    m.dtime = 0.1;
    m.etime = 0.1 * steps - 0.05;  // the steps end at 0.1, 0.2, ...
    m.wtheta = 1.0;
    m.nstep = steps;
    m.outstep.clear();
    for (int k = 1; k <= steps; ++k) m.outstep.push_back(k);
    m.dismax = 1.0;
    m.iseep[1] = 1;
    m.iseep[3] = 0;
    m.iseep[4] = 1;
    m.wline_c = level;
    m.wline_mode = 1;
    for (int j = 0; j <= 4; ++j)
        for (int i = 0; i <= 2; ++i) {
            if (j == 0) m.bounds.push_back({m.node(i, j), level, i == 0 ? 5 : 1, 0.0});
            else if (i != 1) m.bounds.push_back({m.node(i, j), level - j, 2, 90.0});
        }
    m.rain.assign(static_cast<std::size_t>(steps), 0.0);
    m.levels.assign(static_cast<std::size_t>(steps), level);
    return m;
}

struct WaterRun {
    testutil::TempDir dir;
    testutil::RunResult r;
};

void run_model(WaterRun& run, const Model& m, int threads = 1) {
    m.write(run.dir);
    run.r = seepage_test::run(run.dir, threads);
}

}  // namespace

// With no rain and a water level that stays where it is, the seepage state
// of the dynamic steps stays hydrostatic: every node keeps the hydraulic head
// of the water level (also on the moving geometry of the finite deformation
// analysis), c.dat shows the suction law of the hydrostatic heads at every
// step, the saturated part carries the buoyancy of its pore water and the AVS
// blocks show the element heads, Se and the cohesion with suction.
TEST(DynamicWater, HydrostaticGroundStaysHydrostatic) {
    for (int icon1 : {-5, 5}) {
        SCOPED_TRACE("icon(1) = " + std::to_string(icon1));
        // The finite deformation analysis lets the ground settle by some
        // 1e-5 per step: the seepage step runs on the geometry of the step
        // start, while the tables of the close show the moved nodes.
        const double tol = icon1 == -5 ? 1e-6 : 1e-4;
        const double htol = icon1 == -5 ? 1e-12 : 1e-4;
        const int steps = 3;
        Model m = ground(icon1, 2.0, steps);
        WaterRun run;
        run_model(run, m);
        ASSERT_EQ(run.r.status, 0) << run.r.err;

        // The node table at every step: hydraulic head 2 everywhere.
        const auto nodes = read_tables(run.dir.read("fort.17"));
        ASSERT_EQ(nodes.size(), static_cast<std::size_t>(steps));
        for (int k = 0; k < steps; ++k) {
            EXPECT_EQ(nodes[k].step, k + 1);
            ASSERT_EQ(nodes[k].rows.size(), 15u);
            for (const auto& r : nodes[k].rows) EXPECT_NEAR(r[2], 2.0, htol);
        }

        // c.dat: one call per step, every element logged, the suction law of
        // the hydrostatic centre head 2 - y (unit squares: y = 0.5 .. 3.5).
        const auto calls = read_cdat(run.dir.read("c.dat"));
        ASSERT_EQ(calls.size(), static_cast<std::size_t>(steps));
        for (int k = 0; k < steps; ++k) {
            EXPECT_EQ(calls[k].step, k + 1);
            ASSERT_EQ(calls[k].records.size(), 8u);
            for (int e = 1; e <= 8; ++e) {
                const double h = 2.0 - (0.5 + (e - 1) / 2);
                expect_record(calls[k].records[e - 1], suction_law(e, h, m.mats[0], 10.0, 30.0), tol,
                              "step " + std::to_string(k + 1) + " element " + std::to_string(e));
            }
        }
        // Below the water table the cohesion is c' (element 3, h = 0.5);
        // above it suction raises it (element 5, h = -0.5).
        EXPECT_EQ(calls[0].records[2].c, 10.0);
        EXPECT_GT(calls[0].records[4].c, 10.0);

        // The water force of the first pass of step 1: the interior node at
        // (1, 1), below the water table, carries the buoyancy of its unit
        // cell, 9.8 upwards, and no horizontal force.
        const std::string result = run.dir.read("result.d");
        const auto at = result.find("Water Body force vector (& Void water pressure)");
        ASSERT_NE(at, std::string::npos);
        const auto ls = lines_of(result.substr(at));
        ASSERT_GT(ls.size(), 5u);
        EXPECT_EQ(ls[4].substr(0, 5), "    5");
        EXPECT_EQ(ls[4].substr(50, 15), "    0.98000E+01") << ls[4];
        EXPECT_NEAR(std::stod(ls[4].substr(35, 15)), 0.0, 1e-12) << ls[4];

        // "Water line and time.d": one row per step at the level 2.
        const auto levels = read_levels(run.dir.read("Water line and time.d"));
        ASSERT_EQ(levels.size(), static_cast<std::size_t>(steps));
        for (int k = 0; k < steps; ++k) {
            EXPECT_EQ(levels[k].step, k + 1);
            EXPECT_EQ(levels[k].dt, 0.1);
            EXPECT_NEAR(levels[k].time, 0.1 * (k + 1), 1e-12);
            EXPECT_EQ(levels[k].level, 2.0);
        }
        // "Water line.d" holds the water levels in the finite deformation
        // analysis only.
        const std::string wl = run.dir.read("Water line.d");
        if (icon1 == 5) EXPECT_EQ(lines_of(wl).size(), static_cast<std::size_t>(1 + steps));
        else EXPECT_EQ(wl, "");

        // The last AVS block: element values 7 to 10 are the pressure head,
        // the total head, Se and the cohesion with suction.
        const auto avs = lines_of(run.dir.read("AVS.inp"));
        std::size_t last = 0;
        for (std::size_t i = 0; i < avs.size(); ++i)
            if (avs[i] == " element,") last = i;
        ASSERT_EQ(avs.size(), last + 9);
        for (int e = 1; e <= 8; ++e) {
            std::istringstream in(avs[last + e]);
            int n;
            std::vector<double> v(10);
            in >> n;
            for (double& x : v) in >> x;
            const double h = 2.0 - (0.5 + (e - 1) / 2);
            EXPECT_NEAR(v[6], h, tol) << e;
            EXPECT_NEAR(v[7], 2.0, tol) << e;
            EXPECT_NEAR(v[8], vg_se(h, m.mats[0]), tol) << e;
            EXPECT_NEAR(v[9], calls.back().records[e - 1].c, 1e-5) << e;
        }
    }
}

// A slope drained to a low water table and then flooded: the water level
// rises from 1 to 3 over four steps and stays. The cohesion of each element
// follows the suction law of its centre head at every step (the hand
// calculation from the nodal heads of the seepage table, which are the heads
// c.dat saw: with theta = 1 the Wilson-point heads are the step-end heads),
// falls while the water rises and returns to c' where the element floods;
// once the level has stood still the heads are hydrostatic and so is the
// strength.
TEST(DynamicWater, RisingWaterTakesTheSuctionCohesion) {
    Model m = ground(-5, 1.0, 6);
    // A slope: the ground surface falls from 4 on the left to 3 on the right.
    for (int j = 0; j <= 4; ++j)
        for (int i = 0; i <= 2; ++i) m.nodes[m.node(i, j) - 1].second = (4.0 - 0.5 * i) * j / 4.0;
    for (auto& [node, head, kind, angle] : m.bounds) head = 1.0 - m.nodes[node - 1].second;
    m.mats[0].ks = 100.0;  // a draining soil: the heads keep up with the level
    m.mats[0].Alf = 1.0;   // and a strong suction above it
    m.levels = {1.5, 2.0, 2.5, 3.0, 3.0, 3.0};
    WaterRun run;
    run_model(run, m);
    ASSERT_EQ(run.r.status, 0) << run.r.err;

    const auto calls = read_cdat(run.dir.read("c.dat"));
    const auto nodes = read_tables(run.dir.read("fort.17"));
    ASSERT_EQ(calls.size(), 6u);
    ASSERT_EQ(nodes.size(), 6u);
    // Element 5 (left column, third row) and element 7 (left column, top).
    auto centre = [&](const std::vector<double>& values, int e) {
        const int i = (e - 1) % 2, j = (e - 1) / 2;
        return (values[m.node(i, j) - 1] + values[m.node(i + 1, j) - 1] + values[m.node(i + 1, j + 1) - 1] +
                values[m.node(i, j + 1) - 1]) /
               4.0;
    };
    std::vector<double> heads(15), ys(15);
    for (int k = 0; k < 6; ++k) {
        for (int n = 0; n < 15; ++n) {
            heads[n] = nodes[k].rows[n][0];
            ys[n] = nodes[k].rows[n][1];
        }
        ASSERT_EQ(calls[k].records.size(), 8u);
        for (int e : {5, 7})
            expect_record(calls[k].records[e - 1], suction_law(e, centre(heads, e), m.mats[0], 10.0, 30.0), 1e-6,
                          "step " + std::to_string(k + 1) + " element " + std::to_string(e));
        // After the level has stood for two steps: hydrostatic at level 3.
        if (k == 5)
            for (int e : {5, 7})
                expect_record(calls[k].records[e - 1], suction_law(e, 3.0 - centre(ys, e), m.mats[0], 10.0, 30.0),
                              1e-4, "hydrostatic, element " + std::to_string(e));
    }
    // Element 7 stays above the water but loses its suction strength step by
    // step while the water rises; element 5 is flooded from step 3 on and
    // keeps c' from then on.
    for (int k = 1; k < 4; ++k) EXPECT_LT(calls[k].records[6].c, calls[k - 1].records[6].c) << k;
    EXPECT_GT(calls[0].records[4].c, 10.0);
    EXPECT_LT(calls[0].records[4].s, 0.0);
    for (int k = 2; k < 6; ++k) {
        EXPECT_EQ(calls[k].records[4].c, 10.0) << k;
        EXPECT_GT(calls[k].records[4].s, 0.0) << k;
    }
    EXPECT_GT(calls[5].records[6].c, 10.0);
}

// Rain on a stiff ground (infinitesimal deformation, nothing cut): the
// seepage tables and histories of the dynamic analysis follow those of the
// seepage analysis of the same model step by step. Where they may differ the
// rules of the two drivers differ:
//  - a seepage run starts the Picard iteration of each later step from the
//    heads extrapolated from the two last steps (1.5 h(n) - 0.5 h(n-1) for
//    the soil-water state, 2 h(n) - h(n-1) for the rain limiter), while the
//    dynamic analysis calls one seepage step at a time, which starts from the
//    heads of the last step; both iterate to the same tolerance, so the heads
//    agree to about the tolerance ("Non-linear converge", tight here) from
//    step 2 on, and exactly in step 1;
//  - the dynamic analysis passes its current relaxation weight, which it
//    halves in a step whose coordinate loop diverges (not here: the ground
//    does not move) and restores after every step;
//  - the seepage listing (unit 13) counts different iterations.
// The dynamic run is byte-identical with 1 and 3 threads, every file.
TEST(DynamicWater, RainFollowsTheSeepageAnalysis) {
    Model m = Model::grid(2, 4, 2.0, 4.0);
    m.gravity = true;
    m.coh = 1000.0;
    m.nlconv = 1e-9;
    m.dtime = 10.0;
    m.etime = 45.0;
    m.wtheta = 1.4;
    m.nstep = 5;
    m.dismax = 100.0;
    m.outstep = {1, 2, 3, 5};
    m.outnode = {14};
    m.outelem = {7};
    m.iseep[1] = 1;
    m.iseep[2] = 1;
    m.iseep[3] = 0;
    m.wline_c = 1.0;
    m.wline_mode = 1;
    for (int i = 0; i <= 2; ++i) m.bounds.push_back({m.node(i, 0), 1.0, 1, 0.0});
    m.rain_edges = {{m.node(0, 4), m.node(1, 4)}, {m.node(1, 4), m.node(2, 4)}};
    m.rain = {5e-4, 5e-4, 5e-4, 5e-4, 5e-4};
    m.levels.assign(5, 0.0);

    WaterRun seepage, dyn, dyn3;
    m.icon1 = 2;
    run_model(seepage, m);
    m.icon1 = -5;
    run_model(dyn, m, 1);
    run_model(dyn3, m, 3);
    ASSERT_EQ(seepage.r.status, 0) << seepage.r.err;
    ASSERT_EQ(dyn.r.status, 0) << dyn.r.err;
    ASSERT_EQ(dyn3.r.status, 0) << dyn3.r.err;
    expect_same_files(dyn.dir, dyn3.dir);

    for (const char* file : {"fort.16", "fort.17", "file_node_Ph 014.dat", "file_element_Se & Ph 007.dat"}) {
        SCOPED_TRACE(file);
        const std::string a = seepage.dir.read(file), b = dyn.dir.read(file);
        const auto la = lines_of(a), lb = lines_of(b);
        ASSERT_EQ(la.size(), lb.size());
        ASSERT_FALSE(la.empty());
        for (std::size_t i = 0; i < la.size(); ++i) {
            if (la[i] == lb[i]) continue;
            // Only numbers differ, and only slightly.
            std::istringstream sa(la[i]), sb(lb[i]);
            std::string ta, tb;
            while (sa >> ta) {
                ASSERT_TRUE(static_cast<bool>(sb >> tb)) << lb[i];
                if (ta == tb) continue;
                const double x = std::stod(ta), y = std::stod(tb);
                EXPECT_NEAR(x, y, 1e-8 * std::max(1.0, std::fabs(x))) << la[i] << "\n" << lb[i];
            }
        }
    }
    // Step 1 starts both iterations from the same heads: its tables agree to
    // the last digit.
    const auto ta = read_tables(seepage.dir.read("fort.17")), tb = read_tables(dyn.dir.read("fort.17"));
    ASSERT_EQ(ta.size(), 4u);
    ASSERT_EQ(tb.size(), 4u);
    EXPECT_EQ(ta[0].rows, tb[0].rows);
    for (std::size_t k = 0; k < ta.size(); ++k) {
        EXPECT_EQ(ta[k].step, tb[k].step);
        EXPECT_EQ(ta[k].time, tb[k].time);
    }
    // The rain has wetted the surface: the top heads have risen above the
    // initial -3 at every listed step.
    for (const auto& t : tb) EXPECT_GT(t.rows[13][0], -3.0 + 1e-3);
}

// Cut steps with ground water: every cut step adds one step to the step
// count however often it is cut, the water levels of a repeated step start
// again from the step-start copy, so each cut step inserts exactly one
// level, that of the shortened step interpolated in time, and the runs are
// byte-identical with 1 and 3 threads. Two ways to cut, both in the finite
// deformation analysis:
//  - the displacement limit of the step close (a settling ground under rain
//    and a rising water level): "GOTO 100" shows the count before it grows,
//    the steps past the five rain strengths take no rain, with one warning,
//    and the output list 2, 4, 6 stays as it is: each of those steps gets
//    one listing, one seepage table and one history row;
//  - the trial update, where the bottom row of elements of a liquid column
//    (no strength, no volume penalty) falling freely under gravity would turn
//    over: the count has grown before "GOTO 100", the output list of every
//    step grows with the count (a seepage table, a c.dat block and a history
//    row for every accepted step), and the first attempt has already run
//    its seepage step with the shortened step and re-sampled the levels,
//    which the repeat must not do again.
TEST(DynamicWater, CutStepsGrowTheStepCountAndTheTables) {
    for (const bool trial : {false, true}) {
        SCOPED_TRACE(trial ? "trial-update cuts" : "step-close cuts");
        Model m = ground(5, trial ? 0.0 : 1.0, trial ? 8 : 5);
        m.outnode = {14};
        const int nstep0 = m.nstep;
        if (trial) {
            m.etime = 0.325;  // three steps, then three cut ones
            m.levels = {0.2, 0.4, 0.6, 0.8, 1.0, 1.2, 1.4, 1.6};
            m.coh = m.fai = m.psi = m.penalty = 0.0;
        } else {
            m.etime = 0.25;
            m.levels = {1.0, 1.2, 1.4, 1.6, 1.8};
            m.dismax = 2e-5;  // the settling ground passes it from step 2 on
            m.outstep = {2, 4, 6};
            m.iseep[2] = 1;
            m.rain_edges = {{m.node(0, 4), m.node(1, 4)}, {m.node(1, 4), m.node(2, 4)}};
            m.rain.assign(5, 1e-5);
        }
        WaterRun run, run3;
        run_model(run, m, 1);
        run_model(run3, m, 3);
        ASSERT_EQ(run.r.status, 0) << run.r.err;
        expect_same_files(run.dir, run3.dir);

        // The cuts in "result.d": the step of each "GOTO 100" record, the
        // step count it shows and the reduced time step.
        struct Goto {
            int step, nstep;
            double dt;
        };
        std::vector<Goto> gotos;
        int step = 0;
        for (const std::string& l : lines_of(run.dir.read("result.d"))) {
            if (l.rfind(" *STEP", 0) == 0) step = std::stoi(l.substr(6, 8));
            if (l.rfind("GOTO 100", 0) == 0)
                gotos.push_back({step, std::stoi(l.substr(8, 10)), std::stod(l.substr(18))});
        }
        ASSERT_GE(gotos.size(), 2u);
        std::map<int, int> cuts;  // attempts cut, by step
        for (const Goto& g : gotos) {
            // One step more for every step cut so far (this one included
            // once the count has grown for it).
            const bool grown = trial || cuts.count(g.step);
            EXPECT_EQ(g.nstep, nstep0 + static_cast<int>(cuts.size()) + (grown && !cuts.count(g.step) ? 1 : 0))
                << g.step;
            ++cuts[g.step];
        }
        const int nstep = nstep0 + static_cast<int>(cuts.size());

        // One water-level row per accepted step, with its step length (the
        // cut one where the step was cut), the elapsed time and the level.
        const auto rows = read_levels(run.dir.read("Water line and time.d"));
        ASSERT_GT(rows.size(), 2u);
        std::vector<double> planned(m.levels);  // the levels of the steps to come
        double time = 0.0;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const int s = static_cast<int>(k) + 1;
            const LevelRow& r = rows[k];
            EXPECT_EQ(r.step, s);
            double dt = 0.1;
            for (const Goto& g : gotos)
                if (g.step == s) dt = g.dt;
            EXPECT_DOUBLE_EQ(r.dt, dt) << s;
            time += r.dt;
            EXPECT_NEAR(r.time, time, 1e-12) << s;
            // A shortened step ends at the level interpolated between the
            // level before it (0 before the first step) and the planned one;
            // the planned levels move one step on.
            if (cuts.count(s)) {
                const double before = s == 1 ? 0.0 : planned[static_cast<std::size_t>(s) - 2];
                planned.insert(planned.begin() + (s - 1),
                               before + (planned[static_cast<std::size_t>(s) - 1] - before) / 0.1 * dt);
            }
            EXPECT_NEAR(r.level, planned[static_cast<std::size_t>(std::min<int>(s, planned.size())) - 1], 1e-12) << s;
        }
        // "Water line.d" holds the levels of the last seepage step: nstep of
        // them.
        const auto wl = lines_of(run.dir.read("Water line.d"));
        ASSERT_EQ(wl.size(), static_cast<std::size_t>(1 + nstep));
        EXPECT_EQ(std::stoi(wl[0].substr(8, 10)), static_cast<int>(rows.size())) << wl[0];
        EXPECT_EQ(std::stoi(wl[0].substr(53, 10)), nstep) << wl[0];
        for (int i = 1; i <= nstep; ++i)
            EXPECT_NEAR(std::stod(wl[i].substr(10)), planned[static_cast<std::size_t>(i) - 1],
                        5e-7 * std::fabs(planned[static_cast<std::size_t>(i) - 1]))
                << wl[i];

        // The listed steps, each once: their step listings, seepage tables
        // and history rows.
        std::vector<int> listed;
        for (int k = 1; k <= static_cast<int>(rows.size()); ++k)
            if (trial || k % 2 == 0) listed.push_back(k);
        if (!trial) {
            ASSERT_GE(rows.size(), 6u);
            listed.resize(3);
        }
        std::vector<int> listings;
        const auto result = lines_of(run.dir.read("result.d"));
        for (std::size_t k = 0; k + 1 < result.size(); ++k)
            if (result[k] == "step") listings.push_back(std::stoi(result[k + 1]));
        EXPECT_EQ(listings, listed);
        const auto tables = read_tables(run.dir.read("fort.17"));
        ASSERT_EQ(tables.size(), listed.size());
        for (std::size_t k = 0; k < tables.size(); ++k) {
            EXPECT_EQ(tables[k].step, listed[k]);
            EXPECT_NEAR(std::stod(tables[k].time), rows[static_cast<std::size_t>(listed[k]) - 1].time, 1e-10);
        }
        // (A run whose first listed step is not step 1 has no history file
        // opened by name: the rows go to the unit's default file.)
        if (trial) EXPECT_EQ(lines_of(run.dir.read("file_node_Ph 014.dat")).size(), listed.size() + 1);
        else EXPECT_EQ(lines_of(run.dir.read("fort.1301")).size(), listed.size());
        // c.dat: one call per attempt, those of a listed step with its
        // elements.
        std::vector<int> want, got;
        for (int k = 1; k <= static_cast<int>(rows.size()); ++k)
            for (int a = 0; a <= (cuts.count(k) ? cuts[k] : 0); ++a) want.push_back(k);
        for (const CdatCall& c : read_cdat(run.dir.read("c.dat"))) {
            got.push_back(c.step);
            const bool on_list = std::find(listed.begin(), listed.end(), c.step) != listed.end();
            EXPECT_EQ(c.records.size(), on_list ? 8u : 0u) << c.step;
        }
        EXPECT_EQ(got, want);

        // The steps past the five rain strengths take none, with one warning.
        if (!trial) {
            const std::string warning =
                "Warning: time step 6 is past the rain table (5 strengths); no rain from here on";
            const auto at = run.r.out.find(warning);
            EXPECT_NE(at, std::string::npos) << run.r.out;
            EXPECT_EQ(run.r.out.find("past the rain table", at + warning.size()), std::string::npos);
        }
    }
}

// "Calculate force by pressure head": the magnitudes of Load 1 become the
// forces of the boundary pressure heads of its nodes, 9.80665 h at the angle
// of the node in the seepage input, in the direction of the magnitude as
// read. Water ponds 0.5 deep on a saturated ground; the surface nodes carry
// Load 1 (read as (1, -1) each), the middle one at an angle of 30 degrees.
TEST(DynamicWater, BoundaryPressureHeadsLoadTheSurface) {
    Model m = ground(-5, 4.5, 2);
    m.iseep[4] = 0;
    m.iseep[5] = 1;
    m.bounds.clear();
    for (int i = 0; i <= 2; ++i) m.bounds.push_back({m.node(i, 0), 4.5, 1, 0.0});
    for (int i = 0; i <= 2; ++i) m.bounds.push_back({m.node(i, 4), 0.5, 1, i == 1 ? 30.0 : 0.0});
    m.icon4 = 1;
    m.segs1 = {{13, 14}, {14, 15}};
    m.vals1 = {{13, 1.0, -1.0}, {14, 1.0, -1.0}, {15, 1.0, -1.0}};
    WaterRun run;
    run_model(run, m);
    ASSERT_EQ(run.r.status, 0) << run.r.err;

    const double p = 9.80665 * 0.5;
    // "POWER.d": the load of node 14 (row nseg1 of the loaded line) at every
    // step.
    const auto power = lines_of(run.dir.read("POWER.d"));
    ASSERT_EQ(power.size(), 3u);
    for (int k = 1; k <= 2; ++k) {
        std::istringstream in(power[static_cast<std::size_t>(k)]);
        double t, fx, fy;
        in >> t >> fx >> fy;
        EXPECT_NEAR(t, 0.1 * k, 1e-12);
        EXPECT_NEAR(fx, p * std::sin(30.0 * kDeg), 1e-9);
        EXPECT_NEAR(fy, -p * std::cos(30.0 * kDeg), 1e-9);
    }
    // The node values of the force-condition table: node 13 (on a roller,
    // no x equation) gets only its vertical force.
    const std::string result = run.dir.read("result.d");
    const auto at = result.find("Magnitude of load / Enforced displacement", result.find("Deformation force condition"));
    ASSERT_NE(at, std::string::npos);
    const auto ls = lines_of(result.substr(at));
    EXPECT_EQ(ls[2], "     13         0.00000E+00        -0.49033E+01");
    EXPECT_EQ(ls[3], "     14         0.24517E+01        -0.42464E+01");
    EXPECT_EQ(ls[4], "     15         0.00000E+00        -0.49033E+01");
}


// A repeated step runs its seepage step from the state of the step start.
// The water table of a ground at rest (hydrostatic at level 1) is raised to
// 3 at the bottom at time 0, and the water rises fast (ks = 1). The first
// step is cut by ten and repeated, and its heads at the end of the cut step
// are those of a run whose time step is the cut one from the start (and
// which is not cut), to the iteration tolerance and beyond: the repeat
// advances the water from the step start, not from where the cut attempt
// left it. Two ways to cut:
//  - the displacement limit of the step close: the settlement of a step of
//    0.1 passes "Allow dis max value", one of 0.01 not; the first attempt
//    has advanced the water by 0.1 (the heads of the repeat would be off by
//    up to 0.5, 60 % at mid-height);
//  - the trial update, in the finite deformation analysis of a ground
//    without strength, whose bottom row a trial step of 1 turns over, one of
//    0.1 not; the first attempt has advanced the water by the cut step
//    already (the repeat would double it).
TEST(DynamicWater, RepeatedStepStartsItsSeepageAgain) {
    struct Case {
        bool trial;
        double dt, top;  // the step as read, the top pressure head after a tenth of it
    };
    for (const Case& c : {Case{false, 0.1, -2.0657}, Case{true, 1.0, -1.1777}}) {
        SCOPED_TRACE(c.trial ? "trial-update cut" : "step-close cut");
        std::vector<SeepageTable> tables[2];
        for (const bool cut : {true, false}) {
            Model m = ground(c.trial ? 5 : -5, 1.0, 5);
            m.iseep[4] = 0;
            m.bounds.clear();
            for (int i = 0; i <= 2; ++i) m.bounds.push_back({m.node(i, 0), 3.0, 1, 0.0});
            m.mats[0].ks = 1.0;
            // A weight at which the first attempt does not swing: a halved
            // weight would also weight the seepage step of the repeat.
            m.kasoku = 0.1;
            m.dtime = cut ? c.dt : c.dt / 10.0;
            m.etime = c.dt / 20.0;  // one step
            m.dismax = c.trial ? 100.0 : 3e-6;
            if (c.trial) m.coh = m.fai = m.psi = m.penalty = 0.0;
            WaterRun run;
            run_model(run, m);
            ASSERT_EQ(run.r.status, 0) << run.r.err;
            const std::string result = run.dir.read("result.d");
            EXPECT_EQ(result.find("GOTO 100") != std::string::npos, cut);
            EXPECT_EQ(result.find("falseupdate to row.lt.0") != std::string::npos, cut && c.trial);
            tables[cut] = read_tables(run.dir.read("fort.17"));
            ASSERT_EQ(tables[cut].size(), 1u);
            EXPECT_NEAR(std::stod(tables[cut][0].time), c.dt / 10.0, 1e-12);
        }
        const auto& a = tables[1][0].rows;
        const auto& b = tables[0][0].rows;
        ASSERT_EQ(a.size(), 15u);
        ASSERT_EQ(b.size(), 15u);
        for (std::size_t n = 0; n < 15; ++n)
            EXPECT_NEAR(a[n][0], b[n][0], 1e-6 * std::fabs(b[n][0])) << "node " << n + 1;
        EXPECT_NEAR(b[13][0], c.top, 1e-3);  // the top has risen from -3
    }
}
