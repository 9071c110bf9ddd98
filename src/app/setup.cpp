#include "app/setup.hpp"

#include "model/analysis_checks.hpp"
#include "model/free_nodes.hpp"
#include "model/number_equations.hpp"
#include "model/read_model.hpp"

namespace geo {

void PREPARE_MODEL(Model& m, LoadTables& loads, DeformationSystem& sys, rec::Units& units) {
    READ_MODEL(m, units);
    m.allocate_step_tables();
    check_solver_parameters(m.ctl);
    check_analysis_conditions(m);
    NUMBER_EQUATIONS(m, units);
    check_free_nodes_are_held(m);
    READ_LOADS(m, loads, units);
    READ_BEAM_LOADS(m, loads, units);
    m.ev.fill(0.0);
    m.sat.fill(0.0);
    CALC_BODY_FORCE(m, units, 1, 1, 1);
    BUILD_DEFORMATION_PATTERN(m, sys);
}

}  // namespace geo
