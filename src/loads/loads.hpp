// Loads of the deformation system: the load block of the model file (boundary
// loads on node-pair segments, nodal loads and prescribed velocities, the
// body-force load on elements, loads on beam nodes) and the gravity body force
// of the elements.
#pragma once
#include <string_view>
#include "core/farray.hpp"
#include "io/units.hpp"
#include "model/model.hpp"
#include "model/run_state.hpp"

namespace geo {

// Tables made once by the load readers and read by the analyses until the
// end of the run. Owned by the main program, passed by reference.
struct LoadTables {
    // Copy of load1 after reading (all force kinds); for the velocity-boundary
    // kinds its nonzero entries are the prescribed values. neq entries.
    FArray1<double> vpres;
    // Loaded-node tables of Load 1 ((nseg1 + 1) x 3) and Load 2
    // ((nseg2 + 1) x 3): row k = k-th loaded node; column 1 its x equation when
    // its x value is nonzero (else 0), column 2 the same for y, column 3 the
    // node. Unfilled rows are 0 in all three columns.
    FArray2<int> ldnode, ldnode2;
    // Beam-load nodes ((nbload + 1) x 2): column 2 of row k = node of the k-th
    // beam-load record; column 1 stays 0.
    FArray2<int> blnode;
};

// Reads the load lists of Load 1 and Load 2 (when icon(4) != 0), fills load1,
// load2 and the tables, and echoes them to "result.d". Creates vpres, ldnode
// and ldnode2 (always, also when nothing is read).
void READ_LOADS(Model& m, LoadTables& lt, rec::Units& units);

// One load group of node-pair segments and node values, with room for `nseg`
// segments and nseg + 1 node records. kind 1: the node values are intensities
// along the segments, turned into consistent nodal forces by the two-point
// rule; kind 2: the node values are assigned to the nodes of the segments.
// `out` is cleared first; `table` receives the loaded-node rows. `group`
// names the group in input-error messages ("Load 1").
void READ_BOUNDARY_LOAD(const Model& m, rec::Units& units, int nseg, FArray1<double>& out, int kind,
                        FArray2<int>& table, std::string_view group);

// The node values v (npm x 2) of a segment chain onto equations (nld):
// kind 1, intensities varying linearly along each segment, added to out as
// consistent nodal forces by the two-point rule on the coordinates xy;
// kind 2, the values assigned to the end nodes of each segment. ends holds
// the end nodes of segments 1..count. Shared by the reading of the loads and
// the dynamic analysis, which rebuilds them on the current configuration.
void DISTRIBUTE_SEGMENT_LOADS(const FArray1<int>& nld, const FArray2<int>& ends, int count, const FArray1<double>& xy,
                              const FArray2<double>& v, int kind, FArray1<double>& out);

// Body-force load (force kinds 5 and 6): a load per unit area on listed
// elements (or all elements of one material), added to load1; fills ldnode
// with the nodes of those elements.
void READ_BODY_FORCE_LOAD(Model& m, LoadTables& lt, rec::Units& units);

// Loads on beam nodes (when icon(9) != 0), added to load1 at the beam
// equations; refreshes vpres. Creates blnode (always).
void READ_BEAM_LOADS(Model& m, LoadTables& lt, rec::Units& units);

// Gravity body force of the elements on the current coordinates rs.xy into
// rs.bodyf (rebuilt from zero), with the void ratio `ev` and saturation `se`
// per element used when icon(6) = 1. Writes the body-force table to `out`
// when selector = 1 and istep = rs.outstep(kout).
void CALC_BODY_FORCE(const Model& m, RunState& rs, const FArray1<double>& ev, const FArray1<double>& se, rec::Unit& out,
                     int istep, int selector, int kout);

// The set-up call of the main program: m.ev and m.sat, listing on "result.d".
void CALC_BODY_FORCE(const Model& m, RunState& rs, rec::Units& units, int istep, int selector, int kout);

}  // namespace geo
