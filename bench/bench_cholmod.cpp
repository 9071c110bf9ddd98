// Stand-alone reference: hands a system file written by "bench_solver gen"
// to CHOLMOD directly (supernodal L L', one BLAS thread, CHOLMOD's OpenMP
// serialised), with no project code in between.
//
//   bench_cholmod FILE [--order amd|metis|node-amd|node-metis] [--lower] [--repeat R] [--threads T]
//
// --order: CHOLMOD's AMD or METIS on the unknowns (default amd), or on the
//          graph of nodes (one vertex per node, its order expanded to the
//          node's unknowns; node of equation k = (nlr(k) + 1) / 2).
// --lower: factorize the stored upper rows as the lower triangle in columns
//          (stype -1, no copy) instead of transposing them to the upper
//          compressed-column form (stype +1, the faster form to factorize).
// --repeat R: after the first solve, R - 1 further numeric factorizations
//          and solves on the same analysis.
// --threads T: T threads for CHOLMOD's own OpenMP regions (not serialised)
//          and for the BLAS (default 1, serialised); each line then ends
//          with a checksum of the solution's bits, to compare thread counts.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <omp.h>
#include <suitesparse/cholmod.h>

#include "bench_system.hpp"
#include "bench_clock.hpp"

extern "C" void openblas_set_num_threads(int num_threads);

namespace {

using bench::now;

// Order of the node graph, expanded to the unknowns of each node.
std::vector<int> node_order(cholmod_sparse* A, const std::vector<int>& node, bool metis, cholmod_common* c) {
    const int n = static_cast<int>(A->nrow);
    int nv = 0;
    for (int v : node) nv = std::max(nv, v);
    std::vector<int> id(nv + 1, -1), vof(n);
    int m = 0;
    for (int r = 0; r < n; ++r) {
        if (id[node[r]] < 0) id[node[r]] = m++;
        vof[r] = id[node[r]];
    }
    // Node graph edges (upper: column = larger vertex), deduplicated.
    const int* cp = static_cast<const int*>(A->p);
    const int* ri = static_cast<const int*>(A->i);
    std::vector<std::vector<int>> adj(m);
    for (int j = 0; j < n; ++j)
        for (int p = cp[j]; p < cp[j + 1]; ++p) {
            const int a = vof[ri[p]], b = vof[j];
            if (a != b) adj[std::max(a, b)].push_back(std::min(a, b));
        }
    long nz = 0;
    for (auto& l : adj) {
        std::sort(l.begin(), l.end());
        l.erase(std::unique(l.begin(), l.end()), l.end());
        nz += static_cast<long>(l.size());
    }
    cholmod_sparse* G = cholmod_allocate_sparse(m, m, nz, 1, 1, 1, CHOLMOD_PATTERN, c);
    int* gp = static_cast<int*>(G->p);
    int* gi = static_cast<int*>(G->i);
    gp[0] = 0;
    for (int v = 0; v < m; ++v) {
        std::copy(adj[v].begin(), adj[v].end(), gi + gp[v]);
        gp[v + 1] = gp[v] + static_cast<int>(adj[v].size());
    }
    std::vector<int> vperm(m);
    c->nmethods = 1;
    c->method[0].ordering = metis ? CHOLMOD_METIS : CHOLMOD_AMD;
    c->current = 0;
    if (metis) cholmod_metis(G, nullptr, 0, 1, vperm.data(), c);
    else cholmod_amd(G, nullptr, 0, vperm.data(), c);
    cholmod_free_sparse(&G, c);
    std::vector<std::vector<int>> rows(m);
    for (int r = 0; r < n; ++r) rows[vof[r]].push_back(r);
    std::vector<int> perm;
    perm.reserve(n);
    for (int v : vperm) perm.insert(perm.end(), rows[v].begin(), rows[v].end());
    return perm;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_cholmod FILE [--order amd|metis|node-amd|node-metis] [--lower] [--repeat R]\n");
        return 2;
    }
    std::string order = "amd";
    bool lower = false;
    int repeat = 1, threads = 0;
    for (int k = 2; k < argc; ++k) {
        const std::string a = argv[k];
        if (a == "--lower") lower = true;
        else if (a == "--order" && k + 1 < argc) order = argv[++k];
        else if (a == "--repeat" && k + 1 < argc) repeat = std::max(1, std::atoi(argv[++k]));
        else if (a == "--threads" && k + 1 < argc) threads = std::max(1, std::atoi(argv[++k]));
        else { std::fprintf(stderr, "bench_cholmod: unknown option %s\n", a.c_str()); return 2; }
    }
    if (threads == 0) {
        openblas_set_num_threads(1);
        omp_set_max_active_levels(0);
    } else {
        openblas_set_num_threads(threads);
        omp_set_num_threads(threads);
    }

