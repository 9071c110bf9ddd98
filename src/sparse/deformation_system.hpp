// The two global sparse systems of the program and the operations on them.
//
// Both systems are symmetric; only the upper triangle (diagonal included) is
// stored, in compressed rows, 1-based throughout, 32-bit indices:
//
//   iad(1) = 1,  iad(i+1) = iad(i) + (stored entries of row i),  iad(n+1) = nnz + 1
//   the entries of row i are k = iad(i) .. iad(i+1)-1, with column jad(k) >= i,
//   ascending along the row, no repeats. A row may be empty (iad(i+1) = iad(i)):
//   an unknown that no element and no load touches has not even a diagonal.
//
// The pattern (iad, jad) is fixed before any assembly; value arrays of nnz
// doubles live next to it and are indexed by the same k. The same layout holds
// for the seepage pattern (ias, jas, nnzs) with one unknown per node.
//
// Ownership: a DeformationSystem / SeepageSystem object is created by the main
// program and passed by reference to every analysis; the patterns live until
// the end of the run. The value arrays are (re)allocated by the analysis that
// assembles (`sys.ad.resize(sys.nnz)` sets them to 0.0) and the solve
// pipelines consume `ad` / `aks` (leave them empty).
#pragma once
#include <limits>
#include <span>
#include <string>
#include <vector>
#include "core/farray.hpp"
#include "io/units.hpp"
#include "model/model.hpp"
#include "sparse/direct_solver.hpp"

namespace geo {

// ---------------------------------------------------------------------------
// For the messages of a solve that fails or gives a value that is not
// finite: where the run stands ("static analysis, iteration 12") and the
// model input that most likely causes each failure. Set by the analysis that
// solves; an empty text gives the pipeline's general one.
struct SolveContext {
    std::string stage;
    std::string singular_means;    // a singular or indefinite matrix
    std::string non_finite_means;  // a solution that is not finite
};

// ---------------------------------------------------------------------------
// Deformation system: one unknown per equation (neq, numbered by the equation
// numbering: lm, lmb, lmd, lmj, nld).
struct DeformationSystem {
    int neq = 0;       // rows of the pattern
    long nnz = 0;      // stored entries of the pattern
    FArray1<int> iad;  // neq + 1 row pointers
    FArray1<int> jad;  // nnz column numbers
    FArray1<int> jadr; // nnz column numbers of the reduced system (REDUCE_PRESCRIBED_DOFS)

    // Value arrays on the pattern (nnz doubles each when allocated):
    //   ad  - the matrix being assembled and solved (consumed by the solve)
    //   adk - copy of the unreduced matrix (REDUCE_PRESCRIBED_DOFS, elastic/static)
    //   adm, am - further matrices of the analyses (mass, effective matrix ...)
    FArray1<double> ad, adk, adm, am;

    // Solver state of the deformation pipeline. With keep_analysis false (the
    // default: the elastic analysis, a single solve) every solve analyses on a
    // cleared handle and releases at its end. An analysis that solves many
    // times on one pattern sets keep_analysis = true: SOLVE_DEFORMATION_SYSTEM
    // then keeps the ordering and the symbolic factorization between calls
    // while the compressed pattern (the kept rows and their column numbers)
    // fits the analysed one and only refactorizes numerically: an analysed
    // entry that is exactly 0.0 in a later matrix stays in the structure as
    // an explicit zero; a nonzero entry outside the analysed structure,
    // another set of kept rows (another prescribed set) or a rebuilt pattern
    // is analysed afresh. The test costs one pass over the entries, fused
    // with handing the values to the solver. Such an analysis takes the
    // cheapest of three orderings by their flop counts (direct_solver.hpp),
    // which depend on the structure only, so a reused analysis gives the
    // bits of a fresh one of the same structure. The analysis calls release_solver(sys) when it ends (the
    // destructor releases in any case); a failed solve releases by itself.
    bool keep_analysis = false;
    sparse::DirectSolver solver;

    // Node structure, copied from the equation numbering by the pattern
    // build: nlr(k) = the total degree of freedom of equation k, npm the
    // node count, node_of_eq(k) = the node of equation k (the solver orders
    // the graph of nodes; empty when the numbering is not available).
    FArray1<int> nlr, node_of_eq;
    int npm = 0;
    // Equations already named in a tiny-pivot warning (each once per run).
    std::vector<char> tiny_warned;
    SolveContext context;
};

// ---------------------------------------------------------------------------
// Seepage system: one unknown per node (npm).
struct SeepageSystem {
    int npm = 0;
    long nnzs = 0;
    FArray1<int> ias;   // npm + 1 row pointers
    FArray1<int> jas;   // nnzs column numbers
    FArray1<int> jasr;  // nnzs column numbers of the reduced system (filled by the seepage boundary step)

    // Value arrays: aks = A (consumed by the solve), acs = B.
    FArray1<double> aks, acs;

    // Free-node map of the last solve: ifree(k) = the node of the k-th unknown
    // of the reduced system (nodes with hb(i,2) = 0, increasing). Created by
    // every SOLVE_SEEPAGE_SYSTEM; the seepage driver may clear it after use.
    FArray1<int> ifree;

