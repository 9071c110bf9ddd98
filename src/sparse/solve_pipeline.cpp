// Solve pipelines of the deformation and seepage systems: compress the
// assembled values of the fixed pattern (exact zeros and empty rows dropped),
// hand the compressed matrix to the direct solver (analysis, factorization,
// solution, release on a cleared handle) and return the solution in the
// right-hand-side array.
#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>
#include "core/stop.hpp"
#include "sparse/deformation_system.hpp"

namespace geo {
namespace {

// Compresses the values a on the pattern (ptr, col-from-cols) of n rows.
CompressedMatrix compress(const FArray1<int>& ptr, const FArray1<int>& cols, int n,
                          FArray1<double>& a) {
    CompressedMatrix cm;
    if (a.size() < (n > 0 ? ptr(n + 1) - 1 : 0))
        throw RunStop("Solve: the value array is shorter than the pattern", 1);
    const int* ia = ptr.data();
    const int* ja = cols.data();
    const double* av = a.data();
    // First pass: kept entries and kept rows.
    long kept = 0;
    int rows = 0;
    for (int i = 0; i < n; ++i) {
        long k0 = kept;
        for (long p = ia[i] - 1; p < ia[i + 1] - 1; ++p)
            if (av[p] != 0.0 || av[p] != av[p]) ++kept;
        if (kept > k0) ++rows;
    }
    cm.n = rows;
    cm.nnz = kept;
    cm.ia.assign(static_cast<std::size_t>(rows) + 1, 0);
    cm.ja.assign(static_cast<std::size_t>(kept), 0);
    cm.a.assign(static_cast<std::size_t>(kept), 0.0);
    cm.ia[0] = 1;
    long k = 0;
    int r = 0;
    for (int i = 0; i < n; ++i) {
        long k0 = k;
        for (long p = ia[i] - 1; p < ia[i + 1] - 1; ++p)
            if (av[p] != 0.0 || av[p] != av[p]) {
                cm.ja[k] = ja[p];
                cm.a[k] = av[p];
                ++k;
            }
        if (k > k0) cm.ia[++r] = static_cast<int>(k + 1);
    }
    a = FArray1<double>();  // the assembled values are consumed
    return cm;
}

sparse::SolverParams solver_params(const Controls& ctl) {
    const auto& ip = ctl.ipar;
    sparse::SolverParams par;
    par.mtype = ip[13];
    par.nrhs = ip[12];
    auto& q = par.iparm;
    q.fill(0);
    for (int k = 1; k <= 6; ++k) q[k] = ip[k];
    q[8] = ip[7];
    q[10] = ip[8];
    q[11] = ip[9];
    q[13] = ip[10];
    q[18] = -1;
    q[19] = -1;
    q[21] = ip[11];
    return par;
}

void check_rhs(const FArray1<double>& rhs, int n) {
    if (rhs.size() < n)
        throw RunStop("Solve: the right-hand side holds " + std::to_string(rhs.size()) +
                      " values for " + std::to_string(n) + " unknowns", 1);
}

// Solves the compressed system for rhs and every vector of more on one
// factorization; each solution replaces the first n' values of its vector.
// With keep set the analysis of an unchanged pattern is reused and the
// solver state is kept after the solve; otherwise every call analyses on a
// cleared handle and releases at its end. A failed phase writes its message
// and code on the console, releases the solver and stops the run.
void solve_compressed(rec::Units& units, sparse::DirectSolver& solver, const Controls& ctl,
                      const CompressedMatrix& cm, bool keep, FArray1<double>& rhs,
                      std::span<FArray1<double>* const> more) {
    const int n = cm.n;
    check_rhs(rhs, n);
    for (FArray1<double>* v : more) {
        if (!v) throw RunStop("Solve: a missing right-hand side", 1);
        check_rhs(*v, n);
    }
    const sparse::SolverParams par = solver_params(ctl);

    auto fail = [&](int which, int code) {
        static const rec::Layout L("(A)");
        solver.release();
        units.console().write(L, {"pardiso error " + std::to_string(which)});
        units.console().list({code});
        throw RunStop("", 1);
    };
    if (!keep || !solver.analysed_for(n, cm.ia.data(), cm.ja.data())) {
        solver.release();  // a cleared handle for every analysis
        int code = solver.run(11, par, n, cm.a.data(), cm.ia.data(), cm.ja.data(), nullptr, nullptr);
        if (code != 0) fail(1, code);
    }
    int code = solver.run(22, par, n, cm.a.data(), cm.ia.data(), cm.ja.data(), nullptr, nullptr);
    if (code != 0) fail(2, code);

    std::vector<double> b(static_cast<std::size_t>(n)), x(static_cast<std::size_t>(n));
    auto solve_one = [&](FArray1<double>& v) {
        std::copy(v.data(), v.data() + n, b.begin());
        std::fill(x.begin(), x.end(), 0.0);
        int rc = solver.run(33, par, n, cm.a.data(), cm.ia.data(), cm.ja.data(), b.data(), x.data());
        if (rc != 0) fail(3, rc);
        // With "solution into b" requested the solver leaves x untouched.
        const std::vector<double>& sol = (par.iparm[1] != 0 && par.iparm[6] == 1) ? b : x;
        std::copy(sol.begin(), sol.end(), v.data());
    };
    solve_one(rhs);
    for (FArray1<double>* v : more) solve_one(*v);
    if (!keep) solver.run(-1, par, n, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

CompressedMatrix COMPRESS_DEFORMATION_CSR(DeformationSystem& sys, const Controls& ctl) {
    const int k4 = std::abs(ctl.icon[4]);
    const bool reduced = (k4 == 3 || k4 == 4);
    return compress(sys.iad, reduced ? sys.jadr : sys.jad, sys.neq, sys.ad);
}

CompressedMatrix COMPRESS_SEEPAGE_CSR(SeepageSystem& sys) {
    return compress(sys.ias, sys.jasr, sys.npm, sys.aks);
}

void SOLVE_DEFORMATION_SYSTEM(rec::Units& units, DeformationSystem& sys,
                              const Controls& ctl, FArray1<double>& rhs) {
    SOLVE_DEFORMATION_SYSTEM(units, sys, ctl, rhs, {});
}

void SOLVE_DEFORMATION_SYSTEM(rec::Units& units, DeformationSystem& sys, const Controls& ctl,
                              FArray1<double>& rhs, std::span<FArray1<double>* const> more) {
    CompressedMatrix cm = COMPRESS_DEFORMATION_CSR(sys, ctl);
    solve_compressed(units, sys.solver, ctl, cm, sys.keep_analysis, rhs, more);
}

void release_solver(DeformationSystem& sys) { sys.solver.release(); }

void release_solver(SeepageSystem& sys) { sys.solver.release(); }

int SOLVE_SEEPAGE_SYSTEM(rec::Units& units, SeepageSystem& sys, const Controls& ctl,
                         FArray1<double>& rhs, const FArray2<double>& hb) {
    CompressedMatrix cm = COMPRESS_SEEPAGE_CSR(sys);
    const int npm = sys.npm;
    if (hb.size1() < npm || (npm > 0 && hb.size2() < 2))
        throw RunStop("Seepage solve: the boundary table holds fewer rows than npm", 1);
    int c = 0;
    for (int i = 1; i <= npm; ++i) if (hb(i, 2) != 0.0) ++c;
    sys.ifree.resize(npm - c);
    for (int i = 1, k = 0; i <= npm; ++i) if (hb(i, 2) == 0.0) sys.ifree(++k) = i;
    solve_compressed(units, sys.solver, ctl, cm, sys.keep_analysis, rhs, {});
    return c;
}

void check_solver_parameters(const Controls& ctl) {
    const auto& ip = ctl.ipar;
    auto bad = [](int k, int v, const std::string& why) {
        input_error("2dyouso.dat: the Pardiso parameter record gives ipar(" + std::to_string(k) +
                    ") = " + std::to_string(v) + "; " + why);
    };
    if (ip[12] != 1) bad(12, ip[12], "the number of right-hand sides must be 1");
    if (ip[13] != 2 && ip[13] != -2)
        bad(13, ip[13], "the matrix type must be 2 (symmetric positive definite) or -2 (symmetric indefinite)");
    if (ip[5] == 1) bad(5, ip[5], "a user permutation (1) is not supported");
}

}  // namespace geo
