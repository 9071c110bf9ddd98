// Reuse of the solver's analysis between solves and several right-hand sides
// on one factorization: a reused analysis must give the bits of a fresh
// solve; several right-hand sides the separate solves' values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "io/units.hpp"
#include "model/model.hpp"
#include "sparse/deformation_system.hpp"

using namespace geo;

namespace {

// A structured mesh of nx x ny quadrilaterals, two unknowns per node, the
// bottom row of nodes fixed; the equations number the free node degrees of
// freedom in order (nlr as the equation numbering makes it).
struct Mesh {
    Model m;
    DeformationSystem s;
    Mesh(int nx, int ny, int mtype = 2, int ordering = 0) {
        m.c.npm = (nx + 1) * (ny + 1);
        m.c.nem = nx * ny;
        m.c.nbm = 2 * (nx + 1);
        m.c.derive();
        m.allocate();
        auto node = [&](int i, int j) { return j * (nx + 1) + i + 1; };
        int eq = 0;
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i)
                for (int d = 1; d <= 2; ++d) {
                    const int dof = 2 * node(i, j) - 2 + d;
                    if (j > 0) {
                        m.nld(dof) = ++eq;
                        m.nlr(eq) = dof;
                    }
                }
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const int e = j * nx + i + 1;
                const int c[4] = {node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)};
                for (int k = 1; k <= 4; ++k) {
                    m.ie(e, k) = c[k - 1];
                    for (int d = 1; d <= 2; ++d) m.lm(e, k, d) = m.nld(2 * c[k - 1] - 2 + d);
                }
            }
        m.ctl.ipar[1] = 1;
        m.ctl.ipar[2] = ordering;
        m.ctl.ipar[7] = 2;  // two refinement steps
        m.ctl.ipar[12] = 1;
        m.ctl.ipar[13] = mtype;
        BUILD_DEFORMATION_PATTERN(m, s);
    }

    // Element matrices G G' + 0.1 I from a seeded generator (symmetric
    // positive definite); with negative set, element 1 adds -60 I, which
    // makes the sum indefinite.
    void assemble(unsigned seed, bool negative = false) {
        std::mt19937 gen(seed);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        s.ad = FArray1<double>();
        s.ad.resize(s.nnz);
        for (int e = 1; e <= m.c.nem; ++e) {
            double g[8][8], k[8][8];
            for (auto& row : g) for (double& v : row) v = u(gen);
            for (int a = 0; a < 8; ++a)
                for (int b = 0; b < 8; ++b) {
                    double t = a == b ? 0.1 : 0.0;
                    for (int c = 0; c < 8; ++c) t += g[a][c] * g[b][c];
                    if (negative && e == 1 && a == b) t -= 60.0;
                    k[a][b] = t;
                }
            int eq[8];
            for (int a = 0; a < 8; ++a) eq[a] = m.lm(e, a / 2 + 1, a % 2 + 1);
            for (int a = 0; a < 8; ++a)
                for (int b = 0; b < 8; ++b)
                    if (eq[a] != 0 && eq[b] != 0 && eq[b] >= eq[a])
                        ADD_DEFORMATION_ENTRY(s, s.ad, m.c.neq, eq[a], eq[b], k[a][b]);
        }
    }

    // Sets the stored entry (i, j) to exactly 0.0 (a coupling that cancelled).
    void cancel(int i, int j) {
        for (int p = s.iad(i); p < s.iad(i + 1); ++p)
            if (s.jad(p) == j) s.ad(p) = 0.0;
    }
};

FArray1<double> load(int n, int seed) {
    FArray1<double> b(n);
    for (int i = 1; i <= n; ++i) b(i) = std::sin(0.37 * i * seed) + 0.5;
    return b;
}

