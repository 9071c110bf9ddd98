// Solve pipelines of the deformation and seepage systems: compress the
// assembled values of the fixed pattern (exact zeros and empty rows dropped),
// hand the compressed matrix to the direct solver (analysis, factorization,
// solution, release on a cleared handle) and return the solution in the
// right-hand-side array.
#include <algorithm>
#include <functional>
#include <span>
#include <string>
#include "core/finite.hpp"
#include "core/interrupt.hpp"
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

// What a pipeline tells the solver and the user about its unknowns.
struct Unknowns {
    const int* group = nullptr;  // node of each pattern row, or nullptr
    // "equation 12 (node 7, y)": the unknown of a pattern row, for messages.
    std::function<std::string(int)> name;
    const char* matrix = "";     // "stiffness matrix", "seepage matrix"
    const char* singular_means = "";
    const char* tiny_means = "";
    std::vector<char>* warned = nullptr;  // rows already warned about (per run)
    const SolveContext* context = nullptr;  // the analysis's stage and likely causes
    const char* non_finite_means = "";
};

// " in <stage>" when the analysis gave it.
std::string stage_text(const Unknowns& u) {
    return u.context && !u.context->stage.empty() ? " in the " + u.context->stage : std::string();
}

// The analysis's likely cause when it gave one, else the general one.
std::string means(const std::string* specific, const char* general) {
    return specific && !specific->empty() ? *specific : std::string(general);
}

// One line per kept row whose pivot was tiny (a row is named once per run).
void warn_tiny_pivots(rec::Units& units, const sparse::DirectSolver& solver, const Unknowns& u, int n) {
    static const rec::Layout L("(A)");
    const auto& tiny = solver.tiny_pivots();
    if (tiny.empty()) return;
    const auto& rows = solver.kept_row_index();
    std::vector<char>& warned = *u.warned;
    if (static_cast<int>(warned.size()) < n + 1) warned.resize(static_cast<std::size_t>(n) + 1, 0);
    constexpr int kMaxLines = 10;
    int written = 0, more = 0;
    for (int r : tiny) {
        const int row = rows[r];
        if (warned[row]) continue;
        warned[row] = 1;
        if (written == kMaxLines) { ++more; continue; }
        ++written;
        units.console().write(L, {" Warning: tiny pivot at " + u.name(row) + " against the " + u.matrix + ": " +
                                  u.tiny_means});
    }
    if (more > 0)
        units.console().write(L, {" Warning: " + std::to_string(more) + " further tiny pivots"});
}

// A failed phase: the solver's message and code as they stand, then one line
// on what the code usually means for the model; releases the solver and stops.
[[noreturn]] void fail(rec::Units& units, sparse::DirectSolver& solver, const Unknowns& u, int phase,
                       int code) {
    static const rec::Layout L("(A)");
    std::string why;
    switch (code) {
    case sparse::solver_zero_pivot: {
        const int r = solver.failed_row();
        const auto& rows = solver.kept_row_index();
        why = std::string(" The ") + u.matrix + " is singular or not positive definite";
        if (r >= 0 && r < static_cast<int>(rows.size())) why += " at " + u.name(rows[r]);
        why += std::string(": ") + u.singular_means;
        break;
    }
    case sparse::solver_out_of_memory:
        why = std::string(" Not enough memory to factorize the ") + u.matrix + ".";
        break;
    case sparse::solver_ordering_failed:
        why = std::string(" The ordering of the ") + u.matrix + " failed.";
        break;
    case sparse::solver_input_inconsistent:
        why = std::string(" The ") + u.matrix + " handed to the solver is inconsistent (an internal error).";
        break;
    default:
        why = std::string(" The solver failed on the ") + u.matrix + " (an internal error).";
        break;
    }
    const int which = phase == 11 ? 1 : phase == 22 ? 2 : 3;
    solver.release();
    units.console().write(L, {"pardiso error " + std::to_string(which)});
    units.console().list({code});
    units.console().write(L, {why});
    // The same on standard error, with the input that most likely causes it.
    std::string msg = "pardiso error " + std::to_string(which) + " (code " + std::to_string(code) + ")" +
                      stage_text(u) + ":" + why;
    if (code == sparse::solver_zero_pivot && u.context && !u.context->singular_means.empty())
        msg += " Likely input: " + u.context->singular_means;
    throw RunStop(msg, 1);
}

