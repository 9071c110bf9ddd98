// The seepage system of one Picard iteration: conductivity K, capacity C,
// gravity and sink fluxes, the theta-method matrices A and B, the symmetric
// products on the seepage pattern and the right-hand side with the
// prescribed heads moved over.
//
// Unknowns are the nodal pressure heads (node number = unknown number); the
// matrices are stored as their upper triangles on the seepage pattern
// (sys.ias, sys.jas; value arrays sys.aks, sys.acs). The flow equation
//   C dh/dt + K h + Fg + S + R = 0
// (Fg = gravity term, S = sink, R = rain, inflow negative) is stepped with
//   A h(n+1) = B h(n) - Fg - S - R,   A = omega K + C/dt,  B = C/dt - (1 - omega) K.
//
// Element scatter rule of K and C: the contribution of local nodes (a, b)
// goes to the entry (node(a), node(b)) whenever node(b) >= node(a), without
// a zero test, so a triangle (fourth node = first) adds both orders of its
// repeated node's pair. Contributions are added Gauss point by Gauss point in
// element order (a outer, b inner), the order that fixes the rounding.
#pragma once
#include <vector>
#include "io/units.hpp"
#include "model/model.hpp"
#include "seepage/soil_water.hpp"
#include "sparse/deformation_system.hpp"

