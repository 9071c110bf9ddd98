// Equation numbering of the deformation system: free degrees of freedom of
// the nodes first (ascending), then those of the beam nodes; the maps between
// total degrees of freedom and equations and the per-element equation tables.
#pragma once
#include "io/units.hpp"
#include "model/model.hpp"

namespace geo {

// Fills nlr, nld, lm and, as the analysis conditions ask, lmb, lmd, lmj;
// replaces ibc and ibcb by their sorted lists; writes the nld and nlr tables
// to "result.d" (unit iout). Constraint lists or element tables that point
// outside the model stop the run with an input error.
void NUMBER_EQUATIONS(Model& m, rec::Units& units);

}  // namespace geo
