// The seepage flow driver against exact and published results: hydrostatic
// equilibrium, steady confined flow through a rectangle, and the
// infiltration benchmark of Celia, Bouloutas and Zarba (1990).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/stop.hpp"
#include "seepage/seepage_stops.hpp"
#include "seepage_harness.hpp"
#include "seepage_model_file.hpp"
#include "test_util.hpp"

using namespace geo;
using seepage_harness::Ground;
using seepage_harness::Soil;

namespace {

const Soil kLoam{1e-3, 1e-4, 0.43, 0.08, 0.036, 1.56};

}  // namespace

// Water table at the bottom (h = 0 prescribed there), h = -y above it, no
// rain: the column is in equilibrium, so the heads stay h = -y and no water
// moves.
TEST(SeepageFlow, HydrostaticColumnStaysAtRest) {
    Ground g(2, 10, 1.0, 5.0, kLoam);
    for (int i = 0; i <= 2; ++i) g.fix(g.node(i, 0), 0.0);
    for (int n = 1; n <= g.m.c.npm; ++n)
        if (g.s.hb0(n, 2) == 0.0) g.m.ph(n) = -g.y(n);
    g.steps(4, 3600.0);
    testutil::TempDir dir;
    g.run(dir.path);
    for (int n = 1; n <= g.m.c.npm; ++n) EXPECT_NEAR(g.rs.ph(n), -g.y(n), 1e-10) << n;
}

// Saturated rectangle between two reservoirs: total head 12 on the left and
// 11 on the right, no flow through top and bottom. The steady head is linear
// in x, which bilinear elements represent exactly.
TEST(SeepageFlow, ConfinedFlowGivesTheLinearHead) {
    Ground g(8, 4, 4.0, 2.0, Soil{2e-3, 0.0, 0.4, 0.1, 0.5, 2.0});
    const double HL = 12.0, HR = 11.0, L = 4.0;
    for (int j = 0; j <= 4; ++j) {
        g.fix(g.node(0, j), HL - g.y(g.node(0, j)));
        g.fix(g.node(8, j), HR - g.y(g.node(8, j)));
    }
    for (int n = 1; n <= g.m.c.npm; ++n)
        if (g.s.hb0(n, 2) == 0.0) g.m.ph(n) = 10.0;
    g.steps(1, 1.0);  // Ss = 0 and saturated: no storage, one step is steady
    testutil::TempDir dir;
    g.run(dir.path);
    for (int n = 1; n <= g.m.c.npm; ++n)
        EXPECT_NEAR(g.rs.ph(n) + g.y(n), HL + (HR - HL) * g.x(n) / L, 1e-12) << n;
}

// Celia, Bouloutas and Zarba (1990, Water Resources Research 26(7)), the
// infiltration test with the New Mexico soil: a 100 cm column at h = -1000
// cm, the top held at h = -75 cm from t = 0 (the bottom at -1000 cm);
// ks = 0.00922 cm/s, theta_s = 0.368, theta_r = 0.102, alpha = 0.0335 /cm,
// n = 2. After 24 h the published dense-grid profile runs from -75 cm at the
// top through about -80 cm at 20 cm depth and -100 cm at 40 cm depth into a
// sharp wetting front at about 56.5 cm depth (where h passes -500 cm), below
// which the column is undisturbed. A column of 50 elements with one-minute
// steps reproduces it within about a centimetre.
TEST(SeepageFlow, CeliaInfiltrationFrontAfterOneDay) {
    const int ny = 50;
    Ground g(1, ny, 1.0, 100.0, Soil{0.00922, 0.0, 0.368, 0.102, 0.0335, 2.0});
    for (int i = 0; i <= 1; ++i) {
        g.fix(g.node(i, 0), -1000.0);
        g.fix(g.node(i, ny), -75.0);
    }
    for (int n = 1; n <= g.m.c.npm; ++n)
        if (g.s.hb0(n, 2) == 0.0) g.m.ph(n) = -1000.0;
    g.m.p.nlconv = 1e-6;
    g.steps(1440, 60.0);
    testutil::TempDir dir;
    g.run(dir.path);
    auto head_at_depth = [&](double d) { return g.rs.ph(g.node(0, static_cast<int>(std::lround((100.0 - d) / 2.0)))); };
    double front = 0.0;
    for (int j = ny; j > 0 && front == 0.0; --j) {
        const double a = g.rs.ph(g.node(0, j)), b = g.rs.ph(g.node(0, j - 1));
        if (a >= -500.0 && b < -500.0) front = 100.0 - (g.y(g.node(0, j)) - (a + 500.0) / (a - b) * 2.0);
    }
    EXPECT_NEAR(front, 56.5, 1.5);
    EXPECT_NEAR(head_at_depth(20.0), -80.3, 1.0);
    EXPECT_NEAR(head_at_depth(40.0), -100.4, 2.0);
    EXPECT_NEAR(head_at_depth(70.0), -1000.0, 1.0);
    for (int i = 0; i <= 1; ++i) EXPECT_EQ(g.rs.ph(g.node(i, ny)), -75.0);
}

