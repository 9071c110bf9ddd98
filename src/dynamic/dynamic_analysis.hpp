// Rigid-plastic dynamic analyses: finite deformation (icon(1) = 5) and
// infinitesimal deformation (icon(1) = -5).
//
// The rigid-plastic velocity method with inertia, integrated in time by the
// Wilson-theta method: every solve gives the nodal acceleration a at the
// Wilson point t + theta dt from
//     (M + 0.5 theta dt K) a = F - K (v_t + 0.5 theta dt a_t),
// M the consistent mass matrix, K the secant rigid-plastic matrix of the
// current velocity field, F the external force, v_t and a_t the motion at
// the start of the step. Each time step runs an outer coordinate loop (the
// "Non-L1" passes: trial geometry at the Wilson point, forces and mass on
// it) around an inner nonlinear loop (the "Non-L2" iterations: assemble K,
// solve, relax) and is closed by WRITE_DYNAMIC_STEP, which turns the Wilson
// acceleration into the end-of-step motion, checks the displacement limit
// "Allow dis max value" (a step over it is cut by ten and repeated) and
// commits and writes the step.
//
// The state of the analysis lives in DynamicState, owned by
// RUN_DYNAMIC_ANALYSIS and passed explicitly to the routines of the step;
// what the run shares beyond it (the velocity at the Wilson point, the trial
// coordinates, J2, the strengths, the loads, the step count) is in the
// RunState the main program hands over.
#pragma once
#include <limits>
#include <memory>
#include <vector>

#include "core/farray.hpp"
#include "io/units.hpp"
#include "loads/loads.hpp"
#include "material/plastic_matrix.hpp"
#include "model/model.hpp"
#include "model/run_state.hpp"
#include "settle/accelerate.hpp"
#include "settle/settle.hpp"
#include "sparse/deformation_system.hpp"
#include "sparse/element_loop.hpp"
#include "stepout/step_files.hpp"

