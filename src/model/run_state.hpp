// The state of one run: every value the analyses change, apart from what an
// analysis keeps to itself (StaticState, DynamicState, SeepageState). The
// Model holds what the model file defines and is read-only once the set-up
// is done; the main program owns one RunState, starts it from the model at
// the set-up and hands it to the analyses. A routine that takes `RunState&`
// may change what is listed here, one that takes `const RunState&` reads the
// current values.
//
// Some values start as a copy of the model as read and then move on:
// coordinates, the plastic-potential k, the loads, the pressure heads, the
// step count and the output steps. `m.xy` stays the mesh as read, `rs.xy`
// is the mesh of the current configuration, and so on; the analyses read the
// run state's copy.
#pragma once
#include "core/farray.hpp"
#include "model/model.hpp"

namespace geo {

struct RunState {
    // Node coordinates (x of node n at 2n-1, y at 2n; beam nodes after the
    // nodes), the mesh as read at the start. Moved by the static deformation
    // step (WRITE_STATIC_STEP) and set to the trial configuration of every
    // pass by the dynamic trial update (APPLY_FALSE_UPDATE).
    FArray1<double> xy;
    // Velocity per equation (neq). Set by the elastic analysis (zero, or the
    // velocities of "initial-vel.dat"), relaxed by every static iteration and
    // reset by the static deformation step; in a dynamic analysis the
    // velocity at the Wilson point, written by the driver, the prescribed
    // motion and the trial update.
    FArray1<double> vel;
    // J2 per element (nem). Set by the elastic analysis, relaxed by the static
    // element update, overwritten by the static result listing and step
    // output, committed by the dynamic step close.
    FArray1<double> sj2;
    // k of the plastic potential per element (nem), the model's `ekpsi` at
    // the start; moved to the current stress point by the static element
    // update and the dynamic element update and step close under the
    // non-associated flow rule.
    FArray1<double> ekpsi;
    // Per-element alpha and k of the yield function (alhf, gkei) and of the
    // plastic potential (alhd, gkd) under strength down (nem each). Set by the
    // static strength-down set-up and element update, by the dynamic strain
    // softening, element update and step close.
    FArray1<double> alhf, gkei, alhd, gkd;
    // Nodal loads per equation (neq), the loads as read at the start. The
    // dynamic analysis rebuilds both every step (BUILD_FORCE_CONDITION) and
    // clears the prescribed entries of load1; under prescribed velocities
    // every solve (elastic, static, dynamic) overwrites load1 with
    // -K(:,P) vpres(P) (REDUCE_PRESCRIBED_DOFS).
    FArray1<double> load1, load2;
    // Gravity body force per equation (neq). Computed at the set-up
    // (CALC_BODY_FORCE), again with the pore water by the static analysis with
    // water (which adds the water forces, CALC_WATER_BODY_FORCE) and by the
    // dynamic analysis.
    FArray1<double> bodyf;
    // Nodal pressure head (npm), the initial heads of the seepage input once
    // they are read; advanced by every seepage step (RUN_SEEPAGE_FLOW) and
    // put back to the start of a dynamic step that is repeated
    // (RESTORE_SEEPAGE_STEP_START).
    FArray1<double> ph;
    // Number of time steps and the output-step list, the model's at the
    // start; a cut dynamic time step raises nstep by one and shifts the list
    // (grow_step_count in the trial update, grow_step_count_after_close in
    // the driver).
    int nstep = 0;
    FArray1<int> outstep;

    // The run state at the end of the set-up: the copies of the model as read,
    // zero velocities, J2, body force and strength-down arrays. The pressure
    // heads start once the seepage input is read (start_heads).
    static RunState start(const Model& m);
    void start_heads(const Model& m) { ph = m.ph; }
};

}  // namespace geo
