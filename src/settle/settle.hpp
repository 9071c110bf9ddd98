// When a relaxed fixed-point iteration has settled, when it swings or
// diverges, and when it has stopped making progress: one rule for the static
// analysis and for the inner loop of the dynamic analysis.
//
// A relaxed iteration y <- y + w (G(y) - y) of a map G with local rate rho
// contracts at q = 1 - w (1 - rho) per iteration. A step d then leaves about
// d q / (1 - q) to go, so with q near 1 a step well within the tolerance can
// stand far from the end, and two values of a swing that happen to agree say
// nothing at all. The rule therefore watches the iteration over a window of
// its last eight changes:
// - settled: the result's change is within the tolerance, and so is the
//   distance still to go, estimated from the observed rate of contraction
//   (an alternating change closes in from both sides, but whatever drift
//   its pairs of steps show must have settled too), or the changes have
//   come down to rounding noise (each of the last ones within a fraction of
//   the tolerance scaled by the relaxation weight, which scales every
//   step); with a factor, the step of the velocity field, taken with the
//   relaxation weight as read, must be within the tolerance too (halving
//   the weights does not loosen it), unless its change has fallen to the
//   rounding level of the largest size the field had (a field that has
//   come to rest, such as the accelerations of a steady push, changes by
//   tens of per cent of nothing);
// - swing: the factor's change alternates in sign over four iterations
//   without halving its size, or, when it is within the tolerance (down to
//   rounding noise), over the whole window without halving; or the change
//   grows in one direction (in each of three iterations, to twice its size
//   and past everything before it in the window, or tenfold in one) in the
//   field as well as in the factor (a factor whose changes speed up while
//   the field settles is approaching its end, not diverging): the
//   relaxation weights are too large for this model and are halved, down
//   to 1/16 of the values read;
// - diverging: the field's change has grown to ten times its smallest value
//   and stands at the top of the window: an iteration that runs away slowly,
//   too slowly for the swing test; answered like a swing (the dynamic
//   analysis also starts its inner loop again, or cuts the step);
// - no progress: neither the factor's changes nor the field's have fallen
//   to nine tenths of their best in 500 iterations, taken as means over
//   blocks of 25 iterations: a cycle or a stall, not a slow contraction
//   (which keeps setting new bests); the run stops with a message naming
//   the remedy that fits what the iteration did. A swing at the lowest
//   weights goes on to this stop.
//
// A field whose direction of change the iteration knows (the accelerations
// of the dynamic inner iteration: the cosine between successive changes) is
// read by that direction instead of the growth of its sizes, which cannot
// tell a mechanism that starts to move from one that runs away:
// - its changes carry a sign that reverses with the direction, so that a
//   swing of the field closes in from both sides as a factor's does;
// - swing: the changes reverse in each of three iterations without fading,
//   or cancel over the window (a cycle of any period), or reverse all
//   through the window within the tolerance;
// - an approach: changes that keep their direction, however large against
//   the field (a climb from rest, the strain rates growing from the floor
//   by some fifth in every iteration), never count as a divergence;
// - diverging: a change beyond the field's own size growing over two
//   iterations, both in size and relative to the field, without a
//   direction, or a field a thousand times the size the step's loads can
//   drive and still growing;
// - at rest: the field and its change within the tolerance of a millionth
//   of the field the loads of the step can drive (gravity, loads and
//   earthquake over the mass), in three successive iterations: settled
//   whatever its relative changes do at that level.
// A caller may ask for more (SettleOptions; the static analysis does): the
// factor's distance still to go taken from the residual of its relaxation
// and the course of its estimate, at 0 only with the evidence of any other
// settle, and no swing in a drift. SettledBand and ChangePattern serve
// callers that watch a run over hundreds of iterations.
#pragma once
#include <array>
#include <limits>
#include <string>

#include "core/farray.hpp"
#include "io/units.hpp"