namespace geo {

struct DynamicWater;  // dynamic/dynamic_water.hpp

// Where the time of a run goes (seconds summed over the run), for
// benchmarks: per inner iteration the assembly of K, the right-hand side and
// the effective matrix, the solver's analyses, numeric factorizations and
// solutions, the element update and the rest (relaxation, measures, console
// line); per outer pass the trial update, forces and mass matrix; per step
// the close with its output.
struct DynamicTimes {
    long steps = 0, passes = 0, iterations = 0, analyses = 0;
    double assembly = 0, effective = 0, analysis = 0, factorization = 0, solution = 0, update = 0, other = 0;
    double pass = 0;   // trial update, body force, loads, mass matrix
    double seepage = 0;  // ground water: the seepage step and the strengths of every attempt
    double close = 0;  // WRITE_DYNAMIC_STEP (motion, commit and every step file)
};

// Passes of the outer coordinate loop allowed to one attempt of a step.
inline constexpr int kPassCap = 1000;
// The smallest time step the displacement limit may cut to, as a fraction
// of the "Time change" as read.
inline constexpr double kTimeStepFloor = 1e-12;
// The determinant at or below which an element counts as turned over: the
// Jacobian threshold of jacob, also applied to det F of a step's increment
// (the density rho0 / det F has no sound value below it).
inline constexpr double kTurnedOverDet = 1e-20;
// Cut steps allowed to a run per step that "End time" / "Time change"
// plans. A step cut by ten covers a tenth of its time, so a run whose steps
// are cut once on average takes about ten times its planned steps; a run
// past this bound is crawling, its steps a small fraction of the planned
// one at every try, and would not reach "End time" in any reasonable time.
inline constexpr long kCutsPerPlannedStep = 100;
// However long the run: this many consecutive steps, every one of them cut,
// that together advance the time by no more than kCutStreak /
// kCutsPerPlannedStep = 10 "Time change"s stop the run at once: its pace is
// a hundredth of the planned one or less, the pace at which the bound above
// would stop it only near "End time".
inline constexpr int kCutStreak = 1000;

// What made the last cut of the time step: the displacement increment of a
// node at "Allow dis max value", or an element that turns over in the trial
// geometry or under the increment of the step.
struct CutCause {
    int node = 0;        // node whose increment reached the limit (0: none)
    int element = 0;     // element turned over (0: none)
    bool trial = false;  // the element turned over in the trial geometry
    double dtime = 0.0;  // the time step that was cut
};

struct DynamicState {
    // ---- per equation (neq) ----
    FArray1<double> accel;   // right-hand side, then solution: the Wilson-point acceleration
    FArray1<double> acco;    // relaxed accel of the previous inner iteration (never reset)
    FArray1<double> accp;    // relaxed accel at the end of the previous outer pass (never reset)
    // acco at the start of the attempt and of the pass: where an inner
    // iteration that diverges starts again.
    FArray1<double> acco_step, acco_pass;
    // The unrelaxed change of the last inner iteration, for the direction
    // of the next (known once an iteration of the loop has been measured).
    FArray1<double> change_prev;
    bool change_known = false;
    // The inner loop starts afresh (the first iteration of a pass, or after
    // a divergence sent it back to the pass start): no change is measured
    // against the reference and the relaxation takes the mean.
    bool fresh = true;
    // The size of the acceleration field the loads of the pass can drive
    // (DRIVE_SIZE).
    double drive = 0.0;
    FArray1<double> at, vt;  // acceleration and velocity at the start of the step
    FArray1<double> vellm;   // velocity handed to the loading magnitude (force kinds 3, 4)
    FArray1<double> seisf;   // nodal earthquake force of the pass (0 without earthquake)
    FArray1<double> vpresw;  // working copy of vpres, the source of Load 1
    FArray1<double> load2w;  // copy of load2 as read, the source of Load 2
    // ---- per node degree of freedom ----
    FArray1<double> xyt;       // coordinates at the start of the step (2 npm + 2 nbnode)
    FArray1<double> distotal;  // total displacement since the start (2 npm)
    // ---- per element (nem) ----
    FArray1<double> rho0;  // density at the start of the step
    FArray1<double> rho;   // density of the trial geometry
    FArray1<double> sj2o;  // copy of sj2 before the relaxation of the step close
    FArray1<double> epsa;  // accumulated strain measure of strain softening
    FArray1<double> ekw, ekpw, csuc, ev;  // strengths with suction, cohesion with suction, void ratio
    FArray1<double> ese, eph;             // element-centre Se and pressure head of the seepage step
    // ---- tables with one entry per time step ----
    FArray2<double> khkv;         // earthquake coefficients (kh, kv), one record per "Time change"
    FArray1<double> wlinet;       // water levels at the start of the step (ground water)
    FArray1<double> pht, eset, epht;  // nodal heads, element-centre Se and head at the start of the step
    std::vector<int> outstept;    // output-step list at the start of the step
    // ---- nodal load tables (npm x 2: x, y) ----
    FArray2<double> ldtab1;  // F(t + dt) of the increasing load
    FArray2<double> ldtab2;  // F(t)
    // ---- scalars ----
    int istep = 1;    // current step
    int kout = 1;     // position in outstep
    int nonl1 = 1;    // outer pass ("Non-L1")
    int nonl2 = 1;    // inner iteration ("Non-L2")
    int icut = 0;     // cut flag: 1 when a routine reduced the time step
    int ihist = 0;    // 1 once the history files are open
    int nstepa = 0;   // nstep after the last accepted step
    long cuts = 0;    // cut steps repeated in this run
    CutCause last_cut;  // what made the last cut
    int last_cut_step = 0;          // the step of the last cut
    int streak_step = 0;            // first step of the current run of cut steps
    double streak_time = 0.0;       // the time at its start
    double time = 0.0;       // elapsed time
    double dtime = 0.0;      // "Time change" in force (reduced by cuts)
    double kasoku = 0.0;     // "Kasoku coefficient" in force (halved by swings and diverging passes)
    double dtref = 0.0;      // reference time step of the trial update
    double dtime_in = 0.0;   // "Time change" as read
    double kasoku_in = 0.0;  // "Kasoku coefficient" as read
    double sfrate = 0.0;     // "Safety factor rate" in force (velocity boundaries; halved with kasoku)
    int halvings = 0;        // halvings of the relaxation weights in this step
    bool unsettled = false;  // an inner loop was accepted at the iteration cap
    double factor = 1.0;     // loading magnitude of the velocity-boundary kinds (1.0 otherwise)
    double factor_iter = 1.0;  // factor after the previous inner iteration
    double factor_pass = 1.0;  // factor at the end of the previous pass
    double factor_start = 1.0; // factor at the start of the pass
    double up = 0.0, diff = 0.0;  // change measures of the last line

