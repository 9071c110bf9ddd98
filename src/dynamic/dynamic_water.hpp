// Ground water in the dynamic analyses (icon(6) = 1).
//
// Every attempt of a time step first advances the seepage analysis by one
// step of the attempt's (possibly cut) length on the coordinates at the start
// of the step, and turns the element-centre state it leaves (Se and the
// pressure head at the Wilson point) into what the rigid-plastic step needs:
//   - the pore-water pressure max(0, 9.8 h) of every element, which loads the
//     skeleton through the water body force of every outer pass
//     (icon(3) = 1),
//   - the void ratio, which adds the weight of the pore water to the body
//     force,
//   - the cohesion raised by suction, c = c' - Se s tan(phi) where the element
//     is unsaturated (Se != 1) and under suction (s = 9.8 h < 0), with the
//     Drucker-Prager k of the yield function from it and the k of the plastic
//     potential from c' alone,
//   - with "Calculate force by pressure head" (iseep(5) = 1), the magnitudes
//     of Load 1 from the boundary pressure heads of its loaded nodes.
// The step close writes the water values of the step (element Se, pressure
// and total head into "AVS.inp", the water level into "Water line and
// time.d", the seepage tables and histories at listed steps).
//
// A repeated (cut) step runs its seepage step again from the state of the
// step start: the heads, the element-centre values and the water-level table
// (one entry longer for the step the cut adds) return to their step-start
// copies, so the repeat advances the water by its shorter step only.
#pragma once
#include "dynamic/dynamic_analysis.hpp"
#include "seepage/seepage.hpp"

namespace geo {

// The seepage input and system the main program prepared for the run.
struct DynamicWater {
    SeepageState& state;
    SeepageSystem& sys;
};

// Step start of every attempt: one seepage step (RUN_SEEPAGE_FLOW in its
// one-step mode: the current dt and relaxation weight, the step counter as
// its only step, the start-of-step coordinates), its element-centre values
// into st.ese and st.eph, UPDATE_UNSATURATED_STRENGTH and, with iseep(5) = 1,
// SET_LINE_NODE_FORCES.
void ADVANCE_DYNAMIC_SEEPAGE(const Model& m, RunState& rs, const LoadTables& loads, DynamicState& st,
                             rec::Units& units);

// From the element-centre Se (st.ese) and pressure head (st.eph) of the
// seepage step: st.eph becomes the pore-water pressure max(0, 9.8 h) in
// place; st.ev the void ratio of the element's material (0 when SIs - SIr =
// 1); st.csuc the cohesion with suction; st.ekw its Drucker-Prager k with
// the friction angle phi0; st.ekpw the k of the plastic potential from the
// cohesion c' and the dilatancy angle phid0 where the two angles differ (0
// elsewhere). "c.dat" (st.cdat, the stream ADVANCE_DYNAMIC_SEEPAGE creates
// at its first call) gets the record "nstep=" with the step at every call and, at a listed step in the
// first outer pass, one record per element (number, Se, 9.8 h, cohesion,
// friction angle in degrees).
void UPDATE_UNSATURATED_STRENGTH(const Model& m, const RunState& rs, DynamicState& st);

// Nodal force magnitudes of Load 1 from the boundary pressure heads the
// seepage step left (hb column 1): for every filled row of the loaded-node
// table, p = 9.80665 hb(n, 1) at the angle hb0(n, 4) (degrees) gives
// st.vpresw = s p sin(angle) at the x equation and s p cos(angle) at the y
// equation, the sign s that of the value as read (vpres).
void SET_LINE_NODE_FORCES(const Model& m, const LoadTables& loads, const SeepageState& s, DynamicState& st);

// Step start of the run and of every step after an accepted one: the
// step-start copies of the seepage state (st.wlinet, st.pht, st.eset,
// st.epht) from the water levels, the nodal heads rs.ph and the
// element-centre Se and head.
void SAVE_SEEPAGE_STEP_START(const RunState& rs, DynamicState& st);

// Repeat of a cut step: the seepage state returns to its step-start copies
// (the Gauss-point state of the soil-water model is rebuilt from the heads
// in every Picard iteration and needs no copy), and the water-level table to
// st.wlinet with nstep entries (RESTORE_WATER_LEVELS).
void RESTORE_SEEPAGE_STEP_START(RunState& rs, const DynamicState& st);

// The water-level table back to its step-start copy st.wlinet, with nstep
// entries (the entries the copy lacks take its last level).
void RESTORE_WATER_LEVELS(const RunState& rs, const DynamicState& st, SeepageState& s);

// The water level of step k for "Water line and time.d": the table's entry,
// its last level beyond it (0.0 for an empty table).
double water_level_of_step(const SeepageState& s, int k);

// Water values of an accepted step, for its AVS block: the element-centre
// pressure head, total head (pressure head plus elevation) and Se of the
// nodal heads rs.ph on the coordinates xy. At a listed step also the element
// Darcy velocities and the seepage tables and histories for `time` and
// step istep.
struct StepWaterValues {
    FArray1<double> head, total, se;
};
void CLOSE_DYNAMIC_WATER(const Model& m, const RunState& rs, const DynamicState& st, const FArray1<double>& xy,
                         bool listed, StepWaterValues& out, rec::Units& units);

}  // namespace geo
