// Direct solver layer on CHOLMOD (see direct_solver.hpp for the contract).
//
// The caller's matrix is the upper triangle in compressed rows, which is the
// lower triangle in compressed columns. CHOLMOD factorizes the upper
// compressed-column form faster, so the analysis builds that transposed form
// once, with a map from each caller entry to its slot; every factorization
// then only scatters the values through the map. The pipelines' matrices are
// compressed (zero values and zero rows dropped) in the same pass, so no
// intermediate copy exists.
//
// Memory is CHOLMOD's plain allocation. Transparent huge pages for the factor
// are not asked for: the first touch of fresh 2 MiB pages costs a single
// solve about what the larger pages save (measured, it came out as often
// slower as faster: median 0.92 s against 0.78 s at 2e5 unknowns), and a
// repeated solve reuses its factor's pages anyway.
#include "sparse/direct_solver.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>
#include <omp.h>
#include <suitesparse/cholmod.h>

#include "core/phase_timer.hpp"

#ifdef GEO_HAVE_OPENBLAS
extern "C" void openblas_set_num_threads(int num_threads);
#endif

namespace geo::sparse {

void prepare_parallel_regions();  // omp_regions.cpp

namespace {

// CHOLMOD's OpenMP regions are serialised for the duration of one solver
// call (their busy-waiting threads collapse the factorization next to BLAS
// threads); the program's own parallel loops get their setting back after.
class SerialSection {
public:
    SerialSection() : saved_(omp_get_max_active_levels()) {
        prepare_parallel_regions();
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

bool kept(double v) { return v != 0.0 || v != v; }

// Backward error below which a refinement step cannot gain: the rounding of
// the residual itself, r_i = b_i - sum of the ~20 products of a plane-mesh
// row, leaves the componentwise backward error of an exact solution at
// about one to one and a half eps (measured 1.0-1.35 eps after a step on
// elastic and rigid-plastic matrices of 2e5 unknowns, where a second step
// changed it by under 1 %).
constexpr double refine_floor = 2.0 * std::numeric_limits<double>::epsilon();

}  // namespace

struct DirectSolver::State {
    cholmod_common c{};
    bool started = false;
    int mtype = 0;
    int ordering = CHOLMOD_AMD;

    // The source pattern as analysed (for the test of an unchanged pattern)
    // and where each of its entries went.
    int src_n = 0;
    std::vector<int> src_ptr, src_col;
    std::vector<int> slot;         // source entry -> slot in A, -1 = dropped
    std::vector<int> rows;         // kept row r -> 1-based source row
    std::vector<int> perm;         // fill-reducing order (empty = CHOLMOD's own)

    int n = 0;                     // kept rows n'
    long nnz = 0;                  // kept entries
    cholmod_sparse* A = nullptr;   // upper triangle, compressed columns
    cholmod_factor* L = nullptr;   // supernodal L L' (the analysis)
    cholmod_factor* Ls = nullptr;  // simplicial L D L' (type -2 fallback, on demand)
    cholmod_factor* F = nullptr;   // the factor of the last factorization (L or Ls)
    cholmod_dense *X = nullptr, *Y = nullptr, *E = nullptr;  // solve workspace
    bool analysed = false, factored = false;
    double L_flops = 0.0;          // flops of factorizing with the analysis L
    std::vector<int> tiny;
    int failed = -1;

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
            if (X) cholmod_free_dense(&X, &c);
            if (Y) cholmod_free_dense(&Y, &c);
            if (E) cholmod_free_dense(&E, &c);
            cholmod_finish(&c);
            started = false;
        }
        L = Ls = F = nullptr;
        A = nullptr;
        X = Y = E = nullptr;
        analysed = factored = false;
        n = 0;
        nnz = 0;
    }
    void configure(bool supernodal, bool given) {
        c.nmethods = 1;
        c.method[0].ordering = given ? CHOLMOD_GIVEN : ordering;
        c.current = 0;
        c.postorder = 1;
        c.supernodal = supernodal ? CHOLMOD_SUPERNODAL : CHOLMOD_SIMPLICIAL;
        c.final_ll = supernodal ? 1 : 0;
    }
    int status_code(int fallback) const {
        if (c.status == CHOLMOD_OUT_OF_MEMORY || c.status == CHOLMOD_TOO_LARGE) return solver_out_of_memory;
        return fallback;
    }

