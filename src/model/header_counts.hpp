// The six header records of counts: what a count may be. Checked twice:
// right after the header, for the counts every model reads lists or sizes
// by, and once the analysis conditions say which further lists the model has.
#pragma once
#include "io/units.hpp"
#include "model/model.hpp"

namespace geo {

// Rejects, before anything is allocated, a negative count that every model
// uses: nodes, elements, constraints, materials, beam nodes and beam
// constraints (they make up the equation counts), the step count (the
// output-step list always holds a record) and the output node and element
// lists (read whenever their count is not 0).
void check_header_counts(const Counts& c);

// With the analysis conditions known: rejects a negative count of a list the
// model reads (saying why the model reads it), continuum counts in a
// beam-only model and a step count whose per-step tables would not fit in
// memory; a negative count of a list the model does not have means nothing
// either and is rejected too (0 is the count of an absent list).
void check_counts_for_conditions(Counts& c, const Controls& ctl);

// The most bytes a model file with these header counts can need: every list
// at its longest (a list whose records name their own slot may give each
// number twice), kh.dat-like notes after the data included (rec::InputLimit).
rec::InputLimit model_file_limit(const Counts& c);

}  // namespace geo
