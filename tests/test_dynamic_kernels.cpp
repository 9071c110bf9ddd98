// The matrices of the dynamic analysis on one element: the consistent mass
// matrix, the effective matrix of the Wilson-theta system and its
// right-hand side, and the matrices of the boundary reaction.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dynamic/dynamic_analysis.hpp"
#include "io/units.hpp"
#include "static/static_analysis.hpp"

namespace {

using namespace geo;

// One square element of side `a` with every node free (equations 1..8 in
// node order, x before y).
Model one_element(double a, int ngauss) {
    Model m;
    m.c.npm = 4;
    m.c.nem = 1;
    m.c.nmat = 1;
    m.c.derive();
    m.allocate();
    const double x[4] = {0, a, a, 0}, y[4] = {0, 0, a, a};
    for (int k = 1; k <= 4; ++k) {
        m.xy(2 * k - 1) = x[k - 1];
        m.xy(2 * k) = y[k - 1];
        m.ie(1, k) = k;
        m.lm(1, k, 1) = 2 * k - 1;
        m.lm(1, k, 2) = 2 * k;
        m.nld(2 * k - 1) = 2 * k - 1;
        m.nld(2 * k) = 2 * k;
    }
    m.ie(1, 5) = 1;
    for (int i = 1; i <= 8; ++i) m.nlr(i) = i;
    m.ctl.icon[1] = -5;
    m.ctl.icon[2] = 1;
    m.p.ngauss = ngauss;
    m.p.penalty = 100.0;
    m.p.normsr = 1e-3;
    m.phi(1) = m.phid(1) = 0.1;
    m.chi(1) = 2.0;
    return m;
}

// Entry (i, j) of a symmetric matrix stored as its upper triangle.
double entry(const DeformationSystem& sys, const FArray1<double>& a, int i, int j) {
    if (i > j) std::swap(i, j);
    for (int k = sys.iad(i); k < sys.iad(i + 1); ++k)
        if (sys.jad(k) == j) return a(k);
    return 0.0;
}

// rho = 2 on a unit square: with 2 x 2 points the x-x block holds 2/9 on
// the diagonal, 1/9 between edge neighbours and 1/18 between opposite
// corners (the same for y-y), no x-y entries, and the whole block sums to
// the mass 2. With one point every shape function is 1/4 at the centre:
// rho/16 in every entry of a block of rank one.
TEST(DynamicKernels, ConsistentMassOfOneElement) {
    for (int ngauss : {2, 1, 3}) {
        Model m = one_element(1.0, ngauss);
        DeformationSystem sys;
        BUILD_DEFORMATION_PATTERN(m, sys);
        QuadScatter scatter(m, sys);
        FArray1<double> rho(1, 2.0);
        rec::Units units;
        ASSEMBLE_MASS_MATRIX(m, m.xy, rho, sys, sys.am, scatter, units[11]);
        double sum = 0.0;
        for (int a = 1; a <= 4; ++a)
            for (int b = 1; b <= 4; ++b) {
                const double xx = entry(sys, sys.am, 2 * a - 1, 2 * b - 1);
                const double yy = entry(sys, sys.am, 2 * a, 2 * b);
                EXPECT_EQ(xx, yy);
                EXPECT_EQ(entry(sys, sys.am, 2 * a - 1, 2 * b), 0.0);
                sum += xx;
                double expect = 2.0 / 16.0;
                if (ngauss != 1) {
                    const int d = std::abs(a - b);
                    expect = a == b ? 2.0 / 9.0 : (d == 2 ? 1.0 / 18.0 : 1.0 / 9.0);
                }
                EXPECT_NEAR(xx, expect, 1e-15) << "ngauss " << ngauss << " (" << a << ", " << b << ")";
            }
        EXPECT_NEAR(sum, 2.0, 1e-14);
    }
}

// theta = 1 and dt = 0.2: every entry becomes M + 0.1 K. Starting from rest
// the right-hand side is the force itself; with a motion it is
// F - K (v_t + 0.5 theta dt a_t), K with both triangles.
TEST(DynamicKernels, EffectiveMatrixAndRightHandSide) {
    Model m = one_element(2.0, 2);
    m.p.wtheta = 1.0;
    DeformationSystem sys;
    BUILD_DEFORMATION_PATTERN(m, sys);
    QuadScatter scatter(m, sys);
    rec::Units units;
    FArray1<double> rho(1, 1.5);
    ASSEMBLE_MASS_MATRIX(m, m.xy, rho, sys, sys.am, scatter, units[11]);
    DynamicState st;
    st.dtime = 0.2;
    for (auto* v : {&st.at, &st.vt, &st.seisf}) v->resize(8, 0.0);
    RunState rs = RunState::start(m);
    for (int i = 1; i <= 8; ++i) {
        rs.vel(i) = 0.01 * std::sin(1.7 * i);
        rs.load1(i) = i;
        rs.load2(i) = 0.5 * i;
        rs.bodyf(i) = -1.0;
    }
    sys.ad.resize(sys.nnz, 0.0);
    FArray1<double> ekw, ekpw;
    ASSEMBLE_PLASTIC_CONTINUUM_STIFFNESS(PlasticInputs{m, rs, ekw, ekpw, 1.0}, rs.vel, sys, scatter, units[11]);
    const FArray1<double> K = sys.ad;

    FArray1<double> rhs;
    FORM_DYNAMIC_RHS(m, rs, sys, st, rhs);
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(rhs(i), 1.5 * i - 1.0);

    for (int i = 1; i <= 8; ++i) {
        st.vt(i) = 0.3 * std::cos(i);
        st.at(i) = -0.2 * i;
    }
    FORM_DYNAMIC_RHS(m, rs, sys, st, rhs);
    for (int i = 1; i <= 8; ++i) {
        double q = 0.0;
        for (int j = 1; j <= 8; ++j) q += entry(sys, K, i, j) * (st.vt(j) + 0.1 * st.at(j));
        EXPECT_NEAR(rhs(i), 1.5 * i - 1.0 - q, 1e-9 * (1.0 + std::abs(q))) << i;
    }

    FORM_EFFECTIVE_MATRIX(m.ctl, sys, 0.2, 1.0);
    for (long k = 1; k <= sys.nnz; ++k) EXPECT_EQ(sys.ad(k), sys.am(k) + 0.1 * K(k));
    EXPECT_TRUE(sys.adk.empty());  // copies only for the velocity-boundary kinds

    // The velocity-boundary kinds leave load1 out of the force and keep K
    // and the effective matrix.
    m.ctl.icon[4] = 3;
    sys.ad = K;
    st.vt.fill(0.0);
    st.at.fill(0.0);
    FORM_DYNAMIC_RHS(m, rs, sys, st, rhs);
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(rhs(i), 0.5 * i - 1.0);
    FORM_EFFECTIVE_MATRIX(m.ctl, sys, 0.2, 1.0);
    for (long k = 1; k <= sys.nnz; ++k) {
        EXPECT_EQ(sys.adk(k), K(k));
        EXPECT_EQ(sys.adm(k), sys.ad(k));
    }
}

// The boundary system rebuilds K at the end-of-step velocities on the
// end-of-step geometry and M with the end-of-step densities; an element of
// zero density adds no mass but its stiffness.
TEST(DynamicKernels, BoundarySystem) {
    Model m = one_element(1.0, 2);
    DeformationSystem sys;
    BUILD_DEFORMATION_PATTERN(m, sys);
    rec::Units units;
    DynamicState st;
    st.scatter.build(m, sys);
    st.xyt = m.xy;
    RunState rs = RunState::start(m);
    for (int i = 1; i <= 8; ++i) rs.vel(i) = 0.02 * std::cos(0.9 * i);
    st.rho0.resize(1, 0.0);
    ASSEMBLE_BOUNDARY_SYSTEM(m, rs, sys, st, units[11]);
    sys.ad.resize(sys.nnz, 0.0);
    ASSEMBLE_PLASTIC_CONTINUUM_STIFFNESS(st.plastic(m, rs), rs.vel, sys, st.scatter, units[11]);
    for (long k = 1; k <= sys.nnz; ++k) {
        EXPECT_EQ(sys.adk(k), sys.ad(k));
        EXPECT_EQ(sys.adm(k), 0.0);
    }
    st.rho0(1) = 2.0;
    ASSEMBLE_BOUNDARY_SYSTEM(m, rs, sys, st, units[11]);
    EXPECT_NEAR(entry(sys, sys.adm, 1, 1), 2.0 / 9.0, 1e-15);
}

}  // namespace
