// The two boundary mechanisms of the seepage analysis that change with time:
// rain on the rain surface, limited at ponded nodes by what the soil takes
// there, and boundary heads that follow a water level read per time step.
#pragma once
#include <vector>

#include "io/units.hpp"
#include "model/model.hpp"
#include "seepage/seepage.hpp"

namespace geo {

// q := q + B ph - A hf - Fg - S with A = sys.aks, B = sys.acs of the current
// iteration: the flux that closes the theta-method balance of each node at
// the head hf without rain (negative: the inflow the soil takes there).
void CALC_NODAL_FLUX_BALANCE(const SeepageSystem& sys, const SeepagePatternIndex& ix, const FArray1<double>& Fg,
                             const FArray1<double>& S, FArray1<double>& q, const FArray1<double>& hf,
                             const FArray1<double>& ph);

// r := the nodal rain flux of the strength `rain` on the rain-surface edges
// (inflow negative): minus the strength times half the edge length at each
// end of every edge, integrated with the "Gauus point" rule on the line.
void CALC_RAIN_FLUX(const Model& m, const FArray1<double>& xy, double rain, FArray1<double>& r);

// The rain strength of step istep: m.rain(istep), or 0.0 beyond the table
// (a dynamic analysis that cut steps has more steps than strengths were
// read), with one warning per state on the console and the seepage listing.
double rain_of_step(const Model& m, SeepageState& s, int istep, rec::Units& units);

// R for the rain strength `rain`: every rain node (r != 0) takes its share
// R = r, except a ponded node (hf >= 0) whose share exceeds what the soil
// takes there: when q >= 0 and r > q, or q < 0 and r <= q, it takes R = q
// and its boundary head hb(i,1) becomes 0. Other nodes keep R as it is.
void LIMIT_RAIN_FLUX(const Model& m, const FArray1<double>& xy, double rain, const FArray1<double>& q,
                     const FArray1<double>& hf, FArray2<double>& hb, FArray1<double>& R);

// The surface nodes that the rain and free-surface switches of the driver
// hold at head 0 in the current time step.
struct HeldSurface {
    std::vector<char> now;      // per node (1-based): held by a switch now
    std::vector<int> releases;  // per node: times released in this step
    void clear(int npm) {
        now.assign(static_cast<std::size_t>(npm) + 1, 0);
        releases.assign(static_cast<std::size_t>(npm) + 1, 0);
    }
};

// A node may go back to its rain this many times in one step; after that a
// switch that holds it again holds it for the rest of the step. (Where the
// iteration of a dry surface under its rain flux does not settle, the surface
// head swings across 0 from one iteration to the next, and the node would
// change sides for ever.)
inline constexpr int kMaxRainReleases = 8;

// The other direction of the rain switch: a surface node that a switch holds
// at head 0 goes back to its rain share r when the held head draws more water
// into the ground than the rain brings there, that is when the balance flux of
// the node at head 0 (q of CALC_NODAL_FLUX_BALANCE at hf, with the node's own
// head taken as 0; A = sys.aks) is below r, inflow being negative: the surface
// is not ponded and the soil takes all the rain. A node whose share is an
// outflow (r > 0) stays held. Released nodes get a row of zeros in hb;
// returns their number.
int release_unponded_nodes(const SeepageSystem& sys, const FArray1<double>& r, const FArray1<double>& q,
                           const FArray1<double>& hf, HeldSurface& held, FArray2<double>& hb);

// Boundary heads of the step from the water level (iseep(4) = 1): the
// second-level table (npm x 2: head at the end of the next step and its
// flag) starts as columns 1, 2 of hb0; with the reference elevation of the
// last prescribed node of kind 5, every prescribed node gets h = level +
// y_ref - y for this step (into hb) and the next (into `second`): kinds 1 and
// 5 clamp negative heads to 0, kind 2 releases the node instead, other kinds
// keep their head. A step shorter than the input step (pass.dtime !=
// pass.dtime_in, a cut dynamic step) first re-samples s.wline for it. At the
// first step (istep = 1, it = 1) the prescribed heads become the starting
// heads: ph, hc, hp, hf := the heads with the prescribed ones put in.
// `nstep` is the current number of time steps (raised by a cut).
void UPDATE_WATER_LINE_HEADS(const Model& m, const FArray1<double>& xy, int nstep, SeepageState& s,
                             FArray2<double>& second, const SeepagePass& pass, int it, FArray1<double>& ph,
                             FArray1<double>& hc, FArray1<double>& hp, FArray1<double>& hf, rec::Units& units);

}  // namespace geo
