// Rigid-plastic static analysis: bearing capacity (icon(1) = 3) and slope
// stability by strength reduction (4), and their deformation variants (-3,
// -4), which move the nodes with the velocity field step by step.
//
// The analysis solves K(u) u = f as a relaxed fixed-point iteration in the
// nodal velocities. Each iteration assembles the rigid-plastic matrix at the
// current velocity field, normalises the external power (load-controlled
// force kinds) or imposes the prescribed velocities (velocity-controlled
// kinds), solves, updates the load factor, safety factor or loading
// magnitude, tests convergence, updates the element states and relaxes the
// velocities.
#pragma once
#include <memory>
#include <vector>

#include "core/farray.hpp"
#include "io/units.hpp"
#include "loads/loads.hpp"
#include "material/centre_state.hpp"
#include "material/plastic_matrix.hpp"
#include "model/model.hpp"
#include "model/run_state.hpp"
#include "settle/accelerate.hpp"
#include "settle/settle.hpp"
#include "sparse/deformation_system.hpp"
#include "sparse/element_loop.hpp"

namespace geo {

// Where the time of the iterations goes (seconds summed over the run), for
// benchmarks: element assembly, the solver's analyses (ordering and symbolic
// factorization), numeric factorizations, solutions (all right-hand sides,
// refinement included), element updates, and the rest of the iterations.
struct StaticTimes {
    long iterations = 0, analyses = 0;
    double assembly = 0, analysis = 0, factorization = 0, solution = 0, update = 0, other = 0;
};

// State of one static analysis, created at its set-up and kept until it ends.
struct StaticState {
    double factor = 1.0;   // load factor, safety factor or loading magnitude
    int it = 1;            // iteration counter (not reset between deformation steps)
    int step = 1;          // deformation step
    double time = 0.0;     // elapsed time of the deformation variants
    double diff = 0.0;     // relative change of the factor in percent
    double estimate = 0.0; // the value the factor was last relaxed towards
    // Relaxation weights in force: "Kasoku coefficient" for the velocities,
    // "Safety factor rate" for the factor, halved when the iteration swings.
    RelaxWeights weights;

    FArray1<double> sj2o;  // copy of sj2 before the last element update
    // Per-element water arrays (ground water in the static analysis).
    FArray1<double> ekw, ekpw, pw, ev, sew;
    // Cohesion of every joint element with suction (ndm), read by the joint
    // matrices when icon(6) = 1; filled by the ground-water set-up.
    FArray1<double> cdis;
    rec::Unit* cdat = nullptr;  // "c.dat" (static/water.hpp), a stream of the run's units
    // Full-length solution of the last solve (by equation).
    FArray1<double> u;

    QuadScatter scatter;   // element slots on the deformation pattern
    int zero_magnitude_run = 0;  // successive iterations with a zero loading magnitude
    bool sz_warned = false;      // the "High order" fixed-point warning was given
    bool penalty_warned = false; // the warning of a "Penalty" too small for the model was given
    // Strength-down history files of the listed elements (one stream each
    // of the run's units, holding no file open between flushes; null for a
    // repeated entry).
    std::vector<rec::Unit*> history;
    SettleTest settle{0.0};  // the settling rule of the iteration ("Non-linear converge")
    // The stages of the iteration (plain, accelerated, finish) and the
    // accelerated next iterate: the velocities by equation, then the factor.
    Accelerator acc;
    std::vector<double> next;
    bool take_next = false;  // the next velocities are st.next, not the plain relaxation
    // The element update of this iteration has run; the element strengths
    // of the accelerated state as they were before it.
    bool elements_updated = false;
    std::vector<double> strengths_before;
    SettledBand band;        // the factors of the step so far: settled in a band?
    bool first_order = false;  // the factor moves to first order with the field's error
    ChangePattern changes;   // what the factor's changes did (for a stop's message)
    bool unsettled = false;  // the factor was accepted at the iteration cap
    StaticTimes* times = nullptr;  // a benchmark's times (core/phase_timer.hpp), else null

