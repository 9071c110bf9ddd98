// Angles are given in degrees in every input file and listing and held in
// radians by the computation.
#pragma once

namespace geo {

// Degrees to radians with pi taken as 3.141592653, the factor of every stored
// angle and listing of the program.
inline constexpr double kDegToRad = 0.017453292516666667;

}  // namespace geo