    // Builds A (upper compressed columns) from the source pattern, keeping
    // the entries that keep[] marks, and the slot map. Checks the source:
    // 1-based pointers, ascending columns, upper triangle in the compressed
    // numbering. Returns an error code.
    int build(const PatternMatrix& m) {
        const int ns = m.n;
        if (ns < 0 || (ns > 0 && (!m.ptr || !m.col)) || (ns > 0 && m.ptr[0] != 1))
            return solver_input_inconsistent;
        for (int i = 1; i <= ns; ++i)
            if (m.ptr[i] < m.ptr[i - 1]) return solver_input_inconsistent;
        const long nsrc = ns > 0 ? m.ptr[ns] - 1 : 0;
        if (A) cholmod_free_sparse(&A, &c);
        src_n = ns;
        src_ptr.assign(m.ptr, m.ptr + (ns > 0 ? ns + 1 : 0));
        src_col.assign(m.col, m.col + nsrc);
        slot.assign(static_cast<std::size_t>(nsrc), -1);
        rows.clear();

        // Kept rows and entries; the compressed row of every kept entry.
        std::vector<int> krow(static_cast<std::size_t>(ns), -1);
        long count = 0;
        for (int i = 0; i < ns; ++i) {
            long k0 = count;
            for (long p = m.ptr[i] - 1; p < m.ptr[i + 1] - 1; ++p)
                if (!m.val || kept(m.val[p])) ++count;
            if (count > k0) {
                krow[i] = static_cast<int>(rows.size());
                rows.push_back(i + 1);
            }
        }
        n = static_cast<int>(rows.size());
        nnz = count;
        // Column counts of the upper compressed-column form.
        std::vector<int> cnt(static_cast<std::size_t>(n) + 1, 0);
        for (int i = 0; i < ns; ++i) {
            if (krow[i] < 0) continue;
            int prev = krow[i];  // 1-based columns of row r start at r + 1
            for (long p = m.ptr[i] - 1; p < m.ptr[i + 1] - 1; ++p) {
                if (m.val && !kept(m.val[p])) continue;
                const int j = m.col[p];
                if (j <= prev || j > n) return solver_input_inconsistent;
                prev = j;
                ++cnt[j];
            }
        }
        A = cholmod_allocate_sparse(n, n, nnz, 1, 1, 1, CHOLMOD_REAL, &c);
        if (!A) return status_code(solver_internal);
        int* cp = static_cast<int*>(A->p);
        int* ri = static_cast<int*>(A->i);
        cp[0] = 0;
        for (int j = 1; j <= n; ++j) cp[j] = cp[j - 1] + cnt[j];
        std::vector<int> pos(cp, cp + n);
        for (int i = 0; i < ns; ++i) {
            if (krow[i] < 0) continue;
            for (long p = m.ptr[i] - 1; p < m.ptr[i + 1] - 1; ++p) {
                if (m.val && !kept(m.val[p])) continue;
                const int s = pos[m.col[p] - 1]++;
                ri[s] = krow[i];
                slot[p] = s;
            }
        }
        return solver_ok;
    }