namespace geo {

struct SettleRule {
    // Changes kept for the rate of contraction and the swing tests.
    static constexpr int kWindow = 8;
    // Iterations without progress that end the run.
    static constexpr int kProgressWindow = 500;
    // Progress: the mean size of a measure's changes over a block of
    // iterations below this fraction of the best block mean so far (a mean,
    // so that one lucky small change of a cycle is no progress).
    static constexpr double kProgress = 0.9;
    static constexpr int kProgressBlock = 25;
    // Halvings of the relaxation weights: the floor is 1/16 of the values as
    // read.
    static constexpr int kMaxHalvings = 4;
    // A change this many times the one before is a jump (divergence).
    static constexpr double kJump = 10.0;
    // A field change this many times its smallest is a divergence.
    static constexpr double kDiverge = 10.0;
    // A measure whose change has come down to this fraction of the
    // tolerance (times the relaxation weight) is rounding noise: settled
    // whatever its rate.
    static constexpr double kNoise = 1e-3;
    // Fields whose direction of change is known (the accelerations of the
    // dynamic inner iteration): a change that points back against the one
    // before by at least this cosine reverses it.
    static constexpr double kReverse = -0.5;
    // ... and one that keeps the direction of the one before by at least
    // this cosine climbs on.
    static constexpr double kClimb = 0.5;
    // A field whose changes over the window, with their directions, add up
    // to no more than this fraction of their sizes goes round in a cycle.
    static constexpr double kCycle = 0.25;
    // A field at rest: its size, and its change over kRestCount successive
    // iterations within the tolerance of that size, at most this fraction of
    // the size of the field the step's loads can drive (gravity, loads and
    // earthquake over the mass).
    static constexpr double kRest = 1e-6;
    static constexpr int kRestCount = 3;
    // A field this many times the size the loads can drive, and still
    // growing, runs away.
    static constexpr double kRunaway = 1e3;
    // The part of the tolerance that a distance still to go estimated from
    // the course of the factor's estimate may take (SettleOptions).
    static constexpr double kSpare = 0.5;
};

// The recent changes of one measure of an iteration, in percent.
class ChangeSeries {
public:
    // Forgets the changes; with `keep_last` the latest is kept as the
    // reference of the jump test, so that an iteration that goes on
    // diverging after the weights were halved is seen at once.
    void clear(bool keep_last);
    void push(double v);
    int size() const { return n_ < SettleRule::kWindow ? n_ : SettleRule::kWindow; }
    // The k-th latest change (0 = the latest), with its sign.
    double at(int k) const;
    double last() const { return at(0); }
    // Observed rate of contraction per iteration (of the sizes of the
    // changes); infinity when fewer than three changes are known.
    double rate() const;
    // The same, but a rate that has risen over the last two iterations is
    // taken one step further: a contraction that is slowing down (a slower
    // mode coming out from under a faster one, or an iteration passing a
    // point it does not stay at) has not shown its rate yet.
    double rate_ahead() const;
    // The rate from the means of the newer and the older half of the window
    // alone (no noisy pair of single changes), and the size of the mean
    // change over the window, with its sign (the trend under any noise).
    double mean_rate() const;
    double mean_change() const;
    // The contraction is levelling off: the ratio of the last two changes
    // has risen above the ratio before it by more than a fifth of what it
    // lacks to 1. A change that comes down towards a floor rather than 0
    // (an iterate the plain iteration passes without staying, its residual
    // not falling) does so at every step; a slow mode coming out from under
    // a fast one does so only until the fast one has gone.
    bool levelling_off() const;
    // The drift of an alternating measure: the latest sum of two successive
    // changes, and the rate at which such sums contract per iteration
    // (infinity when not known).
    double drift() const;
    double drift_rate() const;
    // The last four changes alternate in sign and have not halved their
    // size over two iterations.
    bool alternates() const;
    // The change has grown in one direction: in each of the last three
    // iterations, to at least twice its size three iterations before and
    // past every earlier change in the window, or by kJump in the last one.
    bool grows() const;
    // Every change in the window (at least three) has the opposite sign of
    // the one before.
    bool flips() const;
    // The sizes of the changes have halved over the window (the latest
    // pair against the oldest).
    bool fades() const;
    // The net change over the window is at most `fraction` of the sum of
    // the sizes of its changes: the steps mostly cancel.
    bool cancels(double fraction) const;
    // The latest change is the largest in the window (by size).
    bool at_top() const;

private:
    std::array<double, SettleRule::kWindow> v_{};
    int n_ = 0;          // changes pushed since the last clear
    double before_ = 0;  // the latest change before the last clear (0: none)
};

enum class Verdict { Going, Settled, Swing, Diverging, NoProgress };

// What one iteration measured. Changes in percent.
struct Observation {
    bool has_factor = false;     // the iteration relaxes a factor
    double factor = 0.0;         // the factor after its update
    double factor_change = 0.0;  // its change, 100 (new - old) / |new|, with its sign
    // The change of the field: the norm of the new solution less the
    // relaxed field it came from (the unrelaxed residual; the relaxed field
    // moves by a weight times it), as it stands and relative to the norm of
    // that field, in percent (relative_change gives both).
    double field_up = 0.0;
    double field_change = 0.0;
    // The relaxation weight of the field as read: the field test takes
    // weight times field_change, so that halving the weights in force does
    // not loosen it.
    double weight = 1.0;
    // The relaxation weight in force of the result (the factor's, or the
    // field's without a factor): every relaxed step scales with it, and so
    // does the level of rounding noise.
    double step_weight = 1.0;
    // The direction of the field's change, where the iteration knows it:
    // `turn` is the cosine between this iteration's unrelaxed change and
    // the one before. Changes that keep their direction approach an end (or
    // run away) in one direction, whatever their sizes do; changes that
    // point back and forth swing. The field then counts as a measure with a
    // sign, its changes reversing with the direction.
    bool has_turn = false;
    double turn = 0.0;
    // The size (sum of magnitudes) of the new field, and of the field that
    // the loads of the step can drive (0: not known): the scale of a field
    // at rest and of one that runs away.
    double field_size = 0.0;
    double drive = 0.0;
    // With a factor: the estimate it is relaxed towards (for a load factor
    // the new estimate x, for a safety factor x times the factor) less the
    // factor, relative to the factor, in percent: the residual that the
    // relaxation still has to close; and the change of that estimate since
    // the last observation, in percent. Read with
    // SettleOptions::estimate_distance.
    double factor_residual = 0.0;
    double estimate_change = 0.0;
    // With a factor: the field's distance still to go (its relaxed step,
    // with the weight as read, at its observed rate and no faster than
    // 1 - weight) must be within the tolerance too. For a factor that is not
    // stationary in the field (it moves to first order with the field's
    // remaining error, as under a non-associated flow rule), where a field
    // still far from its end means a factor far from its end.
    bool field_distance = false;
};

// What a caller may ask of the rule beyond its defaults. The static analysis
// asks for all of it; the defaults are the rule as the dynamic inner
// iteration uses it.
struct SettleOptions {
    // The factor's distance still to go is the residual of its relaxation
    // plus the distance still to go of its estimate: the estimate's change
    // carried on at its rate of contraction, which is no faster than the
    // field's (the estimate is computed from the field), a rate that still
    // rises taken one step ahead, and none at all while the field's
    // contraction is levelling off. The factor's own changes say less: a
    // factor relaxed with weight s closes only s of its residual in an
    // iteration, and where its estimate sweeps past it the factor's change
    // passes through 0 far from the end.
    bool estimate_distance = false;
    // A factor at the rounding level of its size settles at 0 only with the
    // evidence of any other settle: the minimum count of changes, its
    // changes as they stand contracting to a distance still to go within
    // that level, and the field's distance still to go (its relaxed step at
    // its rate, no faster than 1 - the weight) within the tolerance. A
    // factor diving by a constant fraction in every iteration while its
    // field keeps changing is not at 0.
    bool zero_evidence = false;
    // A change within the tolerance that alternates through the window is a
    // swing only when its steps mostly cancel (the window's net change at
    // most a third of the sum of its sizes): a drift with a sawtooth on it
    // (elements switching pieces of a strength-down law) is progress, and
    // halving the weights only slows it down.
    bool swing_without_drift = false;
};

// The test of the iterations of one loop, fed one observation at a time.
// With a factor, the factor is the result: its distance still to go
// decides, and the field's step must be within the tolerance too, so that
// two values of a swing that happen to agree do not count. Without a factor
// the field is the result.
class SettleTest {
public:
    explicit SettleTest(double tolerance) : tol_(tolerance) {}
    Verdict observe(const Observation& o);
    // Forget the history for the next loop of the same quantities (the
    // factor's size is kept).
    void restart();
    // Forget the history after the relaxation weights were halved; the
    // latest changes stay the reference of the jump test.
    void weights_halved();
    // Settle only on a window of at least `n` changes (1 by default): a
    // check that must see the iteration contract before it believes it.
    void set_min_changes(int n) { min_changes_ = n; }
    void set_options(const SettleOptions& o) { opt_ = o; }
    // Leave the next `n` observations out of the rates and the count of
    // changes: the transient of plain steps that start from a point off the
    // plain iteration's path (an extrapolated iterate), whose fast modes
    // decay first and make the iteration look faster than it is.
    void skip_transient(int n) { transient_ = n; }
    // The last observation settled with the factor at 0: it has fallen to
    // the rounding level of the largest size it had (a relative change
    // stays at 100 % on the way to 0). The caller takes it as 0.
    bool at_zero() const { return at_zero_; }
    // The field of the last observation was at rest against the loads of
    // its step.
    bool resting() const { return rest_streak_ > 0; }
    // The field's changes have been falling (its observed rate of
    // contraction below 1): the iteration contracts towards its end rather
    // than climbing towards it.
    bool contracting() const { return field_.size() >= 3 && field_.rate() < 1.0; }
    // The largest size (sum of magnitudes) the field has had, and the same
    // carried over from an earlier test of the same field: a new test for
    // every step of a run still knows how large the field has been.
    double field_peak() const { return field_peak_; }
    void carry_field_peak(double p) { field_peak_ = p; }
    // The estimated distance still to go of the last observation, in
    // percent; infinity when not known.
    double remaining() const { return remaining_; }
    // What the result's changes did over the window of the last
    // observation: alternated in sign (a swing), kept one sign (a creep
    // towards an end too far to reach), or neither (a wander). A "no
    // progress" stop names the remedy that fits.
    enum class Pattern { Swing, Creep, Wander };
    Pattern pattern() const;
    // The changes of the last observation have grown over two iterations
    // (a swing that is getting larger).
    bool swing_grows() const;

private:
    // Whether a measure whose latest change (in percent) is v has settled;
    // its rate comes from the series s.
    // `step` turns v into the relaxed step, `noise_scale` scales the level
    // of rounding noise, which the recent changes in percent `in_percent`
    // are compared with.
    bool settled(const ChangeSeries& s, const ChangeSeries& in_percent, double v, double step, double noise_scale,
                 bool signed_measure, double& rem) const;
    // The factor by its residual and its estimate's distance still to go
    // (SettleOptions::estimate_distance).
    bool settled_by_estimate(const Observation& o, double& rem) const;
    bool settled_at_zero(const Observation& o) const;
    // The field's test; with `distance` its distance still to go too.
    bool field_within(const Observation& o, bool distance) const;
    bool swing(const Observation& o) const;
    // The field of an iteration that knows its direction of change: a
    // swing (its changes reverse, without fading), a runaway (its change
    // beyond its own size and growing, or the field far past what the loads
    // can drive and growing), at rest.
    bool field_swings(const Observation& o) const;
    bool field_runs_away(const Observation& o) const;
    bool field_at_rest(const Observation& o);
    void forget();

