// The continuum block of the model file: materials (with the conversion of
// friction angle and cohesion into the Drucker-Prager constants), the
// quadrilateral elements, the node coordinates, the element shape check and
// the velocity constraints of the nodes, each echoed to the listing.
#pragma once
#include "io/units.hpp"
#include "model/model.hpp"

namespace geo {

// Reads the continuum block from unit `inp` and echoes it to unit `iout`.
// Does nothing in a beam-only model (icon(8) = 1), so it may be called
// unconditionally. Converts m.p.incl from degrees to radians.
void read_continuum_block(Model& m, rec::Units& units);

}  // namespace geo