    // Scatters the values of m into A when its compressed pattern fits the
    // analysed one: the same rows and no nonzero entry outside the analysed
    // structure (analysed entries that are 0.0 now are written as zeros);
    // false otherwise (nothing usable was written).
    bool scatter_same(const PatternMatrix& m) {
        if (!analysed || m.n != src_n) return false;
        if (m.n == 0) return true;
        if (!m.ptr || !m.col || !m.val || !std::equal(src_ptr.begin(), src_ptr.end(), m.ptr)) return false;
        double* ax = static_cast<double*>(A->x);
        const int* sl = slot.data();
        const int* sc = src_col.data();
        for (int i = 0; i < m.n; ++i) {
            // A row keeps its place when it holds a nonzero value, and an
            // analysed row must hold one (an all-zero row, a newly prescribed
            // equation, would make the kept structure singular).
            bool any = false, analysed_row = false;
            for (long p = m.ptr[i] - 1; p < m.ptr[i + 1] - 1; ++p) {
                const double v = m.val[p];
                const int s = sl[p];
                if (s >= 0) analysed_row = true;
                if (kept(v)) {
                    if (s < 0 || m.col[p] != sc[p]) return false;
                    ax[s] = v;
                    any = true;
                } else if (s >= 0) {
                    // An analysed entry that is exactly 0.0 this time stays in
                    // the structure as an explicit zero: values that cancel now
                    // and then (symmetric fields, a coupling of zero
                    // contributions) must not cost a new analysis each time.
                    if (m.col[p] != sc[p]) return false;
                    ax[s] = 0.0;
                }
            }
            if (analysed_row && !any) return false;
        }
        return true;
    }

    // Fill-reducing order on the graph of the row groups, expanded to rows;
    // empty when the rows carry no usable groups (CHOLMOD then orders the
    // rows itself).
    int group_order(const int* group, int method) {
        perm.clear();
        if (!group || n == 0) return solver_ok;
        int gmax = 0;
        for (int r = 0; r < n; ++r) {
            const int g = group[rows[r] - 1];
            if (g < 1) return solver_ok;  // no node structure
            gmax = std::max(gmax, g);
        }
        // Vertices: the groups that hold a kept row, in order of first row.
        std::vector<int> vert(static_cast<std::size_t>(gmax) + 1, -1), vof(static_cast<std::size_t>(n));
        int nv = 0;
        for (int r = 0; r < n; ++r) {
            int& v = vert[group[rows[r] - 1]];
            if (v < 0) v = nv++;
            vof[r] = v;
        }
        if (nv == n) return solver_ok;  // one row per group: the plain order
        // Upper pattern of the vertex graph (column = the larger vertex),
        // duplicates removed with a per-column stamp.
        const int* cp = static_cast<const int*>(A->p);
        const int* ri = static_cast<const int*>(A->i);
        std::vector<int> gcnt(static_cast<std::size_t>(nv) + 1, 0);
        for (int j = 0; j < n; ++j)
            for (int p = cp[j]; p < cp[j + 1]; ++p) {
                const int a = vof[ri[p]], b = vof[j];
                if (a != b) ++gcnt[std::max(a, b) + 1];
            }
        for (int v = 0; v < nv; ++v) gcnt[v + 1] += gcnt[v];
        std::vector<int> gi(static_cast<std::size_t>(gcnt[nv]));
        std::vector<int> fill(gcnt.begin(), gcnt.end() - 1);
        for (int j = 0; j < n; ++j)
            for (int p = cp[j]; p < cp[j + 1]; ++p) {
                const int a = vof[ri[p]], b = vof[j];
                if (a != b) gi[fill[std::max(a, b)]++] = std::min(a, b);
            }
        std::vector<int> stamp(static_cast<std::size_t>(nv), -1);
        long gnz = 0;
        std::vector<int> gp(static_cast<std::size_t>(nv) + 1, 0);
        for (int v = 0; v < nv; ++v) {
            const long start = gnz;
            for (int p = gcnt[v]; p < gcnt[v + 1]; ++p) {
                const int u = gi[p];
                if (stamp[u] != v) { stamp[u] = v; gi[gnz++] = u; }
            }
            std::sort(gi.begin() + start, gi.begin() + gnz);
            gp[v + 1] = static_cast<int>(gnz);
        }
        cholmod_sparse* G = cholmod_allocate_sparse(nv, nv, gnz, 1, 1, 1, CHOLMOD_PATTERN, &c);
        if (!G) return status_code(solver_ordering_failed);
        std::copy(gp.begin(), gp.end(), static_cast<int*>(G->p));
        std::copy(gi.begin(), gi.begin() + gnz, static_cast<int*>(G->i));
        std::vector<int> vperm(static_cast<std::size_t>(nv));
        configure(true, false);
        const int ok = method == CHOLMOD_METIS ? cholmod_metis(G, nullptr, 0, 1, vperm.data(), &c)
                                                 : cholmod_amd(G, nullptr, 0, vperm.data(), &c);
        cholmod_free_sparse(&G, &c);
        if (!ok || c.status < CHOLMOD_OK) return status_code(solver_ordering_failed);
        // Expand: the rows of each vertex in increasing order.
        std::vector<int> vp(static_cast<std::size_t>(nv) + 1, 0);
        for (int r = 0; r < n; ++r) ++vp[vof[r] + 1];
        for (int v = 0; v < nv; ++v) vp[v + 1] += vp[v];
        std::vector<int> vrows(static_cast<std::size_t>(n));
        {
            std::vector<int> at(vp.begin(), vp.end() - 1);
            for (int r = 0; r < n; ++r) vrows[at[vof[r]]++] = r;
        }
        perm.reserve(static_cast<std::size_t>(n));
        for (int k = 0; k < nv; ++k)
            for (int p = vp[vperm[k]]; p < vp[vperm[k] + 1]; ++p) perm.push_back(vrows[p]);
        return solver_ok;
    }

