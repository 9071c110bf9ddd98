// Strength reduction of slope stability (|icon(1)| = 4): every rigid-plastic
// strength, of the soil, the joints, the edge resistance and the beams, is
// divided by the current safety factor, a friction angle phi becoming
// atan(tan(phi) / factor); beams keep theirs under "Beam strength constant"
// (icon(8) = 2). Every other analysis uses the strengths as they are.
#pragma once
#include <cmath>

#include "model/model.hpp"

namespace geo {

// The strength divisor: the factor in slope stability, else 1.
inline double strength_divisor(const Controls& ctl, double factor) {
    return ctl.slope_stability() ? factor : 1.0;
}

// The divisor of the beam strengths "ny" and "my".
inline double beam_strength_divisor(const Controls& ctl, double factor) {
    return (ctl.slope_stability() && !ctl.beam_strength_constant()) ? factor : 1.0;
}

// A friction angle (radians) under the divisor F.
inline double reduced_angle(double phi, double F) { return std::atan(std::tan(phi) / F); }

}  // namespace geo
