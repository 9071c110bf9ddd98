// Checks of the analysis conditions made once the model is read and before
// the elastic analysis, so that a model that no analysis can run stops at
// once with a message instead of after a long set-up. Each analysis keeps
// its own checks (check_static_input, check_dynamic_input); the main
// program, which sits above every analysis, chooses among them.
#pragma once
#include "model/model.hpp"

namespace geo {

// icon(1) must name an analysis: 1, 2, 3, -3, 4, -4, 5 or -5. Then the
// checks of the analysis chosen.
void check_analysis_conditions(const Model& m);

}  // namespace geo