    // Symbolic analysis into f (supernodal L L' or simplicial L D L') with
    // the order in perm, or CHOLMOD's ordering `method` of the rows when
    // perm is empty.
    int analyse(cholmod_factor*& f, bool supernodal, int method) {
        if (f) cholmod_free_factor(&f, &c);
        const bool given = !perm.empty();
        const int saved = ordering;
        ordering = method;
        configure(supernodal, given);
        ordering = saved;
        f = cholmod_analyze_p(A, given ? perm.data() : nullptr, nullptr, 0, &c);
        if (!f || c.status < CHOLMOD_OK) return status_code(solver_ordering_failed);
        return solver_ok;
    }
    int analyse(cholmod_factor*& f, bool supernodal) { return analyse(f, supernodal, ordering); }

    // The analysis of a matrix that will be factorized many times: the
    // order with the fewest flops of the factorization among the ordering
    // asked for on the graph of groups (the order of single solves), AMD on
    // the rows and the other of AMD and METIS on the graph of groups; ties
    // go to the earlier. The flop counts come from the symbolic analysis
    // alone, so the choice depends on the pattern only.
    int analyse_best(const int* group) {
        struct Candidate {
            int method;
            bool groups;
        };
        const Candidate cand[3] = {{ordering, true},
                                   {CHOLMOD_AMD, false},
                                   {ordering == CHOLMOD_METIS ? CHOLMOD_AMD : CHOLMOD_METIS, true}};
        cholmod_factor* best = nullptr;
        std::vector<int> best_perm;
        double best_fl = 0.0;
        int rc = solver_ordering_failed;
        std::vector<int> tried;  // methods already analysed on the rows
        for (const Candidate& k : cand) {
            int r = k.groups ? group_order(group, k.method) : (perm.clear(), solver_ok);
            if (r == solver_ok && perm.empty()) {
                // No graph of groups: the candidate orders the rows.
                if (std::find(tried.begin(), tried.end(), k.method) != tried.end()) continue;
                tried.push_back(k.method);
            }
            cholmod_factor* f = nullptr;
            if (r == solver_ok) r = analyse(f, true, k.method);
            if (r != solver_ok) {
                if (f) cholmod_free_factor(&f, &c);
                if (!best) rc = r;
                continue;
            }
            if (!best || c.fl < best_fl) {
                if (best) cholmod_free_factor(&best, &c);
                best = f;
                best_fl = c.fl;
                const int* P = static_cast<const int*>(f->Perm);
                best_perm.assign(P, P + n);
            } else {
                cholmod_free_factor(&f, &c);
            }
        }
        if (!best) return rc;
        L = best;
        L_flops = best_fl;
        perm = std::move(best_perm);  // also the order of a simplicial fallback
        return solver_ok;
    }

