// The elastic analysis that opens every run.
#pragma once
#include "io/units.hpp"
#include "loads/loads.hpp"
#include "model/model.hpp"
#include "sparse/deformation_system.hpp"

namespace geo {

// Assembles and solves the elastic system (or reads "initial-vel.dat" when
// icon(11) = 1), writes the elastic results to "result.d" and leaves the
// initial velocity field in m.vel and the element J2 in m.sj2.
void RUN_ELASTIC_ANALYSIS(Model& m, DeformationSystem& sys, const LoadTables& loads, rec::Units& units);

}  // namespace geo
