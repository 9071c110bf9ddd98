#include "app/analysis_checks.hpp"

#include <cstdlib>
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
    const int k1 = std::abs(kind);
    if (k1 == 3 || k1 == 4) check_static_input(m);
    if (k1 == 5) check_dynamic_input(m);
}

}  // namespace geo