// Every value of a solution must be finite: a NaN or an infinity comes from
// a matrix or right-hand side that the arithmetic could not carry.
void check_solution(const sparse::DirectSolver& solver, const Unknowns& u, const double* v, int nk) {
    const long i = first_non_finite(std::span<const double>(v, static_cast<std::size_t>(nk)));
    if (i < 0) return;
    const auto& rows = solver.kept_row_index();
    const std::string at = i < static_cast<long>(rows.size()) ? u.name(rows[static_cast<std::size_t>(i)])
                                                              : "row " + std::to_string(i + 1);
    const std::string stage = stage_text(u);
    non_finite_stop(std::string("the solution of the ") + u.matrix + " at " + at, v[i],
                    stage.empty() ? stage : stage.substr(1),
                    means(u.context ? &u.context->non_finite_means : nullptr, u.non_finite_means));
}

// Compresses the assembled values (ptr, cols, a: n pattern rows) straight
// into the solver's input form and solves for rhs and every vector of more
// on one factorization, together (one pass over the factor per step); each
// solution replaces the first n' values of its vector. With keep set the analysis of an unchanged compressed pattern is
// reused and the solver state is kept after the solve; otherwise every call
// analyses on a cleared handle and releases at its end. The value array is
// consumed. A failed phase reports (see fail) and stops the run.
void solve_pattern(rec::Units& units, sparse::DirectSolver& solver, const Controls& ctl,
                   const FArray1<int>& ptr, const FArray1<int>& cols, int n, FArray1<double>& a,
                   const Unknowns& u, bool keep, FArray1<double>& rhs,
                   std::span<FArray1<double>* const> more) {
    if (ptr.size() < n + 1 || a.size() < (n > 0 ? ptr(n + 1) - 1 : 0) || cols.size() < (n > 0 ? ptr(n + 1) - 1 : 0))
        throw RunStop("Solve: the value array is shorter than the pattern", 1);
    const sparse::SolverParams par = solver_params(ctl);
    sparse::PatternMatrix pm{n, ptr.data(), cols.data(), a.data(), u.group};
    if (!keep) solver.release();  // a cleared handle for every solve
    int phase = 11;
    const int code = solver.factorize(par, pm, keep, phase);
    a = FArray1<double>();  // the assembled values are consumed
    if (code != 0) fail(units, solver, u, phase, code);
    warn_tiny_pivots(units, solver, u, n);

    const int nk = solver.kept_rows();
    check_rhs(rhs, nk);
    for (FArray1<double>* v : more) {
        if (!v) throw RunStop("Solve: a missing right-hand side", 1);
        check_rhs(*v, nk);
    }
    std::vector<double*> vs{rhs.data()};
    for (FArray1<double>* v : more) vs.push_back(v->data());
    const int rc = solver.solve(par, vs);
    if (rc != 0) fail(units, solver, u, 33, rc);
    for (double* v : vs) check_solution(solver, u, v, nk);
    if (!keep) solver.release();
    // A stop asked for during a long factorization takes effect here.
    check_interrupt();
}

// Node and direction of the unknown of equation k, from the equation
// numbering: node n owns the total degrees of freedom 2n-1 (x) and 2n (y),
// beam node b (npm < b) owns 2 npm + 3 (b - npm) - 2 .. (x, y, rotation).
std::string equation_name(const DeformationSystem& sys, int k) {
    std::string s = "equation " + std::to_string(k);
    if (k < 1 || k > sys.nlr.size()) return s;
    const long dof = sys.nlr(k);
    const long npm = sys.npm;
    if (dof >= 1 && dof <= 2 * npm) {
        s += " (node " + std::to_string((dof + 1) / 2) + ", " + (dof % 2 ? "x" : "y") + ")";
    } else if (dof > 2 * npm) {
        static const char* const dir[3] = {"x", "y", "rotation"};
        const long t = dof - 2 * npm - 1;
        s += " (node " + std::to_string(npm + t / 3 + 1) + ", " + dir[t % 3] + ")";
    }
    return s;
}

Unknowns deformation_unknowns(DeformationSystem& sys) {
    Unknowns u;
    u.group = sys.node_of_eq.size() >= sys.neq && sys.neq > 0 ? sys.node_of_eq.data() : nullptr;
    u.name = [&sys](int k) { return equation_name(sys, k); };
    u.matrix = "stiffness matrix";
    u.tiny_means = "the model may be a mechanism: check the constraints";
    u.singular_means = "the model may be a mechanism (missing constraints), hold a node outside every "
                       "element, or use a zero modulus.";
    u.warned = &sys.tiny_warned;
    u.context = &sys.context;
    u.non_finite_means = "a value of the model (a modulus, a strength, a load or a coordinate) is too large or "
                         "too small for the arithmetic (near 1e300 or 1e-300)";
    return u;
}

}  // namespace

