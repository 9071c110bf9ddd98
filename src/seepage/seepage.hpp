// Saturated-unsaturated seepage flow: the seepage input and the run state of
// the analysis.
//
// The seepage block of "2dyouso.dat" and its three side files are read by
// READ_SEEPAGE_DATA into the model (options m.ctl.iseep, theta weight
// m.p.omega, seepage materials m.ks .. m.n, initial heads m.ph, rain-surface
// edges m.rsnode, rain strengths m.rain) and into the SeepageState below
// (boundary table, water levels). What the analysis changes while it runs
// lives in SeepageState, which the caller owns and passes explicitly, except
// the nodal pressure heads: they are the run's (RunState::ph, started from
// m.ph), since the dynamic analysis with water reads and restores them too.
#pragma once
#include <vector>
#include "io/units.hpp"
#include "model/model.hpp"
#include "model/run_state.hpp"
#include "seepage/seepage_matrices.hpp"
#include "seepage/soil_water.hpp"
#include "sparse/deformation_system.hpp"

namespace geo {

// Unit numbers of the seepage files.
inline constexpr int uel = 16;       // element table ("fort.16")
inline constexpr int und = 17;       // node table ("fort.17")
inline constexpr int iu_rain = 14;   // "in_rain.dat"
inline constexpr int iu_init = 15;   // "inial_ph.dat"
inline constexpr int iu_level = 18;  // "time_ph.dat"
inline constexpr int iu_wline = 19;  // "Water line.d"

// Wall-clock seconds of the phases of the Picard iterations, summed over the
// passes that used this state (for benchmarks, which hand one to the state;
// core/phase_timer.hpp).
struct SeepageTimes {
    long iterations = 0;     // Picard iterations
    long analyses = 0;       // orderings and symbolic factorizations
    double gauss = 0;        // CALC_GAUSS_SE, CALCFAI, CALK
    double assembly = 0;     // K, C, gravity flux, theta combination
    double rhs = 0;          // rain, right-hand side, head boundary, compaction
    double analysis = 0;     // solver: ordering and symbolic factorization
    double factorization = 0;  // solver: numeric factorization
    double solution = 0;     // solver: forward and backward substitution
    double solve_other = 0;  // solve pipeline besides the solver phases (compression, copies)
    double update = 0;       // scatter, error, switches, relaxation
};

struct SeepageState {
    // Boundary table, one row per node: 1 prescribed pressure head, 2 the node
    // number as a real (nonzero = the node is prescribed), 3 kind code (1, 2,
    // 5 follow the water level; 5 is the reference node), 4 angle in degrees
    // (for the nodal forces of the dynamic analysis). hb0 holds the table as
    // read; hb is the table of the current time step (restored from hb0 at
    // the start of every step, then changed by the water level and the
    // rain and free-surface switches).
    FArray2<double> hb, hb0;  // npm x 4
    // Water level at the end of each time step ("time_ph.dat"; 0 when not read).
    FArray1<double> wline;    // nstep
    // Element-centre Se and pressure head of the heads at the Wilson point,
    // left by every seepage step for the dynamic analysis.
    FArray1<double> ese, eph;  // nem