    double tol_;
    ChangeSeries factor_, field_;
    ChangeSeries field_percent_;  // the field's changes in percent (its noise level)
    // Directional fields: the sign the field's changes carry (reversed by
    // every reversal of direction), the recent cosines, the sizes of the
    // field, how many iterations in a row it has been at rest, and the
    // block means of its relative changes for the progress test.
    double field_sign_ = 1.0;
    std::array<double, SettleRule::kWindow> turns_{};
    int n_turns_ = 0;
    double size_before_ = 0.0;
    int rest_streak_ = 0;
    double block_relative_ = 0.0;
    double best_relative_ = std::numeric_limits<double>::infinity();
    ChangeSeries factor_abs_;     // the factor's changes as they stand (its way to 0)
    ChangeSeries estimate_;       // the changes of the factor's estimate, in percent
    SettleOptions opt_;
    int transient_ = 0;  // observations still to leave out (skip_transient)
    double peak_ = 0.0;  // largest size of the factor observed
    double field_peak_ = 0.0;  // largest size (sum of magnitudes) of the field observed
    bool at_zero_ = false;
    // Block means of the sizes of the changes, and the best ones so far.
    double block_factor_ = 0.0, block_field_ = 0.0;
    int block_n_ = 0;
    double best_factor_ = std::numeric_limits<double>::infinity();
    double best_field_ = std::numeric_limits<double>::infinity();
    double lowest_field_ = std::numeric_limits<double>::infinity();
    int since_ = 0;
    int min_changes_ = 1;
    double remaining_ = std::numeric_limits<double>::infinity();
};

// A field at rest against the loads that drive it: its size and its change
// (sums of magnitudes) within the tolerance `tol` (percent) of a size of
// SettleRule::kRest times the size `drive` of the field the loads can drive.
// Never when nothing drives.
inline bool at_rest(double size, double change, double drive, double tol) {
    const double rest = SettleRule::kRest * drive;
    return drive > 0.0 && size <= rest && change <= tol / 100.0 * rest;
}
// A value that has stayed within a small band for a long time has settled,
// even when its changes never fall: the kinks of the rigid-plastic map near
// the strain-rate floor make a noise far above rounding that a rate of
// contraction cannot see through, but that may lie far below the
// tolerance. The band holds when, over the last kWindow values, their
// spread is within kSpread of the tolerance, the means of the first and the
// last quarter lie within kDrift of it (no creep), and the changes turn
// often (at least kTurns of them change sign: noise, not a smooth creep too
// slow for the drift test).
class SettledBand {
public:
    static constexpr int kWindow = 200;
    static constexpr double kSpread = 0.25;
    static constexpr double kDrift = 0.025;
    static constexpr double kTurns = 0.25;

