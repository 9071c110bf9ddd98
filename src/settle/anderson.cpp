// Anderson acceleration (see anderson.hpp).
#include "settle/anderson.hpp"

#include <algorithm>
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
// this fraction of its size adds nothing but rounding to the fit.
constexpr double kDependent = 1e-8;

// The fit is regularised: gamma minimises |r - dR gamma|^2 + (l gamma)^2 with
// l this fraction of the largest history column. Unregularised, columns
// that nearly repeat newer ones give coefficients of 1e5, and with them the
// extrapolation multiplies whatever the residuals carry besides the map's
// slow modes: the rounding of the solve, which differs from processor to
// processor in the tenth digit, and the kinks of the rigid-plastic map near
// the strain-rate floor. Two processors' runs of one beam mechanism then
// parted from the tenth digit to the fifth, one of them to a false resting
// point 1.5 % above the collapse load, and a node moved by 1e-5 m changed
// the iteration count from 91 to 259. With the term the coefficients stay
// bounded and vary smoothly with the data (a column is damped, never
// dropped at a threshold), and the fit of well-separated columns is all
// but unchanged: their singular values lie far above l.
constexpr double kRegularisation = 1e-3;

// Solves (R^T R + l^2 I) gamma = R^T c for the upper triangular R (R[j][i],
// i <= j, column j) of p columns: the normal equations of the regularised
// fit, p at most the history's depth.
std::vector<double> regularised_solve(const std::vector<std::vector<double>>& R, const std::vector<double>& c,
                                      double l) {
    const std::size_t p = c.size();
    auto at = [&](std::size_t i, std::size_t j) { return i <= j ? R[j][i] : 0.0; };
    std::vector<double> M(p * p, 0.0), rhs(p, 0.0), gamma(p, 0.0);
    for (std::size_t a = 0; a < p; ++a) {
        for (std::size_t b = 0; b < p; ++b) {
            double t = 0.0;
            for (std::size_t i = 0; i < p; ++i) t += at(i, a) * at(i, b);
            M[a * p + b] = t + (a == b ? l * l : 0.0);
        }
        double t = 0.0;
        for (std::size_t i = 0; i < p; ++i) t += at(i, a) * c[i];
        rhs[a] = t;
    }
    // Gaussian elimination: M is symmetric positive definite, no pivoting.
    for (std::size_t k = 0; k < p; ++k)
        for (std::size_t i = k + 1; i < p; ++i) {
            const double f = M[i * p + k] / M[k * p + k];
            for (std::size_t j = k; j < p; ++j) M[i * p + j] -= f * M[k * p + j];
            rhs[i] -= f * rhs[k];
        }
    for (std::size_t k = p; k-- > 0;) {
        double t = rhs[k];
        for (std::size_t j = k + 1; j < p; ++j) t -= M[k * p + j] * gamma[j];
        gamma[k] = t / M[k * p + k];
    }
    return gamma;
}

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
    // span is left out; then the regularised fit on R.
    const std::size_t n = r.size();
    std::vector<double> sw(n), rw(n);
    for (std::size_t i = 0; i < n; ++i) {
        sw[i] = std::sqrt(w_[i]);
        rw[i] = sw[i] * r[i];
    }
    std::vector<std::vector<double>> q;
    std::vector<std::vector<double>> R;  // R[j][i], i <= j, over the columns kept
    col.clear();
    double largest = 0.0;
    for (int k = static_cast<int>(dr_.size()) - 1; k >= 0; --k) {
        std::vector<double> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = sw[i] * dr_[static_cast<std::size_t>(k)][i];
        const double before = std::sqrt(dot(v, v));
        if (!(before > 0.0)) continue;
        largest = std::max(largest, before);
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
    std::vector<double> c(q.size());
    for (std::size_t j = 0; j < q.size(); ++j) c[j] = dot(q[j], rw);
    gamma = regularised_solve(R, c, kRegularisation * largest);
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
