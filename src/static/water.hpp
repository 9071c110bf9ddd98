// Ground water in the rigid-plastic static analysis (icon(6) = 1).
//
// No seepage analysis runs: the degree of saturation Se and the pressure
// head h of every element come from the "Uw & Se" block that follows the
// loads in the model file. From them the analysis derives per element
//   - the pore-water pressure max(0, 9.8 h), which loads the skeleton through
//     the nodal water forces added to the body force,
//   - the void ratio of the element's material, which adds the weight of the
//     pore water to the unit weight,
//   - the cohesion raised by suction, c = c' - Se s tan(phi) where the element
//     is unsaturated (Se != 1) and under suction (s = 9.8 h < 0), and from it
//     the Drucker-Prager k of the yield function and of the plastic potential
//     that the material matrix takes in place of the material's;
// and per joint element the cohesion with suction. Every element and joint is
// logged to "c.dat". The friction angle is never changed by water.
#pragma once
#include "core/farray.hpp"
#include "io/units.hpp"
#include "model/model.hpp"
#include "model/run_state.hpp"

namespace geo {

struct StaticState;

// Reads the "Uw & Se" block from the model file where the load readers
// stopped: the Sis/Sir header, one record per material (I5,2F10.5: number,
// Sis, Sir, in material order), the Se/Pres header, one record per element
// (I5,2E30.15: number, Se, pressure head, in element order). Fills st.sew,
// st.pw, st.ev, st.ekw, st.ekpw (elements whose material has equal angles
// keep their ekpw) and, with joints, st.cdis; opens "c.dat" on its own stream
// (st.cdat) and writes it; writes the "Elemental Uw & Se" heading and the K
// tables to "result.d".
// Stops the run: an element record out of order (the program's own message
// to "result.d", status 1); a material record out of order, Se outside
// 0..1, Sis <= Sir, a missing header, a malformed number (status 2, the
// record named).
void READ_UNSATURATED_STRENGTH(const Model& m, StaticState& st, rec::Units& units);

// Adds the nodal forces of the per-element pore-water pressures p to
// rs.bodyf: B^T (1, 1, 0) p det on the fixed 2 x 2 rule of every element (the
// integral of the pressure over the element's boundary, so the forces of a
// pressure field sum to zero and an interior node receives the pressure
// gradient times its share of the volume). With joint elements (icon(5) = 1)
// each joint adds the force of its "Uw-dis" where that is not negative,
// oriented by the faster side of `vel` (the joint kinematics at the dilatancy
// angle reduced by `factor` in slope stability). Each call adds once more:
// the caller rebuilds bodyf with CALC_BODY_FORCE first. When selector = 1
// and istep = rs.outstep(kout) the table of the total body force and its water
// part is written to `out`.
void CALC_WATER_BODY_FORCE(const Model& m, RunState& rs, const FArray1<double>& p, const FArray1<double>& vel,
                           double factor, rec::Unit& out, int selector, int kout, int istep);

// One "c.dat" record: " element No.=", the element or joint number, " Se=",
// Se, " s=", the water pressure, " c=", the cohesion, " fai=", the friction
// angle in degrees (A13,I5,A4,E15.7,A3,E15.7,A3,E15.7,A5,E15.7). Shared with
// the dynamic analysis.
void write_cdat_record(rec::Unit& u, int n, double se, double s, double c, double phi_deg);

}  // namespace geo
