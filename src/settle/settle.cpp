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

bool SettleTest::settled(const ChangeSeries& s, double v, double weight, bool signed_measure, double& rem) const {
    rem = kInf;
    if (s.size() == 0) return false;
    v = std::abs(v);
    if (v > tol_) return false;
    if (v <= SettleRule::kNoise * tol_) {
        rem = v;
        return true;
    }
    const double q = s.rate();
    if (q < 1.0) {
        // A measure that alternates in sign all through the window closes in
        // from both sides: what is left is smaller than the step,
        // v q / (1 + q).
        const bool alternating = signed_measure && s.flips();
        rem = v * weight * q / (alternating ? 1.0 + q : 1.0 - q);
        if (rem <= tol_) return true;
    }
    return false;
}

Verdict SettleTest::observe(const Observation& o) {
    if (o.has_factor) {
        factor_.push(o.factor_change);
        peak_ = std::max(peak_, std::abs(o.factor));
    }
    field_.push(o.field_up);
    double rem = kInf;
    bool ok = false;
    if (o.has_factor) {
        // A factor that has fallen to the rounding level of its own size
        // is settled at 0, where a relative change stays at 100 %.
        const bool zero = std::abs(o.factor) <= 1e-2 * SettleRule::kNoise * tol_ * peak_;
        ok = (zero || settled(factor_, o.factor_change, 1.0, true, rem)) && o.weight * o.field_change <= tol_;
        if (zero) rem = 0.0;
        at_zero_ = ok && zero;
    } else {
        // The rate comes from the field's absolute changes: its relative
        // change jumps where the field itself passes near 0.
        ok = settled(field_, o.field_change, o.weight, false, rem);
    }
    remaining_ = rem;
    if (ok) return Verdict::Settled;

    const bool swing = (o.has_factor && std::abs(o.factor_change) > tol_ && (factor_.alternates() || factor_.grows())) ||
                       (o.field_change > tol_ && field_.grows());
    if (swing) return Verdict::Swing;

    // Progress: the factor's change or the field's (absolute) change has
    // halved since the last progress.
    bool progress = false;
    if (o.has_factor && std::abs(o.factor_change) < 0.5 * best_factor_) {
        best_factor_ = std::abs(o.factor_change);
        progress = true;
    }
    if (o.field_up < 0.5 * best_field_) {
        best_field_ = o.field_up;
        progress = true;
    }
    since_ = progress ? 0 : since_ + 1;
    return since_ >= SettleRule::kProgressWindow ? Verdict::NoProgress : Verdict::Going;
}

void SettleTest::restart() {
    factor_.clear(false);
    field_.clear(false);
    forget();
}

void SettleTest::weights_halved() {
    factor_.clear(true);
    field_.clear(true);
    forget();
}

void SettleTest::forget() {
    at_zero_ = false;
    best_factor_ = best_field_ = kInf;
    since_ = 0;
    remaining_ = kInf;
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
