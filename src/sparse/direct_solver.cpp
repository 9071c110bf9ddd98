// Direct solver layer on CHOLMOD (see direct_solver.hpp for the contract).
//
// The caller's matrix is the upper triangle in 1-based compressed rows, which
// is the lower triangle in compressed columns. CHOLMOD factorizes the upper
// compressed-column form faster, so the analysis phase builds that transposed
// copy once (with a map from each caller entry to its slot) and the
// factorization phase only scatters the values through the map.
#include "sparse/direct_solver.hpp"

#include <algorithm>
#include <chrono>
#include <new>
#include <vector>
#include <omp.h>
#include <suitesparse/cholmod.h>

#ifdef GEO_HAVE_OPENBLAS
extern "C" void openblas_set_num_threads(int num_threads);
#endif

namespace geo::sparse {

namespace {

double now() {
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

// CHOLMOD's OpenMP regions are serialised for the duration of one solver
// call (their busy-waiting threads collapse the factorization next to BLAS
// threads); the program's own parallel loops get their setting back after.
class SerialSection {
public:
    SerialSection() : saved_(omp_get_max_active_levels()) {
        omp_set_max_active_levels(0);
#ifdef GEO_HAVE_OPENBLAS
        openblas_set_num_threads(1);
#endif
    }
    ~SerialSection() { omp_set_max_active_levels(saved_); }
    SerialSection(const SerialSection&) = delete;
    SerialSection& operator=(const SerialSection&) = delete;
private:
    int saved_;
};

}  // namespace

struct DirectSolver::State {
    cholmod_common c{};
    bool started = false;
    int n = 0;
    long nnz = 0;
    int mtype = 0;
    int ordering = CHOLMOD_AMD;
    cholmod_sparse* A = nullptr;   // upper triangle, compressed columns
    std::vector<int> map;          // caller entry k -> slot in A
    std::vector<int> ia, ja;       // the analysed pattern as the caller gave it
    cholmod_factor* L = nullptr;   // supernodal L L' (analysis of phase 11)
    cholmod_factor* Ls = nullptr;  // simplicial L D L' (type -2 fallback, on demand)
    cholmod_factor* F = nullptr;   // the factor of the last factorization (L or Ls)
    bool analysed = false, factored = false;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() { clear(); }

