// The common set-up of every run: the model file up to the loads, the
// equation numbering, the body force and the deformation pattern.
#pragma once
#include "io/units.hpp"
#include "loads/loads.hpp"
#include "model/model.hpp"
#include "model/run_state.hpp"
#include "sparse/deformation_system.hpp"

namespace geo {

// The six header records of the model file: the counts of c (not checked,
// not derived).
void READ_HEADER(Model& m, rec::Unit& in);

// The output-step list that follows the header, read to its "E" record,
// echoed to "result.d" as read and stored in m.outstep as read (the
// stepping analyses pad it to nstep entries later). Stops on a list longer
// than nstep or not ascending.
void READ_OUTPUT_STEPS(Model& m, rec::Units& units);

// Reads the model (conditions to edge-resistance pairs) and checks what the
// analyses cannot run, numbers the equations, reads the loads, starts the
// run state `rs` from the model as read, computes the body force of set-up
// (ev and the saturation at 0) into it and builds the deformation pattern.
// The header and the output-step list have been read and m allocated. Past
// this point the model is read-only for the analyses; only the seepage input
// is still read into it (READ_SEEPAGE_DATA).
void PREPARE_MODEL(Model& m, RunState& rs, LoadTables& loads, DeformationSystem& sys, rec::Units& units);

}  // namespace geo
