#include "app/setup.hpp"

#include <cstdio>
#include <span>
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

namespace {

// Entries of the output-step list that no step of the run reaches: a 0 (a
// blank field reads as 0) can only stand first in an ascending list, and the
// analyses take the list in order, so nothing after it is listed either;
// entries beyond nstep, the time steps of the seepage analysis (the dynamic
// analyses run by time, to "End time", and reach entries beyond nstep too).
// Warnings: the run goes on as the model asks. Called once the analysis is
// known; the list as read is the ascending run at its front (the zeros that
// pad it to nstep entries follow).
void warn_unreachable_output_steps(const Model& m, const rec::Unit& in) {
    const std::vector<int>& padded = m.outstep.vec();
    if (padded.empty()) return;
    std::size_t read = 1;
    while (read < padded.size() && padded[read] > padded[read - 1]) ++read;
    const std::vector<int> steps(padded.begin(), padded.begin() + static_cast<long>(read));
    const long first_record = m.places.output_steps;
    if (steps.front() == 0)
        std::fprintf(stderr, "%s\n",
                     ("warning: " + record_message(in, first_record, "output-step list",
                                                   "output step 0 (columns 2-10; a blank field reads as 0): time "
                                                   "steps are numbered from 1 and the list is taken in order, so "
                                                   "no step of this run is listed (no step listing, history row or "
                                                   "step table of a listed step is written)"))
                         .c_str());
    // The dynamic analyses run to "End time" whatever nstep says, and list
    // every entry their steps reach.
    if (m.ctl.dynamic()) return;
    std::size_t k = 0;
    while (k < steps.size() && steps[k] <= m.c.nstep) ++k;
    if (k == steps.size()) return;
    const long beyond = static_cast<long>(steps.size() - k);
    const std::string which = "output step " + std::to_string(steps[k]) + " (columns 2-10)" +
                              (beyond > 1 ? " and the " + std::to_string(beyond - 1) + " after it lie" : " lies");
    const std::string where = " beyond the last time step, nstep = " + std::to_string(m.c.nstep) +
                              " (header record 5), and will not be listed";
    std::fprintf(stderr, "%s\n",
                 ("warning: " + record_message(in, first_record + static_cast<long>(k), "output-step list",
                                               which + where))
                     .c_str());
}

}  // namespace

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
    ListWatch watch(in, "output-step list", m.c.nstep, "nstep", [](std::string_view t) {
        char f = ' ';
        int step = 0;
        const bool reads = rec::reads_as(t, kRecord, {f, step});
        return ListProbe{reads, reads && step >= 1, step};
    });
    // The analysis conditions follow the list: ten I5 words, the first an
    // analysis (1 to 5, or -3 to -5).
    watch.next_block([](std::string_view t) {
        static const rec::Layout kIcon("(10I5)");
        int w[10] = {};
        if (!rec::reads_as(t, kIcon, {std::span<int>(w, 10)})) return false;
        return (w[0] >= 1 && w[0] <= 5) || (w[0] <= -3 && w[0] >= -5);
    });
    char flag = ' ';
    do {
        int step = 0;
        watch.next_record();
        in.read(kRecord, {flag, step});
        if (steps.empty()) m.places.output_steps = in.record_no();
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
    warn_unreachable_output_steps(m, units[inp]);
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