    stepout::HistoryFiles history;  // per-node and per-element histories
    DynamicWater* water = nullptr;  // the seepage state and system (ground water only)
    rec::Unit* cdat = nullptr;      // "c.dat" (ground water), a stream created at its first record
    QuadScatter scatter;            // element slots on the deformation pattern
    bool mass_current = false;      // sys.am holds M of the geometry and densities in force
    bool sz_warned = false;         // the "High order" fixed-point warning was given
    bool quake_warned = false;      // the warning of a time past the earthquake tables was given
    int listed_last = 0;            // the last step listed so far (0: none)
    double listed_time = 0.0;       // the time at its end
    bool reach_warned = false;      // the warning of a run that outlasts its output list was given
    SettleTest settle{0.0};         // the settling rule of the inner loops, new for every attempt of a step
    Accelerator acc;                // the stages of the accelerated inner iteration
    std::vector<double> next;       // the accelerated iterate of the last inner iteration
    bool take_next = false;         // ... which the relaxation takes in place of the plain step
    double acc_start_up = 0.0;      // the field's change where acceleration started
    // Acceleration may start only below this change (after an attempt that
    // went back to plain steps: half the change it started from).
    double acc_retry_up = std::numeric_limits<double>::infinity();
    DynamicTimes* times = nullptr;  // a benchmark's times (core/phase_timer.hpp), else null

