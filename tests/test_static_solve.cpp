// The iteration's solve: the rigid-plastic continuum matrix and the penalty
// normalisation of the external power, applied through the factor of the
// sparse matrix, against the dense formulation K + p l l^T.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <omp.h>

#include "io/units.hpp"
#include "static/static_analysis.hpp"

namespace {

using namespace geo;

// A ground of nx x ny unit squares; the bottom row of nodes is fixed, every
// other node free, equations numbered node by node.
Model small_ground(int nx, int ny, int icon1) {
    Model m;
    m.c.npm = (nx + 1) * (ny + 1);
    m.c.nem = nx * ny;
    m.c.nmat = 1;
    m.c.nbm = 2 * (nx + 1);
    m.c.derive();
    m.allocate();
    auto node = [&](int i, int j) { return j * (nx + 1) + i + 1; };
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            // a slightly distorted mesh, so that no entry cancels by symmetry
            m.xy(2 * node(i, j) - 1) = i + 0.1 * std::sin(1.3 * i + 0.7 * j);
            m.xy(2 * node(i, j)) = j + 0.1 * std::cos(0.9 * i + 1.1 * j);
        }
    int e = 0;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            ++e;
            const int n[4] = {node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)};
            for (int k = 1; k <= 4; ++k) m.ie(e, k) = n[k - 1];
            m.ie(e, 5) = 1;
        }
    auto eq = [&](int n, int d) { return n <= nx + 1 ? 0 : 2 * (n - (nx + 1)) - 2 + d; };
    for (int el = 1; el <= m.c.nem; ++el)
        for (int k = 1; k <= 4; ++k)
            for (int d = 1; d <= 2; ++d) m.lm(el, k, d) = eq(m.ie(el, k), d);
    for (int n = 1; n <= m.c.npm; ++n)
        for (int d = 1; d <= 2; ++d)
            if (eq(n, d) != 0) m.nlr(eq(n, d)) = 2 * n - 2 + d;
    m.ctl.icon[1] = icon1;
    m.ctl.icon[2] = 1;
    m.ctl.ipar = {0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 2};
    m.p.penalty = 1.0e5;
    m.p.normsr = 1e-6;
    m.p.ngauss = 2;
    m.phi(1) = m.phid(1) = 0.2;
    m.chi(1) = 3.0;
    return m;
}

// The run state of the model with a smooth velocity field.
RunState moving(const Model& m) {
    RunState rs = RunState::start(m);
    for (int i = 1; i <= m.c.neq; ++i) rs.vel(i) = 0.01 * std::sin(0.37 * i);
    return rs;
}

// Solves the dense symmetric positive definite system A x = b (Cholesky).
std::vector<double> dense_solve(std::vector<double> A, std::vector<double> b, int n) {
    for (int j = 0; j < n; ++j) {
        double d = A[j * n + j];
        for (int k = 0; k < j; ++k) d -= A[j * n + k] * A[j * n + k];
        d = std::sqrt(d);
        A[j * n + j] = d;
        for (int i = j + 1; i < n; ++i) {
            double s = A[i * n + j];
            for (int k = 0; k < j; ++k) s -= A[i * n + k] * A[j * n + k];
            A[i * n + j] = s / d;
        }
    }
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < i; ++k) b[i] -= A[i * n + k] * b[k];
        b[i] /= A[i * n + i];
    }
    for (int i = n - 1; i >= 0; --i) {
        for (int k = i + 1; k < n; ++k) b[i] -= A[k * n + i] * b[k];
        b[i] /= A[i * n + i];
    }
    return b;
}

