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

// The same for every element into strain and stress (nem x 3; strain may be
// null), on the threads of the machine for large meshes. Each element is
// computed on its own, so the values do not depend on the thread count. A
// degenerate element centre is reported as elastic_centre_state reports it,
// for the lowest such element.
void elastic_centre_states(const Model& m, const FArray1<double>& d, rec::Unit& out, FArray2<double>* strain,
                           FArray2<double>& stress);

}  // namespace geo
