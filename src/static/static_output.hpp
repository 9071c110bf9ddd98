// Output of the rigid-plastic static analysis: the result listing of a
// converged bearing capacity or slope stability analysis and the step output
// of the deformation variants.
#pragma once
#include "io/units.hpp"
#include "loads/loads.hpp"
#include "model/model.hpp"
#include "sparse/deformation_system.hpp"
#include "static/static_analysis.hpp"

namespace geo {

// Result listing of a converged bearing capacity or slope stability analysis
// (icon(1) = 3 or 4, continuum present), to "result.d" and the console:
// velocities of the last solve (st.u, by equation), element-centre strain
// rates and stresses (D of the relaxed rs.vel, strain rates of st.u), I1 and
// J2, the yield-function value, the k of the yield function and of the
// plastic potential (divided by the safety factor as it was on entry in
// slope stability), and the velocity list "Using initial velocity
// displacement" in the record layout of "initial-vel.dat". Writes rs.sj2 (the
// unrelaxed J2 of the listing) and, for the velocity-controlled force kinds,
// st.factor (the loading magnitude of the final solution, from sys.adk of the
// last assembly).
void WRITE_STATIC_RESULTS(const Model& m, RunState& rs, StaticState& st, const DeformationSystem& sys,
                          const LoadTables& loads, rec::Units& units);

// One step of a deformation variant (icon(1) = -3 or -4), called when the
// step's iteration has converged, with st.step the step counter (1 for the
// first call): the element-centre state of the converged solution st.u on
// the configuration before the move (J2 stored unrelaxed in rs.sj2), the
// loading magnitude into st.factor for the velocity-controlled force kinds,
// the "POWER.d" row, the step listing in "result.d" and on the console,
// st.time advanced by "Time change", the profile block (unit 9) and the AVS
// block (unit 8) of the configuration before the move, "AVS2.inp" rewritten
// with the number of blocks, then the move of the nodes by u dt and
// rs.vel = u / dt. Beam nodes do not move.
void WRITE_STATIC_STEP(const Model& m, RunState& rs, StaticState& st, const DeformationSystem& sys,
                       const LoadTables& loads, rec::Units& units);

// Set-up of a deformation variant: the AVS header and the initial block
// (block 1, the mesh as read, m.xy) on unit 8, "AVS2.inp" counting it and
// an empty node-profile file (unit 9), all before the first step.
void WRITE_STATIC_AVS_START(const Model& m, rec::Units& units);

}  // namespace geo