namespace {

// Runs g and returns the stop it ends with (status 0 and an empty message
// when it ends normally).
RunStop run_to_stop(Ground& g, const testutil::TempDir& dir) {
    try {
        g.run(dir.path);
    } catch (const RunStop& s) {
        return s;
    }
    return RunStop("", 0);
}

}  // namespace

// A step that does not converge stops at the iteration cap with a message
// naming the step (a tolerance below zero can never be met).
TEST(SeepageFlow, IterationCapStopsTheRun) {
    Ground g(1, 3, 1.0, 3.0, kLoam);
    g.fix(g.node(0, 0), 0.0);
    g.fix(g.node(1, 0), 0.0);
    for (int n = 3; n <= g.m.c.npm; ++n) g.m.ph(n) = -1.0;
    g.m.p.nlconv = -1.0;
    g.steps(2, 60.0);
    testutil::TempDir dir;
    RunStop s = run_to_stop(g, dir);
    EXPECT_EQ(s.status(), 1);
    EXPECT_NE(std::string(s.what()).find("step 1: no convergence in 1000 Picard iterations"), std::string::npos)
        << s.what();
    // The likely input follows on standard error only.
    EXPECT_NE(std::string(s.what()).find(")\nMost likely cause: \"Non-linear converge\" is -1 (MAIN PARAMETER): a "
                                         "negative tolerance is never met"),
              std::string::npos)
        << s.what();
    const std::string listing = dir.read("fort.13");
    EXPECT_NE(listing.find(" * step    1* it. no 1000 Residual error"), std::string::npos);
    EXPECT_NE(listing.find("no convergence in 1000 Picard iterations"), std::string::npos);
    EXPECT_EQ(listing.find("Most likely cause"), std::string::npos);
}

// What the stop at the iteration cap names as the likely input, from the
// residual errors of the step: the tolerance when it cannot be met or lies
// below what the arithmetic reaches, else the relaxation of the soil-water
// state.
TEST(SeepageFlow, IterationCapNamesTheLikelyInput) {
    Ground g(1, 1, 1.0, 1.0, kLoam);
    struct Case {
        double tol;
        std::vector<double> errors;
        const char* cause;
    };
    std::vector<double> stalled(1000, 3e-14), swinging(1000, 0.0);
    stalled[0] = 0.0;
    for (std::size_t k = 1; k < swinging.size(); ++k) swinging[k] = k % 2 ? 2e-3 : 3e-4;
    const Case cases[] = {
        {0.0, stalled, "\"Non-linear converge\" is 0 (MAIN PARAMETER): a tolerance of 0 is met only by an "
                       "iteration that repeats the previous heads exactly"},
        {1e-15, stalled, "\"Non-linear converge\" = 1E-15 (MAIN PARAMETER) is below what the arithmetic reaches "
                         "for this model: the residual error has stopped falling at about 3E-14"},
        {1e-4, swinging, "the soil-water state does not settle at this time step: the residual error still swings "
                         "between 0.0003 and 0.002 (tolerance \"Non-linear converge\" = 0.0001); a smaller "
                         "\"Kasoku coefficient\" (now 0.5"},
    };
    for (const Case& c : cases) {
        g.m.p.nlconv = c.tol;
        const std::string why = no_convergence_cause(g.m, c.errors, 60.0, 0.5);
        EXPECT_EQ(why.rfind("Most likely cause: ", 0), 0u) << why;
        EXPECT_NE(why.find(c.cause), std::string::npos) << why;
    }
}

