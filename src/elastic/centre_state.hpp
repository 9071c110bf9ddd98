// Elastic strain and stress at an element centre, shared by the result
// listing and the initial J2.
#pragma once
#include "io/units.hpp"
#include "model/model.hpp"

namespace geo {

// eps = (ex, ey, gxy) of element el from the total-dof vector d (x of node n at
// 2n-1, y at 2n); sig = D eps (sx, sy, txy) of the element's material.
void elastic_centre_state(const Model& m, const FArray1<double>& d, int el, rec::Unit& out, double eps[3],
                          double sig[3]);

}  // namespace geo
