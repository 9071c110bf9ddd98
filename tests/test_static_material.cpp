// Rigid-plastic material matrices and the element-centre stress state.
#include <gtest/gtest.h>

#include <cmath>

#include "material/centre_state.hpp"
#include "material/plastic_matrix.hpp"

namespace {

using namespace geo;

// One element of material 1 (two materials allocated so that a second one
// can differ).
Model one_element_model() {
    Model m;
    m.c.nem = 1;
    m.c.nmat = 2;
    m.c.npm = 4;
    m.c.derive();
    m.allocate();
    m.ie(1, 5) = 1;
    m.ctl.icon[1] = 3;
    m.ctl.icon[2] = 1;
    m.p.penalty = 1000.0;
    m.p.normsr = 1e-6;
    m.p.hon = 0.5;
    return m;
}

// ebar = 2 for eps = (1, -1, 2): sqrt(1 + 1 + 0.5 * 4).
const double kEps[3] = {1.0, -1.0, 2.0};
const double kEbar = 2.0;

double g_of(double alpha) { return std::sqrt(3.0 * alpha * alpha + 0.5); }

TEST(PlasticMatrix, DruckerPragerBothModes) {
    Model m = one_element_model();
    m.phi(1) = 0.2;
    m.phid(1) = 0.1;  // the potential's alpha is the one used
    m.chi(1) = 5.0;
    const RunState rs = RunState::start(m);
    FArray1<double> none;
    PlasticInputs in{m, rs, none, none, 1.0};
    double D[3][3];
    CALC_PLASTIC_D_DRUCKER_PRAGER(in, 1, kEbar, kEps, 1, D);
    const double d = 5.0 / (g_of(0.1) * kEbar);
    EXPECT_DOUBLE_EQ(D[0][0], d);
    EXPECT_DOUBLE_EQ(D[1][1], d);
    EXPECT_DOUBLE_EQ(D[2][2], 0.5 * d);
    EXPECT_EQ(D[0][1], 0.0);
    EXPECT_EQ(D[1][2], 0.0);
    CALC_PLASTIC_D_DRUCKER_PRAGER(in, 1, kEbar, kEps, 2, D);
    const double b = 3.0 * 0.1 / (g_of(0.1) * kEbar);
    const double h[3] = {1.0 - b * 1.0, 1.0 + b * 1.0, -0.5 * b * 2.0};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_DOUBLE_EQ(D[i][j], 1000.0 * h[i] * h[j]);
    // Any other mode leaves D as it was.
    D[0][0] = 42.0;
    CALC_PLASTIC_D_DRUCKER_PRAGER(in, 1, kEbar, kEps, 3, D);
    EXPECT_EQ(D[0][0], 42.0);
}

// Where alpha and k come from, by strength down, flow rule and water; the
// strengths are divided by the safety factor in slope stability only.
TEST(PlasticMatrix, StrengthSourceTable) {
    struct Case {
        int icon14, icon15, icon6;
        bool same_alphas;
        double alpha, k;  // expected, before the divisor
    };
    // Values: phi 0.2 (0.1 when same), phid 0.1, chi 5, ekpsi 6, ekw 7,
    // ekpw 8, alhf 0.3, gkei 9, alhd 0.4, gkd 11.
    const Case cases[] = {
        {0, 0, 0, false, 0.1, 5.0},  {0, 0, 1, false, 0.1, 7.0}, {0, 1, 0, false, 0.1, 6.0},
        {0, 1, 0, true, 0.1, 5.0},   {0, 1, 1, false, 0.1, 8.0}, {0, 1, 1, true, 0.1, 7.0},
        {0, 0, 2, false, 0.1, 0.0},  {0, 2, 0, false, 0.1, 0.0}, {2, 0, 1, false, 0.3, 9.0},
        {2, 1, 0, false, 0.4, 11.0}, {2, 2, 0, false, 0.0, 0.0},
    };
    for (const Case& c : cases)
        for (int icon1 : {3, 4, -4}) {
            Model m = one_element_model();
            m.ctl.icon[1] = icon1;
            m.ctl.icon[14] = c.icon14;
            m.ctl.icon[15] = c.icon15;
            m.ctl.icon[6] = c.icon6;
            m.phi(1) = c.same_alphas ? 0.1 : 0.2;
            m.phid(1) = 0.1;
            m.chi(1) = 5.0;
            m.ekpsi(1) = 6.0;
            RunState rs = RunState::start(m);
            rs.alhf(1) = 0.3;
            rs.gkei(1) = 9.0;
            rs.alhd(1) = 0.4;
            rs.gkd(1) = 11.0;
            FArray1<double> ekw(1, 7.0), ekpw(1, 8.0);
            const double F = 2.5;
            PlasticInputs in{m, rs, ekw, ekpw, F};
            const double div = icon1 == 3 ? 1.0 : F;
            const double a = c.alpha / div, k = c.k / div;
            double D1[3][3], D2[3][3];
            CALC_PLASTIC_D_DRUCKER_PRAGER(in, 1, kEbar, kEps, 1, D1);
            CALC_PLASTIC_D_DRUCKER_PRAGER(in, 1, kEbar, kEps, 2, D2);
            const double b = 3.0 * a / (g_of(a) * kEbar);
            EXPECT_DOUBLE_EQ(D1[0][0], k / (g_of(a) * kEbar))
                << c.icon14 << c.icon15 << c.icon6 << c.same_alphas << " icon1 " << icon1;
            EXPECT_DOUBLE_EQ(D2[0][0], 1000.0 * (1.0 - b) * (1.0 - b))
                << c.icon14 << c.icon15 << c.icon6 << c.same_alphas << " icon1 " << icon1;
        }
}

// With n = 1/2 the "High order" function a I1 + sqrt(J2) = b is
// Drucker-Prager with alpha = a and k = b, whatever the element's J2.
TEST(PlasticMatrix, HighOrderHalfIsDruckerPrager) {
    Model m = one_element_model();
    m.phi(1) = m.phid(1) = 0.15;
    m.chi(1) = 4.0;
    RunState rs = RunState::start(m);
    rs.sj2(1) = 3.7;
    FArray1<double> none;
    for (int icon1 : {3, 4}) {
        m.ctl.icon[1] = icon1;
        PlasticInputs in{m, rs, none, none, 1.6};
        for (int mode : {1, 2}) {
            double Dh[3][3], Dd[3][3];
            CALC_PLASTIC_D_HIGH_ORDER(in, 1, kEbar, kEps, mode, Dh);
            CALC_PLASTIC_D_DRUCKER_PRAGER(in, 1, kEbar, kEps, mode, Dd);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) EXPECT_NEAR(Dh[i][j], Dd[i][j], 1e-12 * (1.0 + std::abs(Dd[i][j])));
        }
    }
    // a = 0: the penalty acts on the plain volume change, h = (1, 1, 0).
    m.phi(1) = 0.0;
    m.p.hon = 0.7;
    PlasticInputs in{m, rs, none, none, 1.0};
    double D[3][3];
    CALC_PLASTIC_D_HIGH_ORDER(in, 1, kEbar, kEps, 2, D);
    EXPECT_EQ(D[0][1], 1000.0);
    EXPECT_EQ(D[2][2], 0.0);
}

