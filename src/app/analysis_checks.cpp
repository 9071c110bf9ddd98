/*
 * Rejects a model whose icon(1) names no analysis, reporting it through bad_condition, then hands
 * the model to the static or dynamic input checks as its controls select them.
 */
#include "app/analysis_checks.hpp"

#include <string>

#include "core/stop.hpp"
#include "dynamic/dynamic_analysis.hpp"
#include "model/input_checks.hpp"
#include "static/static_analysis.hpp"

namespace geo {

void check_analysis_conditions(const Model& m) {
    const int kind = m.ctl.icon[1];
    switch (kind) {
    case 1: case 2: case 3: case -3: case 4: case -4: case 5: case -5: break;
    default:
        bad_condition(m, 1, "analysis",
                      "it names no analysis; it must be 1 (elastic), 2 (seepage flow), 3 or -3 (bearing capacity), "
                      "4 or -4 (slope stability), 5 or -5 (dynamic)");
    }
    // Two separate tests rather than an else, so each check runs whenever its own control test
    // holds.
    if (m.ctl.static_analysis()) check_static_input(m);
    if (m.ctl.dynamic()) check_dynamic_input(m);
}

}  // namespace geo
