// Step output files of the deformation analyses (the static deformation
// variants, icon(1) = -3 and -4, and the dynamic analyses, icon(1) = 5 and
// -5): the AVS UCD multi-step data file with its small count file, the node
// coordinate profiles, the load history "POWER.d", the per-node and
// per-element history files and the water level per step.
//
// Every routine here writes the values it is given in the file's fixed
// layout and decides nothing about the analysis: which value goes into which
// column, and when a record is due, is the caller's business (the static
// deformation step and the dynamic step close). Records go through the record
// engine, so a value too wide for its field shows as asterisks in that field
// and never shifts the fields after it.
//
// Files, units and who connects them:
//   "AVS.inp"               unit 8   the dynamic driver opens it; on the static
//                                    path unit 8 is never opened and the records
//                                    go to its default file "fort.8"
//   "AVS2.inp"              unit 10  every step writer, at every call
//                                    (avs_count_unit); written out after
//                                    every block (count_avs_blocks)
//   "Coordinates_xy.prof"   unit 9   start_step_files (dynamic driver); static
//                                    path "fort.9"
//   "POWER.d"               unit 12  every step writer, at every call (power_unit)
//   "False update.prof"     unit 20  the trial coordinate update
//   "Water line and time.d" unit 21  the dynamic driver
//   history files           one stream each (HistoryFiles), created at step 1
// Nothing is closed before the end of the run.
#pragma once
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/farray.hpp"
#include "core/finite.hpp"
#include "io/units.hpp"

