// Rigid-plastic material matrix at a point: the stress (sx, sy, txy) as a
// function of the strain rate (ex, ey, gxy), written as D (ex, ey, gxy).
//
// D is the sum of two parts, always formed by two calls:
//   mode 1, the plastic part: the secant matrix of a rigid-perfectly-plastic
//           material, proportional to the strength k and inversely
//           proportional to the strain-rate norm;
//   mode 2, the penalty part: penalty * h h^T, h the gradient of the plastic
//           volume-change condition of the yield function.
// Two yield functions: "Drucker-Prager" (icon(2) = 1) and "High order"
// (icon(2) = 2, a I1 + J2^n = b). In slope stability (|icon(1)| = 4) every
// strength is divided by the current safety factor (strength.hpp).
//
// Used by every rigid-plastic assembly, element update and listing, static
// and dynamic. With the stress state at an element centre
// (centre_state.hpp) it makes the rigid-plastic material of both analyses;
// the Drucker-Prager matching of the strengths (model/drucker_prager.hpp)
// sits lower, with the model, whose reader applies it.
#pragma once
#include "core/farray.hpp"
#include "material/strength.hpp"
#include "model/model.hpp"
#include "model/run_state.hpp"

namespace geo {

// What the material matrix reads besides the point's strain rate. The
// materials come from the model, the per-element arrays ekpsi, sj2, alhf,
// gkei, alhd, gkd from the run state; the water forms ekw, ekpw belong to the analysis that runs (read only when
// icon(6) = 1; they may be empty otherwise).
struct PlasticInputs {
    const Model& m;
    const RunState& rs;
    const FArray1<double>& ekw;   // k of the yield function with suction
    const FArray1<double>& ekpw;  // k of the plastic potential with suction
    double factor;                // current load or safety factor
};

// Strain-rate vector (ex, ey, gxy) = B ue and its norm
// ebar = max(normsr, sqrt(ex^2 + ey^2 + 0.5 gxy^2)).
void plastic_strain_rate(const double B[3][8], const double ue[8], double normsr, double eps[3], double& ebar);

// D of element e at a point with strain-rate matrix B and element velocities
// ue (0 at constrained dofs); mode 1 plastic, 2 penalty. D is left as it was
// for any other mode or yield function.
void CALC_PLASTIC_D(const PlasticInputs& in, int e, const double B[3][8], const double ue[8], int mode,
                    double D[3][3]);

// The two yield functions, from a strain rate already formed.
void CALC_PLASTIC_D_DRUCKER_PRAGER(const PlasticInputs& in, int e, double ebar, const double eps[3], int mode,
                                   double D[3][3]);
void CALC_PLASTIC_D_HIGH_ORDER(const PlasticInputs& in, int e, double ebar, const double eps[3], int mode,
                               double D[3][3]);

// The plastic volume-change condition of element e at a strain rate: h . eps,
// h the gradient of the penalty part (for Drucker-Prager
// ex + ey - 3 alpha ebar' ^2 / (g ebar), ebar' the unfloored norm). 0 when
// the point changes volume as its plastic potential asks (associated
// Drucker-Prager flow dilates with friction, keeps its volume without);
// below 0 when it loses volume against it, which the penalty resists.
double plastic_volume_change(const PlasticInputs& in, int e, double ebar, const double eps[3]);

// D1 + D2 of one strain rate (both modes from the same eps and ebar).
void plastic_d_sum(const PlasticInputs& in, int e, const double B[3][8], const double ue[8], double D[3][3]);

}  // namespace geo
