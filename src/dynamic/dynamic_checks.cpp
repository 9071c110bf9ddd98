// Model input that the dynamic analysis cannot run, rejected before the
// elastic analysis.
#include <cstdlib>
#include <string>

#include "core/stop.hpp"
#include "dynamic/dynamic_analysis.hpp"

namespace geo {

namespace {

[[noreturn]] void reject(const std::string& where, const std::string& what) {
    input_error("2dyouso.dat, " + where + ": " + what);
}

std::string word(int k, int v) { return "icon(" + std::to_string(k) + ") = " + std::to_string(v); }

}  // namespace

void check_dynamic_input(const Model& m) {
    const auto& icon = m.ctl.icon;
    const Params& p = m.p;

    if (!(p.dtime > 0.0))
        reject("Deformation information",
               "\"Time change\" must be above 0 in the dynamic analysis (the time would never reach \"End time\")");
    if (!(p.dismax > 0.0))
        reject("Deformation information",
               "\"Allow dis max value\" must be above 0 (every step would be cut by ten without end)");
    if (!(p.wtheta > 0.0))
        reject("Deformation information",
               "\"Wilson-shita\" must be above 0 (the end-of-step acceleration divides by it; 1.4 is usual)");
    if (!(p.normsr > 0.0))
        reject("MAIN PARAMETER", "\"Norm of strain rate\" must be above 0 (the rigid-plastic matrices divide by the "
                                 "strain-rate norm, which it bounds from below)");
    if (icon[8] != 0 || m.c.nbnode > 0)
        reject("analysis conditions",
               "the dynamic analysis has no beams (" + word(8, icon[8]) + ", nbnode = " + std::to_string(m.c.nbnode) +
                   "): its time stepping covers the continuum nodes only");
    if (m.ctl.prescribed_accelerations())
        reject("analysis conditions",
               "the force kind " + word(4, icon[4]) +
                   " (prescribed boundary accelerations) has no dynamic form; use 3 or 4 (prescribed velocities)");
    if (icon[14] == 2)
        reject("analysis conditions",
               "\"Linear\" strength down (" + word(14, icon[14]) +
                   ") belongs to the static analysis; the dynamic analysis softens by strain (icon(14) = 1)");
    if (icon[14] != 0 && std::abs(icon[14]) != 1)
        reject("analysis conditions", word(14, icon[14]) +
                                          " is no strength-down kind of the dynamic analysis; it must be 0 (none), 1 "
                                          "(strain softening) or -1 (the strengths of the softening law at zero "
                                          "strain)");
    if (std::abs(icon[14]) == 1 && icon[2] != 1)
        reject("analysis conditions",
               "strain softening (" + word(14, icon[14]) +
                   ") needs the \"Drucker-Prager\" yield function (icon(2) = 1), not " + word(2, icon[2]) +
                   ": the softening law gives Drucker-Prager strengths, and the material's strengths hold its "
                   "friction angles in degrees");
    if (icon[6] != 0 && icon[6] != 1)
        reject("analysis conditions",
               word(6, icon[6]) + " is no ground-water switch; it must be 0 (dry) or 1 (ground water)");
    // The strengths with suction start from the friction angles and
    // cohesions as read, which the model keeps only for the Drucker-Prager
    // function without strength down.
    if (icon[6] == 1 && icon[2] != 1)
        reject("analysis conditions",
               "ground water (icon(6) = 1) needs the \"Drucker-Prager\" yield function (icon(2) = 1), not " +
                   word(2, icon[2]) + ": the cohesion raised by suction enters the Drucker-Prager k");
    if (icon[6] == 1 && icon[14] != 0)
        reject("analysis conditions",
               "ground water (icon(6) = 1) and strain softening (" + word(14, icon[14]) +
                   ") do not go together in the dynamic analysis: the strengths with suction start from the "
                   "material's friction angle and cohesion as read, while the softening law replaces them");
}

}  // namespace geo