namespace geo::stepout {

// Every writer below stops the run (status 1) instead of writing a value
// that is not finite (NaN, infinity): the file, the value and where it
// stands are named. `what(i)` names value i of v.
template <class Name>
void require_finite_output(std::span<const double> v, const char* file, Name&& what) {
    require_finite(v, [&](long i) { return std::string("the value to be written to \"") + file + "\" as " + what(i); },
                   "", "a load, strength or modulus of the model, or \"Time change\", is likely too large for "
                       "the arithmetic");
}

inline constexpr int kAvsUnit = 8;
inline constexpr int kProfileUnit = 9;
inline constexpr int kAvsCountUnit = 10;
inline constexpr int kPowerUnit = 12;
inline constexpr int kFalseUpdateUnit = 20;
inline constexpr int kWaterLineUnit = 21;
inline constexpr const char* kAvsFile = "AVS.inp";
inline constexpr const char* kAvsCountFile = "AVS2.inp";
inline constexpr const char* kProfileFile = "Coordinates_xy.prof";
inline constexpr const char* kPowerFile = "POWER.d";
inline constexpr const char* kFalseUpdateFile = "False update.prof";
inline constexpr const char* kWaterLineFile = "Water line and time.d";

// "AVS2.inp" and "POWER.d", connected (status "unknown") at every call of a
// step writer: the first call opens the file, later calls keep it at its
// position.
rec::Unit& avs_count_unit(rec::Units& units);
rec::Unit& power_unit(rec::Units& units);

// ---- "AVS.inp" (unit 8) ------------------------------------------------------

// Number of element values per element in a step block.
inline constexpr int kAvsElementValues = 10;

// The header record, written once before the first block: npm and nem as
// I5, 3X, I5.
void write_avs_header(rec::Unit& u, int npm, int nem);

// One step block. Blocks of a run are numbered 1, 2, 3 ... : 1 is the
// initial configuration, k + 1 the state after step k.
//   number          block number (I10 after the literal "step")
//   xy              the coordinates to show, x of node n at 2n-1, y at 2n
//                   (at least 2 npm entries; beam nodes after them are not
//                   written)
//   ie              the element table (nem x 5: four corner nodes, material)
//   node_values     two values per node in the same order as xy: the x and
//                   y displacement increment of the step (0.0 where
//                   constrained)
//   element_values  kAvsElementValues per element, element e at
//                   [(e-1)*10 .. (e-1)*10+9]: I1, J2, strain-rate norm
//                   sqrt(ex^2 + ey^2 + 0.5 gxy^2), ex + ey, 0.5 sx, I1/3,
//                   pressure head, total head, Se, cohesion with suction
//                   (the last four 0.0 without ground water)
// Records: "step"; I10; per node I5, 2(1X, F10.5); per element
// I5, 5(1X, I5); 1X, "node,"; per node I5, 1X, 2(F10.5, 1X); 1X,
// "element,"; per element I5, 1X, 10(E15.7, 1X).
// The first six element values of a step block from the element-centre
// strain rates (ex, ey, gxy), stresses (sx, sy, txy), I1 and J2.
inline void set_avs_stress_values(double* v, const double eps[3], const double sig[3], double i1, double j2) {
    const double ex = eps[0], ey = eps[1], gxy = eps[2];
    v[0] = i1;
    v[1] = j2;
    v[2] = std::sqrt(ex * ex + ey * ey + 0.5 * (gxy * gxy));
    v[3] = ex + ey;
    v[4] = 0.5 * sig[0];
    v[5] = i1 / 3.0;
}

struct AvsBlock {
    int number = 1;
    std::span<const double> xy;
    std::span<const double> node_values;
    std::span<const double> element_values;
};
void write_avs_block(rec::Unit& u, const AvsBlock& block, int npm, int nem, const FArray2<int>& ie);

// The initial block (number 1), written by the drivers after the header:
// the coordinates `xy` as read, both node values 0.0, and ten element values
// 0.0 written as F10.5 (I5, 1X, 10(F10.5, 1X)) instead of E15.7.
void write_avs_initial_block(rec::Unit& u, std::span<const double> xy, int npm, int nem, const FArray2<int>& ie);

// "AVS2.inp", rewritten completely after every block: the unit is rewound
// (the file holds nothing else afterwards), then "# AVS", the number of
// blocks written so far to "AVS.inp" (initial block included) as a
// list-directed integer, and "data_geom". The count is written in place in
// a field of fixed width, so the file on disk is never empty or cut.
void rewrite_avs_count(rec::Unit& u, int blocks);

// The close of every block: the AVS data unit `avs` ("AVS.inp", on the
// static path "fort.8") is written out first, then "AVS2.inp" is rewritten
// to count `blocks` and written out. So the count on disk never names a
// block that is not whole on disk, whenever the run ends (also at once, by
// a second Ctrl-C or a kill); a reader of the pair always finds as many
// whole blocks as the count says.
void count_avs_blocks(rec::Unit& avs, rec::Unit& count, int blocks);

// The step files once the initial block is written, before the first step:
// "AVS2.inp" counts that one block (count_avs_blocks) and the node-profile
// file (unit 9, `profile_file`) starts empty, so that a run stopped before
// its first step leaves the files of its initial configuration, not those of
// an earlier run.
void start_step_files(rec::Units& units, const std::string& profile_file);

// ---- node profiles (unit 9 "Coordinates_xy.prof", unit 20 "False update.prof")

// One profile block: the time (F30.5), npm (I5), then per node the digit 0,
// x and y (I1, 1X, F15.5, 1X, F15.5), one record per node.
void write_profile_block(rec::Unit& u, double time, std::span<const double> xy, int npm);

// ---- "POWER.d" (unit 12) --------------------------------------------------------

// What the rows of "POWER.d" hold; the column headed "dt" holds the elapsed
// time, not the step length.
enum class PowerKind {
    StepFactor,        // static deformation step: step counter and factor
    NodeLoad,          // dynamic, force kinds 1, -1, 2, -2: time, x and y load
    LoadingMagnitude,  // dynamic, force kinds 3, -3, 4, -4: time, loading magnitude
    None,              // dynamic, force kinds 0, 5, 6: no header and no row
};
// The kind of the dynamic analysis's rows for force kind icon(4).
PowerKind dynamic_power_kind(int icon4);

// The header record (written once, at step 1): 3X, "NSTEP", 5X, "Factor";
// 11X, "dt", 16X, "x-load", 14X, "y-load"; 10X, "dt", 10X, "Uniformly
// distributed"; nothing for PowerKind::None.
void write_power_header(rec::Unit& u, PowerKind kind);
// Rows: I10, E15.7 (step, factor); 3E20.10 (time, x load, y load);
// 2E20.10 (time, loading magnitude).
void write_power_factor_row(rec::Unit& u, int step, double factor);
void write_power_load_row(rec::Unit& u, double time, double x_load, double y_load);
void write_power_magnitude_row(rec::Unit& u, double time, double magnitude);

// ---- "Water line and time.d" (unit 21) --------------------------------------

// One row per accepted step, I5, 3E30.15: the step number, the step length
// as used ("Time change" after any reduction), the time at the end of the
// step and the water level of the step. No header.
void write_water_line_row(rec::Unit& u, int step, double dt, double time, double level);

// ---- history files of the dynamic analysis --------------------------------

// One file per entry of the output lists, named by the node or element
// number (history_file_name: "file_node 012.dat"; numbers from 10000 on
// keep all their digits, so no two entries share a file). Each file is its
// own stream of the run's units (Units::open_stream), created empty when the
// files are opened; no unit numbers are involved, so the lists may be of
// any length.
//
// Node rows (I5, 2X, E15.7, 2(2X, 3E20.10)): node, time, then for x and y in
// turn the end-of-step acceleration, velocity and total displacement (all
// three 0.0 in a constrained direction).
struct NodeHistoryValues {
    double accel[2] = {0, 0};     // x, y
    double vel[2] = {0, 0};
    double distotal[2] = {0, 0};
};
// Element rows (I7, E10.3, 3X, 12E20.10): element, time, yield-function
// value, I1, J2 (before relaxation), the stresses in the order x,
// out-of-plane, y, xy, the strain rates in the order x, 0.0, y, xy, and the
// volumetric strain rate ex + ey. Strength-down rows (I7, E10.3, 3X,
// 15E20.10) add the accumulated strain measure, the friction angle in radians
// and the cohesion of the strain-softening law.
struct ElementHistoryValues {
    double f = 0, i1 = 0, j2 = 0;
    double stress[4] = {0, 0, 0, 0};  // sx, sz, sy, txy
    double strain[4] = {0, 0, 0, 0};  // ex, 0.0, ey, gxy
    double ev = 0;                    // ex + ey
};
struct SofteningValues {
    double epsa = 0, phi = 0, c = 0;
};

class HistoryFiles {
public:
    // Creates (empty, replacing old files) "file_node<n>.dat" for every entry
    // of `nodes`, "file_element<e>.dat" for every entry of `elements` and
    // "file_strength down<e>.dat" for every entry of `strength_down` (pass an
    // empty list when icon(14) = 0).
    void open(rec::Units& units, std::span<const int> nodes, std::span<const int> elements,
              std::span<const int> strength_down);
    bool is_open() const { return opened_; }

    // Header records (the dynamic step close writes them at step 1 when step
    // 1 is a listed step). Entry k is the position in its list (1-based).
    void write_node_header(int k);
    void write_element_header(int k);
    void write_strength_down_header(int k);

    void write_node_row(int k, int node, double time, const NodeHistoryValues& v);
    void write_element_row(int k, int element, double time, const ElementHistoryValues& v);
    void write_strength_down_row(int k, int element, double time, const ElementHistoryValues& v,
                                 const SofteningValues& s);

    // Writes out every pending record (the run's units also do at its end).
    void flush();

private:
    // The stream of entry k; null for an entry that repeats an earlier
    // number of its list (its file is the earlier entry's: one file, one
    // record per step).
    static rec::Unit* at(std::vector<rec::Unit*>& files, int k);
    std::vector<rec::Unit*> node_, element_, sd_;
    bool opened_ = false;
};

}  // namespace geo::stepout