// One step of a sequence: the values' seed, indefinite or not, an entry to
// cancel (0 = none), whether the kept analysis must be reused, and whether
// the kept structure is the one a fresh solve makes (then the bits agree;
// an analysed entry that is 0.0 now stays as an explicit zero, which may
// order the unknowns otherwise than a fresh solve that drops it).
struct Step {
    unsigned seed;
    bool negative;
    int cancel_row;
    bool reused;
    bool same_structure = true;
};

}  // namespace

TEST(SolverReuse, KeptAnalysisGivesTheBitsOfAFreshSolve) {
    // Ordering by minimum degree and by nested dissection; a definite and an
    // indefinite matrix type (the latter falls back to L D L' when a pivot is
    // not positive, and back to L L' when the values allow it).
    struct Case { int mtype, ordering; std::vector<Step> steps; };
    const std::vector<Case> cases = {
        {2, 0, {{1, false, 7, false}, {2, false, 7, true}, {3, false, 0, false}, {4, false, 0, true},
                {5, false, 7, true, false}, {6, false, 0, true}}},
        {2, 2, {{1, false, 0, false}, {2, false, 0, true}, {3, false, 11, true, false}, {4, false, 0, true}}},
        {-2, 0, {{1, false, 0, false}, {2, true, 0, true}, {3, false, 0, true}, {4, true, 0, true},
                 {5, true, 0, true}}},
    };
    rec::Units units;
    for (const Case& cs : cases) {
        Mesh kept(9, 7, cs.mtype, cs.ordering);
        kept.s.keep_analysis = true;
        const int n = kept.m.c.neq;
        long analyses = 0;
        for (const Step& st : cs.steps) {
            kept.assemble(st.seed, st.negative);
            Mesh fresh(9, 7, cs.mtype, cs.ordering);
            fresh.s.keep_analysis = true;  // the same choice of ordering, made afresh
            fresh.assemble(st.seed, st.negative);
            if (st.cancel_row) {
                kept.cancel(st.cancel_row, st.cancel_row + 1);
                fresh.cancel(st.cancel_row, st.cancel_row + 1);
            }
            FArray1<double> a = load(n, st.seed), b = load(n, st.seed);
            SOLVE_DEFORMATION_SYSTEM(units, kept.s, kept.m.ctl, a);
            SOLVE_DEFORMATION_SYSTEM(units, fresh.s, fresh.m.ctl, b);
            if (st.same_structure) {
                EXPECT_EQ(a.vec(), b.vec()) << "mtype " << cs.mtype << " ordering " << cs.ordering << " seed " << st.seed;
            } else {
                for (int i = 1; i <= n; ++i)
                    EXPECT_NEAR(a(i), b(i), 1e-10 * (1.0 + std::abs(b(i)))) << "seed " << st.seed << " eq " << i;
            }
            if (!st.reused) ++analyses;
            EXPECT_EQ(kept.s.solver.times().analyses, analyses) << "seed " << st.seed;
            EXPECT_TRUE(kept.s.ad.empty());
        }
        // An explicit release: the next solve analyses afresh, same bits.
        release_solver(kept.s);
        kept.assemble(9);
        Mesh fresh(9, 7, cs.mtype, cs.ordering);
        fresh.s.keep_analysis = true;
        fresh.assemble(9);
        FArray1<double> a = load(n, 9), b = load(n, 9);
        SOLVE_DEFORMATION_SYSTEM(units, kept.s, kept.m.ctl, a);
        SOLVE_DEFORMATION_SYSTEM(units, fresh.s, fresh.m.ctl, b);
        EXPECT_EQ(a.vec(), b.vec());
        EXPECT_EQ(kept.s.solver.times().analyses, analyses + 1);
    }
}

