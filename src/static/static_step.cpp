// One deformation step of the static deformation variants: the converged
// velocity field moves the nodes by velocity times "Time change", and the
// step is written to "result.d", the console, "POWER.d", the node profile and
// the AVS files.
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "core/finite.hpp"
#include "model/input_checks.hpp"
#include "static/static_listing.hpp"
#include "static/static_output.hpp"
#include "stepout/step_files.hpp"

namespace geo {

void WRITE_STATIC_AVS_START(const Model& m, rec::Units& units) {
    // Unit 8 is not opened on this path: the records go to its default file.
    rec::Unit& avs = units[stepout::kAvsUnit];
    const int npm = m.c.ntdof / 2;
    stepout::write_avs_header(avs, npm, m.c.nem);
    stepout::write_avs_initial_block(avs, std::span<const double>(m.xy.data(), 2 * static_cast<std::size_t>(npm)),
                                     npm, m.c.nem, m.ie);
    // The node profiles, like the AVS blocks, go to the unit's default file.
    stepout::start_step_files(units, rec::Units::default_name(stepout::kProfileUnit));
}

void WRITE_STATIC_STEP(const Model& m, RunState& rs, StaticState& st, const DeformationSystem& sys,
                       const LoadTables& loads, rec::Units& units) {
    const int nem = m.c.nem, neq = m.c.neq, ntdof = m.c.ntdof, npm = ntdof / 2;
    const double dt = m.p.dtime;
    const int k = st.step;
    rec::Unit& avs_count = stepout::avs_count_unit(units);
    rec::Unit& power = stepout::power_unit(units);

    // The velocities and the increments of the step by total degree of
    // freedom (beam-node dofs included).
    FArray1<double> u, inc;
    scatter_to_dofs(m, st.u, 1.0, u);
    scatter_to_dofs(m, st.u, dt, inc);
    require_finite(
        std::span<const double>(inc.data(), static_cast<std::size_t>(ntdof)),
        [](long i) {
            return "the displacement increment of node " + std::to_string(i / 2 + 1) + (i % 2 ? " (y)" : " (x)");
        },
        "in deformation step " + std::to_string(k),
        "\"Time change\" (" + value_text(dt) + ") times the velocities is too large for the arithmetic");

    // Element-centre state on the configuration before the move; J2 is
    // stored unrelaxed.
    CentreTable t;
    compute_centre_table(m, rs, st, u, units, t);
    for (int e = 1; e <= nem; ++e) rs.sj2(e) = t(e).j2;

    if (m.ctl.prescribed_motion()) st.factor = CALC_LOADING_MAGNITUDE(m, rs, sys, loads, rs.vel, st.u);

    if (k == 1) stepout::write_power_header(power, stepout::PowerKind::StepFactor);
    stepout::write_power_factor_row(power, k, st.factor);

    write_state_listing(m, st.factor, u, t, units);

    st.time += dt;

    const std::span<const double> xy(rs.xy.data(), 2 * static_cast<std::size_t>(npm));
    stepout::write_profile_block(units[stepout::kProfileUnit], st.time, xy, npm);

    std::vector<double> ev(stepout::kAvsElementValues * static_cast<std::size_t>(nem), 0.0);
    for (int e = 1; e <= nem; ++e) {
        const CentreStress& c = t(e);
        double* v = ev.data() + stepout::kAvsElementValues * static_cast<std::size_t>(e - 1);
        stepout::set_avs_stress_values(v, c.eps, c.sig, c.i1, rs.sj2(e));
    }
    stepout::write_avs_block(units[stepout::kAvsUnit],
                             {k + 1, xy, std::span<const double>(inc.data(), static_cast<std::size_t>(ntdof)), ev},
                             npm, nem, m.ie);
    stepout::count_avs_blocks(units[stepout::kAvsUnit], avs_count, k + 1);

    // The move comes last: every output above shows the configuration at
    // the start of the step. Beam nodes stay where they are.
    for (int i = 1; i <= ntdof; ++i) rs.xy(i) += inc(i);
    for (int i = 1; i <= neq; ++i) rs.vel(i) = st.u(i) / dt;
}

}  // namespace geo
