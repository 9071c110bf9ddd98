// The elastic analysis that opens every run: linear plane-strain stiffness of
// the quadrilaterals, beams and joint elements plus the penalty ties of the
// edge-resistance pairs, one sparse solve, the result listing, and the two
// hand-overs to the analyses that follow: the initial velocity field rs.vel
// and the element J2 rs.sj2.
#pragma once
#include "core/farray.hpp"
#include "io/units.hpp"
#include "loads/loads.hpp"
#include "model/model.hpp"
#include "model/run_state.hpp"
#include "sparse/deformation_system.hpp"

namespace geo {

// Assembles and solves the elastic system (or, when icon(11) = 1, reads the
// velocities from "initial-vel.dat" instead), writes the elastic results to
// "result.d" and leaves the initial velocity field in rs.vel (neq) and the
// element J2 in rs.sj2 (nem). With |icon(4)| = 3 or 4 the prescribed equations
// (loads.vpres != 0.0) are removed before the solve and set afterwards;
// rs.load1 then keeps the load correction -K(:,P) vpres(P). The analysis
// works on the mesh as read (m.xy): nothing has moved yet.
// `times`, when given, receives the split of the run's time (seconds).
struct ElasticTimes {
    double assembly = 0, solve = 0, listing = 0, handover = 0;
};
void RUN_ELASTIC_ANALYSIS(const Model& m, RunState& rs, DeformationSystem& sys, const LoadTables& loads,
                          rec::Units& units, ElasticTimes* times = nullptr);

// ---- stiffness assembly (into sys.ad, which must hold nnz values) ----------

// Plane-strain elastic matrix D (rows/columns x, y, xy; 0-based) of material mat.
void FORM_ELASTIC_D(double D[3][3], const FArray1<double>& e, const FArray1<double>& poi, int mat);

// Quadrilateral stiffness of all elements, integrated with the ngauss rule;
// each Gauss point's matrix is added on its own. A degenerate element stops
// the run in jacob with its block on `out`.
void ASSEMBLE_CONTINUUM_STIFFNESS(const Model& m, DeformationSystem& sys, rec::Unit& out);

// Section matrix of beam b: D[0][0] = EA, D[1][1] = EI, off-diagonal 0.
// Returns EA.
double FORM_BEAM_SECTION(const Model& m, int b, double D[2][2]);

// Stiffness of all beams (axial bar plus cubic Hermite bending), ngauss
// points along each beam.
void ASSEMBLE_BEAM_STIFFNESS(const Model& m, DeformationSystem& sys);

// Joint elements: the relative displacement of the two faces of each joint
// is resisted by 1e8 per unit length tangentially and normally.
void ASSEMBLE_JOINT_STIFFNESS(const Model& m, DeformationSystem& sys);

// Edge-resistance pairs: each pair of nodes is tied in x and in y by 1e10.
void ADD_PENALTY_TIES(const Model& m, DeformationSystem& sys);

// ---- results and hand-overs -------------------------------------------------

// Displacements, element strains, stresses and I1 at the element centres,
// and the solution by equation ("Using Initial displacement"). u has neq entries.
void WRITE_ELASTIC_RESULTS(const Model& m, const FArray1<double>& u, rec::Unit& out);

// Beam-node displacements and the beam strains (axial strain, curvature) and
// forces (N, M) at the beam centres.
void WRITE_BEAM_RESULTS(const Model& m, const FArray1<double>& u, rec::Unit& out);

// Fills rs.vel: with icon(11) = 0 the elastic solution u scaled so that
// 1.001 * sum (vpres + load2 + bodyf) vel = 1 (stops the run when the loads
// do no work on u: the field would be undefined); with icon(11) = 1 the node
// velocities read from "initial-vel.dat" (unit 6), beam-node velocities 0.0.
// Then lists the field on "result.d". u is not read when icon(11) = 1.
void SET_INITIAL_VELOCITY(const Model& m, RunState& rs, const FArray1<double>& vpres, const FArray1<double>& u,
                          rec::Units& units);

// rs.sj2(e) = J2 of the elastic stresses of the velocity field rs.vel at the
// centre of element e (plane strain: sz = poi (sx + sy)).
void CALC_INITIAL_STRESS(const Model& m, RunState& rs, rec::Unit& out);

}  // namespace geo