    void start() {
        if (started) return;
        cholmod_start(&c);
        c.print = 0;
        c.error_handler = nullptr;
        started = true;
    }
    void clear() {
        if (started) {
            if (L) cholmod_free_factor(&L, &c);
            if (Ls) cholmod_free_factor(&Ls, &c);
            if (A) cholmod_free_sparse(&A, &c);
            cholmod_finish(&c);
            started = false;
        }
        L = Ls = F = nullptr;
        A = nullptr;
        map.clear();
        map.shrink_to_fit();
        ia.clear();
        ia.shrink_to_fit();
        ja.clear();
        ja.shrink_to_fit();
        analysed = factored = false;
        n = 0;
        nnz = 0;
    }
    void configure(bool supernodal) {
        c.nmethods = 1;
        c.method[0].ordering = ordering;
        c.postorder = 1;
        c.supernodal = supernodal ? CHOLMOD_SUPERNODAL : CHOLMOD_SIMPLICIAL;
        c.final_ll = supernodal ? 1 : 0;
    }
    int status_code(int fallback) const {
        if (c.status == CHOLMOD_OUT_OF_MEMORY || c.status == CHOLMOD_TOO_LARGE) return solver_out_of_memory;
        return fallback;
    }
    // Symbolic analysis into f (supernodal L L' or simplicial L D L'). The
    // ordering depends on the structure of A only.
    int analyse(cholmod_factor*& f, bool supernodal) {
        if (f) cholmod_free_factor(&f, &c);
        configure(supernodal);
        f = cholmod_analyze(A, &c);
        if (!f || c.status < CHOLMOD_OK) return status_code(solver_ordering_failed);
        return solver_ok;
    }
    // Numerical factorization of the values in A into f (a fresh or a
    // previously factorized factor of the same analysis: CHOLMOD recomputes
    // every column, so both give the same bits).
    int factorize(cholmod_factor* f) {
        configure(f->is_super);
        int ok = cholmod_factorize(A, f, &c);
        if (!ok || c.status < CHOLMOD_OK) return status_code(solver_internal);
        if (c.status == CHOLMOD_NOT_POSDEF || static_cast<long>(f->minor) < n) return solver_zero_pivot;
        return solver_ok;
    }
    bool same_pattern(int n2, const int* ia2, const int* ja2) const {
        if (!analysed || n2 != n) return false;
        if (n == 0) return true;
        if (!ia2 || !ja2 || !std::equal(ia.begin(), ia.end(), ia2)) return false;
        return std::equal(ja.begin(), ja.end(), ja2);
    }
};

DirectSolver::DirectSolver() = default;
DirectSolver::~DirectSolver() = default;
DirectSolver::DirectSolver(DirectSolver&&) noexcept = default;
DirectSolver& DirectSolver::operator=(DirectSolver&&) noexcept = default;

void DirectSolver::release() { s_.reset(); }

bool DirectSolver::analysed_for(int n, const int* ia, const int* ja) const {
    return s_ && s_->same_pattern(n, ia, ja);
}

int DirectSolver::run(int phase, const SolverParams& par, int n, const double* a,
                      const int* ia, const int* ja, double* b, double* x) {
    if (phase == -1) {
        release();
        return solver_ok;
    }
    if (par.nrhs != 1 || (par.mtype != 2 && par.mtype != -2) || n < 0) return solver_input_inconsistent;
    SerialSection serial;

    try {
        if (phase == 11) {
            release();
            s_ = std::make_unique<State>();
            State& s = *s_;
            s.n = n;
            s.mtype = par.mtype;
            if (n == 0) { s.analysed = true; return solver_ok; }
            // The pattern: 1-based, upper triangle, strictly increasing columns.
            if (!ia || !ja || ia[0] != 1) return solver_input_inconsistent;
            for (int i = 1; i <= n; ++i) {
                if (ia[i] < ia[i - 1]) return solver_input_inconsistent;
                int prev = i - 1;
                for (long k = ia[i - 1] - 1; k < ia[i] - 1; ++k) {
                    if (ja[k] <= prev || ja[k] > n) return solver_input_inconsistent;
                    prev = ja[k];
                }
            }
            s.nnz = ia[n] - 1;
            s.ia.assign(ia, ia + n + 1);
            s.ja.assign(ja, ja + s.nnz);
            const bool user_settings = par.iparm[1] != 0;
            s.ordering = (user_settings && (par.iparm[2] == 2 || par.iparm[2] == 3)) ? CHOLMOD_METIS : CHOLMOD_AMD;

            double t0 = now();
            s.start();
            s.A = cholmod_allocate_sparse(n, n, s.nnz, 1, 1, 1, CHOLMOD_REAL, &s.c);
            if (!s.A) return s.status_code(solver_internal);
            // Transpose the rows into upper compressed columns (row order kept).
            int* cp = static_cast<int*>(s.A->p);
            int* ri = static_cast<int*>(s.A->i);
            std::fill(cp, cp + n + 1, 0);
            for (long k = 0; k < s.nnz; ++k) ++cp[ja[k]];
            for (int j = 1; j <= n; ++j) cp[j] += cp[j - 1];
            std::vector<int> pos(cp, cp + n);
            s.map.resize(static_cast<std::size_t>(s.nnz));
            for (int i = 1; i <= n; ++i)
                for (long k = ia[i - 1] - 1; k < ia[i] - 1; ++k) {
                    int slot = pos[ja[k] - 1]++;
                    ri[slot] = i - 1;
                    s.map[k] = slot;
                }
            int rc = s.analyse(s.L, true);
            times_.analysis = now() - t0;
            ++times_.analyses;
            if (rc != solver_ok) return rc;
            s.analysed = true;
            return solver_ok;
        }

        if (!s_ || !s_->analysed || s_->n != n) return solver_input_inconsistent;
        State& s = *s_;

        if (phase == 22) {
            s.factored = false;
            if (n == 0) { s.factored = true; return solver_ok; }
            if (!a) return solver_input_inconsistent;
            double t0 = now();
            double* ax = static_cast<double*>(s.A->x);
            for (long k = 0; k < s.nnz; ++k) ax[s.map[k]] = a[k];
            s.F = s.L;
            int rc = s.factorize(s.L);
            if (rc == solver_zero_pivot && s.mtype == -2) {
                // Not definite: factorize as L D L' instead (its analysis is
                // kept next to the supernodal one for later factorizations).
                rc = s.Ls ? solver_ok : s.analyse(s.Ls, false);
                if (rc == solver_ok) {
                    s.F = s.Ls;
                    rc = s.factorize(s.Ls);
                }
            }
            times_.factorization = now() - t0;
            if (rc != solver_ok) return rc;
            s.factored = true;
            return solver_ok;
        }

        if (phase == 33) {
            if (!s.factored) return solver_input_inconsistent;
            if (n == 0) return solver_ok;
            if (!b || !x) return solver_input_inconsistent;
            double t0 = now();
            cholmod_dense B{};
            B.nrow = n; B.ncol = 1; B.nzmax = n; B.d = n;
            B.x = b; B.z = nullptr; B.xtype = CHOLMOD_REAL; B.dtype = CHOLMOD_DOUBLE;
            cholmod_dense* X = cholmod_solve(CHOLMOD_A, s.F, &B, &s.c);
            if (!X) return s.status_code(solver_internal);
            std::vector<double> sol(static_cast<double*>(X->x), static_cast<double*>(X->x) + n);
            cholmod_free_dense(&X, &s.c);

            // Iterative refinement: r = b - A x, x += A^-1 r.
            const int steps = par.iparm[1] != 0 ? par.iparm[8] : 0;
            const int nsteps = steps < 0 ? -steps : steps;
            if (nsteps > 0) {
                const int* cp = static_cast<const int*>(s.A->p);
                const int* ri = static_cast<const int*>(s.A->i);
                const double* ax = static_cast<const double*>(s.A->x);
                std::vector<double> r(static_cast<std::size_t>(n));
                std::vector<long double> acc(static_cast<std::size_t>(n));
                for (int it = 0; it < nsteps; ++it) {
                    if (steps < 0) {
                        for (int i = 0; i < n; ++i) acc[i] = b[i];
                        for (int j = 0; j < n; ++j)
                            for (int p = cp[j]; p < cp[j + 1]; ++p) {
                                const int i = ri[p];
                                acc[i] -= static_cast<long double>(ax[p]) * sol[j];
                                if (i != j) acc[j] -= static_cast<long double>(ax[p]) * sol[i];
                            }
                        for (int i = 0; i < n; ++i) r[i] = static_cast<double>(acc[i]);
                    } else {
                        for (int i = 0; i < n; ++i) r[i] = b[i];
                        for (int j = 0; j < n; ++j)
                            for (int p = cp[j]; p < cp[j + 1]; ++p) {
                                const int i = ri[p];
                                r[i] -= ax[p] * sol[j];
                                if (i != j) r[j] -= ax[p] * sol[i];
                            }
                    }
                    bool zero = true;
                    for (int i = 0; i < n && zero; ++i) zero = (r[i] == 0.0);
                    if (zero) break;
                    cholmod_dense R{};
                    R.nrow = n; R.ncol = 1; R.nzmax = n; R.d = n;
                    R.x = r.data(); R.xtype = CHOLMOD_REAL; R.dtype = CHOLMOD_DOUBLE;
                    cholmod_dense* D = cholmod_solve(CHOLMOD_A, s.F, &R, &s.c);
                    if (!D) return s.status_code(solver_internal);
                    const double* dx = static_cast<const double*>(D->x);
                    for (int i = 0; i < n; ++i) sol[i] += dx[i];
                    cholmod_free_dense(&D, &s.c);
                }
            }
            double* dest = (par.iparm[1] != 0 && par.iparm[6] == 1) ? b : x;
            std::copy(sol.begin(), sol.end(), dest);
            times_.solution = now() - t0;
            return solver_ok;
        }
    } catch (const std::bad_alloc&) {
        return solver_out_of_memory;
    }
    return solver_input_inconsistent;
}

}  // namespace geo::sparse