TEST(SolverReuse, RepeatedFactorizationsTakeTheCheapestOrdering) {
    // A kept analysis compares orderings by the flops of the factorization;
    // a single solve takes the ordering asked for. The kept one is never
    // dearer, and both solve the system.
    rec::Units units;
    for (int ordering : {0, 2}) {
        Mesh kept(14, 9, 2, ordering), once(14, 9, 2, ordering);
        kept.s.keep_analysis = true;
        const int n = kept.m.c.neq;
        kept.assemble(5);
        once.assemble(5);
        FArray1<double> a = load(n, 5), b = load(n, 5);
        SOLVE_DEFORMATION_SYSTEM(units, kept.s, kept.m.ctl, a);
        SOLVE_DEFORMATION_SYSTEM(units, once.s, once.m.ctl, b);
        EXPECT_GT(kept.s.solver.times().flops, 0.0);
        EXPECT_LE(kept.s.solver.times().flops, once.s.solver.times().flops) << "ordering " << ordering;
        for (int i = 1; i <= n; ++i) EXPECT_NEAR(a(i), b(i), 1e-10 * (1.0 + std::abs(b(i)))) << "eq " << i;
    }
}

TEST(SolverReuse, PrescribedSetChangesTheCompressedPattern) {
    // Velocity boundary: another prescribed set keeps other rows (and
    // renumbers the columns), which is analysed afresh, even where the
    // compressed matrices happen to have the same shape.
    rec::Units units;
    Mesh kept(6, 5);
    kept.s.keep_analysis = true;
    kept.m.ctl.icon[1] = 3;
    kept.m.ctl.icon[4] = 3;
    const int n = kept.m.c.neq;
    for (int prescribed : {n, n, n - 1, 1, n / 2}) {
        Mesh fresh(6, 5);
        fresh.m.ctl.icon[1] = kept.m.ctl.icon[1];
        fresh.m.ctl.icon[4] = kept.m.ctl.icon[4];
        FArray1<double> vpres(n), w1(n), w2(n);
        vpres(prescribed) = 0.01;
        kept.assemble(prescribed);
        fresh.assemble(prescribed);
        REDUCE_PRESCRIBED_DOFS(kept.s, kept.m.ctl, vpres, w1);
        REDUCE_PRESCRIBED_DOFS(fresh.s, fresh.m.ctl, vpres, w2);
        FArray1<double> a(n - 1), b(n - 1);
        for (int i = 1, k = 0; i <= n; ++i)
            if (i != prescribed) { ++k; a(k) = b(k) = 1.0 + w1(i); }
        SOLVE_DEFORMATION_SYSTEM(units, kept.s, kept.m.ctl, a);
        SOLVE_DEFORMATION_SYSTEM(units, fresh.s, fresh.m.ctl, b);
        EXPECT_EQ(a.vec(), b.vec()) << prescribed;
    }
    EXPECT_EQ(kept.s.solver.times().analyses, 4);
}

TEST(SolverReuse, SeveralRightHandSidesAgreeWithSeparateSolves) {
    // One pass over the factor for three vectors: each solution is the
    // separate solve's up to rounding, and the same call gives the same bits.
    rec::Units units;
    for (bool keep : {false, true}) {
        Mesh one(8, 6), again(8, 6), sep(8, 6);
        one.s.keep_analysis = keep;
        const int n = one.m.c.neq;
        for (unsigned seed : {1u, 2u}) {
            one.assemble(seed);
            again.assemble(seed);
            FArray1<double> y = load(n, 1), z = load(n, 2), w = load(n, 3);
            FArray1<double> y2 = y, z2 = z, w2 = w;
            FArray1<double>* more[] = {&z, &w};
            FArray1<double>* more2[] = {&z2, &w2};
            SOLVE_DEFORMATION_SYSTEM(units, one.s, one.m.ctl, y, more);
            SOLVE_DEFORMATION_SYSTEM(units, again.s, again.m.ctl, y2, more2);
            EXPECT_EQ(y.vec(), y2.vec());
            EXPECT_EQ(z.vec(), z2.vec());
            EXPECT_EQ(w.vec(), w2.vec());
            for (int k = 1; k <= 3; ++k) {
                sep.assemble(seed);
                FArray1<double> v = load(n, k);
                SOLVE_DEFORMATION_SYSTEM(units, sep.s, sep.m.ctl, v);
                const FArray1<double>& t = k == 1 ? y : k == 2 ? z : w;
                double vmax = 0.0, dmax = 0.0;
                for (int i = 1; i <= n; ++i) {
                    vmax = std::max(vmax, std::abs(v(i)));
                    dmax = std::max(dmax, std::abs(v(i) - t(i)));
                }
                EXPECT_LE(dmax, 1e-13 * vmax) << "keep " << keep << " rhs " << k;
            }
        }
        EXPECT_EQ(one.s.solver.times().analyses, keep ? 1 : 2);
    }
}