    PlasticInputs plastic(const Model& m, const RunState& rs) const { return PlasticInputs{m, rs, ekw, ekpw, factor}; }
};

// The dynamic analysis, after the elastic analysis (which leaves sj2).
// With ground water (icon(6) = 1) `water` holds the seepage input and
// system that the main program prepared. `times`, when given, receives the
// split of the run time.
void RUN_DYNAMIC_ANALYSIS(const Model& m, RunState& rs, DeformationSystem& sys, LoadTables& loads, rec::Units& units,
                          DynamicWater* water = nullptr, DynamicTimes* times = nullptr);

// A cut step is about to be repeated: counts it, and stops the run (status
// 1, a message naming the step, the time, the cause of the cuts and the
// likely input) once the run has cut more than kCutsPerPlannedStep times
// per planned step, or once kCutStreak consecutive steps have all been cut
// and together advanced the time by no more than 10 "Time change"s.
void CHECK_CUT_BOUND(const Model& m, DynamicState& st, rec::Units& units);

// Rejections of model input that the dynamic analysis cannot run, made
// before the elastic analysis.
void check_dynamic_input(const Model& m);

// The values of an iteration line (" *STEP": "up" and "diff.(%)") before
// it is printed: a value that is not finite stops the run (status 1)
// instead of printing "NaN".
void check_step_line(const DynamicState& st);

// True when the current step is a listed output step: istep = rs.outstep(kout),
// with kout inside the list (a position past the list lists nothing).
bool listed_step(const RunState& rs, const DynamicState& st);

// ---- mass, effective matrix, right-hand side ---------------------------------

// Consistent mass matrix of every element into sys.am (nnz values, zeroed
// first): rho(e) N^T N on the ngauss rule, on the coordinates `xy`; each
// Gauss point added on its own under the scatter rule. Elements of zero
// density add nothing.
void ASSEMBLE_MASS_MATRIX(const Model& m, const FArray1<double>& xy, const FArray1<double>& rho,
                          DeformationSystem& sys, FArray1<double>& am, const QuadScatter& scatter, rec::Unit& out);

// rhs = F - K (vt + 0.5 theta dt at), K = sys.ad (both triangles), F by the
// force kind: load1 + load2 + bodyf - seisf for every kind except the
// velocity-boundary kinds 3 and 4, which leave out load1 (their prescribed
// values).
// The size (sum of magnitudes) of the acceleration field that the external
// force of the pass could drive on its own, sum |F| / m over the equations
// with mass (m the row sum of the consistent mass, F as in FORM_DYNAMIC_RHS;
// prescribed motions left out): the scale against which the inner iteration
// tells a field at rest and one that runs away. 0 when nothing drives.
double DRIVE_SIZE(const Model& m, const RunState& rs, const DeformationSystem& sys, const DynamicState& st,
                  const LoadTables& loads);

void FORM_DYNAMIC_RHS(const Model& m, const RunState& rs, const DeformationSystem& sys, const DynamicState& st,
                      FArray1<double>& rhs);

// sys.ad = sys.am + 0.5 theta dt sys.ad, entry by entry; for the force kinds
// 3 and 4 K is kept in sys.adk and the effective matrix in sys.adm.
void FORM_EFFECTIVE_MATRIX(const Controls& ctl, DeformationSystem& sys, double dtime, double wtheta);

// ---- step loads ---------------------------------------------------------------

// load1 and load2 of the outer pass from vpresw and load2w by the force
// kind: increasing loads grow at "Force dot" from their value at the start
// of the step (ldtab2) and act at the Wilson point; the "Deformation force
// condition" tables go to "result.d" in the first pass of a listed step.
void BUILD_FORCE_CONDITION(const Model& m, RunState& rs, const LoadTables& loads, DynamicState& st, rec::Unit& out);

// ---- earthquake -------------------------------------------------------------------

// The seismic coefficient table st.khkv (nstep rows: kh from "kh.dat", kv
// from "kv.dat", one F20.10 record per time step in each file). A missing
// file or one with fewer than nstep records stops the run naming the file
// and the record. nstep records are read whatever the files hold; when they
// are fewer than the steps that "End time" / "Time change" plan need (one
// more than the steps), a warning on standard error and in "result.d" names
// the records read, the record that holds from its time on and the records
// the files hold beyond.
void READ_SEISMIC_TABLES(const Model& m, DynamicState& st, rec::Units& units);

// st.seisf = M a: the consistent mass matrix `mass` of the pass (the trial
// densities on the trial geometry) times the coefficients at the Wilson
// point, kh at every free x equation and kv at every free y equation,
// k(t) (1 - theta) + k(t + dt) theta with t the elapsed time at the step
// start. k(t) is read by time: record i belongs to the time (i - 1) "Time
// change" (as read), linear in between, so an uncut run reads kh(s) and
// kh(s + 1) at step s and a cut step the time it covers. Past the end of the
// table the last record holds, with one warning line on the console and in
// "result.d" (none when the set-up warned of a short table). The driver subtracts the force from the others.
void ASSEMBLE_SEISMIC_FORCE(const Model& m, const DeformationSystem& sys, const FArray1<double>& mass,
                            DynamicState& st, rec::Units& units);

// ---- velocity boundaries (force kinds 3 and 4) ---------------------------------------

// The force kinds 3 and 4 (Controls::prescribed_velocities). Their
// prescribed equations are those with a nonzero vpres: velocities constant
// over a step.

// Step start: at the prescribed equations at = 0, vt = vel = vpres and
// accel = 0.
void SET_PRESCRIBED_MOTION(const Model& m, RunState& rs, const LoadTables& loads, DynamicState& st);

// load1 = 0 at the prescribed equations (their accelerations).
void CLEAR_PRESCRIBED_LOADS(const Model& m, RunState& rs, const LoadTables& loads);

// Removes the prescribed equations from the effective system in sys.ad,
// solves for the free ones with the right-hand side in st.accel and puts
// the solution back into st.accel by equation (0.0 at the prescribed
// ones). Returns the number of prescribed equations.
int SOLVE_PRESCRIBED_SYSTEM(rec::Units& units, const Model& m, RunState& rs, DeformationSystem& sys,
                            const LoadTables& loads, DynamicState& st);

// The loading magnitude of an inner iteration, K v + M a - bodyf along the
// loaded line per unit length at the Wilson point (K in sys.adk, the
// effective matrix in sys.adm), relaxed into st.factor with "Safety factor
// rate".
void ITERATION_LOADING_MAGNITUDE(const Model& m, const RunState& rs, const DeformationSystem& sys,
                                 const LoadTables& loads, DynamicState& st);

// The change of the loading magnitude f against its reference, in percent:
// 100 |ref - f| / |f|; 0 when unchanged, 100 when f has dropped to 0.
double factor_change(double ref, double f);

// ---- trial update, element update ----------------------------------------------

// Trial update of an outer pass: the Wilson-point velocity into rs.vel, the
// trial coordinates into rs.xy (icon(1) = 5: the start-of-step coordinates
// moved by the trial displacement over theta dt; -5: the start-of-step
// coordinates) and the trial densities into st.rho (rho0 / det F, the mass
// of the element kept; -5: rho0).
void APPLY_FALSE_UPDATE(const Model& m, RunState& rs, DynamicState& st, rec::Units& units);

// Displacement-gradient operator of the quadrilateral at (xi, eta): G times
// the element vector (x1, y1, ..., x4, y4) gives (u,x; v,y; u,y; v,x).
void FORM_QUAD_GRADIENT(double G[4][8], double xi, double eta, const double dinv[2][2]);

// Jacobian determinant and inverse at (xi, eta) like jacob, but a
// determinant <= 1e-20 only writes its block (with dt) to `out` and the run
// goes on; dinv is 0 when det is exactly 0.
void jacobtf(double dinv[2][2], double& det, const double x[4], const double y[4], double xi, double eta,
             int elem, rec::Unit& out, double dt);

// Non-associated flow rule (icon(15) not 0): the k of the plastic potential
// of every element moved to its element-centre stress point at the velocity
// rs.vel, on the trial geometry.
void UPDATE_DYNAMIC_ELEMENTS(const Model& m, RunState& rs, DynamicState& st, rec::Unit& out);

// ---- step close -----------------------------------------------------------------

// Closes the step (see the top of this file); sets st.icut = 1 and commits
// nothing when the time step is cut: by the displacement limit, or in the
// finite deformation analysis by an element whose increment turns it over
// (det F at or below kTurnedOverDet). The committed density is rho0 / det F.
void WRITE_DYNAMIC_STEP(const Model& m, RunState& rs, DeformationSystem& sys, const LoadTables& loads, DynamicState& st,
                        rec::Units& units);

// K at the end-of-step velocities rs.vel and geometry st.xyt into sys.adk and
// M with the densities st.rho0 into sys.adm (both zeroed and sized nnz
// first): the matrices of the reaction along the loaded line of the
// velocity-boundary kinds.
void ASSEMBLE_BOUNDARY_SYSTEM(const Model& m, const RunState& rs, DeformationSystem& sys, const DynamicState& st,
                              rec::Unit& out);

}  // namespace geo