namespace geo {

// Global derivatives of the four bilinear shape functions at (xi, eta):
// dN[0][a] = d N_a / dx, dN[1][a] = d N_a / dy, from the inverse Jacobian
// dinv of jacob (the derivatives of FORM_QUAD_B as a 2 x 4 array).
void CALC_GLOBAL_DERIV_Q4(double dN[2][4], double xi, double eta, const double dinv[2][2]);

// Element geometry at the Gauss points of the "Gauus point" rule for one set
// of node coordinates: weight W = det wi wj and the inverse Jacobian (of
// jacob) per point p = (i - 1) ng + (j - 1) of element e; the global
// derivatives follow from it as CALC_GLOBAL_DERIV_Q4 forms them. Built once
// per seepage pass (the coordinates do not change within a pass); a
// degenerate element stops the run in jacob with its block on `out` (the
// seepage listing).
struct SeepageGeometry {
    int nem = 0, ng = 0;
    double N[9][4] = {};           // shape functions at point p (the same for every element)
    double dxi[9][4] = {}, deta[9][4] = {};  // their local derivatives
    std::vector<double> W;         // nem * ng * ng
    std::vector<double> dinv;      // nem * ng * ng * 4: dinv(1,1), dinv(1,2), dinv(2,1), dinv(2,2)
    std::size_t point(int e, int p) const { return static_cast<std::size_t>(e - 1) * ng * ng + p; }
    double weight(int e, int p) const { return W[point(e, p)]; }
    // dx[a] = d N_a / dx, dy[a] = d N_a / dy at point p of element e.
    void derivs(int e, int p, double dx[4], double dy[4]) const {
        const double* d = dinv.data() + point(e, p) * 4;
        for (int a = 0; a < 4; ++a) {
            dx[a] = d[0] * dxi[p][a] + d[1] * deta[p][a];
            dy[a] = d[2] * dxi[p][a] + d[3] * deta[p][a];
        }
    }
};
void build_seepage_geometry(const Model& m, const FArray1<double>& xy, SeepageGeometry& g, rec::Unit& out);

// Index of the seepage pattern, built once per pattern:
//  - scatter: for element e and local pair (a, b) (16 per element, a outer)
//    the 0-based position of entry (node(a), node(b)) in a value array, or -1
//    when node(b) < node(a) (the pair is not passed) or the pattern lacks it;
//  - the transpose of the strict upper triangle: for row i, the positions of
//    the stored entries (p, i), p < i, in increasing p, so that the mirrored
//    terms of a symmetric product are gathered in linear time and in the
//    order of increasing p.
struct SeepagePatternIndex {
    int npm = 0, nem = 0;
    long nnzs = -1;
    std::vector<int> scatter;  // nem * 16
    std::vector<int> tptr;     // npm + 1, 0-based into trow/tpos
    std::vector<int> trow;     // p of each mirrored entry
    std::vector<int> tpos;     // position of entry (p, i)
    bool built_for(const SeepageSystem& sys, int nem_) const {
        return nnzs == sys.nnzs && npm == sys.npm && nem == nem_;
    }
};
void build_seepage_pattern_index(const Model& m, const SeepageSystem& sys, SeepagePatternIndex& ix);

// ---- matrices and fluxes (Part of every Picard iteration) ------------------

// sys.aks := K (created with nnzs zeros), k from g.kg.
void ASSEMBLE_SEEPAGE_K(const Model& m, const SeepageGeometry& geo, const SeepagePatternIndex& ix,
                        const SeepageGauss& g, SeepageSystem& sys);

// sys.acs := C, the consistent capacity matrix with (Ss s + fai) at each
// point, s = 1 where the point's pressure head is >= 0 (saturated), else 0.
void ASSEMBLE_SEEPAGE_C(const Model& m, const SeepageGeometry& geo, const SeepagePatternIndex& ix,
                        const SeepageGauss& g, SeepageSystem& sys);

// Fg(node(a)) += k dN_a/dy W (Fg has npm entries; the caller clears it).
void CALC_GRAVITY_FLUX(const Model& m, const SeepageGeometry& geo, const SeepageGauss& g, FArray1<double>& Fg);

// S(node(a)) += Sink(m) N_a W (the caller clears S).
void CALC_SINK_FLUX(const Model& m, const SeepageGeometry& geo, FArray1<double>& S);

// K into sys.aks, C into sys.acs and the gravity flux added to Fg in one
// pass over the elements: entry for entry the same sums (the same terms in
// the same order) as ASSEMBLE_SEEPAGE_K, ASSEMBLE_SEEPAGE_C and
// CALC_GRAVITY_FLUX called one after the other, reading the element data once.
void ASSEMBLE_SEEPAGE_SYSTEM(const Model& m, const SeepageGeometry& geo, const SeepagePatternIndex& ix,
                             const SeepageGauss& g, SeepageSystem& sys, FArray1<double>& Fg);

// aks := A = omega K + C/dt, acs := B = C/dt - (1 - omega) K, entry by entry.
void COMBINE_THETA_MATRICES(SeepageSystem& sys, double omega, double dt);

// ---- products and right-hand side ------------------------------------------

// y = M x for the symmetric matrix whose upper triangle M holds on the
// seepage pattern (x, y: npm values; y is resized). Each y(i) sums the row's
// own entries in storage order, then the mirrored entries (p, i) in
// increasing p; every entry takes part, also where x is 0.
void seepage_product(const SeepageSystem& sys, const SeepagePatternIndex& ix, const FArray1<double>& M,
                     const FArray1<double>& x, FArray1<double>& y);

// The product with the boundary bookkeeping. mode 1: y = M x over all
// columns; mode 2: y = M(:, P) x(P) over the prescribed nodes P (hb(i,2) !=
// 0) only, returning |P|. Then (mode 2) the entries in prescribed columns and
// (both modes) the entries of prescribed rows of M are set to 0.0, and
// sys.jasr(k) = jas(k) - (prescribed nodes numbered <= jas(k)), the column
// numbers of the reduced system. Returns |P| in mode 2, 0 in mode 1.
int MULTIPLY_SEEPAGE_MATRIX(SeepageSystem& sys, const SeepagePatternIndex& ix, FArray1<double>& M,
                            FArray1<double>& y, const FArray2<double>& hb, const FArray1<double>& x, int mode);

// rhs(i) = -(Fg(i) + S(i) + R(i)).
void BUILD_SEEPAGE_RHS(const FArray1<double>& Fg, const FArray1<double>& S, const FArray1<double>& R,
                       FArray1<double>& rhs);

// rhs += B ph with B = sys.acs; empties sys.acs (B is used up).
void ADD_PREVIOUS_HEAD_TERM(SeepageSystem& sys, const SeepagePatternIndex& ix, FArray1<double>& rhs,
                            const FArray1<double>& ph);

// rhs -= A(:, P) hb(P, 1) with A = sys.aks; leaves A with the prescribed rows
// and columns zeroed and sys.jasr filled; returns nb, the number of
// prescribed nodes.
int APPLY_HEAD_BOUNDARY(SeepageSystem& sys, const SeepagePatternIndex& ix, FArray1<double>& rhs,
                        const FArray2<double>& hb);

}  // namespace geo
