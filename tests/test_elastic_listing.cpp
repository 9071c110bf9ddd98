// The elastic result listings byte for byte, the initial velocity hand-over
// (scaling, the "initial-vel.dat" input and its failures) and the element J2.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/stop.hpp"
#include "elastic/elastic.hpp"
#include "elastic_model_file.hpp"
#include "test_util.hpp"

namespace {

using namespace geo;

// One 2 x 2 square element (nodes (0,0), (2,0), (2,2), (0,2)) with node 1
// fixed, and one horizontal beam between two beam nodes at (0,2) and (2,2)
// (icon(8) = 2, no beam constraints): 6 node and 6 beam equations.
Model square_with_beam() {
    Model m;
    auto& c = m.c;
    c.npm = 4; c.nem = 1; c.nbm = 2; c.nmat = 1;
    c.nbnode = 2; c.nbeam = 1; c.nbmat = 1; c.nstep = 1;
    c.derive();
    m.allocate();
    m.ctl.icon[8] = 2;
    m.p.ngauss = 2;
    m.e(1) = 1000.0; m.poi(1) = 0.25;
    const double xy[12] = {0, 0, 2, 0, 2, 2, 0, 2, 0, 2, 2, 2};
    for (int k = 1; k <= 12; ++k) m.xy(k) = xy[k - 1];
    for (int k = 1; k <= 4; ++k) m.ie(1, k) = k;
    m.ie(1, 5) = 1;
    // Equations: node dofs 3..8 -> 1..6, beam dofs 9..14 -> 7..12.
    for (int k = 1; k <= 12; ++k) { m.nlr(k) = k + 2; m.nld(k + 2) = k; }
    for (int k = 1; k <= 4; ++k) {
        m.lm(1, k, 1) = m.nld(2 * k - 1);
        m.lm(1, k, 2) = m.nld(2 * k);
    }
    m.lbeam(1, 1) = 1; m.lbeam(1, 2) = 5; m.lbeam(1, 3) = 6; m.lbeam(1, 4) = 1;
    for (int i = 1; i <= 2; ++i)
        for (int d = 1; d <= 3; ++d) m.lmb(1, i, d) = 6 + 3 * (i - 1) + d;
    m.be(1) = 1000.0; m.barea(1) = 0.5; m.binert(1) = 0.25;
    return m;
}

// u = 0.001 x, v = -0.002 y on the square; beam nodes (0.001, 0, 0.003) and
// (0.003, 0, -0.001): axial strain 0.001, curvature 0.002 at the centre.
FArray1<double> square_solution() {
    const double v[12] = {0.002, 0.0, 0.002, -0.004, 0.0, -0.004, 0.001, 0.0, 0.003, 0.003, 0.0, -0.001};
    FArray1<double> u(12);
    for (int k = 1; k <= 12; ++k) u(k) = v[k - 1];
    return u;
}

std::string e30(int k, double v) {
    char b[64];
    std::snprintf(b, sizeof b, " %5d%30.20E\n", k, v);
    return b;
}

struct Listing {
    testutil::TempDir dir;
    rec::Units units;
    Listing() { units.open(iout, (dir / "result.d").string(), rec::Status::Replace); }
    std::string text() {
        units.flush_all();
        return dir.read("result.d");
    }
};

TEST(ElasticListing, ContinuumResultsLayout) {
    Model m = square_with_beam();
    FArray1<double> u = square_solution();
    Listing l;
    WRITE_ELASTIC_RESULTS(m, u, l.units[iout]);
    std::string want =
        "\n"
        " results\n"
        " =======\n"
        "   displacement\n"
        "   ------------\n"
        "       1 0.0000000000000E+00 0.0000000000000E+00\n"
        "       2 0.2000000000000E-02 0.0000000000000E+00\n"
        "       3 0.2000000000000E-02-0.4000000000000E-02\n"
        "       4 0.0000000000000E+00-0.4000000000000E-02\n"
        "   strain & stress\n"
        "   ---------------\n"
        "  no   strain-x-      -y-        -xy-\n"
        "   1  0.10000E-02-0.20000E-02 0.00000E+00\n"
        "  no   stress-x-      -y-        -xy-\n"
        "   1  0.40000E+00-0.20000E+01 0.00000E+00\n"
        "\n"
        "          -i1- \n"
        "     -0.16000E+01\n"
        "\n"
        "\n"
        "Using Initial displacement\n";
    // Only the node equations, numbered by equation (node 1 is fixed).
    for (int k = 1; k <= 6; ++k) want += e30(k, u(k));
    EXPECT_EQ(l.text(), want);
}

TEST(ElasticListing, BeamResultsLayout) {
    Model m = square_with_beam();
    FArray1<double> u = square_solution();
    Listing l;
    WRITE_BEAM_RESULTS(m, u, l.units[iout]);
    // N = EA 0.001 = 0.5, M = EI 0.002 = 0.5; beam nodes numbered 1, 2.
    EXPECT_EQ(l.text(),
              "\n"
              "   Beam displacement\n"
              "   -----------------\n"
              "       1  0.10000000E-02  0.00000000E+00  0.30000000E-02\n"
              "       2  0.30000000E-02  0.00000000E+00 -0.10000000E-02\n"
              "\n"
              "   Beam strain & Beam stress\n"
              "   -------------------------\n"
              "  No   bstrain-n-    -sita-\n"
              "   1  0.10000E-02  0.20000E-02\n"
              "\n"
              "  No      -N-         -M-\n"
              "   1  0.50000E+00 0.50000E+00\n");
}

TEST(ElasticListing, InitialVelocityLayout) {
    const char* ground =
        "\n"
        "   initial velocity\n"
        "   ----------------\n"
        "   - Ground -\n"
        "       1 0.0000000000000E+00 0.0000000000000E+00\n"
        "       2 0.2000000000000E-02 0.0000000000000E+00\n"
        "       3 0.2000000000000E-02-0.4000000000000E-02\n"
        "       4 0.0000000000000E+00-0.4000000000000E-02\n";
    for (int beams : {2, 0}) {
        SCOPED_TRACE(beams);
        Model m = square_with_beam();
        m.ctl.icon[8] = beams;
        m.ctl.icon[11] = 2;  // neither computed nor read: the field as it stands is listed
        FArray1<double> u = square_solution(), vpres(12, 0.0);
        RunState rs = RunState::start(m);
        for (int k = 1; k <= 12; ++k) rs.vel(k) = u(k);
        Listing l;
        SET_INITIAL_VELOCITY(m, rs, vpres, u, l.units);
        std::string want = ground;
        if (beams != 0)
            want +=
                "\n"
                "   - Beam -\n"
                "       1   0.1000000000000E-02   0.0000000000000E+00   0.3000000000000E-02\n"
                "       2   0.3000000000000E-02   0.0000000000000E+00  -0.1000000000000E-02\n";
        EXPECT_EQ(l.text(), want);
    }
}

// The scaled field has the external power 1/1.001: every equation enters,
// beam equations and prescribed values included.
TEST(ElasticListing, InitialVelocityIsScaledToUnitPower) {
    Model m = square_with_beam();
    RunState rs = RunState::start(m);
    FArray1<double> u = square_solution(), vpres(12, 0.0);
    vpres(4) = -0.004;          // a prescribed value
    rs.load2(1) = 3.0;          // a constant load
    rs.bodyf(6) = -18.0;        // gravity
    rs.load1(9) = 50.0;         // load1 does not enter (vpres carries Load 1)
    vpres(9) = 7.0;             // a beam-node load
    Listing l;
    SET_INITIAL_VELOCITY(m, rs, vpres, u, l.units);
    double power = 0.0;
    for (int k = 1; k <= 12; ++k) power += (vpres(k) + rs.load2(k) + rs.bodyf(k)) * rs.vel(k);
    EXPECT_NEAR(1.001 * power, 1.0, 1e-14);
    for (int k = 1; k <= 12; ++k) EXPECT_NEAR(rs.vel(k) * u(1), u(k) * rs.vel(1), 1e-15) << k;  // same shape
    // No load at all: the field is undefined; the static analysis, which
    // starts from it, stops with a message; a dynamic run (it starts from
    // rest and takes only the element J2) goes on with a field of zeros.
    Model z = square_with_beam();
    RunState zs = RunState::start(z);
    FArray1<double> none(12, 0.0);
    z.ctl.icon[1] = 4;
    try {
        SET_INITIAL_VELOCITY(z, zs, none, u, l.units);
        FAIL() << "no stop";
    } catch (const RunStop& s) {
        EXPECT_NE(s.status(), 0);
        EXPECT_NE(std::string(s.what()).find("external power 0.0"), std::string::npos) << s.what();
    }
    z.ctl.icon[1] = -5;
    zs.vel.fill(1.0);
    SET_INITIAL_VELOCITY(z, zs, none, u, l.units);
    for (int k = 1; k <= 12; ++k) EXPECT_EQ(zs.vel(k), 0.0) << k;
}

// J2 at the element centre: pure shear txy = G gamma gives J2 = txy^2;
// a uniform plane-strain compression ex = ey = e gives sx = sy = (D11 + D12) e,
// sz = 2 nu sx and J2 = (sx - sz)^2 / 3.
TEST(ElasticListing, InitialStressJ2) {
    const double g = 0.003, G = 400.0;
    Model m = square_with_beam();
    RunState rs = RunState::start(m);
    rs.vel.fill(0.0);
    rs.vel(3) = 2.0 * g;  // node 3 x
    rs.vel(5) = 2.0 * g;  // node 4 x: u = g y
    Listing l;
    CALC_INITIAL_STRESS(m, rs, l.units[iout]);
    EXPECT_NEAR(rs.sj2(1), (G * g) * (G * g), 1e-12);

    const double e = -0.001, nu = 0.25;
    rs.vel.fill(0.0);
    rs.vel(1) = 2 * e; rs.vel(3) = 2 * e; rs.vel(4) = 2 * e; rs.vel(6) = 2 * e;  // u = e x, v = e y
    CALC_INITIAL_STRESS(m, rs, l.units[iout]);
    const double sx = (1200.0 + 400.0) * e, sz = 2 * nu * sx;
    EXPECT_NEAR(rs.sj2(1), (sx - sz) * (sx - sz) / 3.0, 1e-12);
    EXPECT_EQ(l.text(), "");  // nothing is listed
}

// A joint element on an inclined line (3-4-5 triangle, half length 2.5) with
// its eight unknowns free, two Gauss points: the interface is equally stiff in
// both directions, so the matrix couples x with x and y with y only, with the
// weights of the linear shape functions, whatever the direction of the line.
TEST(ElasticAssembly, JointStiffnessIsIsotropicAlongAnyLine) {
    Model m;
    m.c.npm = 4; m.c.ndm = 1; m.c.nstep = 1;
    m.c.derive();
    m.allocate();
    m.p.ngauss = 2;
    const double xy[8] = {1, 1, 4, 5, 1, 1, 4, 5};
    for (int k = 1; k <= 8; ++k) m.xy(k) = xy[k - 1];
    for (int c = 1; c <= 4; ++c) {
        m.ldis(1, c) = c;
        m.lmd(1, c, 1) = 2 * c - 1;
        m.lmd(1, c, 2) = 2 * c;
    }
    DeformationSystem sys;
    sys.neq = 8;
    sys.iad.resize(9);
    sys.iad(1) = 1;
    for (int i = 1; i <= 8; ++i) sys.iad(i + 1) = sys.iad(i) + (9 - i);
    sys.nnz = sys.iad(9) - 1;
    sys.jad.resize(sys.nnz);
    for (int i = 1, p = 1; i <= 8; ++i)
        for (int j = i; j <= 8; ++j) sys.jad(p++) = j;
    sys.ad.resize(sys.nnz, 0.0);
    ASSEMBLE_JOINT_STIFFNESS(m, sys);

    const double h = 2.5, k = 1e8 * h;
    // Node order D-1, D-2, U-1, U-2: weights of the same face +, across faces -.
    const double w[4][4] = {{2, 1, -2, -1}, {1, 2, -1, -2}, {-2, -1, 2, 1}, {-1, -2, 1, 2}};
    for (int i = 1, p = 1; i <= 8; ++i)
        for (int j = i; j <= 8; ++j, ++p) {
            const int a = (i - 1) / 2, b = (j - 1) / 2;
            const bool same_dir = (i % 2) == (j % 2);
            const double want = same_dir ? k * w[a][b] / 3.0 : 0.0;
            EXPECT_NEAR(sys.ad(p), want, 1e-6) << "entry (" << i << ", " << j << ")";
        }
}

// ---------------------------------------------------------------------------
// "initial-vel.dat" end to end (icon(11) = 1): one element, node 1 fixed.

std::string one_element_model(int icon1) {
    elastic_test::ModelFile mf;
    mf.icon[1] = icon1;
    mf.icon[11] = 1;
    mf.mats = {{1000.0, 0.25}};
    mf.nodes = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    mf.elems = {{1, 2, 3, 4, 1}};
    mf.cons = {{1, 1, 1}};
    return mf.render();
}

std::string vel_record(const char* dof, double v) {
    char b[64];
    std::snprintf(b, sizeof b, " %5s%30.20E\n", dof, v);
    return b;
}

TEST(ElasticInitialVelocityFile, ReadsFreeDegreesOfFreedomOnly) {
    testutil::TempDir dir;
    dir.write("2dyouso.dat", one_element_model(1));
    // The records of node 1 (fixed) hold arbitrary numbers; the degree-of-
    // freedom column is not used (a large model shows asterisks there).
    std::string f = vel_record("1", 99.0) + vel_record("*****", -77.0);
    const double v[6] = {0.002, 0.0, 0.002, -0.004, 0.0, -0.004};
    for (int k = 0; k < 6; ++k) f += vel_record(std::to_string(k + 3).c_str(), v[k]);
    dir.write("initial-vel.dat", f);
    auto r = testutil::run_program(dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("VARNOK"), std::string::npos);
    const std::string res = dir.read("result.d");
    EXPECT_EQ(res.find(" results\n"), std::string::npos);
    EXPECT_NE(res.find("\n   initial velocity\n   ----------------\n   - Ground -\n"
                       "       1 0.0000000000000E+00 0.0000000000000E+00\n"
                       "       2 0.2000000000000E-02 0.0000000000000E+00\n"
                       "       3 0.2000000000000E-02-0.4000000000000E-02\n"
                       "       4 0.0000000000000E+00-0.4000000000000E-02\n"),
              std::string::npos)
        << res;
}

TEST(ElasticInitialVelocityFile, BadFilesStopWithTheirName) {
    struct Case {
        const char* name;
        bool present;
        int records;        // well-formed records written
        bool malformed;     // one more record with a malformed velocity
        const char* expect; // part of the message
    };
    const Case cases[] = {
        {"missing", false, 0, false, "initial-vel.dat"},
        {"short", true, 5, false, "after record 5"},
        {"malformed", true, 3, true, "initial-vel.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::TempDir dir;
        dir.write("2dyouso.dat", one_element_model(1));
        if (c.present) {
            std::string f;
            for (int k = 1; k <= c.records; ++k) f += vel_record(std::to_string(k).c_str(), 0.001 * k);
            if (c.malformed) {
                char b[64];
                std::snprintf(b, sizeof b, " %5d%30s\n", c.records + 1, "1.0x0000000000000000E-03");
                f += b;
            }
            dir.write("initial-vel.dat", f);
        }
        auto r = testutil::run_program(dir);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.expect), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("initial-vel.dat"), std::string::npos) << r.err;
    }
}

// A run that goes on after the elastic analysis but has no load at all: the
// initial velocity field would be 0/0, so the run stops with a message.
TEST(ElasticInitialVelocityFile, NoLoadStopsBeforeTheHandOver) {
    elastic_test::ModelFile mf;
    mf.icon[1] = 3;
    mf.icon[2] = 1;
    mf.mats = {{1000.0, 0.25}};
    mf.nodes = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    mf.elems = {{1, 2, 3, 4, 1}};
    mf.cons = {{1, 1, 1}, {2, 0, 1}};
    testutil::TempDir dir;
    dir.write("2dyouso.dat", mf.render());
    auto r = testutil::run_program(dir);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("external power 0.0"), std::string::npos) << r.err;
    // No listing of the field; the message ends the listing.
    const std::string listing = dir.read("result.d");
    EXPECT_EQ(listing.find("   initial velocity\n"), std::string::npos);
    EXPECT_NE(listing.find("external power 0.0"), std::string::npos);
}

}  // namespace