    PlasticInputs plastic(const Model& m, const RunState& rs) const { return PlasticInputs{m, rs, ekw, ekpw, factor}; }
};

// Runs the analysis after the elastic analysis has left rs.vel and rs.sj2; returns
// the final factor (the caller's `factor`). `times`, when given, receives
// the split of the iteration time.
double RUN_STATIC_ANALYSIS(const Model& m, RunState& rs, DeformationSystem& sys, LoadTables& loads, rec::Units& units,
                           StaticTimes* times = nullptr);

// ---- continuum -------------------------------------------------------------

// Rigid-plastic matrix of every element at the velocity field `vel` into
// sys.ad: the plastic part on the ngauss rule and the penalty part on the
// plastic volume change once at the centre with the weight 4.
void ASSEMBLE_PLASTIC_CONTINUUM_STIFFNESS(const PlasticInputs& in, const FArray1<double>& vel,
                                          DeformationSystem& sys, const QuadScatter& scatter, rec::Unit& out);
// The same on the node coordinates `xy` into the value array `a` (the
// dynamic analysis: the end-of-step geometry, the saved matrix adk).
void ASSEMBLE_PLASTIC_CONTINUUM_STIFFNESS(const PlasticInputs& in, const FArray1<double>& xy,
                                          const FArray1<double>& vel, const DeformationSystem& sys,
                                          FArray1<double>& a, const QuadScatter& scatter, rec::Unit& out);

// Element states after a non-converged iteration: centre strain rates of the
// new solution `sol` (by equation) with the matrices of `vel`, sz, I1, J2 and
// the relaxation of sj2, "Linear" strength down, the non-associated k of the
// plastic potential, the strength-down history rows.
void UPDATE_STATIC_ELEMENTS(const Model& m, RunState& rs, StaticState& st, const FArray1<double>& sol,
                            rec::Units& units);

// A - (A - R) / (C - B) x: the middle piece of the "Linear" strength down.
inline double INTERPOLATE_LINEAR(double x, double A, double B, double C, double R) {
    return A - (A - R) / (C - B) * x;
}

// The out-of-plane stress warning, once per analysis.
void warn_sz_cap(StaticState& st, rec::Units& units);

// ---- the penalty -------------------------------------------------------------

// After a converged iteration of bearing capacity or slope stability under
// loads (each converged step of a deformation variant, before its move):
// warns, once per analysis, on standard error and in "result.d", when the
// settled field st.u loses volume against its plastic potential by more than
// a "Penalty" that suits the model lets it, naming the penalty read, the
// loss measured and the order of magnitude that suits.
void check_penalty(const Model& m, const RunState& rs, StaticState& st, rec::Units& units);

// ---- external power and loading magnitude ------------------------------------

// The penalty normalisation of the external power, l . u = 1, enters the
// system as the rank-one term penalty l l^T and the right-hand side
// penalty l + g: for |icon(1)| = 3, l = load1 and g = load2 + bodyf; for
// |icon(1)| = 4, l = load1 + load2 + bodyf and g = 0.
struct PowerPenalty {
    double penalty = 0.0;
    FArray1<double> l;
    FArray1<double> g;
    bool g_zero = true;
};
void ADD_POWER_PENALTY(const Model& m, const RunState& rs, PowerPenalty& pp);

// Solves (K + penalty l l^T) u = penalty l + g, K = sys.ad (consumed), by
// the Sherman-Morrison formula on one factorization of the sparse K:
// K y = g, K z = l, u = y + z penalty (1 - l.y) / (1 + penalty l.z).
// The pattern keeps the element couplings only. Returns the multiplier of
// the normalised load, s = penalty (1 - l.y) / (1 + penalty l.z), which
// equals CALC_FACTOR_UPDATE of u in exact arithmetic and keeps its digits at
// any penalty.
double solve_with_power_penalty(rec::Units& units, DeformationSystem& sys, const Controls& ctl,
                                const PowerPenalty& pp, FArray1<double>& u);

// x = -penalty (sum l u - 1), the multiplier of the normalised load. At
// large penalties l.u - 1 cancels to few digits: the driver takes the
// multiplier of the solve instead.
double CALC_FACTOR_UPDATE(const Model& m, const RunState& rs, const FArray1<double>& u, double x);

// Load per unit length along the loaded node line of Load 1 under prescribed
// velocities: the internal nodal force r = adk u (plus adm w in the dynamic
// analysis), less the body force, summed over both directions of every
// equation of the line, divided by the distance between its first and last
// node, on the current coordinates rs.xy.
double CALC_LOADING_MAGNITUDE(const Model& m, const RunState& rs, const DeformationSystem& sys,
                              const LoadTables& loads, const FArray1<double>& w, const FArray1<double>& u);
// The same with the line measured on the coordinates `xy` (the dynamic
// analysis: its trial geometry, or the end-of-step geometry at the close).
double CALC_LOADING_MAGNITUDE(const Model& m, const RunState& rs, const DeformationSystem& sys,
                              const LoadTables& loads, const FArray1<double>& xy, const FArray1<double>& w,
                              const FArray1<double>& u);

// Distance between the first and the last loaded node of Load 1 (the first
// and last filled rows of ldnode; 0 when no node is loaded).
double loaded_line_length(const LoadTables& loads, const FArray1<double>& xy);
// Stops the run when that distance is 0 (the loading magnitude per unit
// length would be undefined).
void check_loaded_line(const LoadTables& loads, const FArray1<double>& xy);

// Rejections of model input that the static analysis cannot run, made before
// the elastic analysis.
void check_static_input(const Model& m);

// The messages of a failed or non-finite solve of the rigid-plastic analyses
// (static and dynamic): the input that most likely makes their matrices
// singular or their solutions non-finite.
void set_rigid_plastic_solve_context(const Model& m, DeformationSystem& sys);
// Stops the run when the load factor, safety factor or loading magnitude of
// iteration `it` is not finite.
void check_factor(const Model& m, double factor, int it);
// The values of an iteration line (" * it. no"), the factor and its change
// in percent, before the line is printed: a value that is not finite stops
// the run (status 1) instead of printing "NaN".
void check_iteration_line(const Model& m, double factor, double change, int it);

}  // namespace geo
