// The seepage analysis's stops that a user meets through the model: each
// message says what went wrong and, on a line of its own, the input that most
// likely causes it.
#pragma once
#include <cmath>
#include <string>
#include <vector>

#include "model/model.hpp"

namespace geo {

// Why the equation of a free node is empty (its elements conduct and store no
// water at the coefficient head hc): a node of no element, a soil with ks = 0
// and Ss = 0, a van Genuchten n so large that the curve is a step, a sink
// that has drained the ground, or a head from the input so low that k and
// the capacity vanish.
std::string empty_equation_cause(const Model& m, int node, double hc);

// Why the Picard iteration of a step has not converged, from the residual
// errors of its iterations (errors[k] of iteration k + 1; the first is 0):
// a tolerance "Non-linear converge" of 0 or below, a tolerance below what the
// arithmetic reaches, or a soil-water state that does not settle at this
// time step ("Time change" dt, "Kasoku coefficient" kasoku).
std::string no_convergence_cause(const Model& m, const std::vector<double>& errors, double dt, double kasoku);

// Stops the run (status 1) when a value of a seepage quantity is not a finite
// number: value(i), i = 1..count, is the `quantity` ("flow velocity") of the
// `item` i ("element") at step istep; the nodal heads it comes from locate
// the likely input (a head of no ground water, or, with moderate heads, the
// soil data and the time step).
template <class Value>
void check_finite_seepage(int count, Value value, const char* quantity, const char* item, int istep,
                          const FArray1<double>& heads);

// The likely input behind values that are not finite, located by the nodal
// heads they come from and, when given, the heads at the start of the step:
// a head beyond any ground water (or one that is not finite itself) names
// the node; with moderate heads the soil data and the time step are left.
std::string not_finite_cause(const FArray1<double>& heads, const FArray1<double>* start = nullptr);

// The message of check_finite_seepage for item i with value v.
[[noreturn]] void stop_not_finite(double v, const char* quantity, const char* item, int i, int istep,
                                  const FArray1<double>& heads);

template <class Value>
void check_finite_seepage(int count, Value value, const char* quantity, const char* item, int istep,
                          const FArray1<double>& heads) {
    for (int i = 1; i <= count; ++i) {
        const double v = value(i);
        if (!std::isfinite(v)) stop_not_finite(v, quantity, item, i, istep, heads);
    }
}

}  // namespace geo
