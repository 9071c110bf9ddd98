// Anderson acceleration of a fixed-point iteration x <- T(x).
//
// The plain iteration takes T(x) as the next iterate. With a history of the
// last few iterates and their residuals r = T(x) - x, the accelerated step
// fits the newest residual by the changes of the residual in the history
// (least squares, gamma = argmin |r_k - dR gamma|, with a small damping of
// gamma, see anderson.cpp) and takes
//     x_{k+1} = x_k + r_k - (dX + dR) gamma,
// the plain step from the point the history predicts to be closest to the
// fixed point. On a linear map this is GMRES on (I - J) x = b; on a map
// that contracts slowly (rate near 1) it turns thousands of plain steps
// into tens. The fixed point is that of T: only the path to it changes.
#pragma once
#include <deque>
#include <vector>

namespace geo {

class AndersonMixer {
public:
    explicit AndersonMixer(int depth = 5) : depth_(depth) {}
    // Forget the history: the next step is a plain one.
    void reset();
    // Weights of the inner product in which the residuals are fitted, one per
    // component (kept until the next reset).
    void set_weights(std::vector<double> w) { w_ = std::move(w); }
    // The next iterate from the current one and its plain image g = T(x).
    void step(const std::vector<double>& x, const std::vector<double>& g, std::vector<double>& next);
    // Weighted norm of a vector in the inner product of the fit.
    double norm(const std::vector<double>& v) const;

private:
    // Adds the changes from the previous iterate to the history.
    void record(const std::vector<double>& x, const std::vector<double>& r);
    // gamma = argmin |r - dR gamma|^2 + (l gamma)^2 in the weighted norm, over
    // the columns `col` of the history that are not dependent on newer ones.
    void fit(const std::vector<double>& r, std::vector<double>& gamma, std::vector<int>& col) const;

    int depth_;
    std::deque<std::vector<double>> dx_, dr_;
    std::vector<double> x_prev_, r_prev_, w_;
    bool have_prev_ = false;
};

}  // namespace geo