    int analyse_all(const int* group, bool compare) {
        if (L) cholmod_free_factor(&L, &c);
        if (Ls) cholmod_free_factor(&Ls, &c);
        F = nullptr;
        analysed = factored = false;
        if (n == 0) { analysed = true; return solver_ok; }
        int rc = solver_ok;
        if (compare) {
            rc = analyse_best(group);
        } else {
            rc = group_order(group, ordering);
            if (rc == solver_ok) rc = analyse(L, true);
            if (rc == solver_ok) L_flops = c.fl;
        }
        if (rc == solver_ok) analysed = true;
        return rc;
    }

    // Numerical factorization of the values in A into f (a fresh or a
    // previously factorized factor of the same analysis: CHOLMOD recomputes
    // every column, so both give the same bits).
    int factorize_into(cholmod_factor* f) {
        configure(f->is_super, false);
        int ok = cholmod_factorize(A, f, &c);
        if (!ok || c.status < CHOLMOD_OK) return status_code(solver_internal);
        if (c.status == CHOLMOD_NOT_POSDEF || static_cast<long>(f->minor) < n) return solver_zero_pivot;
        return solver_ok;
    }

    int factorize_values() {
        factored = false;
        tiny.clear();
        failed = -1;
        if (n == 0) { factored = true; return solver_ok; }
        F = L;
        int rc = factorize_into(L);
        if (rc == solver_zero_pivot && mtype == -2) {
            // Not definite: factorize as L D L' instead (its analysis is
            // kept next to the supernodal one for later factorizations).
            rc = Ls ? solver_ok : analyse(Ls, false);
            if (rc == solver_ok) {
                F = Ls;
                rc = factorize_into(Ls);
            }
        }
        if (rc == solver_zero_pivot && F && static_cast<long>(F->minor) < n)
            failed = static_cast<const int*>(F->Perm)[F->minor];
        if (rc != solver_ok) return rc;
        find_tiny_pivots();
        factored = true;
        return solver_ok;
    }

    // Pivots below tiny_pivot_ratio times the largest diagonal of A.
    void find_tiny_pivots() {
        const int* cp = static_cast<const int*>(A->p);
        const int* ri = static_cast<const int*>(A->i);
        const double* ax = static_cast<const double*>(A->x);
        double dmax = 0.0;
        for (int j = 0; j < n; ++j)
            if (cp[j + 1] > cp[j] && ri[cp[j + 1] - 1] == j) dmax = std::max(dmax, std::abs(ax[cp[j + 1] - 1]));
        const double limit = tiny_pivot_ratio * dmax;
        const int* P = static_cast<const int*>(F->Perm);
        const double* lx = static_cast<const double*>(F->x);
        auto check = [&](int j, double pivot) {
            if (!(std::abs(pivot) >= limit)) tiny.push_back(P[j]);
        };
        if (F->is_super) {
            const int* super = static_cast<const int*>(F->super);
            const int* pi = static_cast<const int*>(F->pi);
            const int* px = static_cast<const int*>(F->px);
            for (std::size_t s = 0; s < F->nsuper; ++s) {
                const int k1 = super[s], k2 = super[s + 1];
                const int nsrow = pi[s + 1] - pi[s];
                for (int j = k1; j < k2; ++j) {
                    const double d = lx[px[s] + static_cast<long>(j - k1) * nsrow + (j - k1)];
                    check(j, d * d);
                }
            }
        } else {
            const int* lp = static_cast<const int*>(F->p);
            for (int j = 0; j < n; ++j) {
                const double d = lx[lp[j]];
                check(j, F->is_ll ? d * d : d);
            }
        }
    }

    // X = A^-1 B by the factor for the k columns of B (n x k, column after
    // column), into X (workspace kept between solves).
    bool solve_into(const double* b, int k) {
        cholmod_dense B{};
        B.nrow = n; B.ncol = k; B.nzmax = static_cast<std::size_t>(n) * k; B.d = n;
        B.x = const_cast<double*>(b); B.z = nullptr; B.xtype = CHOLMOD_REAL; B.dtype = CHOLMOD_DOUBLE;
        return cholmod_solve2(CHOLMOD_A, F, &B, nullptr, &X, nullptr, &Y, &E, &c) != 0;
    }

