// The settling rule of the relaxed iterations (see settle.hpp).
#include "settle/settle.hpp"

#include <algorithm>
#include <cmath>

namespace geo {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

void ChangeSeries::clear(bool keep_last) {
    before_ = keep_last && n_ > 0 ? at(0) : 0.0;
    n_ = 0;
}

void ChangeSeries::push(double v) {
    v_[static_cast<std::size_t>(n_ % SettleRule::kWindow)] = v;
    ++n_;
}

double ChangeSeries::at(int k) const {
    const int i = (n_ - 1 - k) % SettleRule::kWindow;
    return v_[static_cast<std::size_t>(i)];
}

double ChangeSeries::rate() const {
    const int n = size();
    if (n < 3) return kInf;
    if (n < 4) {
        if (at(2) == 0.0) return at(0) == 0.0 ? 0.0 : kInf;
        return std::sqrt(std::abs(at(0)) / std::abs(at(2)));
    }
    // Two halves of the window, each averaged: the rate of a noisy
    // contraction, not of two neighbouring values; but no faster than the
    // last two iterations show (a spike in the older half would make the
    // iteration look faster than it is).
    const int h = n / 2;
    double newer = 0.0, older = 0.0;
    for (int k = 0; k < h; ++k) {
        newer += std::abs(at(k));
        older += std::abs(at(k + h));
    }
    if (older == 0.0 || at(2) == 0.0) return newer == 0.0 ? 0.0 : kInf;
    return std::max(std::pow(newer / older, 1.0 / h), std::sqrt(std::abs(at(0)) / std::abs(at(2))));
}

double ChangeSeries::mean_rate() const {
    const int n = size();
    if (n < 4) return rate();
    const int h = n / 2;
    double newer = 0.0, older = 0.0;
    for (int k = 0; k < h; ++k) {
        newer += std::abs(at(k));
        older += std::abs(at(k + h));
    }
    if (older == 0.0) return newer == 0.0 ? 0.0 : kInf;
    return std::pow(newer / older, 1.0 / h);
}

double ChangeSeries::mean_change() const {
    double sum = 0.0;
    for (int k = 0; k < size(); ++k) sum += at(k);
    return size() > 0 ? std::abs(sum) / size() : 0.0;
}

double ChangeSeries::rate_ahead() const {
    const double q = rate();
    if (size() < 3 || at(1) == 0.0 || at(2) == 0.0) return q;
    const double r1 = std::abs(at(0) / at(1)), r2 = std::abs(at(1) / at(2));
    return r1 > r2 ? std::max(q, r1 + (r1 - r2)) : q;
}

bool ChangeSeries::levelling_off() const {
    if (size() < 3 || at(1) == 0.0 || at(2) == 0.0) return false;
    const double r1 = std::abs(at(0) / at(1)), r2 = std::abs(at(1) / at(2));
    return r1 > r2 && r1 - r2 > 0.2 * (1.0 - r1);
}

double ChangeSeries::drift() const { return size() >= 2 ? at(0) + at(1) : 0.0; }

double ChangeSeries::drift_rate() const {
    // Sums of two successive changes, two iterations apart: (0,1) against
    // (2,3), and (4,5) against (6,7) when the window holds them.
    const int n = size();
    if (n < 4) return kInf;
    const double newer = std::abs(at(0) + at(1)), older = std::abs(at(2) + at(3));
    if (older == 0.0) return newer == 0.0 ? 0.0 : kInf;
    double q2 = newer / older;
    if (n >= 8) {
        const double oldest = std::abs(at(4) + at(5)) + std::abs(at(6) + at(7));
        if (oldest == 0.0) return newer == 0.0 ? 0.0 : kInf;
        q2 = std::max(q2, std::sqrt((newer + older) / oldest));
    }
    return std::sqrt(q2);
}

bool ChangeSeries::fades() const {
    const int n = size();
    if (n < 4) return false;
    return std::abs(at(0)) + std::abs(at(1)) <= 0.5 * (std::abs(at(n - 2)) + std::abs(at(n - 1)));
}

bool ChangeSeries::cancels(double fraction) const {
    double net = 0.0, total = 0.0;
    for (int k = 0; k < size(); ++k) {
        net += at(k);
        total += std::abs(at(k));
    }
    return std::abs(net) <= fraction * total;
}

bool ChangeSeries::at_top() const {
    for (int k = 1; k < size(); ++k)
        if (std::abs(at(k)) > std::abs(at(0))) return false;
    return size() > 0;
}

bool ChangeSeries::alternates() const {
    if (size() < 4) return false;
    for (int k = 0; k < 3; ++k)
        if (!(at(k) * at(k + 1) < 0.0)) return false;
    const bool fading = std::abs(at(0)) <= 0.5 * std::abs(at(2)) && std::abs(at(1)) <= 0.5 * std::abs(at(3));
    return !fading;
}

bool ChangeSeries::grows() const {
    // Growth in one direction: a measure with a sign that turns round (an
    // iteration passing its turning point) is not diverging.
    const int n = size();
    // A jump: the change of one iteration is many times that of the one
    // before (an iteration that has begun to diverge).
    const double prior = n >= 2 ? at(1) : n == 1 ? before_ : 0.0;
    if (n >= 1 && prior * at(0) > 0.0 && std::abs(at(0)) >= SettleRule::kJump * std::abs(prior)) return true;
    if (n < 4) return false;
    for (int k = 0; k < 3; ++k)
        if (!(std::abs(at(k)) > std::abs(at(k + 1)) && at(k) * at(k + 1) > 0.0)) return false;
    if (std::abs(at(0)) < 2.0 * std::abs(at(3))) return false;
    // ... and past every change in the window: an iteration that has turned
    // round and is gathering speed towards its end has larger changes behind
    // it.
    for (int k = 4; k < n; ++k)
        if (std::abs(at(k)) >= std::abs(at(0))) return false;
    return true;
}

bool ChangeSeries::flips() const {
    if (size() < 3) return false;
    for (int k = 0; k + 1 < size(); ++k)
        if (!(at(k) * at(k + 1) < 0.0)) return false;
    return true;
}

bool SettleTest::settled(const ChangeSeries& s, const ChangeSeries& in_percent, double v, double step,
                         double noise_scale, bool signed_measure, double& rem) const {
    rem = kInf;
    if (s.size() < min_changes_ || s.size() == 0) return false;
    v = std::abs(v);
    if (v > tol_) return false;
    // Rounding noise: small in every one of the last changes (a single
    // small change may be a swing or a drift passing through 0), or no
    // change at all.
    const double noise = SettleRule::kNoise * tol_ * noise_scale;
    bool quiet = in_percent.size() >= 2 || v == 0.0;
    for (int k = 0; k < std::min(3, in_percent.size()); ++k) quiet = quiet && std::abs(in_percent.at(k)) <= noise;
    if (quiet) {
        rem = v;
        return true;
    }
    v *= step;
    const double q = s.rate();
    if (!(q < 1.0)) return false;
    if (signed_measure && s.flips()) {
        // A measure that alternates in sign all through the window closes
        // in from both sides: what is left of the swing is smaller than the
        // step, v q / (1 + q); a drift under the swing (the sums of pairs of
        // steps) must contract and be within the tolerance as well.
        const double qd = s.drift_rate();
        if (!(qd < 1.0)) return false;
        rem = v * q / (1.0 + q) + std::abs(s.drift()) * qd / (1.0 - qd);
    } else {
        rem = v * q / (1.0 - q);
    }
    return rem <= tol_;
}

bool SettleTest::field_swings(const Observation& o) const {
    // Reversals in each of the last n iterations.
    auto reversals = [&](int n) {
        if (n_turns_ < n) return false;
        for (int k = 0; k < n; ++k)
            if (turns_[static_cast<std::size_t>((n_turns_ - 1 - k) % SettleRule::kWindow)] > SettleRule::kReverse)
                return false;
        return true;
    };
    // Beyond the tolerance three reversals without fading show it; within
    // it (down to rounding noise) the whole window must reverse without
    // fading, as for a factor.
    if (o.field_change > tol_ && reversals(3) && field_.alternates()) return true;
    // A cycle of any period: over the window the changes, with their
    // directions, nearly cancel while their sizes do not fade.
    if (o.field_change > tol_ && field_.size() == SettleRule::kWindow && !field_.fades() &&
        field_.cancels(SettleRule::kCycle))
        return true;
    const double noise = SettleRule::kNoise * tol_ * std::min(1.0, o.step_weight);
    return o.field_change > noise && field_.size() == SettleRule::kWindow && reversals(SettleRule::kWindow - 1) &&
           field_.flips() && field_.alternates() && !field_.fades();
}

bool SettleTest::field_runs_away(const Observation& o) const {
    // The change beyond the field's own size, both the change and its size
    // relative to the field growing over two iterations, and no direction
    // kept. A climb from rest in one direction (a mechanism starting to
    // move, its strain rates growing from the floor) may change by more
    // than the field itself in every iteration and still approach its end;
    // a field coming to rest has growing relative changes of a shrinking
    // size; a swing that grows is answered as a swing.
    auto grows = [](const ChangeSeries& c) {
        return c.size() >= 3 && std::abs(c.at(0)) > std::abs(c.at(1)) && std::abs(c.at(1)) > std::abs(c.at(2));
    };
    if (o.field_change > 100.0 && grows(field_percent_) && grows(field_) && o.turn < SettleRule::kClimb &&
        o.turn > SettleRule::kReverse)
        return true;
    // A field far past anything the loads of the step can drive, still
    // growing.
    return o.drive > 0.0 && o.field_size > SettleRule::kRunaway * o.drive && o.field_size > size_before_ &&
           size_before_ > 0.0;
}

bool SettleTest::field_at_rest(const Observation& o) {
    rest_streak_ = at_rest(o.field_size, o.field_up, o.drive, tol_) ? rest_streak_ + 1 : 0;
    return rest_streak_ >= SettleRule::kRestCount;
}

bool SettleTest::settled_by_estimate(const Observation& o, double& rem) const {
    rem = kInf;
    if (estimate_.size() < std::max(min_changes_, 3) || !(std::abs(o.factor_change) <= tol_)) return false;
    // While the field's contraction levels off its rate is not known, nor
    // the estimate's course while its change grows (an estimate that has
    // turned and gathers speed in its new direction).
    if (field_.levelling_off() || std::abs(estimate_.at(0)) > std::abs(estimate_.at(1))) return false;
    // The estimate's course: its mean change over the window (noise in
    // single changes cancels there, and a contraction's mean is no less
    // than its latest change), or its latest change where the mean cancels
    // across a turn, carried on at the slower of its own rate over the
    // window and the field's. A steady trend far below the tolerance is no
    // noise: at a rate near 1 it still has far to go.
    const double trend = std::max(estimate_.mean_change(), std::abs(estimate_.at(0)));
    double ahead = 0.0;
    if (trend > 0.0) {
        const double q = std::max(estimate_.mean_rate(), field_.rate_ahead());
        if (!(q < 1.0)) return false;
        ahead = trend * q / (1.0 - q);
    }
    // The rate comes from a few iterations and may still be creeping
    // towards 1: the estimate must leave half the tolerance to spare.
    rem = std::abs(o.factor_residual) + ahead;
    return rem <= SettleRule::kSpare * tol_;
}

bool SettleTest::settled_at_zero(const Observation& o) const {
    // A factor that has fallen to the rounding level of its own size is
    // settled at 0, where a relative change stays at 100 %.
    const double level = 1e-2 * SettleRule::kNoise * tol_ * peak_;
    if (!(std::abs(o.factor) <= level)) return false;
    if (!opt_.zero_evidence) return true;
    if (factor_abs_.size() < std::max(min_changes_, 3)) return false;
    const double q = std::max(factor_abs_.rate_ahead(), field_.rate_ahead());
    return q < 1.0 && std::abs(factor_abs_.last()) * q / (1.0 - q) <= level;
}

bool SettleTest::field_within(const Observation& o, bool distance) const {
    // The field's step within the tolerance, or its change at the rounding
    // level of the largest size it had: a field at rest.
    if (o.field_up <= 1e-2 * SettleRule::kNoise * tol_ * field_peak_) return true;
    if (!(o.weight * o.field_change <= tol_)) return false;
    if (!distance) return true;
    // Its distance still to go: the relaxed step at its rate, which a field
    // relaxed with weight w cannot beat by much: at least 1 - w.
    const double w = std::min(1.0, o.weight);
    const double q = std::max(field_.rate_ahead(), 1.0 - w);
    return q < 1.0 && w * o.field_change * q / (1.0 - q) <= tol_;
}

bool SettleTest::swing(const Observation& o) const {
    const double v = std::abs(o.factor_change);
    // Two values taken in turn: the weights are too large. Changes beyond
    // the tolerance need four iterations to show it; smaller ones, down to
    // rounding noise, must alternate all through the window without fading
    // (rounding noise alternates over a few iterations by chance).
    if (o.has_factor && v > tol_ && factor_.alternates()) return true;
    const double noise = SettleRule::kNoise * tol_ * std::min(1.0, o.step_weight);
    if (o.has_factor && v > noise && factor_.size() == SettleRule::kWindow && factor_.flips() &&
        factor_.alternates() && !factor_.fades() && (!opt_.swing_without_drift || factor_.cancels(1.0 / 3.0)))
        return true;
    if (o.has_turn) return field_swings(o);
    // Growth in one direction is divergence only when the field grows too.
    return o.field_change > tol_ && field_.grows();
}

Verdict SettleTest::observe(const Observation& o) {
    if (o.has_factor) peak_ = std::max(peak_, std::abs(o.factor));
    if (o.field_change > 0.0) field_peak_ = std::max(field_peak_, 100.0 * o.field_up / o.field_change);
    if (transient_ > 0) {
        --transient_;
        remaining_ = kInf;
        return Verdict::Going;
    }
    if (o.has_factor) {
        factor_.push(o.factor_change);
        factor_abs_.push(0.01 * o.factor_change * std::abs(o.factor));
        estimate_.push(o.estimate_change);
    }
    double up = o.field_up, percent = o.field_change;
    bool rest = false;
    if (o.has_turn) {
        // A change that points back against the one before reverses the
        // sign that the field's changes carry.
        if (o.turn < 0.0) field_sign_ = -field_sign_;
        turns_[static_cast<std::size_t>(n_turns_ % SettleRule::kWindow)] = o.turn;
        ++n_turns_;
        up *= field_sign_;
        percent *= field_sign_;
        rest = field_at_rest(o);
    }
    field_.push(up);
    field_percent_.push(percent);
    lowest_field_ = std::min(lowest_field_, o.field_up);
    double rem = kInf;
    bool ok = false;
    if (o.has_factor) {
        // At 0 the factor's relative changes say nothing: with the evidence
        // asked for, the field's distance must show that it has settled.
        const bool zero = settled_at_zero(o);
        // The factor's change is its relaxed step; rounding noise in it
        // scales with the relaxation weight, as every step does.
        // A field that knows its direction is at rest against the loads of
        // its step, not against the largest size it had.
        auto field_ok = [&](bool distance) {
            return o.has_turn ? rest || o.weight * o.field_change <= tol_ : field_within(o, distance);
        };
        if (zero) ok = field_ok(opt_.zero_evidence);
        else if (opt_.estimate_distance) ok = settled_by_estimate(o, rem) && field_ok(o.field_distance);
        else
            ok = settled(factor_, factor_, o.factor_change, 1.0, std::min(1.0, o.step_weight), true, rem) &&
                 field_ok(false);
        if (zero) rem = 0.0;
        at_zero_ = ok && zero;
    } else {
        // The rate comes from the field's absolute changes: its relative
        // change jumps where the field itself passes near 0.
        // The field's change is unrelaxed: its relaxed step is the weight
        // in force times it.
        // A field that knows its direction of change is a measure with a
        // sign: a swing of it closes in from both sides. A field at rest
        // has settled whatever its changes do at the level of nothing.
        ok = settled(field_, field_percent_, o.field_change, o.step_weight, 1.0, o.has_turn, rem);
        if (!ok && rest) {
            ok = true;
            rem = o.field_change;
        }
    }
    remaining_ = rem;
    if (ok) return Verdict::Settled;

    // Progress: the mean size of the factor's changes or of the field's
    // (absolute) changes over a block has fallen below nine tenths of its
    // best so far.
    block_factor_ += o.has_factor ? std::abs(o.factor_change) : 0.0;
    block_field_ += o.field_up;
    block_relative_ += o.field_change;
    ++since_;
    if (++block_n_ == SettleRule::kProgressBlock) {
        bool progress = false;
        // A field that knows its direction also progresses when its change
        // falls relative to its size (a climb from rest: the field grows
        // with its changes).
        if (o.has_turn && block_relative_ < SettleRule::kProgress * best_relative_) {
            best_relative_ = block_relative_;
            progress = true;
        }
        if (o.has_factor && block_factor_ < SettleRule::kProgress * best_factor_) {
            best_factor_ = block_factor_;
            progress = true;
        }
        if (block_field_ < SettleRule::kProgress * best_field_) {
            best_field_ = block_field_;
            progress = true;
        }
        if (progress) since_ = 0;
        block_factor_ = block_field_ = block_relative_ = 0.0;
        block_n_ = 0;
    }
    // A cycle or a stall ends the iteration even while it swings at the
    // lowest weights.
    if (since_ >= SettleRule::kProgressWindow) return Verdict::NoProgress;
    if (o.has_turn) {
        const bool away = field_runs_away(o);
        size_before_ = o.field_size;
        if (away) return Verdict::Diverging;
        return swing(o) ? Verdict::Swing : Verdict::Going;
    }
    if (swing(o)) return Verdict::Swing;
    // A slow runaway: the field's change has grown far above its smallest
    // and is still at the top of the window.
    if (o.field_up >= SettleRule::kDiverge * lowest_field_ && lowest_field_ > 0.0 && field_.at_top() &&
        o.field_change > tol_)
        return Verdict::Diverging;

    return Verdict::Going;
}

bool SettleTest::swing_grows() const {
    return field_.size() >= 3 && std::abs(field_.at(0)) > std::abs(field_.at(2));
}

SettleTest::Pattern SettleTest::pattern() const {
    const ChangeSeries& s = factor_.size() > 0 ? factor_ : field_;
    if (s.flips()) return Pattern::Swing;
    if (&s == &field_) return Pattern::Wander;  // the field's changes are sizes
    bool up = true, down = true;
    for (int k = 0; k < s.size(); ++k) {
        up = up && s.at(k) > 0.0;
        down = down && s.at(k) < 0.0;
    }
    return s.size() >= 3 && (up || down) ? Pattern::Creep : Pattern::Wander;
}

void SettleTest::restart() {
    factor_.clear(false);
    factor_abs_.clear(false);
    estimate_.clear(false);
    field_.clear(false);
    field_percent_.clear(false);
    forget();
}

void SettleTest::weights_halved() {
    factor_.clear(true);
    factor_abs_.clear(true);
    estimate_.clear(true);
    field_.clear(true);
    field_percent_.clear(true);
    forget();
}

void SettleTest::forget() {
    field_sign_ = 1.0;
    n_turns_ = 0;
    size_before_ = 0.0;
    rest_streak_ = 0;
    block_relative_ = 0.0;
    best_relative_ = kInf;
    at_zero_ = false;
    best_factor_ = best_field_ = lowest_field_ = kInf;
    block_factor_ = block_field_ = 0.0;
    block_n_ = 0;
    since_ = 0;
    remaining_ = kInf;
    transient_ = 0;
}

void SettledBand::push(double value) {
    v_[static_cast<std::size_t>(n_ % kWindow)] = value;
    ++n_;
}

double SettledBand::at(int k) const { return v_[static_cast<std::size_t>((n_ - 1 - k) % kWindow)]; }

bool SettledBand::holds() const {
    if (n_ < kWindow) return false;
    double lo = at(0), hi = at(0), first = 0.0, last = 0.0;
    int turns = 0;
    const int quarter = kWindow / 4;
    for (int k = 0; k < kWindow; ++k) {
        lo = std::min(lo, at(k));
        hi = std::max(hi, at(k));
        if (k < quarter) last += at(k);
        if (k >= kWindow - quarter) first += at(k);
        if (k + 2 < kWindow && (at(k) - at(k + 1)) * (at(k + 1) - at(k + 2)) < 0.0) ++turns;
    }
    const double size = 0.01 * tol_ * std::abs(at(0));  // the tolerance as it stands
    return hi - lo <= kSpread * size && std::abs(last - first) / quarter <= kDrift * size &&
           turns >= kTurns * (kWindow - 2);
}

void ChangePattern::push(double change) {
    s_[static_cast<std::size_t>(n_ % SettleRule::kProgressWindow)] = change > 0.0 ? 1 : (change < 0.0 ? -1 : 0);
    ++n_;
}

SettleTest::Pattern ChangePattern::pattern() const {
    const int n = std::min(n_, SettleRule::kProgressWindow);
    int up = 0, down = 0, flips = 0;
    for (int k = 0; k < n; ++k) {
        const int i = (n_ - 1 - k) % SettleRule::kProgressWindow;
        const int j = (n_ - 2 - k + SettleRule::kProgressWindow) % SettleRule::kProgressWindow;
        const int a = s_[static_cast<std::size_t>(i)];
        up += a > 0;
        down += a < 0;
        if (k + 1 < n && a * s_[static_cast<std::size_t>(j)] < 0) ++flips;
    }
    // Mostly: three in four successive pairs turn, or nine in ten changes
    // keep one sign.
    if (n >= 3 && 4 * flips >= 3 * (n - 1)) return SettleTest::Pattern::Swing;
    if (n >= 3 && 10 * std::max(up, down) >= 9 * n) return SettleTest::Pattern::Creep;
    return SettleTest::Pattern::Wander;
}

void relative_change(const FArray1<double>& x, const FArray1<double>& ref, double& up, double& diff) {
    double s = 0.0, r = 0.0;
    const long n = x.size();
    for (long i = 1; i <= n; ++i) {
        s += std::abs(x(i) - ref(i));
        r += std::abs(ref(i));
    }
    up = s;
    diff = s == 0.0 ? 0.0 : 100.0 * s / r;
}

bool RelaxWeights::halve() {
    if (at_floor()) return false;
    kasoku *= 0.5;
    sfrate *= 0.5;
    ++halvings;
    return true;
}

}  // namespace geo
