// Sparse direct solver for real symmetric systems given as their upper
// triangle in 1-based compressed rows, driven in phases:
//   11  analysis (fill-reducing ordering, symbolic factorization)
//   22  numerical factorization
//   33  solution (forward/backward substitution, iterative refinement)
//   -1  release of all solver memory
// Matrix type 2 (symmetric positive definite) is factorized as L L' with
// CHOLMOD's supernodal method; type -2 (symmetric indefinite) first tries the
// same L L' (a symmetric matrix with only positive pivots is definite) and
// falls back to CHOLMOD's simplicial L D L' without pivoting when a pivot is
// not positive.
//
// Parameters, in a 64-word array (iparm[1..64], iparm[0] unused):
//   iparm[1]  0 = use defaults for all other words, else the words as given
//   iparm[2]  fill-in ordering: 0 = minimum degree (AMD), 2 or 3 = nested
//             dissection (METIS); anything else AMD
//   iparm[6]  0 = solution into x, 1 = solution into b (x is left unchanged)
//   iparm[8]  iterative refinement steps: n > 0 at most n steps with double
//             residuals, n < 0 at most |n| steps with extended-precision
//             residuals, 0 none; the refinement stops early once the
//             componentwise backward error is at the rounding level of the
//             residual (2 eps) or no longer halves, and forms no residual
//             after a step taken from below 4 eps
//   other words are accepted and have no effect with this factorization
//             (no pivot perturbation, scaling or matching is done).
//
// Orderings: when the caller tells which rows belong together (the unknowns
// of one node, see PatternMatrix::group), the ordering is computed on the
// graph of the groups (one vertex per node) and expanded to the rows of each
// group in increasing order. Without groups every row is its own vertex.
// Either way the ordering depends on the pattern only, never on the values.
// A matrix that will be factorized many times (factorize with reuse set)
// takes, once per pattern, the order with the fewest flops of the
// factorization among three, counted by their symbolic analyses: the
// ordering asked for on the graph of groups (the order of single solves),
// AMD on the rows, and the other of AMD and METIS on the graph of groups.
// On the rigid-plastic matrices of plane meshes AMD on the rows saved 9-32 %
// of the flops; on elastic ones the graph of groups is the robust order.
// Minimum degree breaks ties on regular meshes by the numbering: on some
// structured meshes either graph comes out with up to twice the flops of the
// other; nested dissection (iparm[2] = 2) costs more to compute but its
// factors are steadily 10-20% cheaper, the better choice for many solves on
// one pattern.
//
// Error codes (return value of every phase):
//    0  success
//   -1  input inconsistent (bad n, indices, phase, matrix type, nrhs)
//   -2  not enough memory
//   -3  ordering / symbolic analysis failed
//   -4  zero or negative pivot (matrix singular, or not definite for type 2)
//   -5  unclassified internal error
//
// Phase 22 may be repeated on one analysis with new values, and phase 33 on
// one factorization with new right-hand sides.
//
// One DirectSolver holds the state of one solve at a time. It is not thread
// safe; CHOLMOD's internal threads are serialised for the duration of each
// call and BLAS runs on one thread, so results do not depend on the core count.
#pragma once
#include <array>
#include <memory>
#include <span>
#include <vector>

namespace geo::sparse {

enum SolverError : int {
    solver_ok = 0,
    solver_input_inconsistent = -1,
    solver_out_of_memory = -2,
    solver_ordering_failed = -3,
    solver_zero_pivot = -4,
    solver_internal = -5,
};

struct SolverParams {
    int mtype = 2;                 // 2 or -2
    int nrhs = 1;                  // must be 1
    std::array<int, 65> iparm{};   // iparm[1..64]
};

// Timings of the last phases, seconds (for benchmarks).
struct SolverTimes {
    double analysis = 0, factorization = 0, solution = 0;
    long analyses = 0;  // analyses run by this solver so far
    double flops = 0;   // flops of one factorization with the last analysis
};

// A pivot is reported as tiny when it is below this fraction of the largest
// diagonal entry of the matrix. Round-off leaves a pivot that is zero in exact
// arithmetic (a mechanism: a rigid-body motion that nothing restrains) at
// about n_c eps |a|max, n_c the few dozen terms that cancelled and eps =
// 2.2e-16, so 1e-15 to 1e-14 of the largest diagonal. Stiffness contrasts of
// real models stay far above: a rigid-plastic volumetric penalty 1e7 over
// viscosities spread across four decades leaves pivots near 1e-11 of the
// largest diagonal. The threshold sits between the two.
inline constexpr double tiny_pivot_ratio = 1e-13;

// The matrix of a pipeline: the values assembled on a fixed pattern of n rows
// (upper triangle, 1-based compressed rows: entries ptr[i-1]..ptr[i]-1 of row
// i, columns ascending). The solver compresses it itself: an entry whose
// value is exactly 0.0 is dropped (a NaN is kept), and so is a row without a
// kept entry; the kept rows, in increasing order, are the unknowns 1..n' of
// the compressed system, and col already holds every kept entry's column in
// that numbering. group (optional, n entries >= 1) names the node of each row.
struct PatternMatrix {
    int n = 0;
    const int* ptr = nullptr;
    const int* col = nullptr;
    const double* val = nullptr;
    const int* group = nullptr;
};

class DirectSolver {
public:
    DirectSolver();
    ~DirectSolver();
    DirectSolver(DirectSolver&&) noexcept;
    DirectSolver& operator=(DirectSolver&&) noexcept;
    DirectSolver(const DirectSolver&) = delete;
    DirectSolver& operator=(const DirectSolver&) = delete;

    // Clears the handle (the same as phase -1).
    void release();

    // The pipelines' path: compresses m (see PatternMatrix) straight into the
    // factor's input form, analyses it (phase 11) unless reuse is set and the
    // compressed pattern fits the one analysed last (the same kept rows and no
    // nonzero entry outside the analysed structure; an analysed entry that is
    // exactly 0.0 now stays as an explicit zero), and factorizes (phase 22).
    // Returns an error code; phase tells which phase failed (11 or 22).
    int factorize(const SolverParams& par, const PatternMatrix& m, bool reuse, int& phase);

    // Phase 33 in place on each of the right-hand sides vs[c] (n' values of
    // the kept rows on entry, their solution on return; distinct arrays),
    // through one pass over the factor per step, refinement as par asks.
    int solve(const SolverParams& par, std::span<double* const> vs);

    // After factorize: the number of kept rows n' and the pattern row of
    // each kept row (0-based row r -> 1-based pattern row).
    int kept_rows() const;
    const std::vector<int>& kept_row_index() const;

    // After a factorization: the kept rows (0-based, in elimination order)
    // whose pivot is below tiny_pivot_ratio times the largest diagonal, and
    // the kept row at which a failed factorization stopped (-1 if none).
    const std::vector<int>& tiny_pivots() const;
    int failed_row() const;

    const SolverTimes& times() const { return times_; }

private:
    struct State;
    std::unique_ptr<State> s_;
    SolverTimes times_;
};

}  // namespace geo::sparse
