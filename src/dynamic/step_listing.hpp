// The step listing of the dynamic analysis in "result.d", written at the
// listed output steps by the step close.
#pragma once
#include <vector>

#include "core/farray.hpp"
#include "io/units.hpp"
#include "material/centre_state.hpp"

namespace geo {

// What the listing shows of one element: the centre state at the end of
// the step (J2 before its relaxation), the density after the step and the
// yield-function value.
struct StepListingElement {
    CentreStress cs;
    double rho = 0.0;
    double f = 0.0;
};

// "step", the step number, the elapsed time after "dt = ", the counts, the
// total displacement of every node, the strain-rate and stress tables (x,
// out-of-plane, y, xy), I1 and J2, the densities and the yield-function
// values; element e at rows[e - 1].
void write_dynamic_step_listing(rec::Unit& out, int istep, double time, int npm, const FArray1<double>& distotal,
                                const std::vector<StepListingElement>& rows);

}  // namespace geo
