// Checks for values that are not finite (NaN, infinity) where a run forms
// them: a solution, an updated factor, moved coordinates, a reported value.
// Such a value comes from input the arithmetic cannot carry (a modulus,
// cohesion, load or time step near 1e300, a tolerance or weight that lets a
// quantity grow without bound); written out it would show as "NaN" or
// "Infinity" in the listing of a run that ended with status 0. The run stops
// at the first one instead, naming the quantity, where it stands and the
// input that most likely causes it.
#pragma once
#include <cmath>
#include <span>
#include <string>

#include "core/stop.hpp"

namespace geo {

// Position (0-based) of the first value of v that is not finite, or -1.
inline long first_non_finite(std::span<const double> v) {
    for (std::size_t i = 0; i < v.size(); ++i)
        if (!std::isfinite(v[i])) return static_cast<long>(i);
    return -1;
}

// "<quantity> is not a finite number (<value>)[ <where>]: <likely>". Status 1.
[[noreturn]] inline void non_finite_stop(const std::string& quantity, double value, const std::string& where,
                                         const std::string& likely) {
    std::string msg = quantity + " is not a finite number (" + (std::isnan(value) ? "not a number" : "infinite") + ")";
    if (!where.empty()) msg += " " + where;
    if (!likely.empty()) msg += ": " + likely;
    throw RunStop(msg, 1);
}

// Stops unless v is finite; `name(i)` names the i-th value (0-based) for the
// message.
template <class Name>
void require_finite(std::span<const double> v, Name&& name, const std::string& where, const std::string& likely) {
    const long i = first_non_finite(v);
    if (i >= 0) non_finite_stop(name(i), v[static_cast<std::size_t>(i)], where, likely);
}

inline void require_finite(double v, const std::string& quantity, const std::string& where,
                           const std::string& likely) {
    if (!std::isfinite(v)) non_finite_stop(quantity, v, where, likely);
}

}  // namespace geo