    // Residual r = b - A x of one column and its componentwise backward
    // error max |r_i| / (|A| |x| + |b|)_i; extended-precision sums when
    // wide is set.
    double residual(const double* b, const double* x, double* r, bool wide, std::vector<double>& scale,
                    std::vector<long double>& acc) const {
        const int* cp = static_cast<const int*>(A->p);
        const int* ri = static_cast<const int*>(A->i);
        const double* ax = static_cast<const double*>(A->x);
        for (int i = 0; i < n; ++i) scale[i] = std::abs(b[i]);
        if (wide) {
            for (int i = 0; i < n; ++i) acc[i] = b[i];
            for (int j = 0; j < n; ++j)
                for (int p = cp[j]; p < cp[j + 1]; ++p) {
                    const int i = ri[p];
                    acc[i] -= static_cast<long double>(ax[p]) * x[j];
                    scale[i] += std::abs(ax[p] * x[j]);
                    if (i != j) {
                        acc[j] -= static_cast<long double>(ax[p]) * x[i];
                        scale[j] += std::abs(ax[p] * x[i]);
                    }
                }
            for (int i = 0; i < n; ++i) r[i] = static_cast<double>(acc[i]);
        } else {
            for (int i = 0; i < n; ++i) r[i] = b[i];
            for (int j = 0; j < n; ++j)
                for (int p = cp[j]; p < cp[j + 1]; ++p) {
                    const int i = ri[p];
                    r[i] -= ax[p] * x[j];
                    scale[i] += std::abs(ax[p] * x[j]);
                    if (i != j) {
                        r[j] -= ax[p] * x[i];
                        scale[j] += std::abs(ax[p] * x[i]);
                    }
                }
        }
        double berr = 0.0;
        for (int i = 0; i < n; ++i)
            if (r[i] != 0.0) berr = std::max(berr, scale[i] > 0.0 ? std::abs(r[i]) / scale[i] : 1.0);
        return berr;
    }

