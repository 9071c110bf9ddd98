// Range checks of the analysis conditions, the iteration parameters and the
// strengths, made on the records just read. Each value is checked only where
// the analysis of the run reads it (an unused field may hold anything), and
// a rejection names the record, the field, the value and the range it must
// lie in.
#pragma once
#include <span>
#include <string>

#include "io/units.hpp"
#include "model/model.hpp"

namespace geo {

// After the three records of the analysis conditions (the last one just
// read): the words whose values no part of the program defines.
void check_condition_words(const rec::Unit& in, const Controls& ctl);

// After the "MAIN PARAMETER" record: the relaxation weights, the penalty and
// the convergence tolerance.
void check_main_parameters(const rec::Unit& in, const Model& m);

// After the "Deformation information" record, in the analyses that step:
// an "End time" of 0 or above that the steps of "Time change" can reach.
void check_deformation_parameters(const rec::Unit& in, const Model& m);

// After the continuum lists, for the materials that elements use
// (`used_by`(mat) = an element of the material, 0 = none; `mat_record`(mat)
// = the record of the material): friction and dilatancy angles in 0..90
// degrees, cohesions not negative (the rigid-plastic analyses), unit weights
// not negative (gravity or mass).
void check_material_values(const rec::Unit& in, const Model& m, std::span<const long> mat_record,
                           std::span<const int> used_by);

// The strengths of a joint material (angles in degrees as read) and of an
// edge-resistance material, where the rigid-plastic analyses read them: for
// the first element or pair that uses the material (`user`, "discontinuous-
// line element 3"), against its record `rec`.
void check_joint_strength(const rec::Unit& in, const Model& m, long rec, int mat, double phifd_deg,
                          double phidd_deg, double chid, const std::string& user);
void check_edge_strength(const rec::Unit& in, const Model& m, long rec, int mat, double chi, const std::string& user);

}  // namespace geo
