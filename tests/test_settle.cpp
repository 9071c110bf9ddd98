// The settling rule of the relaxed iterations, on sequences of changes with
// known behaviour: a slow contraction is not settled until its distance
// still to go is within the tolerance, a swing is never settled, a growing
// or alternating change is a swing, a cycle makes no progress, a factor on
// its way to 0 settles there, and the weights stop halving at their floor.
#include <gtest/gtest.h>

#include <cmath>

#include "settle/settle.hpp"

namespace {

using namespace geo;

Observation factor_step(double f, double change, double field = 0.0) {
    Observation o;
    o.has_factor = true;
    o.factor = f;
    o.factor_change = change;
    o.field_up = field;
    o.field_change = field;
    o.weight = 0.5;
    return o;
}

// A relaxed iteration contracting at q: the factor approaches 1 with
// changes d q^k. The plain test (change within the tolerance) stops where
// d q / (1 - q) is still to go; the rule waits until that is within it.
TEST(Settle, SlowContractionWaitsForTheDistanceToGo) {
    const double tol = 0.01, q = 0.95;
    SettleTest t(tol);
    double d = 5.0, f = 1.0 + d / 100.0 * q / (1.0 - q);
    int first_within = 0, settled = 0;
    for (int k = 1; k <= 400 && settled == 0; ++k) {
        d *= q;
        f -= d / 100.0;
        if (first_within == 0 && d <= tol) first_within = k;
        if (t.observe(factor_step(f, -d)) == Verdict::Settled) settled = k;
    }
    ASSERT_GT(first_within, 0);
    ASSERT_GT(settled, first_within);
    const double left = 100.0 * (f - 1.0);  // what was still to go
    EXPECT_LE(left, tol * 1.01);
    EXPECT_GT(left, 0.5 * tol * q);  // ... and not much more than needed
}

// Two values of a swing that happen to agree: the change of one iteration is
// within the tolerance, the iteration is not settled, and the alternation
// is a swing.
TEST(Settle, SwingIsNeverSettled) {
    SettleTest t(0.1);
    const double f[] = {1.13, 1.35, 1.14, 1.34, 1.3405, 1.13, 1.35, 1.14, 1.34};
    bool swing = false;
    for (int k = 1; k < 9; ++k) {
        const double change = 100.0 * (f[k] - f[k - 1]) / f[k];
        const Verdict v = t.observe(factor_step(f[k], change, 20.0));
        EXPECT_NE(v, Verdict::Settled) << k;
        swing = swing || v == Verdict::Swing;
    }
    EXPECT_TRUE(swing);
}

// A factor that has settled while its velocity field still moves by more
// than the tolerance is not settled.
TEST(Settle, TheFieldMustSettleToo) {
    SettleTest t(0.1);
    for (int k = 0; k < 20; ++k) EXPECT_NE(t.observe(factor_step(1.2, 0.0, 1.0)), Verdict::Settled);
    EXPECT_EQ(t.observe(factor_step(1.2, 0.0, 0.1)), Verdict::Settled);  // 0.5 x 0.1 within 0.1
}

// Growth in one direction, a jump, and an alternation whose size does not
// fall are swings; a factor that turns round and speeds up towards its end
// is not.
TEST(Settle, SwingsAndTurningPoints) {
    {
        SettleTest t(0.1);
        Verdict v = Verdict::Going;
        for (double d : {1.0, 1.9, 3.6, 6.9}) v = t.observe(factor_step(1.0, -d, 0.0));
        EXPECT_EQ(v, Verdict::Swing) << "growing";
    }
    {
        SettleTest t(0.1);
        Observation o;
        o.weight = 0.2;
        Verdict v = Verdict::Going;
        for (double up : {40.0, 30.0, 25.0, 2400.0}) {
            o.field_up = o.field_change = up;
            v = t.observe(o);
        }
        EXPECT_EQ(v, Verdict::Swing) << "jump of the field";
    }
    {
        SettleTest t(0.1);
        Verdict v = Verdict::Going;
        for (double d : {4.0, -3.0, 2.5, -2.2}) v = t.observe(factor_step(1.0, d, 0.0));
        EXPECT_EQ(v, Verdict::Swing) << "alternating";
    }
    {
        SettleTest t(0.1);
        for (double d : {30.0, 11.8, 4.4, 1.2, -0.18, -0.76, -0.96, -0.99})
            EXPECT_NE(t.observe(factor_step(20.0, d, 5.0)), Verdict::Swing) << d;
    }
}

// A cycle of three values makes no progress: after the window the rule
// says so.
TEST(Settle, CycleMakesNoProgress) {
    SettleTest t(0.1);
    const double d[] = {2.0, 3.0, -5.0};
    int k = 0;
    Verdict v = Verdict::Going;
    while (v != Verdict::NoProgress && k < 2 * SettleRule::kProgressWindow) {
        v = t.observe(factor_step(1.0, d[k % 3], 5.0 + (k % 3)));
        ASSERT_NE(v, Verdict::Settled);
        ++k;
    }
    EXPECT_EQ(v, Verdict::NoProgress);
    EXPECT_LE(k, SettleRule::kProgressWindow + 2);
}

// A factor that halves in every iteration (a magnitude with nothing to
// resist it) changes by 100 % each time; it settles at 0 once it has fallen
// to the rounding level of its size.
TEST(Settle, FactorOnItsWayToZeroSettlesThere) {
    SettleTest t(0.1);
    double f = 0.25;
    int k = 0;
    Verdict v = Verdict::Going;
    while (v != Verdict::Settled && k < 100) {
        f *= 0.5;
        v = t.observe(factor_step(f, -100.0, 0.0));
        ++k;
    }
    EXPECT_EQ(v, Verdict::Settled);
    EXPECT_TRUE(t.at_zero());
    EXPECT_LT(k, 40);
}

TEST(Settle, WeightsHalveDownToTheirFloor) {
    RelaxWeights w{0.2, 0.5, 0};
    int n = 0;
    while (w.halve()) ++n;
    EXPECT_EQ(n, SettleRule::kMaxHalvings);
    EXPECT_DOUBLE_EQ(w.kasoku, 0.2 / 16.0);
    EXPECT_DOUBLE_EQ(w.sfrate, 0.5 / 16.0);
    EXPECT_TRUE(w.at_floor());
}

}  // namespace