    // Reuse of the analysis between solves: as in DeformationSystem.
    bool keep_analysis = false;
    sparse::DirectSolver solver;
    std::vector<char> tiny_warned;  // nodes already named in a tiny-pivot warning
    SolveContext context;
};

// ---------------------------------------------------------------------------
// Patterns.

// Builds iad, jad (and allocates jadr, unfilled) from the couplings of
//   quadrilaterals (m.lm, e = 1..nem), beams (m.lmb, 1..nbeam), joint elements
//   (m.lmd, 1..ndm), edge-resistance pairs (m.lmj, 1..njm): the upper triangle
//   of every element block, constrained equations (0) skipped; the element
//   kind switches in icon are not consulted, only the counts. Loaded
//   equations are not coupled (the static analysis applies its rank-one
//   penalty term through the factor, see solve_with_power_penalty).
// Sets sys.neq = m.c.neq and sys.nnz; returns nnz. Time and memory are
// linear in the number of stored entries (no dense marker matrices).
// Stops the run with a message when an element table holds an equation number
// outside 0..neq or the pattern would exceed 2^31 - 1 entries.
long BUILD_DEFORMATION_PATTERN(const Model& m, DeformationSystem& sys);

// The same build after the loads have changed (the static analysis with water
// in slope stability); replaces iad, jad, jadr and the count sys.nnz.
// Since loads couple nothing the pattern comes out as before. Value arrays
// allocated afterwards must take the new nnz.
long REBUILD_DEFORMATION_PATTERN(const Model& m, DeformationSystem& sys);

// Builds ias, jas (and allocates jasr, unfilled): for each element, every pair
// of its corner nodes p <= q (node numbers are the unknowns; a triangle's
// repeated node adds nothing new). Sets sys.npm and sys.nnzs; returns nnzs.
long BUILD_SEEPAGE_PATTERN(const Model& m, SeepageSystem& sys);

// ---------------------------------------------------------------------------
// Entry and product on the deformation pattern.

// Adds v to the stored entry (i, j) of the value array a (nnz doubles on the
// pattern of sys). i, j are equation numbers; n is the equation count of the
// system the caller assembles. Ignored without a message: i or j outside 1..n
// (or outside the pattern), i > j, or a column that row i does not hold.
// Binary search in the sorted row.
inline void ADD_DEFORMATION_ENTRY(const DeformationSystem& sys, FArray1<double>& a,
                                  int n, int i, int j, double v) {
    if (i < 1 || j < 1 || i > n || j > n || i > j || i > sys.neq) return;
    const int* col = sys.jad.data();
    long lo = sys.iad(i) - 1, hi = sys.iad(i + 1) - 1;  // 0-based [lo, hi)
    while (lo < hi) {
        long mid = lo + (hi - lo) / 2;
        if (col[mid] < j) lo = mid + 1; else hi = mid;
    }
    if (lo < sys.iad(i + 1) - 1 && col[lo] == j) a.data()[lo] += v;
}

// y = A x for the symmetric matrix whose upper triangle a holds on the
// pattern of sys; x and y have n entries (y is resized to n). Terms whose x
// entry is 0.0 are skipped, not multiplied. Each y(i) sums the stored entries
// of row i in storage order first, then the mirrored entries (k, i) of the
// rows k < i in increasing k.
void MULTIPLY_DEFORMATION_MATRIX(const DeformationSystem& sys, const FArray1<double>& x,
                                 int n, const FArray1<double>& a, FArray1<double>& y);

// Twin of ADD_DEFORMATION_ENTRY on the seepage pattern (a = aks or acs).
inline void ADD_SEEPAGE_ENTRY(const SeepageSystem& sys, FArray1<double>& a,
                              int n, int i, int j, double v) {
    if (i < 1 || j < 1 || i > n || j > n || i > j || i > sys.npm) return;
    const int* col = sys.jas.data();
    long lo = sys.ias(i) - 1, hi = sys.ias(i + 1) - 1;
    while (lo < hi) {
        long mid = lo + (hi - lo) / 2;
        if (col[mid] < j) lo = mid + 1; else hi = mid;
    }
    if (lo < sys.ias(i + 1) - 1 && col[lo] == j) a.data()[lo] += v;
}

// ---------------------------------------------------------------------------
// Removal of prescribed unknowns (velocity-boundary force kinds).
//
// The prescribed set P = the equations k with vpres(k) != 0.0 (increasing).
// On entry w holds the prescribed values at P; when |icon(1)| != 5 w is first
// overwritten with vpres (the caller passes its load1). On return:
//   w      = -K(:,P) w(P) for every equation (0.0 - t, so no term gives +0.0),
//   sys.adk = the unreduced matrix (when |icon(1)| != 5; resized to nnz here),
//   sys.ad  = the matrix with the rows and columns of P zeroed,
//   sys.jadr(k) = jad(k) - (number of equations of P numbered <= jad(k)).
// Returns m = |P|. One linear pass over the pattern.
int REDUCE_PRESCRIBED_DOFS(DeformationSystem& sys, const Controls& ctl,
                           const FArray1<double>& vpres, FArray1<double>& w);

// ---------------------------------------------------------------------------
// Solve pipelines.

// A compressed copy of a pattern's matrix: zero values and zero rows dropped,
// 1-based upper-triangle compressed rows, as handed to the direct solver.
struct CompressedMatrix {
    int n = 0;                 // kept rows n'
    long nnz = 0;              // kept entries nnz'
    std::vector<int> ia;       // n' + 1 row pointers, ia[0] = 1
    std::vector<int> ja;       // nnz' column numbers (1-based)
    std::vector<double> a;     // nnz' values
};

// Compresses sys.ad (columns from jadr when |icon(4)| is 3 or 4, else jad);
// a value that is not 0.0 (NaN included) is kept; a row without a kept value
// is dropped. Frees sys.ad. (The solve pipelines apply the same rule inside
// the solver, without this intermediate copy.)
CompressedMatrix COMPRESS_DEFORMATION_CSR(DeformationSystem& sys, const Controls& ctl);

// Solves the assembled deformation system: compresses sys.ad (and frees it),
// runs analysis, factorization, solution and release on a cleared solver
// handle and returns the solution in rhs(1..n'). On entry rhs(1..n') holds the
// right-hand side of the kept rows in increasing order (all neq rows, or the
// free equations after REDUCE_PRESCRIBED_DOFS); values beyond n' are left as
// they are. Solver parameters from ctl.ipar. With sys.keep_analysis set, the
// analysis of an unchanged compressed pattern is reused and nothing is
// released (see DeformationSystem).
// The solver orders the graph of nodes (sys.node_of_eq) and expands the order
// to the unknowns of each node; the compression of COMPRESS_DEFORMATION_CSR
// is done straight into the form the solver factorizes.
// A pivot below sparse::tiny_pivot_ratio (1e-13) times the largest diagonal
// writes on the console, once per equation and run (at most ten lines per
// solve, then a count):
//   " Warning: tiny pivot at equation K (node N, x|y|rotation) against the
//    stiffness matrix: the model may be a mechanism: check the constraints"
// and the solve goes on. A failed phase writes "pardiso error 1" / "2" / "3"
// and the error code (a list-directed integer) on the console, then one line
// on what the code usually means (for a zero or negative pivot: " The
// stiffness matrix is singular or not positive definite at equation K (node
// N, d): the model may be a mechanism (missing constraints), hold a node
// outside every element, or use a zero modulus."), releases the solver state
// and stops the run (RunStop, status 1).
void SOLVE_DEFORMATION_SYSTEM(rec::Units& units, DeformationSystem& sys,
                              const Controls& ctl, FArray1<double>& rhs);

// The same with several right-hand sides on one factorization: solves for
// rhs and for every vector of more (each holds the n' kept-row values on
// entry and its solution on return, like rhs). The vectors go through the
// factor together, one pass over it for all of them (and one per
// refinement step for those that take it), which costs little more than
// one solve; each solution equals a separate solve's up to rounding (the
// factor is applied by other BLAS kernels) and does not depend on the
// thread count. For example a rank-one update: K y = rhs and K z = l on
// one factor. The vectors must be distinct; ipar(12) stays 1.
void SOLVE_DEFORMATION_SYSTEM(rec::Units& units, DeformationSystem& sys, const Controls& ctl,
                              FArray1<double>& rhs, std::span<FArray1<double>* const> more);

// Releases the solver state that keep_analysis holds (analysis and factor).
// Harmless when nothing is held. The next solve analyses afresh.
void release_solver(DeformationSystem& sys);
void release_solver(SeepageSystem& sys);

// The same for the seepage system (matrix sys.aks on ias/jasr). hb is the
// npm x 4 boundary table: a node with hb(i,2) != 0.0 is prescribed. Fills
// sys.ifree with the free nodes in increasing order and returns c, the number
// of prescribed nodes; rhs(1..npm-c) holds the right-hand side of the free
// nodes on entry and their heads on return. (The caller releases its own
// Gauss-point work arrays after the call.) With sys.keep_analysis set the
// analysis of an unchanged compressed pattern is reused, as for the
// deformation system.
int SOLVE_SEEPAGE_SYSTEM(rec::Units& units, SeepageSystem& sys, const Controls& ctl,
                         FArray1<double>& rhs, const FArray2<double>& hb);

// Checks the solver parameter record before the first solve: ipar(12) (number
// of right-hand sides) must be 1, ipar(13) (matrix type) 2 or -2, and ipar(5)
// must not ask for a user permutation (1); with the words as given (ipar(1)
// not 0) the ordering ipar(2) must be one the solver has. Stops the run with
// a clear message naming "2dyouso.dat", the record (`record`, the number of
// the solver parameter record) and the parameter otherwise (status 2).
void check_solver_parameters(const Controls& ctl, long record);

}  // namespace geo
