// A degree of freedom that is neither constrained nor touched by any element
// has no stiffness: the system is singular there, and a load on it comes back
// as its "displacement". Found before any matrix is built.
#pragma once
#include "model/model.hpp"

namespace geo {

// After NUMBER_EQUATIONS: every free degree of freedom (nld != 0) of a node
// or beam node must belong to a quadrilateral, a beam, a joint element or an
// edge-resistance pair, as the assemblies couple them. Stops the run with a
// message naming the first node that fails. A fully constrained lone node is
// harmless.
void check_free_nodes_are_held(const Model& m);

}  // namespace geo
