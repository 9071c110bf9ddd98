// Model input that the static analysis cannot run, rejected before the
// elastic analysis.
#include <cstdlib>
#include <string>

#include "core/stop.hpp"
#include "static/static_analysis.hpp"

namespace geo {

namespace {

[[noreturn]] void reject(const std::string& where, const std::string& what) {
    input_error("2dyouso.dat, " + where + ": " + what);
}

[[noreturn]] void not_available(const std::string& what) {
    input_error("2dyouso.dat, analysis conditions: " + what +
                " in the static analysis is not available in this version");
}

}  // namespace

void check_static_input(const Model& m) {
    const auto& icon = m.ctl.icon;
    const Params& p = m.p;
    const int k1 = std::abs(icon[1]), k4 = std::abs(icon[4]);
    if (k1 == 4 && (k4 == 3 || k4 == 4))
        reject("analysis conditions",
               "slope stability (icon(1) = " + std::to_string(icon[1]) + ") with prescribed velocities (icon(4) = " +
                   std::to_string(icon[4]) +
                   ") would divide the strengths by a loading magnitude, a force per length; use a "
                   "load-controlled force kind or a bearing capacity analysis");
    if (std::abs(icon[14]) == 1)
        reject("analysis conditions",
               "strain softening (icon(14) = " + std::to_string(icon[14]) +
                   ") is a law of the dynamic analysis; the static analysis has no accumulated strain to soften with");
    if (!(p.normsr > 0.0))
        reject("MAIN PARAMETER", "\"Norm of strain rate\" must be above 0 (the rigid-plastic matrices divide by the "
                                 "strain-rate norm, which it bounds from below)");
    const bool joints = icon[5] == 1 && m.c.ndm > 0, pairs = icon[7] == 1 && m.c.njm > 0;
    if ((joints || pairs) && !(p.normdl > 0.0))
        reject("MAIN PARAMETER", "\"Norm of discon line\" must be above 0 when the model has joint elements or "
                                 "edge-resistance pairs (their matrices divide by the relative velocity it bounds)");
    if (icon[1] < 0 && !(p.dtime > 0.0))
        reject("Deformation information", "\"Time change\" must be above 0 in a deformation analysis (icon(1) = " +
                                              std::to_string(icon[1]) + ")");

    if (joints) not_available("a discontinuous line (icon(5) = 1)");
    if (icon[8] != 0) not_available("a beam (icon(8) = " + std::to_string(icon[8]) + ")");
    if (pairs) not_available("edge resistance (icon(7) = 1)");
    if (icon[6] == 1) not_available("ground water (icon(6) = 1)");
}

}  // namespace geo