TEST(SolverReuse, RefinementStopsWhereAStepCannotGain) {
    // On a well-conditioned system the first step brings the backward error
    // to the rounding level of the residual: a larger ipar(7) takes no
    // further step and gives the same bits.
    rec::Units units;
    std::vector<std::vector<double>> sol;
    for (int steps : {1, 2, 8}) {
        Mesh mesh(8, 6);
        mesh.m.ctl.ipar[7] = steps;
        mesh.assemble(4);
        FArray1<double> v = load(mesh.m.c.neq, 4);
        SOLVE_DEFORMATION_SYSTEM(units, mesh.s, mesh.m.ctl, v);
        sol.push_back(v.vec());
    }
    EXPECT_EQ(sol[0], sol[1]);
    EXPECT_EQ(sol[0], sol[2]);
}

TEST(SolverReuse, SeepageKeepsItsAnalysis) {
    // A strip of 2 x 6 scalar elements with the first two nodes prescribed.
    Model m;
    m.c.npm = 21;
    m.c.nem = 12;
    m.allocate();
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 2; ++i) {
            const int e = 2 * j + i + 1, n0 = 3 * j + i + 1;
            const int c[4] = {n0, n0 + 1, n0 + 4, n0 + 3};
            for (int a = 0; a < 4; ++a) m.ie(e, a + 1) = c[a];
        }
    m.ctl.ipar[12] = 1;
    m.ctl.ipar[13] = 2;
    FArray2<double> hb(m.c.npm, 4, 0.0);  // boundary table: column 2 nonzero = prescribed
    hb(1, 2) = 1.0;
    hb(2, 2) = 1.0;
    rec::Units units;
    SeepageSystem kept, fresh;
    BUILD_SEEPAGE_PATTERN(m, kept);
    BUILD_SEEPAGE_PATTERN(m, fresh);
    kept.keep_analysis = true;
    auto assemble = [&](SeepageSystem& s, double k) {
        s.aks.resize(s.nnzs);
        for (int e = 1; e <= m.c.nem; ++e)
            for (int a = 1; a <= 4; ++a)
                for (int b = 1; b <= 4; ++b) {
                    const int p = m.ie(e, a), q = m.ie(e, b);
                    ADD_SEEPAGE_ENTRY(s, s.aks, m.c.npm, p, q, p == q ? k + 0.01 * e : -k / 3.0);
                }
        for (int i = 1; i <= m.c.npm; ++i)
            for (int p = s.ias(i); p < s.ias(i + 1); ++p) {
                const int j = s.jas(p);
                if (hb(i, 2) != 0.0 || hb(j, 2) != 0.0) s.aks(p) = 0.0;
                s.jasr(p) = j - (j >= 1) - (j >= 2);
            }
    };
    for (double k : {1.0, 2.5, 7.0}) {
        assemble(kept, k);
        assemble(fresh, k);
        FArray1<double> a(19, 1.0), b(19, 1.0);
        EXPECT_EQ(SOLVE_SEEPAGE_SYSTEM(units, kept, m.ctl, a, hb), 2);
        EXPECT_EQ(SOLVE_SEEPAGE_SYSTEM(units, fresh, m.ctl, b, hb), 2);
        EXPECT_EQ(a.vec(), b.vec()) << k;
    }
    EXPECT_EQ(kept.solver.times().analyses, 1);
    release_solver(kept);
}