    int neq = 0, npm = 0;
    std::int64_t nnz = 0;
    std::vector<int> iad, jad, nlr;
    std::vector<double> ad, rhs;
    double t0 = now();
    try {
        bench::read_system(argv[1], neq, npm, nnz, iad, jad, ad, nlr, rhs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_cholmod: %s\n", e.what());
        return 1;
    }
    const double t_read = now() - t0;

    cholmod_common c;
    cholmod_start(&c);
    c.print = 0;
    c.supernodal = CHOLMOD_SUPERNODAL;
    c.nmethods = 1;
    c.method[0].ordering = order == "metis" ? CHOLMOD_METIS : CHOLMOD_AMD;
    c.postorder = 1;

    t0 = now();
    // The upper rows, 0-based, as the lower triangle in compressed columns.
    cholmod_sparse Alow{};
    std::vector<int> cp(iad.size()), ri(jad.size());
    for (std::size_t k = 0; k < iad.size(); ++k) cp[k] = iad[k] - 1;
    for (std::size_t k = 0; k < jad.size(); ++k) ri[k] = jad[k] - 1;
    Alow.nrow = Alow.ncol = neq;
    Alow.nzmax = nnz;
    Alow.p = cp.data();
    Alow.i = ri.data();
    Alow.x = ad.data();
    Alow.stype = -1;
    Alow.itype = CHOLMOD_INT;
    Alow.xtype = CHOLMOD_REAL;
    Alow.dtype = CHOLMOD_DOUBLE;
    Alow.sorted = 1;
    Alow.packed = 1;
    cholmod_sparse* A = lower ? &Alow : cholmod_transpose(&Alow, 1, &c);
    std::vector<int> perm;
    if (order == "node-amd" || order == "node-metis") {
        std::vector<int> node(neq);
        for (int k = 0; k < neq; ++k) node[k] = (nlr[k] + 1) / 2;
        perm = node_order(A, node, order == "node-metis", &c);
        c.nmethods = 1;
        c.method[0].ordering = CHOLMOD_GIVEN;
    }
    cholmod_factor* L = cholmod_analyze_p(A, perm.empty() ? nullptr : perm.data(), nullptr, 0, &c);
    const double t_analyse = now() - t0;

    cholmod_dense B{};
    B.nrow = neq; B.ncol = 1; B.nzmax = neq; B.d = neq;
    B.x = rhs.data(); B.xtype = CHOLMOD_REAL; B.dtype = CHOLMOD_DOUBLE;
    for (int r = 1; r <= repeat; ++r) {
        if (r > 1 && !lower) {
            // New values of the same pattern: the transposed copy again.
            cholmod_free_sparse(&A, &c);
            A = cholmod_transpose(&Alow, 1, &c);
        }
        t0 = now();
        cholmod_factorize(A, L, &c);
        const double t_factor = now() - t0;
        t0 = now();
        cholmod_dense* X = cholmod_solve(CHOLMOD_A, L, &B, &c);
        const double t_solve = now() - t0;
        std::printf("%s%s solve %d: read %.3f  analyse %.3f  factor %.3f  solve %.3f  (status %d, nnz(L) %.0f, flops %.3g)",
                    order.c_str(), lower ? " lower" : "", r, t_read, r == 1 ? t_analyse : 0.0, t_factor, t_solve,
                    c.status, c.lnz, c.fl);
        if (threads > 0) {
            std::uint64_t h = 1469598103934665603ull;
            const double* xv = static_cast<const double*>(X->x);
            for (int i = 0; i < neq; ++i) {
                std::uint64_t b;
                std::memcpy(&b, xv + i, sizeof b);
                h = (h ^ b) * 1099511628211ull;
            }
            std::printf(" threads %d bits %016llx", threads, static_cast<unsigned long long>(h));
        }
        std::printf("\n");
        cholmod_free_dense(&X, &c);
    }
    cholmod_free_factor(&L, &c);
    if (!lower) cholmod_free_sparse(&A, &c);
    cholmod_finish(&c);
    return 0;
}
