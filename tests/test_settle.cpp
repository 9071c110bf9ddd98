// The settling rule of the relaxed iterations, on sequences of changes with
// known behaviour: a slow contraction is not settled until its distance
// still to go is within the tolerance, a swing is never settled, a growing
// or alternating change is a swing, a cycle makes no progress, a factor on
// its way to 0 settles there, and the weights stop halving at their floor.
// With the options of the static analysis: a relaxed factor has its
// residual still to go, 0 needs the evidence of any other settle, a field
// that levels off has not settled, a value in a small band has, and a stop
// names what the whole window did.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "settle/anderson.hpp"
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

// A field that has come to rest (the accelerations of a steady push, some
// 3e-11 in all) changes by tens of per cent of nothing. Measured against
// itself it never settles; against the largest size the field had earlier
// in the run (carried over from the tests of the steps before) its change
// is rounding, and the settled factor settles.
TEST(Settle, AFieldAtRestSettlesWithItsFactor) {
    auto at_rest = [](int k) {
        Observation o = factor_step(-111.2, k % 2 ? 2e-12 : -3e-12);
        o.field_up = 3e-12;
        o.field_change = 10.0;
        o.weight = 0.1;
        return o;
    };
    SettleTest alone(0.1);
    for (int k = 0; k < 40; ++k) EXPECT_NE(alone.observe(at_rest(k)), Verdict::Settled) << k;
    SettleTest carried(0.1);
    carried.carry_field_peak(0.19);
    Verdict v = Verdict::Going;
    int k = 0;
    while (v != Verdict::Settled && k < 40) v = carried.observe(at_rest(k++));
    EXPECT_EQ(v, Verdict::Settled);
    EXPECT_LT(k, 10);
}

