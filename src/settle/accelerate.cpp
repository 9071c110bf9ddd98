// The stages of an accelerated relaxed iteration (see accelerate.hpp).
#include "settle/accelerate.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "settle/settle.hpp"

namespace geo {

bool Accelerator::maybe_start(double fc) {
    if (!enabled_ || stage_ != Stage::Plain || !(fc <= AccelerationRule::kGate)) return false;
    stage_ = Stage::Accelerated;
    last_residual_ = best_residual_ = 0.0;
    since_best_ = 0;
    return true;
}

void Accelerator::restart_history(const std::vector<double>& z) {
    // Every part of the iterate counts relative to its size: the field and
    // each block of element strengths by its Euclidean norm, the factor by
    // its value.
    const std::size_t n = z.size();
    const std::size_t nf = has_factor_ ? n - 1 : n;
    std::vector<double> w(n, 1.0);
    std::size_t from = 0;
    for (std::size_t b = 0; from < nf; ++b) {
        const std::size_t to = b < blocks_.size() ? std::min(nf, from + blocks_[b]) : nf;
        double s = 0.0;
        for (std::size_t i = from; i < to; ++i) s += z[i] * z[i];
        for (std::size_t i = from; i < to; ++i) w[i] = s > 0.0 ? 1.0 / s : 1.0;
        from = to;
    }
    if (has_factor_ && z[n - 1] != 0.0) w[n - 1] = 1.0 / (z[n - 1] * z[n - 1]);
    mixer_.reset();
    mixer_.set_weights(std::move(w));
}

double Accelerator::residual_norm(const std::vector<double>& z, const std::vector<double>& g) const {
    std::vector<double> r(z.size());
    for (std::size_t i = 0; i < z.size(); ++i) r[i] = g[i] - z[i];
    return mixer_.norm(r);
}

void Accelerator::accelerate(const std::vector<double>& z, const std::vector<double>& g, std::vector<double>& next) {
    if (last_residual_ == 0.0) restart_history(z);
    const double rn = residual_norm(z, g);
    // A residual that grows: the history no longer describes the map here.
    if (last_residual_ > 0.0 && rn > last_residual_) restart_history(z);
    mixer_.step(z, g, next);
    if (!takes(z, g, next)) {
        restart_history(z);
        mixer_.step(z, g, next);  // with no history: the plain step
    }
    last_residual_ = rn;
    track_progress(rn);
    if (best_residual_ == 0.0 || rn < 0.5 * best_residual_) {
        best_residual_ = rn;
        since_best_ = 0;
    } else if (++since_best_ >= AccelerationRule::kStall) {
        // A stall: plain steps show what the plain iteration does here.
        stage_ = Stage::Finish;
        finish_steps_ = 0;
        best_residual_ = 0.0;
        since_best_ = 0;
    }
}

bool Accelerator::takes(const std::vector<double>& z, const std::vector<double>& g,
                        const std::vector<double>& next) const {
    if (has_factor_) {
        const double f = z.back(), fn = next.back();
        if (!(std::abs(fn - f) <= 0.01 * AccelerationRule::kMaxFactorStep * std::abs(f)) || !(fn * f > 0.0))
            return false;
    }
    // Element strengths (every block after the field) keep the sign of
    // their plain step: a strength extrapolated through 0 means nothing.
    const std::size_t nf = has_factor_ ? z.size() - 1 : z.size();
    const std::size_t from = blocks_.empty() ? nf : std::min(nf, blocks_[0]);
    for (std::size_t i = from; i < nf; ++i)
        if (next[i] * g[i] < 0.0 || (g[i] != 0.0 && next[i] == 0.0)) return false;
    return true;
}

void Accelerator::track_progress(double rn) {
    // Means over blocks, as the settling rule takes them: a single lucky
    // small residual of a cycle is no progress.
    ++since_progress_;
    block_ += rn;
    if (++block_n_ < SettleRule::kProgressBlock) return;
    if (progress_best_ == 0.0 || block_ < SettleRule::kProgress * progress_best_) {
        progress_best_ = block_;
        since_progress_ = 0;
    }
    block_ = 0.0;
    block_n_ = 0;
}

bool Accelerator::no_progress() const { return since_progress_ >= SettleRule::kProgressWindow; }

void Accelerator::restart() {
    stage_ = Stage::Plain;
    weights_changed();
    progress_best_ = 0.0;
    since_progress_ = 0;
    block_ = 0.0;
    block_n_ = 0;
}

void Accelerator::weights_changed() {
    last_residual_ = best_residual_ = 0.0;
    since_best_ = 0;
}

bool Accelerator::maybe_finish(const Residuals& r) {
    const double entry = AccelerationRule::kFinishEntry * tol_;
    if (stage_ != Stage::Accelerated || !(r.field <= AccelerationRule::kFieldEntry * tol_)) return false;
    if (has_factor_ && !(r.factor_plain <= entry && r.factor_step <= entry)) return false;
    stage_ = Stage::Finish;
    finish_steps_ = 0;
    return true;
}

bool Accelerator::finish_step(const std::vector<double>& z, const std::vector<double>& g) {
    std::vector<double> unused;
    last_residual_ = residual_norm(z, g);
    track_progress(last_residual_);
    mixer_.step(z, g, unused);
    return ++finish_steps_ >= AccelerationRule::kFinishSteps;
}

void Accelerator::resume() {
    if (stage_ == Stage::Finish) stage_ = Stage::Accelerated;
}

}  // namespace geo
