// Anderson acceleration (see anderson.hpp).
#include "settle/anderson.hpp"

#include <cmath>
#include <cstddef>

namespace geo {

namespace {

double dot(const std::vector<double>& a, const std::vector<double>& b) {
    double s = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
    return s;
}

// A column of the history whose part outside the newer columns is below
// this fraction of its size is left out of the fit. The fitted coefficients
// grow as the inverse of that fraction, and with them whatever the
// residuals carry besides the map's slow modes: the rounding of the solve,
// which differs from processor to processor in the tenth digit, and the
// kinks of the rigid-plastic map near the strain-rate floor. Columns that
// nearly repeat newer ones (1e-8 kept them) drove coefficients of 1e5 on
// beam mechanisms and let two processors' runs part from the tenth digit to
// the fifth, one of them to a false resting point at 1.5 % above the
// collapse load. At a tenth the coefficients stay near 10 and the
// iteration counts are those of before or fewer.
constexpr double kDependent = 0.1;

}  // namespace

void AndersonMixer::reset() {
    dx_.clear();
    dr_.clear();
    have_prev_ = false;
}

double AndersonMixer::norm(const std::vector<double>& v) const {
    double s = 0.0;
    for (std::size_t i = 0; i < v.size(); ++i) s += (w_.empty() ? 1.0 : w_[i]) * v[i] * v[i];
    return std::sqrt(s);
}

void AndersonMixer::record(const std::vector<double>& x, const std::vector<double>& r) {
    const std::size_t n = x.size();
    if (have_prev_) {
        std::vector<double> dx(n), dr(n);
        for (std::size_t i = 0; i < n; ++i) {
            dx[i] = x[i] - x_prev_[i];
            dr[i] = r[i] - r_prev_[i];
        }
        dx_.push_back(std::move(dx));
        dr_.push_back(std::move(dr));
        if (static_cast<int>(dx_.size()) > depth_) {
            dx_.pop_front();
            dr_.pop_front();
        }
    }
    x_prev_ = x;
    r_prev_ = r;
    have_prev_ = true;
}

void AndersonMixer::fit(const std::vector<double>& r, std::vector<double>& gamma, std::vector<int>& col) const {
    // The weighted residual changes, newest first, orthogonalised (modified
    // Gram-Schmidt, twice) into Q R; a column that the newer ones already
    // span is left out.
    const std::size_t n = r.size();
    std::vector<double> sw(n), rw(n);
    for (std::size_t i = 0; i < n; ++i) {
        sw[i] = std::sqrt(w_[i]);
        rw[i] = sw[i] * r[i];
    }
    std::vector<std::vector<double>> q;
    std::vector<std::vector<double>> R;  // R[j][i], i <= j, over the columns kept
    col.clear();
    for (int k = static_cast<int>(dr_.size()) - 1; k >= 0; --k) {
        std::vector<double> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = sw[i] * dr_[static_cast<std::size_t>(k)][i];
        const double before = std::sqrt(dot(v, v));
        if (!(before > 0.0)) continue;
        std::vector<double> rc(q.size(), 0.0);
        for (int pass = 0; pass < 2; ++pass)
            for (std::size_t j = 0; j < q.size(); ++j) {
                const double c = dot(q[j], v);
                rc[j] += c;
                for (std::size_t i = 0; i < n; ++i) v[i] -= c * q[j][i];
            }
        const double after = std::sqrt(dot(v, v));
        if (!(after > kDependent * before)) continue;
        for (double& e : v) e /= after;
        rc.push_back(after);
        q.push_back(std::move(v));
        R.push_back(std::move(rc));
        col.push_back(k);
    }
    // gamma = R^-1 Q^T r.
    const std::size_t p = q.size();
    gamma.assign(p, 0.0);
    for (std::size_t jj = p; jj-- > 0;) {
        double s = dot(q[jj], rw);
        for (std::size_t k = jj + 1; k < p; ++k) s -= R[k][jj] * gamma[k];
        gamma[jj] = s / R[jj][jj];
    }
}

void AndersonMixer::step(const std::vector<double>& x, const std::vector<double>& g, std::vector<double>& next) {
    const std::size_t n = x.size();
    std::vector<double> r(n);
    for (std::size_t i = 0; i < n; ++i) r[i] = g[i] - x[i];
    if (w_.size() != n) w_.assign(n, 1.0);
    record(x, r);
    std::vector<double> gamma;
    std::vector<int> col;
    fit(r, gamma, col);
    // x + r - (dX + dR) gamma.
    next = g;
    for (std::size_t j = 0; j < gamma.size(); ++j) {
        const auto& dx = dx_[static_cast<std::size_t>(col[j])];
        const auto& dr = dr_[static_cast<std::size_t>(col[j])];
        for (std::size_t i = 0; i < n; ++i) next[i] -= gamma[j] * (dx[i] + dr[i]);
    }
}

}  // namespace geo
