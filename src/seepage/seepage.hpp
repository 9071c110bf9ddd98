// Saturated-unsaturated seepage flow: the seepage input and the run state of
// the analysis.
//
// The seepage block of "2dyouso.dat" and its three side files are read by
// READ_SEEPAGE_DATA into the model (options m.ctl.iseep, theta weight
// m.p.omega, seepage materials m.ks .. m.n, initial heads m.ph, rain-surface
// edges m.rsnode, rain strengths m.rain) and into the SeepageState below
// (boundary table, water levels). Everything the analysis changes while it
// runs lives in SeepageState, which the caller owns and passes explicitly.
#pragma once
#include "io/units.hpp"
#include "model/model.hpp"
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
};

// Reads the seepage block (the last block of "2dyouso.dat" in a seepage or
// dynamic-with-water run) and the side files "in_rain.dat", "inial_ph.dat"
// and "time_ph.dat" (all three must exist; each is read only when an option
// asks for it), and echoes everything to the seepage listing (unit 13).
// Sizes s.hb, s.hb0 (npm x 4), s.wline (nstep) and s.ese, s.eph (nem).
// Stops with a message naming the file and record on: a number out of range
// in a list, a rain-surface list that does not hold exactly nbph records, a
// material used by an element without a seepage record or with n <= 1,
// Alf <= 0 or SIs <= SIr, a time step "Time change" <= 0, "Change pressure
// head" without a reference node of kind 5, a side file that is missing or
// shorter than the records asked of it.
void READ_SEEPAGE_DATA(Model& m, SeepageState& s, rec::Units& units);

}  // namespace geo