// A free node whose equation is empty stops the run (status 2), and the
// message names the input that most likely empties it: a soil that neither
// conducts nor stores, a van Genuchten n so large that the soil dries out
// completely above a suction of 1/Alf, a sink that has drained the ground.
TEST(SeepageFlow, EmptyEquationNamesTheLikelyInput) {
    struct Case {
        Soil soil;
        double h0;
        const char* cause;
    };
    const Case cases[] = {
        {Soil{0.0, 0.0, 0.43, 0.08, 0.036, 1.56}, 1.0,
         "Most likely cause: seepage material 1 has ks = 0 and Ss = 0 (seepage material list)"},
        {Soil{1e-5, 1e-4, 0.4, 0.05, 1.0, 1e300}, -2.0,
         "Most likely cause: seepage material 1 has n = 1E+300 (seepage material list): with so large an n the van "
         "Genuchten curve is a step"},
        {Soil{1e-5, 1e-4, 0.4, 0.05, 1.0, 2.0, 0.5}, -1.0,
         "Most likely cause: the sink Sink = 0.5 of seepage material 1 (seepage material list) takes out more "
         "water than the ground can bring to it"},
    };
    for (const Case& c : cases) {
        Ground g(1, 5, 1.0, 5.0, c.soil);
        g.fix(1, 0.0);
        g.fix(2, 0.0);
        for (int n = 3; n <= g.m.c.npm; ++n) g.m.ph(n) = c.h0;
        g.steps(5, 3600.0);
        testutil::TempDir dir;
        RunStop s = run_to_stop(g, dir);
        EXPECT_EQ(s.status(), 2) << c.cause;
        const std::string what = s.what();
        EXPECT_NE(what.find("has an empty seepage equation: it belongs to no element, or its elements conduct and "
                            "store no water there"),
                  std::string::npos)
            << what;
        EXPECT_NE(what.find(std::string("so its head cannot be solved\n") + c.cause), std::string::npos) << what;
    }
}

// Heads that are not numbers stop the run instead of iterating forever.
TEST(SeepageFlow, NonFiniteResidualStopsTheRun) {
    Ground g(1, 3, 1.0, 3.0, kLoam);
    g.fix(g.node(0, 0), 0.0);
    g.fix(g.node(1, 0), 0.0);
    for (int n = 3; n <= g.m.c.npm; ++n) g.m.ph(n) = -1.0;
    g.m.ph(5) = std::numeric_limits<double>::infinity();
    g.steps(1, 60.0);
    testutil::TempDir dir;
    RunStop s = run_to_stop(g, dir);
    EXPECT_NE(s.status(), 0);
    EXPECT_NE(std::string(s.what()).find("not a finite number"), std::string::npos) << s.what();
    EXPECT_NE(std::string(s.what()).find("Most likely cause: the pressure head Infinity at node 5 at the start of "
                                         "the step"),
              std::string::npos)
        << s.what();
}

// Every node prescribed: nothing is solved, the heads are the prescribed
// ones, and an all-zero field that does not change has converged (0/0).
TEST(SeepageFlow, AllNodesPrescribed) {
    Ground g(2, 2, 1.0, 1.0, kLoam);
    for (int n = 1; n <= g.m.c.npm; ++n) g.fix(n, 0.0);
    g.steps(2, 10.0);
    testutil::TempDir dir;
    g.run(dir.path);
    for (int n = 1; n <= g.m.c.npm; ++n) EXPECT_EQ(g.rs.ph(n), 0.0);
    EXPECT_EQ(g.times.iterations, 4);  // two per step
    EXPECT_EQ(g.times.analyses, 0);
    EXPECT_NE(dir.read("fort.13").find(" * step    2* it. no    2 Residual error  0.0000000E+00\n"),
              std::string::npos);
}

// The solver keeps one analysis while the prescribed set stays the same.
TEST(SeepageFlow, OneAnalysisForAFixedBoundary) {
    Ground g(3, 6, 3.0, 6.0, kLoam);
    for (int i = 0; i <= 3; ++i) g.fix(g.node(i, 0), 0.0);
    for (int n = 1; n <= g.m.c.npm; ++n)
        if (g.s.hb0(n, 2) == 0.0) g.m.ph(n) = -2.0;
    g.steps(5, 600.0);
    testutil::TempDir dir;
    g.run(dir.path);
    EXPECT_GT(g.times.iterations, 10);
    EXPECT_EQ(g.times.analyses, 1);
}

