// The common set-up of every run, between the output-step list and the
// elastic analysis.
#pragma once
#include "io/units.hpp"
#include "loads/loads.hpp"
#include "model/model.hpp"
#include "sparse/deformation_system.hpp"

namespace geo {

// Reads the model (conditions to edge-resistance pairs) and checks what the
// analyses cannot run, numbers the equations, reads the loads, computes the
// body force of set-up (ev and the saturation at 0) and builds the
// deformation pattern. The header and the output-step list have been read
// and m allocated.
void PREPARE_MODEL(Model& m, LoadTables& loads, DeformationSystem& sys, rec::Units& units);

}  // namespace geo