CompressedMatrix COMPRESS_DEFORMATION_CSR(DeformationSystem& sys, const Controls& ctl) {
    const bool reduced = ctl.prescribed_motion();
    return compress(sys.iad, reduced ? sys.jadr : sys.jad, sys.neq, sys.ad);
}

void SOLVE_DEFORMATION_SYSTEM(rec::Units& units, DeformationSystem& sys,
                              const Controls& ctl, FArray1<double>& rhs) {
    SOLVE_DEFORMATION_SYSTEM(units, sys, ctl, rhs, {});
}

void SOLVE_DEFORMATION_SYSTEM(rec::Units& units, DeformationSystem& sys, const Controls& ctl,
                              FArray1<double>& rhs, std::span<FArray1<double>* const> more) {
    // The compression of COMPRESS_DEFORMATION_CSR, done by the solver
    // straight into the form it factorizes.
    const bool reduced = ctl.prescribed_motion();
    solve_pattern(units, sys.solver, ctl, sys.iad, reduced ? sys.jadr : sys.jad, sys.neq, sys.ad,
                  deformation_unknowns(sys), sys.keep_analysis, rhs, more);
}

void release_solver(DeformationSystem& sys) { sys.solver.release(); }

void release_solver(SeepageSystem& sys) { sys.solver.release(); }

int SOLVE_SEEPAGE_SYSTEM(rec::Units& units, SeepageSystem& sys, const Controls& ctl,
                         FArray1<double>& rhs, const FArray2<double>& hb) {
    const int npm = sys.npm;
    if (hb.size1() < npm || (npm > 0 && hb.size2() < 2))
        throw RunStop("Seepage solve: the boundary table holds fewer rows than npm", 1);
    int c = 0;
    for (int i = 1; i <= npm; ++i) if (hb(i, 2) != 0.0) ++c;
    sys.ifree.resize(npm - c);
    for (int i = 1, k = 0; i <= npm; ++i) if (hb(i, 2) == 0.0) sys.ifree(++k) = i;
    Unknowns u;
    u.name = [](int node) { return "the head of node " + std::to_string(node); };
    u.matrix = "seepage matrix";
    u.tiny_means = "the seepage system may be singular: check the prescribed heads";
    u.singular_means = "a node may lie outside every element, or the conductivity or the capacity be zero "
                       "where no head is prescribed.";
    u.warned = &sys.tiny_warned;
    u.context = &sys.context;
    u.non_finite_means = "a value of the seepage input (a conductivity, a storage, a boundary head, rain or "
                         "\"Time change\") is too large for the arithmetic";
    solve_pattern(units, sys.solver, ctl, sys.ias, sys.jasr, sys.npm, sys.aks, u, sys.keep_analysis, rhs, {});
    return c;
}

void check_solver_parameters(const Controls& ctl, long record) {
    const auto& ip = ctl.ipar;
    auto bad = [record](int k, int v, const std::string& why) {
        input_error("\"2dyouso.dat\", record " + std::to_string(record) + " (solver parameters): ipar(" +
                    std::to_string(k) + ") (columns " + std::to_string(3 * k - 2) + "-" + std::to_string(3 * k) +
                    ") is " + std::to_string(v) + "; " + why);
    };
    if (ip[12] != 1) bad(12, ip[12], "the number of right-hand sides must be 1");
    if (ip[13] != 2 && ip[13] != -2)
        bad(13, ip[13], "the matrix type must be 2 (symmetric positive definite) or -2 (symmetric indefinite)");
    if (ip[5] == 1) bad(5, ip[5], "a user permutation (1) is not supported");
    // The ordering is read only when the record's words are used (ipar(1)
    // not 0); the refinement count ipar(7) may take any sign (below 0:
    // residuals in extended precision).
    if (ip[1] != 0 && ip[2] != 0 && ip[2] != 2 && ip[2] != 3)
        bad(2, ip[2], "the fill-reducing ordering must be 0 (minimum degree), 2 or 3 (nested dissection)");
}

}  // namespace geo