// Rising water (the bottom held above the water table) reaches the surface:
// with the free-surface switch the surface nodes whose head turns
// non-negative become seepage-face nodes of head 0, and the steady field
// below them is the linear upward flow between bottom and surface.
TEST(SeepageFlow, FreeSurfaceSwitchMakesASeepageFace) {
    Ground g(2, 4, 2.0, 4.0, Soil{1e-3, 0.0, 0.4, 0.1, 0.5, 2.0});
    for (int i = 0; i <= 2; ++i) g.fix(g.node(i, 0), 6.0);  // total head 6 at the bottom, 4 at the surface
    for (int n = 1; n <= g.m.c.npm; ++n)
        if (g.s.hb0(n, 2) == 0.0) g.m.ph(n) = 1.0;
    g.m.ctl.iseep[6] = 1;
    g.m.c.nbph = 2;
    g.m.rsnode.resize(2, 2);
    g.m.rsnode(1, 1) = g.node(0, 4);
    g.m.rsnode(1, 2) = g.node(1, 4);
    g.m.rsnode(2, 1) = g.node(1, 4);
    g.m.rsnode(2, 2) = g.node(2, 4);
    g.steps(1, 1.0);
    testutil::TempDir dir;
    g.run(dir.path);
    for (int n = 1; n <= g.m.c.npm; ++n) {
        const double y = g.y(n);
        EXPECT_NEAR(g.rs.ph(n) + y, 6.0 - 2.0 * y / 4.0, 1e-12) << n;
    }
    for (int i = 0; i <= 2; ++i) EXPECT_EQ(g.rs.ph(g.node(i, 4)), 0.0);
}

namespace {

// File contents of a run directory without the elapsed-time records.
std::string without_elapsed(const std::string& text) {
    std::string out;
    std::size_t p = 0;
    while (p < text.size()) {
        std::size_t e = text.find('\n', p);
        if (e == std::string::npos) e = text.size();
        const std::string line = text.substr(p, e - p);
        if (line.find("\x8C\x76\x8E\x5A\x8E\x9E\x8A\xD4") == std::string::npos) out += line + "\n";
        p = e + 1;
    }
    return out;
}

seepage_test::Model rising_water(int nx, int ny) {
    seepage_test::Model m = seepage_test::Model::grid(nx, ny, nx * 1.0, ny * 1.0);
    m.mats[0] = {1e-3, 1e-4, 0.0, 0.43, 0.08, 0.036, 1.56};
    // Rain above the conductivity on the surface, a water level rising from
    // the bottom (reference node of kind 5 at the bottom left), listed nodes
    // and elements: every part of a step takes part.
    m.iseep = {0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i <= nx; ++i) m.bounds.push_back({m.node(i, 0), 0.0, i == 0 ? 5 : 1, 0.0});
    for (int i = 0; i < nx; ++i) m.rain_edges.push_back({m.node(i, ny), m.node(i + 1, ny)});
    m.levels = {0.6 * ny, 0.7 * ny, 0.8 * ny};
    m.rain = {2e-3, 2e-3, 0.0};
    m.wline_c = 0.5 * ny;
    m.wline_mode = 1;
    m.nstep = 3;
    m.outstep = {1, 3};
    m.outnode = {1, m.node(nx / 2, ny)};
    m.outelem = {5, nx * ny};
    m.dtime = 3600.0;
    m.nlconv = 1e-6;
    return m;
}

}  // namespace

