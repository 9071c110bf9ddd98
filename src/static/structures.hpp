// Structural members and interfaces of the rigid-plastic static analysis:
// joint elements along discontinuous lines, beams, and edge-resistance pairs.
// Each adds, in every iteration, a secant rigid-plastic matrix built from the
// current velocity field `vel` to the global matrix sys.ad. Small matrices
// are C arrays indexed from 0.
//
// In slope stability (|icon(1)| = 4) every strength is divided by the current
// safety factor F: joint angles as atan(tan(phi) / F) and the cohesion as
// c / F, the edge-resistance strength as chi / F, the beam strengths as
// ny / F and my / F unless icon(8) = 2 ("Beam strength constant").
#pragma once
#include "core/farray.hpp"
#include "io/units.hpp"
#include "model/model.hpp"
#include "model/run_state.hpp"
#include "sparse/deformation_system.hpp"

namespace geo {

// ---- joint elements ----------------------------------------------------------

// Kinematics of joint k at the local coordinate xi of its line (D-1 -> D-2,
// rotation T from FORM_LINE_ROTATION): B (2 x 8, global components) maps the
// joint's velocities (D-1 x, D-1 y, D-2 x, D-2 y, U-1 x, U-1 y, U-2 x, U-2 y)
// onto the relative velocity of its two sides, oriented by the faster side
// (lower minus upper when the lower side is faster, upper minus lower when
// the upper one is; B = 0 when both move at the same speed). Returns the
// norm of the relative velocity floored at normdl, and the flow vector h
// (local components) of the dilatancy angle psi:
//   h = (du_t tan(psi) / max(normdl, |du_t|), -1).
void FORM_JOINT_KINEMATICS(const Model& m, int k, double xi, double psi, const double T[2][2],
                           const FArray1<double>& vel, double& norm, double h[2], double B[2][8]);

// Secant matrices of every joint into sys.ad: the Mohr-Coulomb dissipation
// (sigma_n tan(phi') + c / F) cos(phi') |du| and a penalty that drives the
// relative velocity along the flow vector, integrated on the "Gauus point"
// rule and weighted by the insertion-interval factor (pi d / pl of the beam
// material with the joint's own number when icon(10) = 1 and the joint's
// "Pich" is 1). The cohesion is `cdis` (the cohesion with suction, one per
// joint) when icon(6) = 1, else the joint material's.
void ASSEMBLE_PLASTIC_JOINT_STIFFNESS(const Model& m, const RunState& rs, const FArray1<double>& vel, double factor,
                                      const FArray1<double>& cdis, DeformationSystem& sys);

// ---- beams -------------------------------------------------------------------

// Local nodal velocities w = T v of beam i (v gathered from `vel`, 0 where
// constrained) and the norm of its scaled generalized strain rate at the
// point of B: r = (e_a / s1, k / s2), (e_a, k) = B w, s1 = 1 / area,
// s2 = d / (2 I); returns max(floor, |r|).
double CALC_BEAM_STRAIN_RATE(const Model& m, int i, const double B[2][6], const double T[6][6],
                             const FArray1<double>& vel, double floor, double w[6]);

// Rigid-plastic section matrix of beam i for that norm: the circular yield
// condition (N s1)^2 + (M s2)^2 = g^2, g = sqrt((ny s1 / F)^2 + (my s2 / F)^2):
// D = diag(g / (s1^2 norm), g / (s2^2 norm)).
void CALC_PLASTIC_BEAM_D(const Model& m, int i, double norm, double factor, double D[2][2]);

// Secant matrices of every beam into sys.ad, T^T B^T D B T on the "Gauus
// point" rule, divided by the insertion interval "pl" when icon(10) = 1.
void ASSEMBLE_PLASTIC_BEAM_STIFFNESS(const Model& m, const RunState& rs, const FArray1<double>& vel,
                                     double factor, DeformationSystem& sys);

// The beam tables of a converged analysis: the beam-node velocities of the
// solution `u` (by equation), and at every beam middle the strain rates of
// `vel` and the section forces (N, M) they give.
void WRITE_PLASTIC_BEAM_RESULTS(rec::Unit& out, const Model& m, const RunState& rs, const FArray1<double>& u,
                                const FArray1<double>& vel, double factor);

// ---- edge resistance ---------------------------------------------------------

// Secant matrix of every edge-resistance pair into sys.ad: a purely cohesive
// link that dissipates chi / F times the length of the relative velocity of
// its two nodes (floored at normdl).
void ASSEMBLE_EDGE_RESISTANCE(const Model& m, const FArray1<double>& vel, double factor, DeformationSystem& sys);

}  // namespace geo
