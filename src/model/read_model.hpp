#pragma once
#include "io/units.hpp"
#include "model/model.hpp"

namespace geo {

// Reads the model from the conditions to the edge-resistance pairs and
// echoes it to "result.d" under "= MODEL INFORMATION =".
void READ_MODEL(Model& m, rec::Units& units);

// The first part of the reader: conditions, parameters, segmentation record,
// strength-down table, output lists, solver parameters and their echo.
void read_conditions_and_parameters(Model& m, rec::Units& units);

}  // namespace geo