TEST(PlasticMatrix, StrainRateNormIsFlooredByNormsr) {
    double B[3][8] = {}, ue[8] = {}, eps[3], ebar;
    plastic_strain_rate(B, ue, 1e-6, eps, ebar);
    EXPECT_EQ(ebar, 1e-6);
    B[0][0] = 1.0;
    B[2][1] = 2.0;
    ue[0] = 3.0;
    ue[1] = 1.0;
    plastic_strain_rate(B, ue, 1e-6, eps, ebar);
    EXPECT_DOUBLE_EQ(ebar, std::sqrt(9.0 + 0.5 * 4.0));
}

TEST(CentreState, OutOfPlaneStress) {
    bool capped = false;
    // Drucker-Prager: the mean less 3a sqrt(d^2 / (4 (1 - 3a^2))).
    const double a = 0.2, sx = -10.0, sy = -30.0;
    EXPECT_DOUBLE_EQ(out_of_plane_stress(1, sx, sy, a, 0.5, 0.1, capped),
                     -20.0 - 3.0 * a * std::sqrt(400.0 / (4.0 * (1.0 - 3.0 * a * a))));
    // "High order" with n = 1 and the fixed point of n = 1/2, whose exact
    // value is x = d^2 / (4 (1 - 3 a^2)): the Drucker-Prager stress again.
    EXPECT_DOUBLE_EQ(out_of_plane_stress(2, sx, sy, a, 1.0, 0.1, capped), -20.0 - 1.5 * a);
    EXPECT_NEAR(out_of_plane_stress(2, sx, sy, a, 0.5, 1e-10, capped),
                out_of_plane_stress(1, sx, sy, a, 0.5, 0.1, capped), 1e-9);
    EXPECT_FALSE(capped);
    // Equal normal stresses: the iterates stay 0 and count as settled
    // (0/0 would never pass the relative test).
    EXPECT_DOUBLE_EQ(out_of_plane_stress(2, -5.0, -5.0, a, 0.5, 0.1, capped), -5.0);
    EXPECT_FALSE(capped);
    // a = 0 (a yield function of J2 alone): the mean, the limit of the
    // formula, also from equal stresses, where it would divide 0 by 0.
    EXPECT_EQ(out_of_plane_stress(2, -5.0, -5.0, 0.0, 2.0, 0.1, capped), -5.0);
    EXPECT_EQ(out_of_plane_stress(2, sx, sy, 0.0, 2.0, 0.1, capped), -20.0);
    EXPECT_FALSE(capped);
    // n = 2 from equal stresses alternates between 0 and infinity: the cap
    // ends it and says so.
    out_of_plane_stress(2, -5.0, -5.0, a, 2.0, 0.1, capped);
    EXPECT_TRUE(capped);
}

TEST(CentreState, J2OfADeviatoricState) {
    const double sig[3] = {-10.0, -30.0, 5.0};
    double i1 = 0.0;
    const double j2 = stress_j2(sig, -20.0, i1);
    EXPECT_DOUBLE_EQ(i1, -60.0);
    EXPECT_DOUBLE_EQ(j2, 0.5 * (100.0 + 100.0 + 0.0 + 50.0));
}

}  // namespace