    // Work state of the Picard iteration (rebuilt as needed).
    SeepageGauss gauss;          // Gauss-point arrays of the current iteration
    SeepageGeometry geometry;    // element geometry of the current pass
    SeepagePatternIndex index;   // scatter positions and transpose of the pattern
    // Solver analyses of other sets of prescribed nodes than the one sys holds
    // (a rain or free-surface switch alternates between a few sets): each
    // keeps its ordering and symbolic factorization for when the set returns.
    struct HeldAnalysis {
        std::vector<int> prescribed;  // the prescribed nodes, increasing
        sparse::DirectSolver solver;
    };
    std::vector<HeldAnalysis> held;
    std::vector<int> current_set;     // prescribed set of the analysis in sys.solver
    bool current_known = false;
    bool warned_rain = false, warned_level = false;  // a step past the rain or water-level table
    SeepageTimes* times = nullptr;  // a benchmark's times, else null
};

// What the caller of one seepage pass decides (all by reference in spirit:
// istep and kout are updated by a seepage run).
struct SeepagePass {
    int istep = 1;         // current time step
    int last_step = 1;     // last step of the pass
    int kout = 1;          // position in outstep (advanced only in a seepage run)
    double dtime = 0.0;    // length of the steps of this pass (may be a cut step)
    double kasoku = 0.0;   // relaxation weight of the coefficient head
    double wtheta = 0.0;   // Wilson theta of the hand-over to the dynamic analysis
    double dtime_in = 0.0; // the time step as read ("Time change")
};

// Advances the nodal pressure heads rs.ph through time. Two modes, by icon(1):
//  - seepage run (icon(1) = 2): the main program calls it once with
//    istep = 1, last_step = nstep, kout = 1, dtime = dtime_in = "Time
//    change"; it runs every step, writes the seepage tables and history files
//    at the listed steps (rs.outstep) and leaves istep = nstep + 1;
//  - one-step mode (any other icon(1); the dynamic analyses with water): one
//    step of length pass.dtime from pass.istep, istep and kout unchanged. The
//    dynamic analysis passes its step counter, its current (possibly cut)
//    dtime and kasoku, wtheta, the input time step as dtime_in and, as xy,
//    the node coordinates at the start of its step.
// Each step: hb := hb0 (water level when "Change pressure head"), then Picard
// iterations until the relative change of the heads is <= "Non-linear
// converge"; the line "* step ... * it. no ... Residual error ..." of every
// iteration goes to the console and to the seepage listing (unit 13). After
// the step rs.ph holds the new heads and s.ese, s.eph the element-centre Se and
// pressure head of the heads extrapolated to the Wilson point (free nodes
// wtheta h(n+1) - (wtheta - 1) h(n)).
// Rain (iseep(2) = 1) takes m.rain(istep) (0.0 past the table, with one
// warning). A rain-surface node whose head reaches 0 is held at head 0 (the
// surface ponds); a held node goes back to its rain when the held head draws
// more water into the ground than the rain brings there (at most
// kMaxRainReleases times a step), and with rain a step has converged only
// when its set of held nodes no longer changes. The water level (iseep(4) = 1) s.wline(istep) and s.wline(next)
// (the last level past the table). A cut dynamic step (pass.dtime !=
// pass.dtime_in) expects rs.nstep raised by one and s.wline holding the
// levels as they were at the start of the step: it re-samples s.wline for the
// shorter step. A finite deformation analysis (icon(1) = 5) gets "Water
// line.d" rewritten with the levels after the pass. s.hb keeps the boundary
// table of the step just done (column 4: the angles of the pressure forces).
// The solver keeps its analysis between solves (sys.keep_analysis) and, in
// s.held, for the last few sets of prescribed nodes; release_solver(sys) and
// clearing s.held free them (the destructors do in any case).
// Stops with a message on: an iteration count past the cap, a residual that
// is not a number, a free node whose equation is empty, an element-centre
// head that is not finite; standard error gets, after the message, the input
// that most likely causes the stop (seepage/seepage_stops.hpp).
void RUN_SEEPAGE_FLOW(const Model& m, RunState& rs, const FArray1<double>& xy, SeepageState& s, SeepageSystem& sys,
                      SeepagePass& pass, rec::Units& units);

// The Picard iteration cap of one time step.
inline constexpr int kSeepageIterationCap = 1000;

// ---- output of the seepage results (the seepage run at its listed steps;
// the dynamic step close of the analyses with water) ----

// Element-centre elevation: the mean of the corner y coordinates.
void CALC_ELEMENT_ELEVATION(const Model& m, const FArray1<double>& xy, FArray1<double>& ye);

// Darcy velocity at the element centres (v: nem x 2, x then y component):
// v = -k grad(h + y) with the bilinear derivatives at the centre and k from
// the element's own centre head he and Se (saturated when he >= 0). A
// degenerate element stops the run in jacob with its block on `out`.
void CALC_ELEMENT_VELOCITY(const Model& m, const FArray1<double>& xy, const FArray1<double>& h,
                           const FArray1<double>& he, const FArray1<double>& se, FArray2<double>& v,
                           rec::Unit& out);

// The node table (unit 17, "fort.17": pressure, gravity and hydraulic head of
// every node), the element table (unit 16, "fort.16": Se, the three heads and
// the speed of the flow at every element centre), one record per step in the
// history files of the listed nodes ("file_node_Ph" + I4.3 + ".dat") and
// elements ("file_element_Se & Ph" + I4.3 + ".dat"), for step istep ending at
// `time`. At istep = 1 the history files are created (with their headings)
// and both tables start with "NPM & NEM" and the two counts; a run whose
// first listed step is later writes the history records to the units' default
// files, one unit per list entry ("fort.1301", "fort.1302", ...). A node or
// element listed twice has one named file (one row per step); numbers above
// 9999 are written in full in the file name. A value of the step that is not
// a finite number stops the run before anything of the step is written.
void WRITE_SEEPAGE_RESULTS(const Model& m, const FArray1<double>& xy, const FArray1<double>& h,
                           const FArray1<double>& se, const FArray1<double>& he, const FArray1<double>& ye,
                           const FArray2<double>& v, double time, int istep, rec::Units& units);

// Unit of the history file of the k-th entry of the output-node list (family
// 0) or output-element list (family 1): 1300 + k and 1400 + k for the first
// hundred entries, a range of their own beyond (so the families never meet).
int seepage_history_unit(int family, int k);

// Element-centre pressure head and Se (material of the element, Se = 1 for a
// centre head > 0) of two head vectors: hA -> heA, seA and hB -> heB, seB.
// The centre value is the mean of the four corner heads (a triangle weights
// its repeated node twice).
void CALC_ELEMENT_SE(const Model& m, const FArray1<double>& hA, const FArray1<double>& hB, FArray1<double>& seB,
                     FArray1<double>& heB, FArray1<double>& seA, FArray1<double>& heA);

// Reads the seepage block (the last block of "2dyouso.dat" in a seepage or
// dynamic-with-water run) and the side files "in_rain.dat", "inial_ph.dat"
// and "time_ph.dat" (all three must exist; each is read only when an option
// asks for it), and echoes everything to the seepage listing (unit 13).
// Sizes s.hb, s.hb0 (npm x 4), s.wline (nstep) and s.ese, s.eph (nem).
// Stops with a message naming the file and record on: a number out of range
// in a list, a rain-surface list that does not hold exactly nbph records, a
// material used by an element without a seepage record or with n <= 1,
// Alf < 0, SIr < 0, SIs > 1 or SIs < SIr, a weight omega outside (0, 1], a
// time step "Time change" <= 0, "Change pressure head" without a reference
// node of kind 5, a side file that is missing or shorter than the records
// asked of it.
void READ_SEEPAGE_DATA(Model& m, SeepageState& s, rec::Units& units);

}  // namespace geo
