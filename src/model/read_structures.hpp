// The structural blocks of the model file: beams (materials, members, beam
// nodes, beam-node constraints), joint elements along discontinuous lines and
// edge-resistance node pairs, each echoed to the listing.
#pragma once
#include "io/units.hpp"
#include "model/model.hpp"

namespace geo {

// Beam block. Does nothing when the model has no beams (icon(8) = 0).
void read_beam_block(Model& m, rec::Units& units);

// Joint materials and joint elements. Does nothing when icon(5) = 0; rejects
// icon(5) other than 0 or 1.
void read_discontinuous_lines(Model& m, rec::Units& units);

// Edge-resistance materials and node pairs. Does nothing when icon(7) = 0;
// rejects icon(7) other than 0 or 1.
void read_edge_resistance(Model& m, rec::Units& units);

}  // namespace geo
