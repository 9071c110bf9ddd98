#include "app/setup.hpp"

#include <string>
#include <vector>

#include "app/analysis_checks.hpp"
#include "model/free_nodes.hpp"
#include "model/input_checks.hpp"
#include "model/list_watch.hpp"
#include "model/number_equations.hpp"
#include "model/read_model.hpp"

namespace geo {

void READ_HEADER(Model& m, rec::Unit& in) {
    Counts& c = m.c;
    in.set_context("the header counts");
    static const rec::Layout k1("(6I5)");
    static const rec::Layout k2("(2I5)");
    static const rec::Layout k4("(5I5)");
    static const rec::Layout k5("(I5,I10)");
    static const rec::Layout k6("(3I5)");
    in.read(k1, {c.npm, c.nem, c.nbm, c.nmat, c.nseg1, c.nseg2});
    in.read(k2, {c.ndm, c.ndmat});
    in.read(k2, {c.njm, c.njmat});
    in.read(k4, {c.nbnode, c.nbeam, c.nbbm, c.nbmat, c.nbload});
    in.read(k5, {c.nbph, c.nstep});
    in.read(k6, {c.nonode, c.noelem, c.nosd});
}

void READ_OUTPUT_STEPS(Model& m, rec::Units& units) {
    rec::Unit& in = units[inp];
    rec::Unit& out = units[iout];
    static const rec::Layout kBanner("(1X,'======================'/1X,'= OUTPUT STEP NUMBER ='/"
                                "1X,'======================')");
    static const rec::Layout kRecord("(A1,I9)");
    out.write(kBanner);
    // The list as read; the analyses that step through time pad it with
    // zeros to nstep entries once the analysis is known.
    std::vector<int>& steps = m.outstep.vec();
    steps.clear();
    in.set_context("the output-step list");
    ListWatch watch(in, "output-step list", m.c.nstep, "nstep");
    char flag = ' ';
    do {
        int step = 0;
        watch.next_record();
        in.read(kRecord, {flag, step});
        out.write(kRecord, {flag, step});
        watch.number(step, "step");
        if (step < 0)
            bad_record(in, "output-step list",
                       "output step " + std::to_string(step) +
                           " (columns 2-10) is negative; the output steps are time-step numbers 1, 2, 3 ...");
        if (static_cast<long>(steps.size()) >= m.c.nstep)
            bad_record(in, "output-step list", "more entries than nstep = " + std::to_string(m.c.nstep));
        if (!steps.empty() && step <= steps.back())
            bad_record(in, "output-step list", "output step " + std::to_string(step) + " does not follow " +
                        std::to_string(steps.back()) + "; the output steps must be in ascending order");
        steps.push_back(step);
    } while (flag != 'E');
    watch.end();
}

void PREPARE_MODEL(Model& m, RunState& rs, LoadTables& loads, DeformationSystem& sys, rec::Units& units) {
    READ_MODEL(m, units);
    m.allocate_step_tables();
    check_solver_parameters(m.ctl, m.places.solver);
    check_analysis_conditions(m);
    NUMBER_EQUATIONS(m, units);
    check_free_nodes_are_held(m);
    READ_LOADS(m, loads, units);
    READ_BEAM_LOADS(m, loads, units);
    m.ev.fill(0.0);
    m.sat.fill(0.0);
    rs = RunState::start(m);
    CALC_BODY_FORCE(m, rs, units, 1, 1, 1);
    BUILD_DEFORMATION_PATTERN(m, sys);
}

}  // namespace geo