// A whole run gives the same bytes in every output file for 1, 2, 3 and 8
// threads (the model is large enough for the parallel loops to fork).
TEST(SeepageFlow, WholeRunSameBytesForAnyThreadCount) {
    const seepage_test::Model model = rising_water(50, 41);
    std::map<std::string, std::string> ref;
    for (int threads : {1, 2, 3, 8}) {
        testutil::TempDir dir;
        model.write(dir);
        auto r = seepage_test::run(dir, threads);
        ASSERT_EQ(r.status, 0) << r.err;
        std::map<std::string, std::string> files;
        for (const auto& f : std::filesystem::directory_iterator(dir.path))
            files[f.path().filename().string()] = without_elapsed(dir.read(f.path().filename().string()));
        if (ref.empty()) {
            ref = files;
            EXPECT_NE(ref["fort.13"].find(" * step    3* it. no"), std::string::npos);
            EXPECT_EQ(ref.count("fort.16") + ref.count("fort.17") + ref.count("file_node_Ph 001.dat"), 3u);
            continue;
        }
        ASSERT_EQ(files.size(), ref.size()) << threads;
        for (const auto& [name, text] : ref) EXPECT_TRUE(files[name] == text) << name << " with " << threads << " threads";
    }
}

// A node of no element that is not prescribed has an empty equation: the run
// stops naming it rather than solving a system with one row too few.
TEST(SeepageFlow, NodeOutsideTheMeshStops) {
    seepage_test::Model m = seepage_test::Model::grid(2, 2, 2.0, 2.0);
    m.nodes.push_back({5.0, 0.0});  // node 10, fixed in the elastic analysis
    m.iseep = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    testutil::TempDir dir;
    m.write(dir);
    auto r = seepage_test::run(dir);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("Seepage flow, step 1: node 10 (coefficient head"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("has an empty seepage equation"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\nMost likely cause: node 10 is a corner of no element"), std::string::npos) << r.err;
}

// The one-step mode of the dynamic analysis: one step, istep and kout as
// they came, the element-centre Se and head at the Wilson point in ese and
// eph (free nodes wtheta h(n+1) - (wtheta - 1) h(n), prescribed nodes from
// their head), and in the finite deformation analysis "Water line.d" with
// the water levels.
TEST(SeepageFlow, OneStepModeHandsOverTheWilsonPoint) {
    Ground g(1, 4, 1.0, 4.0, kLoam);
    g.fix(g.node(0, 0), 0.5);
    g.fix(g.node(1, 0), 0.5);
    for (int n = 3; n <= g.m.c.npm; ++n) g.m.ph(n) = -1.0;
    g.steps(5, 600.0);
    g.s.wline(1) = 1.25;
    g.s.wline(5) = -0.5;
    g.m.ctl.icon[1] = 5;
    const FArray1<double> old = g.m.ph;
    RunState rs = RunState::start(g.m);
    rs.start_heads(g.m);
    testutil::TempDir dir;
    SeepagePass pass;
    pass.istep = 3;
    pass.last_step = 3;
    pass.kout = 2;
    pass.dtime = pass.dtime_in = 600.0;
    pass.kasoku = 0.5;
    pass.wtheta = 1.4;
    {
        const auto cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir.path);
        rec::Units units;
        {
            seepage_harness::QuietConsole quiet;
            RUN_SEEPAGE_FLOW(g.m, rs, g.m.xy, g.s, g.sys, pass, units);
            units.flush_all();
        }
        std::filesystem::current_path(cwd);
    }
    EXPECT_EQ(pass.istep, 3);
    EXPECT_EQ(pass.kout, 2);
    FArray1<double> hw(g.m.c.npm);
    for (int n = 1; n <= g.m.c.npm; ++n)
        hw(n) = g.s.hb0(n, 2) != 0.0 ? 1.4 * 0.5 - 0.4 * 0.5 : 1.4 * rs.ph(n) - 0.4 * old(n);
    FArray1<double> se, he, seA, heA;
    CALC_ELEMENT_SE(g.m, rs.ph, hw, se, he, seA, heA);
    for (int e = 1; e <= g.m.c.nem; ++e) {
        EXPECT_NEAR(g.s.eph(e), he(e), 1e-14) << e;
        EXPECT_NEAR(g.s.ese(e), se(e), 1e-14) << e;
    }
    EXPECT_NE(rs.ph(g.node(0, 4)), -1.0);
    EXPECT_EQ(dir.read("fort.13").find("* step    4"), std::string::npos);  // one step only
    EXPECT_EQ(dir.read("Water line.d"),
              "NSTEP =          3   TIME =   0.6000000E+03   STEP =          5\n"
              "         1  0.1250000E+01\n"
              "         2  0.0000000E+00\n"
              "         3  0.0000000E+00\n"
              "         4  0.0000000E+00\n"
              "         5 -0.5000000E+00\n");
}
