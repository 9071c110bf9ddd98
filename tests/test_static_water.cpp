// Ground water in the static analysis: the water forces against the boundary
// integral of the pore pressure, a saturated column under hydrostatic head,
// the cohesion raised by suction in "c.dat" and the K tables, the safety
// factor of a slope as the water table rises, and the Uw & Se input it
// rejects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "io/units.hpp"
#include "model/model.hpp"
#include "static/water.hpp"
#include "structures_model_file.hpp"
#include "test_util.hpp"

namespace {

using testutil::TempDir;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) out.push_back(l);
    return out;
}

std::string join(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

void gen(const TempDir& dir, const std::string& args) {
    ASSERT_EQ(testutil::run_in(dir, "'" GEO_TOOLS_DIR "/gen_model' " + args + " >gen.out 2>gen.err"), 0)
        << dir.read("gen.err");
}

// Index of the first line equal to `text` (lines.size() when none).
std::size_t find_line(const std::vector<std::string>& L, const std::string& text, std::size_t from = 0) {
    std::size_t k = from;
    while (k < L.size() && L[k] != text) ++k;
    return k;
}

double field(const std::string& line, std::size_t col, std::size_t w) {
    return std::strtod(line.substr(col, w).c_str(), nullptr);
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

const double kDeg = 0.017453292516666667;

const std::string kSisSir = std::string(19, ' ') + "---Sis---" + std::string(21, ' ') + "---Sir---  ";
const std::string kSePres = std::string(20, ' ') + "---Se---" + std::string(21, ' ') + "---Pres--- ";

// One element record of the Uw & Se block (I5,2E30.15).
std::string field_line(int e, double se, double h) {
    char b[80];
    std::snprintf(b, sizeof b, "%5d%30.15E%30.15E\n", e, se, h);
    return b;
}

// ---------------------------------------------------------------------------
// The water force of a constant pressure p on a quadrilateral is p times the
// integral of N_a n over its boundary: node a receives p/2 times the outward
// normals (dy, -dx) of its two edges, (y_next - y_prev, x_prev - x_next) / 2,
// and the forces of every element sum to zero. The 2 x 2 rule integrates it
// exactly, on distorted elements too.
TEST(WaterForces, BoundaryIntegralOfTheElementPressure) {
    using namespace geo;
    TempDir dir;
    Model m;
    m.c.npm = 6;
    m.c.nem = 2;
    m.c.nmat = 1;
    m.c.derive();
    m.allocate();
    const double xy[12] = {0.0, 0.0, 1.3, 0.2, 2.9, -0.1, 0.2, 1.1, 1.1, 1.4, 2.6, 0.9};
    for (int k = 0; k < 12; ++k) m.xy(k + 1) = xy[k];
    const int ie[2][4] = {{1, 2, 5, 4}, {2, 3, 6, 5}};
    for (int e = 1; e <= 2; ++e) {
        for (int a = 1; a <= 4; ++a) {
            m.ie(e, a) = ie[e - 1][a - 1];
            for (int d = 1; d <= 2; ++d) m.lm(e, a, d) = 2 * (ie[e - 1][a - 1] - 1) + d;
        }
        m.ie(e, 5) = 1;
    }
    for (int k = 1; k <= 12; ++k) m.nld(k) = k;
    m.outstep.vec() = {1};
    FArray1<double> p(2, 0.0);
    p(1) = 3.0;
    p(2) = 7.5;
    RunState rs = RunState::start(m);
    rs.bodyf.fill(1.0);  // the forces are added to what bodyf holds

    std::vector<double> expect(12, 0.0);
    for (int e = 0; e < 2; ++e)
        for (int a = 0; a < 4; ++a) {
            const int n = ie[e][a] - 1, nx = ie[e][(a + 1) % 4] - 1, pv = ie[e][(a + 3) % 4] - 1;
            expect[2 * n] += 0.5 * p(e + 1) * (xy[2 * nx + 1] - xy[2 * pv + 1]);
            expect[2 * n + 1] += 0.5 * p(e + 1) * (xy[2 * pv] - xy[2 * nx]);
        }
    {
        rec::Units u;
        rec::Unit& out = u.open(11, (dir / "listing.txt").string(), rec::Status::Replace);
        CALC_WATER_BODY_FORCE(m, rs, p, rs.vel, 1.0, out, 1, 1, 2);  // step 2 is not listed
        CALC_WATER_BODY_FORCE(m, rs, p, rs.vel, 1.0, out, 1, 1, 1);
    }
    double sx = 0.0, sy = 0.0;
    for (int k = 1; k <= 12; ++k) {
        EXPECT_NEAR(rs.bodyf(k), 1.0 + 2.0 * expect[static_cast<std::size_t>(k - 1)], 1e-12) << k;
        (k % 2 ? sx : sy) += rs.bodyf(k) - 1.0;
    }
    EXPECT_NEAR(sx, 0.0, 1e-12);
    EXPECT_NEAR(sy, 0.0, 1e-12);

    // One table, after the second call: the total and the water part of
    // that call.
    const std::vector<std::string> L = lines_of(dir.read("listing.txt"));
    ASSERT_EQ(L.size(), 4u + 6u);
    EXPECT_EQ(L[0], "");
    EXPECT_EQ(L[1], "   Water Body force vector (& Void water pressure)");
    EXPECT_EQ(L[2], "   " + std::string(47, '-'));
    EXPECT_EQ(L[3], "          - Bf x -       - Bf y -       - Uw x -       - Uw y -");
    const std::regex rx(R"(    \d( {3}[ -]0\.\d{5}E[+-]\d\d){4})");
    for (int n = 1; n <= 6; ++n) {
        const std::string& l = L[static_cast<std::size_t>(3 + n)];
        ASSERT_TRUE(std::regex_match(l, rx)) << l;
        EXPECT_EQ(std::atoi(l.substr(0, 5).c_str()), n);
        const double wx = expect[static_cast<std::size_t>(2 * n - 2)], wy = expect[static_cast<std::size_t>(2 * n - 1)];
        EXPECT_NEAR(field(l, 5, 15), 1.0 + 2.0 * wx, 1e-4 * (1.0 + std::abs(wx)));
        EXPECT_NEAR(field(l, 35, 15), wx, 1e-4 * std::abs(wx) + 1e-12);
        EXPECT_NEAR(field(l, 50, 15), wy, 1e-4 * std::abs(wy) + 1e-12);
    }
}

// A joint's water force u (L/2) T^T (1, 1) at each of the two points goes
// to its faster side with the sign of B (+ on the faster side, - on the
// other); a joint whose sides move at equal speed, or whose "Uw-dis" is a
// suction, receives nothing. The line runs at 30 degrees, length 2.
TEST(WaterForces, JointForceFollowsTheFasterSide) {
    using namespace geo;
    const double c30 = std::cos(30.0 * kDeg), s30 = std::sin(30.0 * kDeg);
    struct Case {
        const char* name;
        double vlow, vup, uw;
        double sign_low, sign_up;
    };
    const Case cases[] = {
        {"upper side faster", 0.0, 1.0, 4.9, -1.0, 1.0},
        {"lower side faster", 2.0, 1.0, 4.9, 1.0, -1.0},
        {"equal speeds", 1.0, 1.0, 4.9, 0.0, 0.0},
        {"suction", 0.0, 1.0, -4.9, 0.0, 0.0},
    };
    for (const Case& k : cases) {
        Model m;
        m.c.npm = 4;
        m.c.ndm = 1;
        m.c.ndmat = 1;
        m.c.derive();
        m.allocate();
        m.ctl.icon[1] = 3;
        m.ctl.icon[5] = 1;
        m.p.normdl = 1e-6;
        const double xy[8] = {0.0, 0.0, 2.0 * c30, 2.0 * s30, 0.0, 0.0, 2.0 * c30, 2.0 * s30};
        for (int i = 0; i < 8; ++i) m.xy(i + 1) = xy[i];
        for (int a = 1; a <= 4; ++a) {
            m.ldis(1, a) = a;
            for (int d = 1; d <= 2; ++d) m.lmd(1, a, d) = 2 * (a - 1) + d;
        }
        m.ldis(1, 5) = 1;
        m.uwdis(1) = k.uw;
        RunState rs = RunState::start(m);
        for (int a = 1; a <= 4; ++a) rs.vel(2 * a - 1) = a <= 2 ? k.vlow : k.vup;  // along x
        FArray1<double> none;
        TempDir dir;
        rec::Units u;
        CALC_WATER_BODY_FORCE(m, rs, none, rs.vel, 1.0, u.open(11, (dir / "l.txt").string(), rec::Status::Replace), 0,
                              1, 1);
        // u (L/2) (T11 + T21, T12 + T22) at each point, half to each node.
        const double t1 = k.uw * (c30 - s30), t2 = k.uw * (s30 + c30);
        for (int a = 1; a <= 4; ++a) {
            const double sg = a <= 2 ? k.sign_low : k.sign_up;
            EXPECT_NEAR(rs.bodyf(2 * a - 1), sg * t1, 1e-12) << k.name << " node " << a;
            EXPECT_NEAR(rs.bodyf(2 * a), sg * t2, 1e-12) << k.name << " node " << a;
        }
    }
}

// ---------------------------------------------------------------------------
// A saturated 2 x 2 column of 4 x 4 square elements under a water table at
// its surface: element pressures 9.8 (2 - y_c). At a node inside the column
// the upward water force is the pressure gradient 9.8 times the node's share
// of the volume, 0.25; a surface node between two elements carries half of
// it. The body force is the saturated weight (gamma + Sis - Sir: the pores
// are full, Se = 1) of the same share, and c.dat logs s = 9.8 h and c = c'.
TEST(WaterRuns, SaturatedColumnUnderHydrostaticHead) {
    ModelRun run;
    gen(run.dir, "--nx 4 --ny 4 --width 2 --height 2 --layers 10000,0.3,18,0,10 --gravity --surface-load 1 "
                 "--load-from 0 --load-to 1 --analysis 3 --water-table 2");
    run.go();
    ASSERT_EQ(run.r.status, 0) << run.r.err;
    const std::vector<std::string> L = lines_of(run.result);
    const std::size_t h = find_line(L, "   Water Body force vector (& Void water pressure)");
    ASSERT_LT(h, L.size());
    EXPECT_EQ(L[h - 1], "");
    EXPECT_EQ(L[h + 1], "   " + std::string(47, '-'));
    EXPECT_EQ(L[h + 2], "          - Bf x -       - Bf y -       - Uw x -       - Uw y -");
    // Nodes 6..25 hold a free y equation and a nonzero load (the bottom row
    // 1..5 is fixed).
    const double gamma_sat = 18.0 + (0.43 - 0.078);
    int interior = 0, surface = 0;
    for (int n = 6; n <= 25; ++n) {
        const std::string& l = L.at(h + 2 + static_cast<std::size_t>(n - 5));
        ASSERT_EQ(std::atoi(l.substr(0, 5).c_str()), n) << l;
        const int i = (n - 1) % 5, j = (n - 1) / 5;
        const double share = 0.25 * (i == 0 || i == 4 ? 0.5 : 1.0) * (j == 4 ? 0.5 : 1.0);
        EXPECT_NEAR(field(l, 50, 15), 9.8 * share, 1e-5 * 9.8 * share) << l;
        EXPECT_NEAR(field(l, 20, 15), 9.8 * share - gamma_sat * share, 1e-5 * gamma_sat * share) << l;
        EXPECT_LT(std::abs(field(l, 35, 15)), 1e-12) << l;
        if (i > 0 && i < 4) (j < 4 ? interior : surface)++;
    }
    EXPECT_EQ(interior, 9);
    EXPECT_EQ(surface, 3);
    EXPECT_EQ(L.at(h + 23).rfind(" * it. no    1 Load factor", 0), 0u) << "the table ends at node 25";

    // The Uw & Se heading and the K table (c = c' = 10, phi = 0: K = 10).
    const std::size_t u = find_line(L, "         Elemental Uw & Se");
    ASSERT_LT(u, L.size());
    EXPECT_EQ(L[u - 1], "");
    EXPECT_EQ(L[u + 1], "         -----------------");
    EXPECT_EQ(L[u + 2], "");
    EXPECT_EQ(L[u + 3], "   Drucker Prager Criterion Parameter K");
    EXPECT_EQ(L[u + 4], "   ----------------------------");
    for (int e = 1; e <= 16; ++e) {
        char expect[32];
        std::snprintf(expect, sizeof expect, "%5d  0.1000000E+02", e);
        EXPECT_EQ(L[u + 4 + static_cast<std::size_t>(e)], expect);
    }
    EXPECT_EQ(L[u + 21], "") << "no K(poten) table when the two angles agree";
    EXPECT_EQ(find_line(L, "   Drucker Prager Criterion Parameter K(poten)"), L.size());

    const std::vector<std::string> C = lines_of(run.dir.read("c.dat"));
    ASSERT_EQ(C.size(), 16u);
    for (int e = 1; e <= 16; ++e) {
        const double hd = 2.0 - 0.25 - 0.5 * ((e - 1) / 4);
        char head[64];
        std::snprintf(head, sizeof head, " element No.=%5d Se=  0.1000000E+01 s=", e);
        const std::string& l = C[static_cast<std::size_t>(e - 1)];
        ASSERT_EQ(l.size(), 93u) << l;
        EXPECT_EQ(l.substr(0, 40), head) << l;
        EXPECT_NEAR(field(l, 40, 15), 9.8 * hd, 1e-6 * 9.8 * hd) << l;
        EXPECT_EQ(l.substr(55), " c=  0.1000000E+02 fai=  0.0000000E+00") << l;
    }
}

// ---------------------------------------------------------------------------
// A column whose water table lies at half its height: the elements above it
// are unsaturated (van Genuchten Se < 1 of the default soil) and under
// suction, s = 9.8 h < 0, and their cohesion rises to c' - Se s tan(phi);
// the elements below keep c'. With a dilatancy angle of 5 degrees against a
// friction angle of 20 the K(poten) table follows, from c' - Se s tan(psi).
// The header lines match with their trailing blanks missing or with text
// past column 60; a line that differs in one character is skipped. (All of
// it is set-up. The iteration of this 2 x 4 non-associated column does not
// settle: its load factor wanders between about 1e3 and 5e4 at any
// relaxation weight, and the run ends with status 1, no factor and advice
// that fits, after the set-up has been written.)
TEST(WaterRuns, SuctionRaisesTheCohesion) {
    ModelRun run;
    gen(run.dir, "--nx 2 --ny 4 --width 1 --height 2 --layers 10000,0.3,18,20,10 --gravity --surface-load 1 "
                 "--load-from 0 --load-to 1 --analysis 3 --water-table 1 --tolerance 5");
    std::vector<std::string> M = lines_of(run.dir.read("2dyouso.dat"));
    std::size_t mat = 0;
    while (M.at(mat).rfind("E    1    10000.00000", 0) != 0) ++mat;
    M[mat].replace(46, 10, "   5.00000");  // phid
    const std::size_t hs = find_line(M, kSisSir), hp = find_line(M, kSePres);
    ASSERT_LT(hp, M.size());
    M[hs] = kSisSir.substr(0, 58);  // "---Sir---" and nothing after it
    M[hp] += "  (pressure head in m)";
    M.insert(M.begin() + static_cast<long>(hp), std::string(20, ' ') + "---Se---" + std::string(21, ' ') + "---PRES---");
    M.insert(M.begin() + static_cast<long>(hs), "Uw & Se of the column");
    run.dir.write("2dyouso.dat", join(M));
    run.go();
    ASSERT_EQ(run.r.status, 1) << run.r.err;
    EXPECT_NE(run.r.err.find("the load factor does not settle"), std::string::npos) << run.r.err;
    // Its weights are at their floor: the advice is not to lower them again.
    EXPECT_NE(run.r.err.find("at the lowest relaxation weights"), std::string::npos) << run.r.err;
    EXPECT_NE(run.r.err.find("try a larger \"Norm of strain rate\""), std::string::npos) << run.r.err;
    EXPECT_NE(run.result.find("the load factor does not settle"), std::string::npos);
    EXPECT_EQ(run.result.find("\n   Load factor\n"), std::string::npos) << "no factor is reported";

    // Se and h as the model gives them.
    std::vector<double> se, hd;
    for (std::size_t k = hp + 3; k < M.size(); ++k) {  // after the two lines inserted
        se.push_back(field(M[k], 5, 30));
        hd.push_back(field(M[k], 35, 30));
    }
    ASSERT_EQ(se.size(), 8u);
    const std::vector<std::string> C = lines_of(run.dir.read("c.dat"));
    ASSERT_EQ(C.size(), 8u);
    const std::regex rx(R"( element No\.= {4}\d Se=  0\.\d{7}E[+-]\d\d s= [ -]0\.\d{7}E[+-]\d\d c=  0\.\d{7}E[+-]\d\d )"
                        R"(fai=  0\.2000000E\+02)");
    const std::vector<std::string> L = lines_of(run.result);
    const std::size_t k0 = find_line(L, "   Drucker Prager Criterion Parameter K");
    const std::size_t kp = find_line(L, "   Drucker Prager Criterion Parameter K(poten)");
    ASSERT_EQ(kp, k0 + 11) << "K(poten) follows the K table after an empty record";
    int raised = 0;
    for (std::size_t e = 0; e < 8; ++e) {
        const std::string& l = C[e];
        EXPECT_TRUE(std::regex_match(l, rx)) << l;
        const double s = 9.8 * hd[e];
        const bool suction = s < 0.0 && se[e] != 1.0;
        const double c = suction ? 10.0 - se[e] * s * std::tan(20.0 * kDeg) : 10.0;
        const double cpsi = suction ? 10.0 - se[e] * s * std::tan(5.0 * kDeg) : 10.0;
        // E15.7 holds seven digits.
        EXPECT_NEAR(field(l, 22, 15), se[e], 1e-6);
        EXPECT_NEAR(field(l, 40, 15), s, 1e-6 * std::abs(s));
        EXPECT_NEAR(field(l, 58, 15), c, 1e-6 * c);
        raised += suction && c > 10.0;
        const double t = std::tan(20.0 * kDeg), tp = std::tan(5.0 * kDeg);
        EXPECT_NEAR(field(L.at(k0 + 2 + e), 5, 15), 3.0 * c / std::sqrt(12.0 * t * t + 9.0), 1e-6 * c);
        EXPECT_NEAR(field(L.at(kp + 1 + e), 5, 15), 3.0 * cpsi / std::sqrt(12.0 * tp * tp + 9.0), 1e-6 * c);
    }
    EXPECT_EQ(raised, 4) << "the two rows above the table";
}

// ---------------------------------------------------------------------------
// A 45-degree slope 6 high (c = 20, phi = 20): a water table low in the
// ground leaves the slope unsaturated and its suction raises the safety
// factor above the dry one; a table raised into the slope, with no water
// outside it, lowers it, and the more the higher the table.
TEST(WaterRuns, RaisedWaterTableLowersTheSafetyFactor) {
    auto safety = [](const std::string& water) {
        ModelRun run;
        gen(run.dir, "--nx 20 --ny 4 --width 20 --height 4 --layers 100000,0.3,20,20,20 --gravity --slope 6,45,10 "
                     "--slope-rows 6 --analysis 4 --tolerance 0.01 " + water);
        run.go();
        EXPECT_EQ(run.r.status, 0) << run.r.err;
        const std::string key = "\n   Safety factor\n";
        const std::size_t p = run.result.rfind(key);
        return p == std::string::npos ? NAN : std::strtod(run.result.c_str() + p + key.size(), nullptr);
    };
    const double dry = safety(""), low = safety("--water-table 2"), mid = safety("--water-table 7"),
                 high = safety("--water-table 9");
    EXPECT_GT(low, dry);
    EXPECT_LT(mid, 0.9 * dry);
    EXPECT_LT(high, 0.9 * mid);
}

// The deformation variant of slope stability sets the water up as slope
// stability does (the water forces enter the first solve) and then steps:
// two steps to an "End time" of one step.
TEST(WaterRuns, SlopeDeformationVariantWithWater) {
    ModelRun run;
    gen(run.dir, "--nx 10 --ny 2 --width 20 --height 4 --layers 100000,0.3,20,20,20 --gravity --slope 6,45,10 "
                 "--slope-rows 3 --analysis -4 --tolerance 0.01 --water-table 7 --steps 2");
    run.go();
    ASSERT_EQ(run.r.status, 0) << run.r.err;
    EXPECT_EQ(lines_of(run.dir.read("c.dat")).size(), 20u + 3u * 5u);
    const std::size_t w = run.result.find("\n   Water Body force vector (& Void water pressure)\n");
    const std::size_t it = run.result.find(" * it. no    1 Safety factor");
    ASSERT_NE(w, std::string::npos);
    EXPECT_LT(w, it);
    EXPECT_EQ(lines_of(run.dir.read("POWER.d")).size(), 3u) << "a header and two steps";
}

// ---------------------------------------------------------------------------
// A weightless block (two elements, 2 wide and 1 high) pushed sideways on a
// joint line of two joints (length L = 2, lower side held, phi = psi = 30,
// c = 5, sigma_n = 10) moves at P = c L + sigma_n L tan(phi) when dry. With
// water, a joint under suction (Se_dis 0.5, Uw-dis -2 m) takes the cohesion
// c - Se s tan(phi), s = 9.8 Uw-dis, and "c.dat" lists it after its element
// records; a joint under a water pressure u = 9.8 Uw-dis >= 0 receives the
// force u L/2 T^T (1, 1) per unit length on its faster (upper) side, here
// (u, u) per unit length, which helps the push and, through the dilatancy
// tan(psi), the lift: P = c L + sigma_n L tan(phi) - u L (1 + tan(psi)).
TEST(WaterRuns, JointsWithSuctionAndWaterPressure) {
    const double phi = 30.0, c = 5.0, sn = 10.0, L = 2.0, t = std::tan(phi * kDeg);
    struct Case {
        const char* name;
        double se, uw;  // as read
    };
    for (const Case& k : {Case{"suction", 0.5, -2.0}, Case{"water pressure", 1.0, 0.1}}) {
        structures_test::Model mf;
        mf.icon[1] = 3;
        mf.icon[2] = 1;
        mf.icon[4] = -1;
        mf.icon[5] = 1;
        mf.icon[6] = 1;
        mf.mats = {{1e4, 0.3, 0.0, 0.0, 1000.0, 0.0}};
        mf.nodes = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 0}, {1, 0}, {2, 0}};
        mf.elems = {{1, 2, 5, 4, 1}, {2, 3, 6, 5, 1}};
        mf.cons = {{7, 1, 1}, {8, 1, 1}, {9, 1, 1}};
        mf.jmats = {{phi, phi, c, 1.0}};
        mf.joints = {{7, 8, 1, 2, 1, sn, 0, k.se, k.uw}, {8, 9, 2, 3, 1, sn, 0, k.se, k.uw}};
        mf.segs1 = {{1, 4}};
        mf.vals1 = {{1, 0.5, 0.0}, {4, 0.5, 0.0}};
        std::string text = mf.render() + kSisSir + "\n    1   0.40000   0.10000\n" + kSePres + "\n";
        for (int e = 1; e <= 2; ++e) text += field_line(e, 1.0, 0.0);
        ModelRun run;
        run.dir.write("2dyouso.dat", text);
        run.go();
        ASSERT_EQ(run.r.status, 0) << k.name << run.r.err << run.r.out;

        const double s = 9.8 * k.uw;
        const double cdis = s < 0.0 && k.se != 1.0 ? c - k.se * s * t : c;
        const double u = s > 0.0 ? s : 0.0;
        const double expected = cdis * L + sn * L * t - u * L * (1.0 + t);
        const std::string key = "\n   Load factor\n";
        const double f = std::strtod(run.result.c_str() + run.result.rfind(key) + key.size(), nullptr);
        EXPECT_NEAR(f, expected, 0.003 * expected) << k.name;

        const std::vector<std::string> C = lines_of(run.dir.read("c.dat"));
        ASSERT_EQ(C.size(), 6u) << k.name;
        EXPECT_EQ(C[2], "");
        EXPECT_EQ(C[3], "Discontinous line");
        for (int j = 1; j <= 2; ++j) {
            char head[32];
            std::snprintf(head, sizeof head, " element No.=%5d Se=", j);
            const std::string& l = C[static_cast<std::size_t>(3 + j)];
            EXPECT_EQ(l.substr(0, 22), head);
            EXPECT_NEAR(field(l, 22, 15), k.se, 1e-7) << l;
            EXPECT_NEAR(field(l, 40, 15), s, 1e-6 * std::abs(s)) << l;
            EXPECT_NEAR(field(l, 58, 15), cdis, 1e-6 * cdis) << l;
            EXPECT_EQ(l.substr(73), " fai=  0.3000000E+02");
        }
        const std::vector<std::string> R = lines_of(run.result);
        const std::size_t d = find_line(R, "         Elemental Uw & Se (discontinuous)");
        ASSERT_LT(d, R.size());
        EXPECT_EQ(R[d + 1], "         -----------------");
        EXPECT_EQ(R[d + 2], "");
        EXPECT_EQ(R[d + 3], "   Drucker Prager Criterion Parameter K");

        // The water part of the upper nodes 1, 2, 3 (u L_joint / 2 from each
        // joint at the node) in the table of the water forces.
        if (u > 0.0) {
            const std::size_t w = find_line(R, "   Water Body force vector (& Void water pressure)");
            ASSERT_LT(w + 5, R.size());
            const double share[3] = {0.5, 1.0, 0.5};
            for (int n = 1; n <= 3; ++n) {
                const std::string& l = R[w + 2 + static_cast<std::size_t>(n)];
                EXPECT_EQ(std::atoi(l.substr(0, 5).c_str()), n) << l;
                EXPECT_NEAR(field(l, 35, 15), u * share[n - 1], 1e-5) << l;
                EXPECT_NEAR(field(l, 50, 15), u * share[n - 1], 1e-5) << l;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Input the water block and the analysis conditions reject, each naming the
// file and the record; the element records out of order stop with the
// program's own message in "result.d" and a non-zero status, after the
// records before them are in "c.dat" (and nothing else is).
TEST(WaterRuns, RejectedInput) {
    struct Case {
        const char* name;
        int status;
        const char* expect;
    };
    const Case cases[] = {
        {"element order", 1, "element number 3 where element 2 is expected"},
        {"material order", 2, "material number 2 where material 1 is expected"},
        {"Se above 1", 2, "Se = 1.5 of element 2 lies outside 0..1"},
        {"Sis not above Sir", 2, "Sis = 0.1 is not above Sir = 0.2"},
        {"Sir negative", 2, "Sir = -0.05 (columns 16-25) of material 1 is negative"},
        {"Sis above 1", 2, "Sis = 1.2 (columns 6-15) of material 1 is above 1"},
        {"missing header", 2, "---Pres---"},
        {"icon(6) = 2", 2, "(analysis conditions): icon(6) (water, columns 26-30) is 2; it must be 0 (dry) or 1 (ground water)"},
        {"High order", 2, "icon(2) (yield function, columns 6-10) is 2; ground water (icon(6) = 1) needs the \"Drucker-Prager\" yield function (icon(2) = 1)"},
    };
    for (const Case& c : cases) {
        ModelRun run;
        gen(run.dir, "--nx 2 --ny 2 --width 2 --height 2 --layers 10000,0.3,18,0,10 --gravity --surface-load 1 "
                     "--load-from 0 --load-to 1 --analysis 3 --water-table 2");
        std::vector<std::string> M = lines_of(run.dir.read("2dyouso.dat"));
        const std::size_t hs = find_line(M, kSisSir), hp = find_line(M, kSePres);
        const std::string name = c.name;
        if (name == "element order") std::swap(M[hp + 2], M[hp + 3]);
        if (name == "material order") M[hs + 1].replace(0, 5, "    2");
        if (name == "Se above 1") M[hp + 2].replace(5, 30, "         1.500000000000000E+00");
        if (name == "Sis not above Sir") M[hs + 1].replace(5, 20, "   0.10000   0.20000");
        if (name == "Sir negative") M[hs + 1].replace(5, 20, "   0.40000  -0.05000");
        if (name == "Sis above 1") M[hs + 1].replace(5, 20, "   1.20000   0.10000");
        if (name == "missing header") M.erase(M.begin() + static_cast<long>(hp));
        if (name == "icon(6) = 2") M[7].replace(25, 5, "    2");
        if (name == "High order") M[7].replace(5, 5, "    2");
        run.dir.write("2dyouso.dat", join(M));
        run.go();
        EXPECT_EQ(run.r.status, c.status) << name << ": " << run.r.err;
        EXPECT_NE(run.r.err.find(c.expect), std::string::npos) << name << ": " << run.r.err;
        EXPECT_NE(run.r.err.find("2dyouso.dat"), std::string::npos) << name << ": " << run.r.err;
        if (name == "element order") {
            EXPECT_NE(run.result.find("\n   The arrangement of input Uw & Se data is incorrectat    3    2\n"),
                      std::string::npos);
            const std::vector<std::string> C = lines_of(run.dir.read("c.dat"));
            ASSERT_EQ(C.size(), 1u);
            EXPECT_EQ(C[0].substr(0, 18), " element No.=    1");
            EXPECT_EQ(run.r.out.find("Static Analysis Start"), std::string::npos);
        }
        if (name == "missing header") {
            EXPECT_NE(run.r.err.find("unexpected end of file"), std::string::npos) << run.r.err;
        }
    }
}

}  // namespace