// Bearing capacity (load1 on the surface, a constant load2 and gravity) and
// slope stability (the whole load normalised): the rank-one solve matches
// the dense penalty formulation, and the factor estimate follows.
TEST(StaticSolve, RankOnePenaltyMatchesDenseFormulation) {
    for (int icon1 : {3, 4}) {
        Model m = small_ground(4, 3, icon1);
        RunState rs = moving(m);
        const int neq = m.c.neq;
        for (int i = 1; i <= neq; ++i) {
            rs.bodyf(i) = (i % 2 == 0) ? -1.8 : 0.0;
            rs.load2(i) = (i % 5 == 0) ? 0.3 : 0.0;
        }
        for (int i = neq - 9; i <= neq; i += 2) rs.load1(i + 1) = -1.0;
        DeformationSystem sys;
        BUILD_DEFORMATION_PATTERN(m, sys);
        sys.ad.resize(sys.nnz, 0.0);
        rec::Units units;
        QuadScatter scatter(m, sys);
        FArray1<double> none;
        ASSEMBLE_PLASTIC_CONTINUUM_STIFFNESS(PlasticInputs{m, rs, none, none, 1.0}, rs.vel, sys, scatter,
                                             units.console());
        // Dense K + p l l^T and its right-hand side.
        PowerPenalty pp;
        ADD_POWER_PENALTY(m, rs, pp);
        std::vector<double> A(static_cast<std::size_t>(neq) * neq, 0.0), b(neq);
        for (int i = 1; i <= neq; ++i)
            for (int k = sys.iad(i); k < sys.iad(i + 1); ++k) {
                const int j = sys.jad(k);
                A[(i - 1) * neq + (j - 1)] += sys.ad(k);
                if (j != i) A[(j - 1) * neq + (i - 1)] += sys.ad(k);
            }
        for (int i = 0; i < neq; ++i) {
            b[i] = m.p.penalty * pp.l(i + 1) + pp.g(i + 1);
            for (int j = 0; j < neq; ++j) A[i * neq + j] += m.p.penalty * pp.l(i + 1) * pp.l(j + 1);
        }
        const std::vector<double> ref = dense_solve(A, b, neq);
        FArray1<double> u;
        solve_with_power_penalty(units, sys, m.ctl, pp, u);
        double scale = 0.0;
        for (double v : ref) scale = std::max(scale, std::abs(v));
        for (int i = 1; i <= neq; ++i) EXPECT_NEAR(u(i), ref[i - 1], 1e-9 * scale) << "icon1 " << icon1 << " eq " << i;
        // The power of the normalised load is one up to the penalty.
        FArray1<double> uref(neq);
        for (int i = 1; i <= neq; ++i) uref(i) = ref[i - 1];
        EXPECT_NEAR(CALC_FACTOR_UPDATE(m, rs, u, 0.0), CALC_FACTOR_UPDATE(m, rs, uref, 0.0),
                    1e-6 * std::abs(CALC_FACTOR_UPDATE(m, rs, uref, 0.0)));
    }
}

// The factor estimate is the multiplier of the normalised load. The solve
// has it without cancellation, s = p (1 - l.y) / (1 + p l.z); the
// expression -p (l.u - 1) equals it in exact arithmetic but loses digits as
// the penalty grows (l.u - 1 ~ 1/p, and the rounding of u is multiplied by
// p). At the penalty of the model both agree; at a penalty 1e10 times
// larger the expression has lost most of its digits.
TEST(StaticSolve, FactorIsTheMultiplierOfTheSolve) {
    for (int icon1 : {3, 4}) {
        Model m = small_ground(4, 3, icon1);
        RunState rs = moving(m);
        const int neq = m.c.neq;
        for (int i = 1; i <= neq; ++i) {
            rs.bodyf(i) = (i % 2 == 0) ? -1.8 : 0.0;
            rs.load2(i) = (i % 5 == 0) ? 0.3 : 0.0;
        }
        for (int i = neq - 9; i <= neq; i += 2) rs.load1(i + 1) = -1.0;
        const double p0 = m.p.penalty;
        std::vector<double> mult, expr;
        for (double scale : {1.0, 1e10}) {
            m.p.penalty = p0 * scale;
            DeformationSystem sys;
            BUILD_DEFORMATION_PATTERN(m, sys);
            sys.ad.resize(sys.nnz, 0.0);
            rec::Units units;
            QuadScatter scatter(m, sys);
            FArray1<double> none;
            ASSEMBLE_PLASTIC_CONTINUUM_STIFFNESS(PlasticInputs{m, rs, none, none, 1.0}, rs.vel, sys, scatter,
                                                 units.console());
            PowerPenalty pp;
            ADD_POWER_PENALTY(m, rs, pp);
            FArray1<double> u;
            mult.push_back(solve_with_power_penalty(units, sys, m.ctl, pp, u));
            expr.push_back(CALC_FACTOR_UPDATE(m, rs, u, 0.0));
        }
        EXPECT_NEAR(mult[0], expr[0], 1e-9 * std::abs(mult[0])) << icon1;
        EXPECT_GT(mult[1], 0.0) << icon1;
        EXPECT_GT(std::abs(expr[1] - mult[1]), 1e-5 * std::abs(mult[1])) << icon1;
    }
}

// The element loop gives the same matrix with the slot table as with the
// search of every entry, and the same for any thread count.
TEST(StaticSolve, ContinuumMatrixIndependentOfScatterAndThreads) {
    Model m = small_ground(9, 7, 4);
    RunState rs = moving(m);
    DeformationSystem sys;
    BUILD_DEFORMATION_PATTERN(m, sys);
    rec::Units units;
    FArray1<double> none;
    const PlasticInputs in{m, rs, none, none, 1.3};
    QuadScatter slots(m, sys), search;
    std::vector<std::vector<double>> results;
    for (int threads : {1, 3, 8}) {
        for (const QuadScatter* sc : {&slots, &search}) {
            omp_set_num_threads(threads);
            sys.ad = FArray1<double>(sys.nnz, 0.0);
            ASSEMBLE_PLASTIC_CONTINUUM_STIFFNESS(in, rs.vel, sys, *sc, units.console());
            results.push_back(sys.ad.vec());
        }
    }
    omp_set_num_threads(omp_get_num_procs());
    for (const auto& r : results) EXPECT_EQ(r, results.front());
}

}  // namespace
