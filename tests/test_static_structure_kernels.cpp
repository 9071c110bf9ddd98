// Kernels of the rigid-plastic joints, beams and edge-resistance pairs: the
// orientation and floors of the joint kinematics, the strength divisor of
// the beam section, the edge-resistance link with a held node.
#include <gtest/gtest.h>

#include <cmath>

#include "elements/line.hpp"
#include "static/structures.hpp"

namespace {

using namespace geo;

// One horizontal joint from (0, 0) to (2, 0): lower nodes 1, 2, upper nodes
// 3, 4 on top of them, every direction free (equations 1..8 in node order).
Model one_joint_model() {
    Model m;
    m.c.npm = 4;
    m.c.ndm = 1;
    m.c.ndmat = 1;
    m.c.derive();
    m.allocate();
    const double x[4] = {0, 2, 0, 2};
    for (int n = 1; n <= 4; ++n) {
        m.xy(2 * n - 1) = x[n - 1];
        m.xy(2 * n) = 0.0;
        m.ldis(1, n) = n;
        m.lmd(1, n, 1) = 2 * n - 1;
        m.lmd(1, n, 2) = 2 * n;
    }
    m.ldis(1, 5) = 1;
    m.p.normdl = 1e-3;
    return m;
}

// The relative velocity is taken from the faster side, with B = [N, -N]
// (lower minus upper) or [-N, N]; equal speeds, even in different
// directions, give B = 0 and the floored norm. The flow vector's first entry
// is du_t tan(psi) over the tangential speed floored at normdl.
TEST(JointKinematics, FasterSideAndFloors) {
    Model m = one_joint_model();
    double T[2][2], half;
    FORM_LINE_ROTATION(m.xy, m.ldis, 1, T, half);
    const double psi = std::atan(0.5);
    struct Case {
        const char* name;
        double lower[2], upper[2];  // velocity of both nodes of each side
        double sign;                // expected B(1, D-1 x) / N1
        double dut, dun;            // expected relative velocity
    };
    const Case cases[] = {
        {"upper faster", {0, 0}, {2, 1}, -1.0, 2.0, 1.0},
        {"lower faster", {-3, 0.5}, {1, 0}, 1.0, -4.0, 0.5},
        {"equal speeds", {3, 4}, {-5, 0}, 0.0, 0.0, 0.0},
        {"both at rest", {0, 0}, {0, 0}, 0.0, 0.0, 0.0},
        {"slow slip", {0, 0}, {2e-4, 0}, -1.0, 2e-4, 0.0},
    };
    for (const Case& c : cases) {
        FArray1<double> vel(8, 0.0);
        for (int n = 1; n <= 4; ++n) {
            const double* v = n <= 2 ? c.lower : c.upper;
            vel(2 * n - 1) = v[0];
            vel(2 * n) = v[1];
        }
        const double xi = 0.5, n1 = 0.25, n2 = 0.75;
        double norm, h[2], B[2][8];
        FORM_JOINT_KINEMATICS(m, 1, xi, psi, T, vel, norm, h, B);
        const double f[8] = {c.sign * n1, c.sign * n1, c.sign * n2, c.sign * n2,
                             -c.sign * n1, -c.sign * n1, -c.sign * n2, -c.sign * n2};
        for (int a = 0; a < 8; ++a) {
            EXPECT_EQ(B[a % 2][a], f[a]) << c.name << a;
            EXPECT_EQ(B[1 - a % 2][a], 0.0) << c.name << a;
        }
        const double len = std::hypot(c.dut, c.dun);
        EXPECT_DOUBLE_EQ(norm, std::max(1e-3, len)) << c.name;
        EXPECT_DOUBLE_EQ(h[0], c.dut * 0.5 / std::max(1e-3, std::abs(c.dut))) << c.name;
        EXPECT_EQ(h[1], -1.0) << c.name;
    }
    // A constrained degree of freedom counts as 0 and has no column.
    FArray1<double> vel(8, 0.0);
    vel(5) = 9.0;  // U-1 x, now without an equation
    m.lmd(1, 3, 1) = 0;
    double norm, h[2], B[2][8];
    FORM_JOINT_KINEMATICS(m, 1, 0.0, psi, T, vel, norm, h, B);
    EXPECT_EQ(norm, 1e-3);
    EXPECT_EQ(B[0][0], 0.0);
}

// The beam section matrix for a scaled rate norm: the strengths are divided
// by the safety factor in slope stability and its deformation variant,
// unless the beam strength is held constant (icon(8) = 2).
TEST(BeamSection, StrengthDivisor) {
    Model m;
    m.c.nbnode = 2;
    m.c.nbeam = 1;
    m.c.nbmat = 1;
    m.c.derive();
    m.allocate();
    m.lbeam(1, 4) = 1;
    m.bd(1) = 0.2;
    m.bny(1) = 400.0;
    m.bmy(1) = 10.0;
    m.barea(1) = 3.1415926535 * 0.01;
    m.binert(1) = 0.0490873852109375 * 0.0016;
    const double s1 = 1.0 / m.barea(1), s2 = 0.1 / m.binert(1);
    const double g = std::hypot(400.0 * s1, 10.0 * s2);
    struct Case { int icon1, icon8; double F; };
    const Case cases[] = {{3, 1, 1.0}, {-3, -2, 1.0}, {4, 1, 2.5}, {-4, -2, 2.5}, {4, 2, 1.0}, {-4, 2, 1.0}};
    for (const Case& c : cases) {
        m.ctl.icon[1] = c.icon1;
        m.ctl.icon[8] = c.icon8;
        double D[2][2];
        CALC_PLASTIC_BEAM_D(m, 1, 0.5, 2.5, D);
        EXPECT_NEAR(D[0][0], g / c.F / (s1 * s1 * 0.5), 1e-12 * D[0][0]) << c.icon1 << " " << c.icon8;
        EXPECT_NEAR(D[1][1], g / c.F / (s2 * s2 * 0.5), 1e-12 * D[1][1]) << c.icon1 << " " << c.icon8;
        EXPECT_EQ(D[0][1], 0.0);
        EXPECT_EQ(D[1][0], 0.0);
    }
}

// An edge-resistance pair whose first node is held: only the diagonal
// block of the second node is added, chi / F over the relative speed
// floored at normdl.
TEST(EdgeResistance, HeldNodeAndFloor) {
    Model m;
    m.c.npm = 2;
    m.c.nbm = 2;
    m.c.njm = 1;
    m.c.njmat = 1;
    m.c.derive();
    m.allocate();
    m.ljnt(1, 1) = 1;
    m.ljnt(1, 2) = 2;
    m.ljnt(1, 3) = 1;
    m.lmj(1, 2, 1) = 1;
    m.lmj(1, 2, 2) = 2;
    m.chij(1) = 6.0;
    m.p.normdl = 1e-3;
    m.ctl.icon[1] = 4;
    DeformationSystem sys;
    BUILD_DEFORMATION_PATTERN(m, sys);
    ASSERT_EQ(sys.nnz, 3);  // (1,1), (1,2), (2,2)
    for (double speed : {0.0, 4.0}) {
        FArray1<double> vel(2, 0.0);
        vel(1) = 0.6 * speed;
        vel(2) = 0.8 * speed;
        sys.ad = FArray1<double>();
        sys.ad.resize(sys.nnz, 0.0);
        ASSEMBLE_EDGE_RESISTANCE(m, vel, 2.0, sys);
        const double k = 3.0 / std::max(1e-3, speed);
        EXPECT_DOUBLE_EQ(sys.ad(1), k) << speed;
        EXPECT_EQ(sys.ad(2), 0.0) << speed;
        EXPECT_DOUBLE_EQ(sys.ad(3), k) << speed;
    }
}

}  // namespace
