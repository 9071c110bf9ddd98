// The values of the dynamic iteration lines, checked before they are printed.
#include <string>

#include "core/finite.hpp"
#include "dynamic/dynamic_analysis.hpp"

namespace geo {

// Checks that the two values printed on the " *STEP" line are finite. Each value goes to
// require_finite with its name on the line, the place in the run and the likely cause shared by
// both values.
void check_step_line(const DynamicState& st) {
    // Names the step and both iteration counters, so a report of either value shows where in the
    // run it arose.
    const std::string where = "in dynamic step " + std::to_string(st.istep) + ", Non-L1 " +
                              std::to_string(st.nonl1) + ", Non-L2 " + std::to_string(st.nonl2);
    const std::string likely =
        "the accelerations (or the loading magnitude of the prescribed velocities) have grown beyond the "
        "arithmetic, or the ones they are compared with are all 0; a load, an earthquake coefficient or a modulus "
        "of the model is likely too large, or \"Time change\" unfit for them";
    require_finite(st.up, "the value \"up\" of the line \" *STEP\"", where, likely);
    require_finite(st.diff, "the change \"diff.(%)\" of the line \" *STEP\"", where, likely);
}

}  // namespace geo
