// The rule every elastic assembler follows when it hands an element entry to
// the global matrix: both equations numbered (a constrained degree of freedom
// has none), a value that is not exactly 0.0, and only the upper triangle
// (column equation not below the row equation), since the pattern stores the
// upper triangle of the symmetric matrix.
#pragma once
#include "sparse/deformation_system.hpp"

namespace geo::elastic_detail {

inline void add_entry(DeformationSystem& sys, int neq, int r, int c, double v) {
    if (r != 0 && c != 0 && v != 0.0 && c >= r) ADD_DEFORMATION_ENTRY(sys, sys.ad, neq, r, c, v);
}

}  // namespace geo::elastic_detail
