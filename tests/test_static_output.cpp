// The static result listing and the deformation step output on a single
// element with a known strain-rate field: every table byte for byte, the
// order of the two units, the step files and the move.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "io/number_format.hpp"
#include "static/static_listing.hpp"
#include "static/static_output.hpp"
#include "test_util.hpp"

namespace {

using namespace geo;

// Field as a Fortran E or F descriptor writes it (the record engine's own
// formatting; its rules are tested with the engine).
std::string E(double v, int w = 12, int d = 5) {
    std::string s;
    rec::format_exp(s, v, w, d, 0);
    return s;
}
std::string I(long v, int w) {
    std::string s;
    rec::format_int(s, v, w, -1);
    return s;
}

// One 2 x 2 square element, nodes (0,0), (2,0), (2,2), (0,2), no constraint
// (8 equations, equation k = dof k). Drucker-Prager with alpha 0 for the
// plastic potential, so D = k/(g ebar) diag(1, 1, 1/2) + penalty (1,1,0)(1,1,0)^T.
struct OneElement {
    Model m;
    RunState rs;
    StaticState st;
    OneElement(int icon1, int icon4) {
        auto& c = m.c;
        c.npm = 4; c.nem = 1; c.nmat = 1; c.nstep = 1;
        c.derive();
        m.allocate();
        m.ctl.icon[1] = icon1;
        m.ctl.icon[2] = 1;
        m.ctl.icon[4] = icon4;
        m.p.ngauss = 2;
        m.p.penalty = 10.0;
        m.p.normsr = 1e-6;
        m.p.nlconv = 0.1;
        m.p.dtime = 0.25;
        m.phi(1) = 0.1;   // alpha of the yield function
        m.phid(1) = 0.0;  // alpha of the plastic potential
        m.chi(1) = 3.0;
        m.ekpsi(1) = 2.5;
        const double xy[8] = {0, 0, 2, 0, 2, 2, 0, 2};
        for (int k = 1; k <= 8; ++k) m.xy(k) = xy[k - 1];
        for (int k = 1; k <= 4; ++k) m.ie(1, k) = k;
        m.ie(1, 5) = 1;
        for (int k = 1; k <= 8; ++k) { m.nlr(k) = k; m.nld(k) = k; }
        for (int k = 1; k <= 4; ++k) { m.lm(1, k, 1) = 2 * k - 1; m.lm(1, k, 2) = 2 * k; }
        // u = 0.5 x + 0.125 y, v = -0.25 y: ex 0.5, ey -0.25, gxy 0.125.
        const double u[8] = {0, 0, 1.0, 0, 1.25, -0.5, 0.25, -0.5};
        st.u.resize(8);
        rs = RunState::start(m);
        for (int k = 1; k <= 8; ++k) { st.u(k) = u[k - 1]; rs.vel(k) = u[k - 1]; }
        rs.sj2(1) = 123.0;
        st.sj2o = rs.sj2;
    }
};

// The stresses of that field with strength divisor F.
struct Expected {
    double sx, sy, txy, sz, i1, j2;
    explicit Expected(double F) {
        const double ex = 0.5, ey = -0.25, gxy = 0.125, pen = 10.0;
        const double ebar = std::sqrt(ex * ex + ey * ey + 0.5 * gxy * gxy);
        const double d = (3.0 / F) / (std::sqrt(0.5) * ebar);
        sx = d * ex + pen * (ex + ey);
        sy = d * ey + pen * (ex + ey);
        txy = 0.5 * d * gxy;
        sz = (sx + sy) / 2.0;
        i1 = sx + sy + sz;
        const double p = i1 / 3.0;
        j2 = 0.5 * ((sx - p) * (sx - p) + (sy - p) * (sy - p) + (sz - p) * (sz - p) + 2.0 * txy * txy);
    }
};

// Units with "result.d" and the console in files of a scratch directory that
// is also the working directory (the step files land there).
struct Out {
    testutil::TempDir dir;
    std::filesystem::path old = std::filesystem::current_path();
    rec::Units units;
    std::FILE* console = nullptr;
    Out() {
        std::filesystem::current_path(dir.path);
        units.open(iout, "result.d", rec::Status::Replace);
        console = std::fopen("console.txt", "wb");
        units.console().attach(fileno(console));
    }
    ~Out() {
        units.console().attach(STDOUT_FILENO);
        if (console) std::fclose(console);
        std::filesystem::current_path(old);
    }
    std::string read(const std::string& name) {
        units.flush_all();
        std::fflush(console);
        return dir.read(name);
    }
};

const char* const kVelocityHead = "\n   Total velocity displacement\n   ---------------------------\n";
const char* const kStrainHead =
    "\n   strain & stress\n   ---------------\n  No   strain-x-      -y-        -z-        -xy-\n";

// Velocity rows of the one-element field: console (I5,2E12.5), file (3X,I5,2E25.15).
std::string velocity_rows(const FArray1<double>& u, bool file) {
    std::string s;
    for (int n = 1; n <= 4; ++n)
        s += file ? "   " + I(n, 5) + E(u(2 * n - 1), 25, 15) + E(u(2 * n), 25, 15) + "\n"
                  : I(n, 5) + E(u(2 * n - 1)) + E(u(2 * n)) + "\n";
    return s;
}

// The tables both listings share, as the file and the console show them.
std::string shared_tables(const Expected& x, const FArray1<double>& u, bool file) {
    std::string s = kVelocityHead + velocity_rows(u, file);
    s += kStrainHead;
    s += "   1  0.50000E+00 0.00000E+00-0.25000E+00 0.12500E+00\n";
    s += "\n  No   stress-x-      -y-        -z-        -xy-\n";
    s += "   1 " + E(x.sx) + E(x.sz) + E(x.sy) + E(x.txy) + "\n";
    if (file) s += "\n       No.      -I1-        -SJ2- \n" + I(1, 10) + "  " + E(x.i1) + "  " + E(x.j2) + "\n";
    else s += "\n          -I1-    -SJ2- \n" + std::string("         1   ") + E(x.i1) + E(x.j2) + "\n";
    return s;
}

TEST(StaticResultListing, EveryTableByteForByte) {
    // Slope stability with a safety factor of 2 on entry: the matrices and
    // the listed k values use strengths divided by 2, the yield function the
    // undivided ones.
    OneElement t(4, 1);
    t.st.factor = 2.0;
    Out o;
    DeformationSystem sys;
    LoadTables loads;
    WRITE_STATIC_RESULTS(t.m, t.rs, t.st, sys, loads, o.units);
    const Expected x(2.0);
    const double f = 0.1 * x.i1 + std::sqrt(x.j2) - 3.0;

    std::string file = "\n   Result\n   Safety factor\n             2.00000\n";
    file += shared_tables(x, t.st.u, true);
    file += "\n       No.  Yield Function\n" + I(1, 10) + "  " + E(f) + "\n";
    file += "\n       No.      gkei\n" + I(1, 10) + "  " + E(1.5) + "\n";
    file += "\n       No.      gkd\n" + I(1, 10) + "  " + E(1.25) + "\n";
    file += "\n Using initial velocity displacement\n";
    for (int k = 1; k <= 8; ++k) {
        std::string v;
        rec::format_exp(v, t.st.u(k), 30, 20, 1);
        file += " " + I(k, 5) + v + "\n";
    }
    EXPECT_EQ(o.read("result.d"), file);

    std::string con = shared_tables(x, t.st.u, false);
    con += "\n   Yield Function\n         1   " + E(f) + "\n";
    con += "\n   gkei\n         1   " + E(1.5) + "\n";
    con += "\n   gkd\n         1   " + E(1.25) + "\n";
    EXPECT_EQ(o.read("console.txt"), con);

    // J2 of the listing replaces the element's J2 without relaxation.
    EXPECT_DOUBLE_EQ(t.rs.sj2(1), x.j2);
    EXPECT_EQ(t.st.factor, 2.0);
}

TEST(StaticResultListing, BearingCapacityListsUndividedStrengths) {
    OneElement t(3, 1);
    t.st.factor = 2.0;
    Out o;
    DeformationSystem sys;
    LoadTables loads;
    WRITE_STATIC_RESULTS(t.m, t.rs, t.st, sys, loads, o.units);
    const std::string s = o.read("result.d");
    EXPECT_NE(s.find("\n   Result\n   Load factor\n             2.00000\n"), std::string::npos);
    EXPECT_NE(s.find("       No.      gkei\n         1   0.30000E+01\n"), std::string::npos) << s;
    EXPECT_NE(s.find("       No.      gkd\n         1   0.25000E+01\n"), std::string::npos) << s;
    const Expected x(1.0);
    EXPECT_NE(s.find("   1 " + E(x.sx) + E(x.sz) + E(x.sy) + E(x.txy) + "\n"), std::string::npos);
}

TEST(StaticDeformationStep, ListingFilesAndTheMove) {
    OneElement t(-3, 1);
    t.st.factor = 1.75;
    Out o;
    DeformationSystem sys;
    LoadTables loads;
    WRITE_STATIC_AVS_START(t.m, o.units);
    t.st.step = 1;
    WRITE_STATIC_STEP(t.m, t.rs, t.st, sys, loads, o.units);
    const Expected x(1.0);

    EXPECT_EQ(o.read("result.d"), "\n   Result\n   Load factor\n             1.75000\n" + shared_tables(x, t.st.u, true));
    EXPECT_EQ(o.read("console.txt"), shared_tables(x, t.st.u, false));
    EXPECT_EQ(o.read("POWER.d"), "   NSTEP     Factor\n         1  0.1750000E+01\n");
    EXPECT_EQ(o.read("AVS2.inp"), "# AVS\n           2\ndata_geom\n");
    // The profile is labelled with the end-of-step time and shows the
    // coordinates before the move.
    const std::string profile1 = "                       0.25000\n    4\n"
                                 "0         0.00000         0.00000\n0         2.00000         0.00000\n"
                                 "0         2.00000         2.00000\n0         0.00000         2.00000\n";
    EXPECT_EQ(o.read("fort.9"), profile1);

    // AVS: header, the initial block, the block of step 1 with the
    // increments u dt and the element values of the step.
    const std::string nodes0 = "    1    0.00000    0.00000\n    2    2.00000    0.00000\n"
                               "    3    2.00000    2.00000\n    4    0.00000    2.00000\n"
                               "    1     1     2     3     4     1\n";
    std::string zeros;
    for (int k = 0; k < 10; ++k) zeros += "    0.00000";
    const std::string ev = E(x.i1, 15, 7) + " " + E(x.j2, 15, 7) + " " +
                           E(std::sqrt(0.25 + 0.0625 + 0.5 * 0.015625), 15, 7) + " " + E(0.25, 15, 7) + " " +
                           E(0.5 * x.sx, 15, 7) + " " + E(x.i1 / 3.0, 15, 7) + " " + E(0.0, 15, 7) + " " +
                           E(0.0, 15, 7) + " " + E(0.0, 15, 7) + " " + E(0.0, 15, 7);
    EXPECT_EQ(o.read("fort.8"),
              "    4       1\nstep\n         1\n" + nodes0 +
                  " node,\n    1    0.00000    0.00000\n    2    0.00000    0.00000\n"
                  "    3    0.00000    0.00000\n    4    0.00000    0.00000\n"
                  " element,\n    1" + zeros + "\n"
                  "step\n         2\n" + nodes0 +
                  " node,\n    1    0.00000    0.00000\n    2    0.25000    0.00000\n"
                  "    3    0.31250   -0.12500\n    4    0.06250   -0.12500\n"
                  " element,\n    1 " + ev + "\n");

    // The move comes last; vel = u / dt for the next step; J2 unrelaxed.
    EXPECT_DOUBLE_EQ(t.rs.xy(5), 2.3125);
    EXPECT_DOUBLE_EQ(t.rs.xy(6), 1.875);
    EXPECT_DOUBLE_EQ(t.rs.vel(5), 1.25 / 0.25);
    EXPECT_DOUBLE_EQ(t.st.time, 0.25);
    EXPECT_DOUBLE_EQ(t.rs.sj2(1), x.j2);

    // A second step appends to every file, numbers its block 3 and shows
    // the configuration the first step left.
    t.st.step = 2;
    WRITE_STATIC_STEP(t.m, t.rs, t.st, sys, loads, o.units);
    EXPECT_EQ(o.read("POWER.d"), "   NSTEP     Factor\n         1  0.1750000E+01\n         2  0.1750000E+01\n");
    EXPECT_EQ(o.read("AVS2.inp"), "# AVS\n           3\ndata_geom\n");
    EXPECT_EQ(o.read("fort.9"), profile1 +
                                    "                       0.50000\n    4\n"
                                    "0         0.00000         0.00000\n0         2.25000         0.00000\n"
                                    "0         2.31250         1.87500\n0         0.06250         1.87500\n");
    const std::string avs = o.read("fort.8");
    EXPECT_NE(avs.find("step\n         3\n    1    0.00000    0.00000\n    2    2.25000    0.00000\n"),
              std::string::npos);
    EXPECT_EQ(std::count(avs.begin(), avs.end(), 's'), 3);  // "step" three times, no other 's'
    EXPECT_DOUBLE_EQ(t.rs.xy(5), 2.625);
    EXPECT_DOUBLE_EQ(t.st.time, 0.5);
}

// Beam equations map past the node degrees of freedom: the tables of the
// solution by degree of freedom hold them (ntdof + 3 nbnode entries).
TEST(StaticDeformationStep, SolutionTablesHoldBeamDofs) {
    Model m;
    m.c.npm = 2; m.c.nbnode = 1; m.c.nem = 0; m.c.nmat = 1; m.c.nstep = 1;
    m.c.derive();
    m.allocate();
    for (int k = 1; k <= m.c.neq; ++k) m.nlr(k) = k;
    FArray1<double> v(m.c.neq), d;
    for (int k = 1; k <= m.c.neq; ++k) v(k) = k;
    scatter_to_dofs(m, v, 0.5, d);
    ASSERT_EQ(d.size(), 4 + 3);
    EXPECT_EQ(d(7), 3.5);
}

}  // namespace