// Growth in one direction (of the field as well as the factor), a jump,
// and an alternation whose size does not fall are swings; a factor that
// turns round and speeds up towards its end is not.
TEST(Settle, SwingsAndTurningPoints) {
    {
        SettleTest t(0.1);
        Verdict v = Verdict::Going;
        for (double d : {1.0, 1.9, 3.6, 6.9}) v = t.observe(factor_step(1.0, -d, 10.0 * d));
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

// How the rule reads sequences of changes (percent, tolerance 0.1): each
// row is an iteration's factor change as a function of its number k, with
// the field's change, and what the rule must and must not say about it.
struct SequenceCase {
    const char* name;
    double (*factor)(int k);  // the factor's change at iteration k
    double (*field)(int k);   // the field's change
    int iterations;
    bool swing_expected;      // Swing (or Diverging) said at some iteration
    bool no_progress_allowed; // NoProgress may be said
    bool settles;             // Settled said at some iteration
};

const SequenceCase kSequences[] = {
    // Two values taken in turn, 0.02 % apart, well within the tolerance:
    // a swing, never a result.
    {"small two-value swing", [](int k) { return k % 2 ? 0.02 : -0.02; }, [](int) { return 0.05; }, 40, true,
     false, false},
    // A monotone approach that overshoots its end once and comes back.
    {"single overshoot",
     [](int k) { return k < 12 ? -5.0 * std::pow(0.7, k) : (k == 12 ? 0.3 : 0.2 * std::pow(0.7, k - 12)); },
     [](int k) { return 5.0 * std::pow(0.7, k); }, 80, false, false, true},
    // A monotone approach whose changes speed up while the field settles
    // (an iteration leaving a plateau), then slow down to its end.
    {"monotone speed-up",
     [](int k) { return k < 10 ? -0.01 * std::pow(1.6, k) : -0.01 * std::pow(1.6, 10) * std::pow(0.6, k - 10); },
     [](int k) { return 5.0 * std::pow(0.9, k); }, 80, false, false, true},
    // A slow but steady contraction (0.9994 per iteration, as a very slow
    // frictional footing): still converging, so never "no progress".
    {"slow contraction", [](int k) { return -0.05 * std::pow(0.9994, k); },
     [](int k) { return 0.2 * std::pow(0.9994, k); }, 3000, false, false, false},
};

TEST(Settle, SequencesAreReadForWhatTheyAre) {
    for (const SequenceCase& c : kSequences) {
        SettleTest t(0.1);
        bool swing = false, stop = false, settled = false;
        for (int k = 0; k < c.iterations && !settled; ++k) {
            Observation o = factor_step(1.0, c.factor(k), c.field(k));
            o.weight = 1.0;
            o.step_weight = 0.5;
            const Verdict v = t.observe(o);
            swing = swing || v == Verdict::Swing || v == Verdict::Diverging;
            stop = stop || v == Verdict::NoProgress;
            settled = v == Verdict::Settled;
        }
        EXPECT_EQ(swing, c.swing_expected) << c.name;
        if (!c.no_progress_allowed) {
            EXPECT_FALSE(stop) << c.name;
        }
        EXPECT_EQ(settled, c.settles) << c.name;
    }
}

// An iteration that runs away slowly (its change growing 2.3 % per
// iteration while its relative change stays near 1000 %, too slowly for
// the swing test) is caught as a divergence long before the no-progress
// window, also after a halving of the weights has cleared the history.
TEST(Settle, SlowDivergenceIsCaught) {
    SettleTest t(0.01);
    Observation o;
    o.weight = 0.2;
    o.step_weight = 0.2;
    int k = 0;
    Verdict v = Verdict::Going;
    for (double up = 1e-3; v == Verdict::Going && k < SettleRule::kProgressWindow; ++k, up *= 1.023) {
        o.field_up = up;
        o.field_change = 1000.0;
        v = t.observe(o);
    }
    EXPECT_EQ(v, Verdict::Diverging);
    EXPECT_LT(k, 150);
    // Halved weights that do not stop it: caught again.
    t.weights_halved();
    v = Verdict::Going;
    const int from = k;
    for (double up = o.field_up; v == Verdict::Going && k < 10 * SettleRule::kProgressWindow; ++k) {
        o.field_up = up *= 1.023;
        v = t.observe(o);
    }
    EXPECT_EQ(v, Verdict::Diverging);
    EXPECT_LT(k - from, 150);
}

// A swing that fades while the values drift: the swing part is nearly
// closed, but the drift of the pairs still has far to go: not settled
// until the drift has.
TEST(Settle, DriftUnderAFadingSwingMustSettleToo) {
    SettleTest t(0.1);
    double f = 1.0;
    int settled_at = -1;
    for (int k = 0; k < 400 && settled_at < 0; ++k) {
        const double swing = (k % 2 ? 1.0 : -1.0) * 0.08 * std::pow(0.5, k / 2.0);
        const double drift = -0.03 * std::pow(0.98, k);
        f *= 1.0 + (swing + drift) / 100.0;
        if (t.observe(factor_step(f, swing + drift, 0.0)) == Verdict::Settled) settled_at = k;
    }
    ASSERT_GE(settled_at, 0);
    // What the drift still had to go when the rule settled.
    const double left = 0.03 * std::pow(0.98, settled_at + 1) / (1.0 - 0.98);
    EXPECT_LE(left, 0.1 * 1.01);
}

// The field test takes the weight as read: halving the weights in force
// does not loosen it.
TEST(Settle, HalvedWeightsDoNotLoosenTheFieldTest) {
    SettleTest t(0.1);
    for (int k = 0; k < 20; ++k) {
        Observation o = factor_step(1.2, 0.0, 0.3);
        o.weight = 0.5;        // as read: 0.5 x 0.3 = 0.15 > 0.1
        o.step_weight = 0.03;  // in force after four halvings
        EXPECT_NE(t.observe(o), Verdict::Settled);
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
    EXPECT_LE(k, SettleRule::kProgressWindow + SettleRule::kProgressBlock);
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

// The rule as the static analysis uses it.
SettleOptions static_options() {
    SettleOptions opt;
    opt.estimate_distance = true;
    opt.zero_evidence = true;
    opt.swing_without_drift = true;
    return opt;
}

// A factor relaxed with weight 0.01 closes 1 % of its residual in an
// iteration. The four plain steps of a finish (a frictional footing at
// Kasoku 0.1, factor weight 0.01) fell by 0.983 an iteration, faster than
// the 0.99 such a factor can manage: read at their own rate they left 0.9
// tolerances to go and settled, 1.59 tolerances above the fixed point. Its
// residual, 1.55 tolerances, is what the relaxation still has to close: not
// settled.
TEST(Settle, ARelaxedFactorHasItsResidualStillToGo) {
    const double tol = 0.01, s = 0.01, changes[] = {1.7180963e-4, 1.6058875e-4, 1.5708696e-4, 1.5517385e-4};
    for (bool by_estimate : {false, true}) {
        SettleTest t(tol);
        SettleOptions opt = static_options();
        opt.estimate_distance = by_estimate;
        t.set_options(opt);
        t.set_min_changes(4);
        Verdict v = Verdict::Going;
        double f = 842.9, field = 1e-4, estimate = 1e-6;
        for (double c : changes) {
            f *= 1.0 - c / 100.0;
            Observation o = factor_step(f, -c, field *= 0.5);
            o.step_weight = s;
            o.factor_residual = -c / s;
            o.estimate_change = estimate *= 0.5;  // its field has settled
            v = t.observe(o);
        }
        EXPECT_EQ(v == Verdict::Settled, !by_estimate);
        if (by_estimate) {
            EXPECT_GE(t.remaining(), changes[3] / s);
        }
    }
}

// Settled at 0 only with the evidence of any other settle. A slope's
// safety factor diving by 27 % an iteration at a small velocity weight
// (its field changing by 118 % an iteration) reaches the rounding level of
// its size and goes on: it is not at 0. A loading magnitude that halves in
// every iteration while its field stands still is.
TEST(Settle, ZeroNeedsTheEvidenceOfAnySettle) {
    struct Case {
        const char* name;
        double rate, field, weight;
        bool settles;
    } cases[] = {{"dive with a moving field", 0.73, 118.0, 0.02, false}, {"halving at rest", 0.5, 0.0, 0.5, true}};
    for (const Case& c : cases) {
        SettleTest t(3.0);
        t.set_options(static_options());
        double f = 12.0;
        Verdict v = Verdict::Going;
        int k = 0;
        for (; k < 300 && v != Verdict::Settled && f > 1e-300; ++k) {
            f *= c.rate;
            Observation o = factor_step(f, -100.0 * (1.0 - c.rate) / c.rate, c.field);
            o.weight = c.weight;
            o.step_weight = 0.25;
            v = t.observe(o);
        }
        EXPECT_EQ(v == Verdict::Settled, c.settles) << c.name;
        if (c.settles) {
            EXPECT_TRUE(t.at_zero()) << c.name;
        }
    }
}

// An accelerated iterate can stand where the plain iteration only passes:
// the plain steps of the factor and of its estimate fade (0.45 an
// iteration) while the field's change levels off at a tenth of the
// tolerance instead of falling (a deformation step settled so, 40
// tolerances above its fixed point, its field 25 % off). A contraction
// that levels off has not shown its rate: no settle. A field whose change
// keeps falling settles.
TEST(Settle, AFieldThatLevelsOffHasNotSettled) {
    for (bool levels_off : {true, false}) {
        SettleTest t(0.01);
        t.set_options(static_options());
        t.set_min_changes(4);
        Verdict v = Verdict::Going;
        for (int k = 0; k < 12 && v != Verdict::Settled; ++k) {
            const double fc = levels_off ? 1.07e-3 + 2e-4 * std::pow(0.45, k) : 1.27e-3 * std::pow(0.6, k);
            Observation o = factor_step(24.4, 1.7e-4 * std::pow(0.45, k), fc);
            o.field_up = fc;
            o.step_weight = 0.5;
            o.factor_residual = 1.7e-4 * std::pow(0.45, k);
            o.estimate_change = 1.3e-4 * std::pow(0.45, k);
            v = t.observe(o);
        }
        EXPECT_EQ(v == Verdict::Settled, !levels_off) << (levels_off ? "levelling off" : "falling");
    }
}

// Two finishes of a footing at phi 35 under the non-associated rule with
// psi 0, at 0.1 %, both 1.4 tolerances above the fixed point when they
// settled. In the first the estimate had turned and gathered speed in its
// new direction (its mean change cancelling across the turn); in the second
// its change fell again, but the field, at 0.08 tolerances and falling by
// only 0.995 an iteration, still had 1.6 tolerances to go, and under that
// flow rule the factor moves with the field's error to first order.
TEST(Settle, AnEstimateOnTheMoveOrAFieldFarFromItsEnd) {
    struct Case {
        const char* name;
        double estimate[4];  // its changes, percent
        bool field_distance;
        bool settles;
    } cases[] = {
        {"turned and gathering speed", {2.2e-4, 5.7e-5, -4.8e-5, -1.2e-4}, false, false},
        {"falling, the field far", {2.1e-5, 1.8e-5, 1.6e-5, 1.4e-5}, true, false},
        {"falling, the field's distance not asked", {2.1e-5, 1.8e-5, 1.6e-5, 1.4e-5}, false, true},
    };
    for (const Case& c : cases) {
        SettleTest t(0.1);
        t.set_options(static_options());
        t.set_min_changes(4);
        Verdict v = Verdict::Going;
        double fc = 8.6e-3;
        for (double d : c.estimate) {
            Observation o = factor_step(767.34, -0.3 * d, fc *= 0.995);
            o.weight = 0.1;
            o.step_weight = 0.1;
            o.factor_residual = 3e-4;
            o.estimate_change = d;
            o.field_distance = c.field_distance;
            v = t.observe(o);
        }
        EXPECT_EQ(v == Verdict::Settled, c.settles) << c.name;
    }
}

// Within the tolerance, a change that alternates through the window is a
// swing when its steps cancel; a drift with a sawtooth on it (a "Linear"
// strength-down slope whose elements switch pieces: +0.021, -0.028,
// +0.010, -0.038 ... at 0.1 %) is progress, and halving its weights only
// made it creep.
TEST(Settle, ASawtoothDriftIsNoSwing) {
    const double sawtooth[] = {-0.0286, 0.021, -0.028, 0.0099, -0.038, 0.0037, -0.039, 0.0043};
    const double swing[] = {-0.02, 0.021, -0.02, 0.019, -0.021, 0.02, -0.02, 0.021};
    for (bool drift_option : {false, true}) {
        for (const double* d : {sawtooth, swing}) {
            SettleTest t(0.1);
            SettleOptions opt = static_options();
            opt.swing_without_drift = drift_option;
            t.set_options(opt);
            bool swung = false;
            double f = 1.07;
            for (int k = 0; k < 8; ++k) {
                f *= 1.0 + d[k] / 100.0;
                Observation o = factor_step(f, d[k], 1.2);
                o.step_weight = 0.3;
                o.estimate_change = d[k];
                swung = swung || t.observe(o) == Verdict::Swing;
            }
            EXPECT_EQ(swung, d == swing || !drift_option) << (d == swing ? "swing" : "sawtooth") << drift_option;
        }
    }
}

// Noise of the map (far above rounding, far below the tolerance) never
// contracts: within 0.03 tolerances for a thousand iterations it is
// settled by its band. A smooth creep as slow as that, or one that drifts,
// is not.
TEST(Settle, AValueInASmallBandHasSettled) {
    const double tol = 0.01;
    struct Case {
        const char* name;
        double (*value)(int k);  // relative to the fixed point, in tolerances
        bool holds;
    } cases[] = {
        {"noise", [](int k) { return 0.03 * std::sin(1.3 * k * k); }, true},
        {"slow smooth creep", [](int k) { return 0.0002 * k; }, false},
        {"drift under noise", [](int k) { return 0.0003 * k + 0.02 * std::sin(1.3 * k * k); }, false},
    };
    for (const Case& c : cases) {
        SettledBand band(tol);
        int held = -1;
        for (int k = 0; k < 1000 && held < 0; ++k) {
            band.push(100.0 * (1.0 + 0.01 * tol * c.value(k)));
            if (band.holds()) held = k;
        }
        EXPECT_EQ(held >= 0, c.holds) << c.name;
        if (c.holds) {
            EXPECT_EQ(held, SettledBand::kWindow - 1) << c.name;
        }
    }
}

// What a run did over its whole window names the remedy, not its last few
// changes: a wander that ends in a short creep is a wander.
TEST(Settle, ThePatternOfTheWholeWindow) {
    ChangePattern p;
    for (int k = 0; k < 2000; ++k) p.push(std::sin(0.7 * k * k));
    for (int k = 0; k < 8; ++k) p.push(-1.0);
    EXPECT_EQ(p.pattern(), SettleTest::Pattern::Wander);
    for (int k = 0; k < SettleRule::kProgressWindow; ++k) p.push(k % 17 == 0 ? 1.0 : -1.0);
    EXPECT_EQ(p.pattern(), SettleTest::Pattern::Creep);
    for (int k = 0; k < SettleRule::kProgressWindow; ++k) p.push(k % 2 ? 1.0 : -1.0);
    EXPECT_EQ(p.pattern(), SettleTest::Pattern::Swing);
}

// A field that knows the direction of its changes (the accelerations of
// the dynamic inner iteration): what it does over 60 iterations, by the
// sizes of its changes, their relative sizes and the cosine between
// successive changes.
TEST(Settle, DirectionOfTheFieldTellsAClimbFromASwing) {
    struct Case {
        const char* what;
        double growth;    // of the change per iteration
        double percent;   // relative change at the start, and its growth
        double percent_growth;
        double turn;      // cosine between successive changes
        Verdict first;    // the first verdict other than Going
    };
    const Case cases[] = {
        // A mechanism climbing from rest: its changes grow by a fifth, and
        // exceed the field itself, in one direction.
        {"climb", 1.2, 170.0, 1.01, 1.0, Verdict::NoProgress},
        // The same sizes, reversing in every iteration: a growing swing.
        {"growing swing", 1.2, 170.0, 1.01, -1.0, Verdict::Swing},
        // A cycle of two values at a constant change of 4 %.
        {"cycle", 1.0, 4.0, 1.0, -1.0, Verdict::Swing},
        // Changes beyond the field growing without a direction.
        {"runaway", 1.2, 150.0, 1.05, 0.0, Verdict::Diverging},
    };
    for (const Case& c : cases) {
        SettleTest t(0.1);
        Verdict v = Verdict::Going;
        double up = 1e-3, percent = c.percent;
        for (int k = 0; k < 2 * SettleRule::kProgressWindow && v == Verdict::Going; ++k) {
            Observation o;
            o.weight = o.step_weight = 0.5;
            o.has_turn = true;
            o.turn = k == 0 ? 0.0 : c.turn;
            o.field_up = up *= c.growth;
            o.field_change = percent *= c.percent_growth;
            o.field_size = 100.0 * up / percent;
            o.drive = 1.0;  // neither at rest (below 1e-6) nor past what it drives (1e3)
            v = t.observe(o);
            if (c.growth > 1.0 && k > 60) break;  // the climb is never called a swing or a runaway
        }
        if (c.first == Verdict::NoProgress) EXPECT_EQ(v, Verdict::Going) << c.what;
        else EXPECT_EQ(v, c.first) << c.what;
    }
}

// A field at rest against the loads of its step (a millionth of what they
// can drive) settles whatever its changes do at that level; a field that
// moves, however small against its own size of some minutes before, does
// not.
TEST(Settle, AFieldAtRestAgainstItsLoadsSettles) {
    auto run = [](double size, double percent) {
        SettleTest t(0.01);
        for (int k = 0; k < 40; ++k) {
            Observation o;
            o.weight = o.step_weight = 0.1;
            o.has_turn = true;
            o.turn = k % 3 == 0 ? -0.3 : 0.4;  // wandering
            o.field_size = size;
            o.field_change = percent;
            o.field_up = size * percent / 100.0;
            o.drive = 100.0;
            if (t.observe(o) == Verdict::Settled) return k;
        }
        return -1;
    };
    EXPECT_EQ(run(1e-8, 30.0), SettleRule::kRestCount - 1);  // at 1e-10 of its loads, changing by 30 %
    EXPECT_EQ(run(5e-3, 1.0), -1);  // at 5e-5 of its loads, moving by 1 % an iteration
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

namespace {

// Anderson acceleration of a slowly contracting linear map x <- A x + b (a
// symmetric A with rates spread up to 0.995, as the slow modes of the
// relaxed secant iteration): the accelerated iterates reach the same fixed
// point as the plain ones, to rounding, in a small fraction of the
// iterations.
TEST(Anderson, ReachesTheFixedPointOfASlowContractionSoon) {
    const int n = 40;
    std::vector<double> rate(n), b(n), fixed(n);
    for (int i = 0; i < n; ++i) {
        rate[i] = 0.995 * std::pow(0.9, i);  // 0.995 down to about 0.02
        b[i] = 1.0 + 0.1 * i;
        fixed[i] = b[i] / (1.0 - rate[i]);
    }
    // A = Q diag(rate) Q^T with a Householder Q, so that the modes mix.
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i) v[i] = std::sin(1.0 + i);
    double nv = 0.0;
    for (double e : v) nv += e * e;
    auto Q = [&](const std::vector<double>& x) {  // (I - 2 v v^T / v^T v) x
        double s = 0.0;
        for (int i = 0; i < n; ++i) s += v[i] * x[i];
        std::vector<double> y(x);
        for (int i = 0; i < n; ++i) y[i] -= 2.0 * s / nv * v[i];
        return y;
    };
    const std::vector<double> qfixed = Q(fixed);  // the fixed point of x <- Q (diag(rate) Q x + b)
    auto map = [&](const std::vector<double>& x) {
        std::vector<double> y = Q(x);
        for (int i = 0; i < n; ++i) y[i] = rate[i] * y[i] + b[i];
        return Q(y);
    };
    auto distance = [&](const std::vector<double>& x) {
        double d = 0.0, s = 0.0;
        for (int i = 0; i < n; ++i) {
            d += (x[i] - qfixed[i]) * (x[i] - qfixed[i]);
            s += qfixed[i] * qfixed[i];
        }
        return std::sqrt(d / s);
    };
    std::vector<double> x(n, 0.0), next;
    AndersonMixer a(5);
    int k = 0;
    for (; k < 500 && distance(x) > 1e-12; ++k) {
        a.step(x, map(x), next);
        x = next;
    }
    EXPECT_LT(distance(x), 1e-12);
    EXPECT_LT(k, 300);  // the plain iteration needs some 5500 (0.995^k < 1e-12)
}

}  // namespace
