// Pieces shared by the static result listing and the deformation step
// output: the solution by total degree of freedom, the element-centre state
// of every element, and the tables both write in the same layout.
#pragma once
#include <vector>

#include "core/farray.hpp"
#include "io/units.hpp"
#include "model/model.hpp"
#include "static/static_analysis.hpp"

namespace geo {

// A vector by equation scattered to total degrees of freedom through nlr:
// ntdof + 3 nbnode entries (node dofs, then three per beam node), 0.0 at
// constrained ones. `scale` multiplies every value.
void scatter_to_dofs(const Model& m, const FArray1<double>& by_equation, double scale, FArray1<double>& dofs);

// Element-centre state of every element: D of the relaxed field rs.vel,
// strain rates of the total-dof vector `u`, stresses, sz, I1, J2.
struct CentreTable {
    std::vector<CentreStress> cs;  // element e at [e - 1]
    const CentreStress& operator()(int e) const { return cs[static_cast<std::size_t>(e - 1)]; }
};
void compute_centre_table(const Model& m, const RunState& rs, StaticState& st, const FArray1<double>& u,
                          rec::Units& units, CentreTable& t);

// The result heading, the velocity table, the strain-rate and stress tables
// and the invariants, in "result.d" and on the console. `u` holds the
// velocities by total degree of freedom.
void write_state_listing(const Model& m, double factor, const FArray1<double>& u, const CentreTable& t,
                         rec::Units& units);

}  // namespace geo