    // Solutions of A sol_c = b_c for the k columns of b (n x k, column after
    // column) through one pass over the factor, with the refinement steps
    // of par; sol (n x k) and b may not overlap.
    //
    // Iterative refinement: r = b - A x, x += A^-1 r, at most |steps| times
    // per column, and only while a step can gain: the componentwise
    // backward error max |r_i| / (|A| |x| + |b|)_i must stand above the
    // level the residual's own rounding leaves (refine_floor) and must have
    // at least halved in the last step (the rule of LAPACK's refinement). A
    // step from below twice that level reaches it, so no residual is formed
    // after it. The columns that need a step are corrected together.
    int solve_refined(const SolverParams& par, const double* b, double* sol, int k) {
        if (!solve_into(b, k)) return status_code(solver_internal);
        const std::size_t nn = static_cast<std::size_t>(n);
        std::copy(static_cast<const double*>(X->x), static_cast<const double*>(X->x) + nn * k, sol);
        const int steps = par.iparm[1] != 0 ? par.iparm[8] : 0;
        const int nsteps = steps < 0 ? -steps : steps;
        if (nsteps == 0) return solver_ok;
        std::vector<double> r(nn * k), scale(nn);
        std::vector<long double> acc;
        if (steps < 0) acc.resize(nn);
        std::vector<double> last(static_cast<std::size_t>(k), 3.0);  // backward error before the last step
        std::vector<char> open(static_cast<std::size_t>(k), 1);      // may still take a step
        std::vector<int> cols;
        for (int it = 0; it < nsteps; ++it) {
            cols.clear();
            for (int q = 0; q < k; ++q) {
                if (!open[q]) continue;
                double* rq = r.data() + nn * cols.size();
                const double berr = residual(b + nn * q, sol + nn * q, rq, steps < 0, scale, acc);
                if (!(berr > refine_floor && 2.0 * berr <= last[q])) { open[q] = 0; continue; }
                last[q] = berr;
                if (berr <= 2.0 * refine_floor) open[q] = 0;
                cols.push_back(q);
            }
            if (cols.empty()) break;
            if (!solve_into(r.data(), static_cast<int>(cols.size()))) return status_code(solver_internal);
            const double* dx = static_cast<const double*>(X->x);
            for (std::size_t c = 0; c < cols.size(); ++c) {
                double* xq = sol + nn * cols[c];
                const double* d = dx + nn * c;
                for (std::size_t i = 0; i < nn; ++i) xq[i] += d[i];
            }
        }
        return solver_ok;
    }
};

DirectSolver::DirectSolver() = default;
DirectSolver::~DirectSolver() = default;
DirectSolver::DirectSolver(DirectSolver&&) noexcept = default;
DirectSolver& DirectSolver::operator=(DirectSolver&&) noexcept = default;

void DirectSolver::release() { s_.reset(); }

int DirectSolver::kept_rows() const { return s_ ? s_->n : 0; }

const std::vector<int>& DirectSolver::kept_row_index() const {
    static const std::vector<int> none;
    return s_ ? s_->rows : none;
}

const std::vector<int>& DirectSolver::tiny_pivots() const {
    static const std::vector<int> none;
    return s_ ? s_->tiny : none;
}

int DirectSolver::failed_row() const { return s_ ? s_->failed : -1; }

int DirectSolver::factorize(const SolverParams& par, const PatternMatrix& m, bool reuse, int& phase) {
    phase = 11;
    if (par.nrhs != 1 || (par.mtype != 2 && par.mtype != -2) || m.n < 0) return solver_input_inconsistent;
    if (m.n > 0 && !m.val) return solver_input_inconsistent;
    SerialSection serial;
    try {
        const bool user_settings = par.iparm[1] != 0;
        const int ordering = (user_settings && (par.iparm[2] == 2 || par.iparm[2] == 3)) ? CHOLMOD_METIS : CHOLMOD_AMD;
        double t0 = now();
        const bool same = reuse && s_ && s_->mtype == par.mtype && s_->ordering == ordering && s_->scatter_same(m);
        if (!same) {
            release();
            s_ = std::make_unique<State>();
            State& s = *s_;
            s.mtype = par.mtype;
            s.ordering = ordering;
            s.start();
            int rc = s.build(m);
            if (rc == solver_ok) {
                double* ax = static_cast<double*>(s.A->x);
                const long nsrc = m.n > 0 ? m.ptr[m.n] - 1 : 0;
                for (long p = 0; p < nsrc; ++p)
                    if (s.slot[p] >= 0) ax[s.slot[p]] = m.val[p];
                rc = s.analyse_all(m.group, reuse);
            }
            times_.analysis = now() - t0;
            ++times_.analyses;
            if (rc != solver_ok) return rc;
            times_.flops = s.L ? s.L_flops : 0.0;
            t0 = now();
        }
        phase = 22;
        const int rc = s_->factorize_values();
        times_.factorization = now() - t0;
        return rc;
    } catch (const std::bad_alloc&) {
        return solver_out_of_memory;
    }
}

int DirectSolver::solve(const SolverParams& par, std::span<double* const> vs) {
    if (!s_ || !s_->factored) return solver_input_inconsistent;
    State& s = *s_;
    if (s.n == 0 || vs.empty()) return solver_ok;
    for (double* v : vs)
        if (!v) return solver_input_inconsistent;
    SerialSection serial;
    try {
        const double t0 = now();
        const std::size_t nn = static_cast<std::size_t>(s.n);
        const int k = static_cast<int>(vs.size());
        std::vector<double> b(nn * k), sol(nn * k);
        for (int q = 0; q < k; ++q) std::copy(vs[q], vs[q] + nn, b.begin() + nn * q);
        const int rc = s.solve_refined(par, b.data(), sol.data(), k);
        if (rc == solver_ok)
            for (int q = 0; q < k; ++q) std::copy(sol.begin() + nn * q, sol.begin() + nn * (q + 1), vs[q]);
        times_.solution = now() - t0;
        return rc;
    } catch (const std::bad_alloc&) {
        return solver_out_of_memory;
    }
}

}  // namespace geo::sparse