    explicit SettledBand(double tolerance = 0.0) : tol_(tolerance) {}
    void clear() { n_ = 0; }
    void push(double value);
    // The last kWindow values lie in the band.
    bool holds() const;

private:
    double at(int k) const;  // the k-th latest value

    double tol_;
    std::array<double, kWindow> v_{};
    int n_ = 0;
};

// What the changes of a result did over the last SettleRule::kProgressWindow
// iterations: mostly alternated in sign (a swing), mostly kept one sign (a
// creep), or neither (a wander). For the message of a "no progress" stop,
// which should name what the whole window did, not its last few steps.
class ChangePattern {
public:
    void clear() { n_ = 0; }
    void push(double change);
    SettleTest::Pattern pattern() const;

private:
    std::array<signed char, SettleRule::kProgressWindow> s_{};
    int n_ = 0;
};

// The relative change of a field against its reference: up = sum |x - ref|,
// diff = 100 up / sum |ref| in percent. An unchanged field has changed by
// 0 %, also when the reference is 0 (an unloaded or fully fixed model).
void relative_change(const FArray1<double>& x, const FArray1<double>& ref, double& up, double& diff);

// The relaxation weights of an iteration and how often they were halved.
struct RelaxWeights {
    double kasoku = 0.0;   // "Kasoku coefficient": velocities, accelerations
    double sfrate = 0.0;   // "Safety factor rate": the factor
    int halvings = 0;
    bool at_floor() const { return halvings >= SettleRule::kMaxHalvings; }
    // Halves both weights unless they stand at their floor; true when they
    // were halved.
    bool halve();
};

// One line to the console and to "result.d": the weights were halved, where
// (`where`, e.g. "it. no 23") and to what; `with_sfrate` when the iteration
// relaxes a factor too; `diverges` when the iteration ran away rather than
// swung.
void write_weights_halved(rec::Units& units, const std::string& where, const RelaxWeights& w, bool with_sfrate,
                          bool diverges = false);

}  // namespace geo
