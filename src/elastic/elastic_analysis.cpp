// Driver of the elastic analysis: assembly, prescribed velocities, the solve,
// the listing and the hand-over of vel and sj2.
#include "core/phase_timer.hpp"
#include "elastic/elastic.hpp"

namespace geo {

void RUN_ELASTIC_ANALYSIS(const Model& m, RunState& rs, DeformationSystem& sys, const LoadTables& loads,
                          rec::Units& units, ElasticTimes* times) {
    static const rec::Layout kText("(A)");
    const Controls& ctl = m.ctl;
    const int neq = m.c.neq;
    rec::Unit& out = units[iout];
    FArray1<double> u;

    // Initial velocity input: nothing is assembled or solved.
    if (!ctl.initial_velocity_input()) {
        u.resize(neq, 0.0);
        rs.vel.fill(0.0);
        rs.sj2.fill(0.0);
        units.console().write(kText, {"VARNOK Start"});

        const bool prescribed = ctl.prescribed_motion();
        PhaseTimer assembly(times, &ElasticTimes::assembly);
        sys.ad = FArray1<double>();
        sys.ad.resize(sys.nnz, 0.0);

        if (ctl.beam_only()) {
            ASSEMBLE_BEAM_STIFFNESS(m, sys);
        } else {
            ASSEMBLE_CONTINUUM_STIFFNESS(m, sys, out);
            if (ctl.beams()) ASSEMBLE_BEAM_STIFFNESS(m, sys);
        }
        if (ctl.edge_resistance()) ADD_PENALTY_TIES(m, sys);
        if (ctl.discontinuous_lines()) ASSEMBLE_JOINT_STIFFNESS(m, sys);

        assembly.stop();
        PhaseTimer solve(times, &ElasticTimes::solve);

        // Velocity boundary: the prescribed equations leave the system; their
        // known contribution moves to the right-hand side (kept in load1).
        int np = 0;
        if (prescribed) {
            np = REDUCE_PRESCRIBED_DOFS(sys, m.ctl, loads.vpres, rs.load1);
            sys.adk = FArray1<double>();
            sys.adm = FArray1<double>();
        }

        // Right-hand side of the free equations in increasing order.
        u = FArray1<double>(neq - np, 0.0);
        if (prescribed) {
            int j = 0;
            for (int k = 1; k <= neq; ++k)
                if (loads.vpres(k) == 0.0) u(++j) = rs.load1(k) + rs.load2(k) + rs.bodyf(k);
        } else {
            for (int k = 1; k <= neq; ++k) u(k) = rs.load1(k) + rs.load2(k) + rs.bodyf(k);
        }

        sys.context.stage = "elastic analysis";
        SOLVE_DEFORMATION_SYSTEM(units, sys, m.ctl, u);

        if (prescribed) {
            FArray1<double> full(neq, 0.0);
            int j = 0;
            for (int k = 1; k <= neq; ++k) full(k) = loads.vpres(k) != 0.0 ? loads.vpres(k) : u(++j);
            u = std::move(full);
        }

        solve.stop();
        PhaseTimer listing(times, &ElasticTimes::listing);
        if (ctl.beam_only()) {
            WRITE_BEAM_RESULTS(m, u, out);
        } else {
            WRITE_ELASTIC_RESULTS(m, u, out);
            if (ctl.beams()) WRITE_BEAM_RESULTS(m, u, out);
        }
        units.console().write(kText, {"VARNOK End"});
        listing.stop();
        if (ctl.elastic_only()) return;
    }

    PhaseTimer handover(times, &ElasticTimes::handover);
    SET_INITIAL_VELOCITY(m, rs, loads.vpres, u, units);
    CALC_INITIAL_STRESS(m, rs, out);
}

}  // namespace geo
