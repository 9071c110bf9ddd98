// Sparse patterns, entry and product, removal of prescribed unknowns,
// compression and the direct solve pipelines.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "core/stop.hpp"
#include "io/units.hpp"
#include "model/model.hpp"
#include "sparse/deformation_system.hpp"

using namespace geo;

namespace {

// Copies an integer array into a std::vector so whole index arrays can be compared with EXPECT_EQ
// against literal lists.
std::vector<int> vec(const FArray1<int>& a) { return std::vector<int>(a.begin(), a.end()); }

// A model with only the counts the pattern builder reads.
Model make_model(int neq, int nem, int nbeam = 0, int ndm = 0, int njm = 0) {
    // All five counts are set before allocate(), which comes last so it sees their final values.
    Model m;
    m.c.neq = neq;
    m.c.nem = nem;
    m.c.nbeam = nbeam;
    m.c.ndm = ndm;
    m.c.njm = njm;
    m.allocate();
    return m;
}

// The pattern exactly as marked by an n x n coupling table: upper-triangle
// pairs of every element block and every pair of loaded unknowns.
std::set<std::pair<int, int>> reference_pattern(const Model& m) {
    std::set<std::pair<int, int>> s;
    // An equation number of 0 marks an unnumbered unknown and is skipped; p <= q keeps the upper
    // triangle, and the set merges pairs that overlapping blocks share. A block over equations
    // 1..8 gives 8 * 9 / 2 = 36 pairs.
    auto block = [&](const std::vector<int>& eq) {
        for (int p : eq)
            for (int q : eq)
                if (p != 0 && q != 0 && p <= q) s.insert({p, q});
    };
    // Quadrilaterals add blocks of 4 corners x 2 unknowns, beams 2 ends x 3, lmd blocks 4 x 2 and
    // lmj blocks 2 x 2.
    for (int e = 1; e <= m.c.nem; ++e) {
        std::vector<int> eq;
        for (int k = 1; k <= 4; ++k) for (int d = 1; d <= 2; ++d) eq.push_back(m.lm(e, k, d));
        block(eq);
    }
    for (int b = 1; b <= m.c.nbeam; ++b) {
        std::vector<int> eq;
        for (int i = 1; i <= 2; ++i) for (int d = 1; d <= 3; ++d) eq.push_back(m.lmb(b, i, d));
        block(eq);
    }
    for (int k = 1; k <= m.c.ndm; ++k) {
        std::vector<int> eq;
        for (int c = 1; c <= 4; ++c) for (int d = 1; d <= 2; ++d) eq.push_back(m.lmd(k, c, d));
        block(eq);
    }
    for (int k = 1; k <= m.c.njm; ++k) {
        std::vector<int> eq;
        for (int c = 1; c <= 2; ++c) for (int d = 1; d <= 2; ++d) eq.push_back(m.lmj(k, c, d));
        block(eq);
    }
    return s;
}

// Walks the 1-based CSR arrays, row i spanning iad(i) to iad(i+1) - 1, and collects every stored
// (row, column) pair; a column stored twice in a row would collapse here, which
// expect_sorted_upper catches.
std::set<std::pair<int, int>> stored(const DeformationSystem& s) {
    std::set<std::pair<int, int>> r;
    for (int i = 1; i <= s.neq; ++i)
        for (int k = s.iad(i); k < s.iad(i + 1); ++k) r.insert({i, s.jad(k)});
    return r;
}

// Checks the layout: offsets start at 1 and end at nnz + 1, every column is on or above the
// diagonal, and columns strictly increase within a row, which also rules out duplicates. A failed
// ASSERT ends only this helper, not the calling test.
void expect_sorted_upper(const DeformationSystem& s) {
    ASSERT_EQ(s.iad(1), 1);
    ASSERT_EQ(s.iad(s.neq + 1), s.nnz + 1);
    for (int i = 1; i <= s.neq; ++i)
        for (int k = s.iad(i); k < s.iad(i + 1); ++k) {
            EXPECT_GE(s.jad(k), i);
            if (k > s.iad(i)) { EXPECT_GT(s.jad(k), s.jad(k - 1)); }
        }
}

// One quadrilateral with its 8 equations numbered 1..8 (corner k, x then y).
void set_quad(Model& m, int e, std::array<int, 8> eq) {
    // Entry eq[2(k-1) + d - 1] goes to corner k, direction d; for corner 3 and d = 2 that is
    // eq[5], the sixth number.
    for (int k = 1; k <= 4; ++k)
        for (int d = 1; d <= 2; ++d) m.lm(e, k, d) = eq[2 * (k - 1) + d - 1];
}

}  // namespace

// Row i holds columns i..8, so row lengths run 8, 7, ..., 1 and the offsets are 1, 9, 16, 22, 27,
// 31, 34, 36, 37, 36 entries in all.
TEST(SparsePattern, OneQuadrilateralFullBlock) {
    Model m = make_model(8, 1);
    set_quad(m, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    DeformationSystem s;
    // The builder returns the stored count, the same value as s.nnz.
    EXPECT_EQ(BUILD_DEFORMATION_PATTERN(m, s), 36);
    EXPECT_EQ(s.nnz, 36);
    EXPECT_EQ(vec(s.iad), (std::vector<int>{1, 9, 16, 22, 27, 31, 34, 36, 37}));
    for (int i = 1; i <= 8; ++i)
        for (int k = s.iad(i); k < s.iad(i + 1); ++k) EXPECT_EQ(s.jad(k), i + (k - s.iad(i)));
    // jadr is sized like jad, one renumbered column per stored entry.
    EXPECT_EQ(s.jadr.size(), 36);
}

TEST(SparsePattern, LoadsCoupleNothingAndEmptyRowsStay) {
    // Two quadrilaterals sharing an edge over the equations 1..12; equations
    // 13 and 14 belong to no element.
    Model m = make_model(14, 2);
    set_quad(m, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    // Element 2 shares equations 3, 4, 5 and 6 with element 1, so the union is smaller than two
    // full 36-entry blocks.
    set_quad(m, 2, {3, 4, 9, 10, 11, 12, 5, 6});
    DeformationSystem plain;
    BUILD_DEFORMATION_PATTERN(m, plain);
    EXPECT_EQ(stored(plain), reference_pattern(m));
    // Equal consecutive offsets mean a row with no stored entry; the final offset is read at index
    // neq + 1 = 15.
    EXPECT_EQ(plain.iad(14), plain.iad(13));  // empty rows 13, 14
    EXPECT_EQ(plain.iad(15), plain.iad(14));
    // Loads of every analysis leave the pattern as the elements make it (the
    // static penalty normalisation is applied through the factor; the body
    // force is run state, which the builder does not even take).
    m.load1(2) = -1.0;
    // Loads go on a coupled row (2), both empty rows (13, 14) and row 12, so a pattern that
    // coupled loaded unknowns would differ from plain.
    m.load1(13) = 5.0;
    m.load1(12) = -9.8;
    m.load2(14) = 1.0;
    // The same pattern is expected for each icon(1) tried, a negative one included, and a rebuild
    // must return the same count.
    for (int icon1 : {3, 4, -4}) {
        m.ctl.icon[1] = icon1;
        DeformationSystem s;
        BUILD_DEFORMATION_PATTERN(m, s);
        expect_sorted_upper(s);
        EXPECT_EQ(stored(s), stored(plain));
        EXPECT_EQ(REBUILD_DEFORMATION_PATTERN(m, s), plain.nnz);
    }
}

TEST(SparsePattern, RandomModelsMatchCouplingTable) {
    // A fixed seed makes each of the 30 trials repeatable.
    std::mt19937 rng(12345);
    for (int trial = 0; trial < 30; ++trial) {
        // neq grows from 20 to 223 and the element count from 10 to 39, with 3 beams and 2 of each
        // lmd and lmj block.
        const int neq = 20 + trial * 7;
        Model m = make_model(neq, 10 + trial, 3, 2, 2);
        std::uniform_int_distribution<int> eq(0, neq);  // 0 = constrained
        for (int e = 1; e <= m.c.nem; ++e)
            for (int k = 1; k <= 4; ++k) for (int d = 1; d <= 2; ++d) m.lm(e, k, d) = eq(rng);
        for (int b = 1; b <= 3; ++b)
            for (int i = 1; i <= 2; ++i) for (int d = 1; d <= 3; ++d) m.lmb(b, i, d) = eq(rng);
        for (int k = 1; k <= 2; ++k) {
            for (int c = 1; c <= 4; ++c) for (int d = 1; d <= 2; ++d) m.lmd(k, c, d) = eq(rng);
            for (int c = 1; c <= 2; ++c) for (int d = 1; d <= 2; ++d) m.lmj(k, c, d) = eq(rng);
        }
        // icon(1) is 4 on every third trial and 3 otherwise; the loop places between 0 and 8
        // rounds of loads, possibly on the same equation twice.
        m.ctl.icon[1] = (trial % 3 == 0) ? 4 : 3;
        std::uniform_int_distribution<int> pick(1, neq);
        for (int l = 0; l < trial % 9; ++l) {
            m.load1(pick(rng)) = 1.0;
            m.load1(pick(rng)) = -1.0;
            m.load2(pick(rng)) = 0.5;
        }
        DeformationSystem s;
        BUILD_DEFORMATION_PATTERN(m, s);
        expect_sorted_upper(s);
        EXPECT_EQ(stored(s), reference_pattern(m)) << "trial " << trial;
        // The stored count equals the reference size, so no pair is stored twice.
        EXPECT_EQ(s.nnz, static_cast<long>(reference_pattern(m).size()));
        // A rebuild after a load change takes the new couplings.
        m.load1(1) = 3.0;
        m.load1(neq) = 3.0;
        // Rebuilding after setting loads on the first and last equations must still match the
        // coupling table and return the new stored count.
        const long rebuilt = REBUILD_DEFORMATION_PATTERN(m, s);
        EXPECT_EQ(stored(s), reference_pattern(m));
        EXPECT_EQ(rebuilt, s.nnz);
    }
}

TEST(SparsePattern, EquationOutsideRangeStops) {
    Model m = make_model(8, 1);
    // Equation 9 exceeds neq = 8, so the build stops with RunStop.
    set_quad(m, 1, {1, 2, 3, 4, 5, 6, 7, 9});
    DeformationSystem s;
    EXPECT_THROW(BUILD_DEFORMATION_PATTERN(m, s), RunStop);
}

TEST(SparsePattern, SeepageQuadAndTriangle) {
    Model m;
    m.c.npm = 5;
    m.c.nem = 1;
    m.allocate();
    // Corner a of the element is node a + 1, so node 1 belongs to no element.
    for (int a = 1; a <= 4; ++a) m.ie(1, a) = a + 1;
    SeepageSystem s;
    // Nodes 2..5 are all coupled; their upper rows hold 4, 3, 2 and 1 entries, 10 in all, and row
    // 1 stays empty.
    EXPECT_EQ(BUILD_SEEPAGE_PATTERN(m, s), 10);
    EXPECT_EQ(s.nnzs, 10);
    EXPECT_EQ(vec(s.ias), (std::vector<int>{1, 1, 5, 8, 10, 11}));  // node 1 unused
    EXPECT_EQ(vec(s.jas), (std::vector<int>{2, 3, 4, 5, 3, 4, 5, 4, 5, 5}));
    // With the fourth corner repeating the first, three distinct nodes remain, giving 3 + 2 + 1 =
    // 6 entries.
    m.ie(1, 4) = m.ie(1, 1);  // triangle
    EXPECT_EQ(BUILD_SEEPAGE_PATTERN(m, s), 6);
    // A zero node number in the connectivity stops the build.
    m.ie(1, 2) = 0;
    EXPECT_THROW(BUILD_SEEPAGE_PATTERN(m, s), RunStop);
}

TEST(SparseOps, AddEntryStoresOnlyUpperPatternEntries) {
    Model m = make_model(10, 1);
    // Rows 5 and 6 get no stored entry, so any add addressed to them must be dropped.
    set_quad(m, 1, {1, 2, 3, 4, 7, 8, 9, 10});  // 5, 6 untouched
    DeformationSystem s;
    BUILD_DEFORMATION_PATTERN(m, s);
    FArray1<double> a(s.nnz);
    ADD_DEFORMATION_ENTRY(s, a, 10, 3, 9, 1.5);
    // Adds to the same entry accumulate: 1.5 + 0.25 = 1.75, checked below.
    ADD_DEFORMATION_ENTRY(s, a, 10, 3, 9, 0.25);
    ADD_DEFORMATION_ENTRY(s, a, 10, 10, 10, 2.0);
    double before = 0;
    for (double v : a) before += v;
    // Ignored: below the diagonal, outside 1..n, not stored, n smaller than i.
    ADD_DEFORMATION_ENTRY(s, a, 10, 9, 3, 100.0);
    ADD_DEFORMATION_ENTRY(s, a, 10, 0, 3, 100.0);
    ADD_DEFORMATION_ENTRY(s, a, 10, 3, 11, 100.0);
    ADD_DEFORMATION_ENTRY(s, a, 10, 3, 5, 100.0);
    ADD_DEFORMATION_ENTRY(s, a, 10, 5, 5, 100.0);
    // Each rejected call would add 100 to the sum, so equal sums before and after show none of the
    // six changed any entry.
    ADD_DEFORMATION_ENTRY(s, a, 8, 3, 9, 100.0);
    double after = 0;
    for (double v : a) after += v;
    EXPECT_EQ(before, after);
    int k39 = -1;
    for (int k = s.iad(3); k < s.iad(4); ++k) if (s.jad(k) == 9) k39 = k;
    ASSERT_GT(k39, 0);
    EXPECT_EQ(a(k39), 1.75);
    // Row 10 holds only its diagonal and is the last row, so its entry sits at index nnz.
    EXPECT_EQ(a(s.nnz), 2.0);  // (10,10) is the last entry
}

TEST(SparseOps, SymmetricProductMatchesDenseMatrix) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> val(-1.0, 1.0);
    Model m = make_model(30, 12);
    std::uniform_int_distribution<int> eq(0, 30);
    for (int e = 1; e <= 12; ++e)
        for (int k = 1; k <= 4; ++k) for (int d = 1; d <= 2; ++d) m.lm(e, k, d) = eq(rng);
    DeformationSystem s;
    BUILD_DEFORMATION_PATTERN(m, s);
    FArray1<double> a(s.nnz);
    // dense is 31 x 31 so indices 1..30 are used directly; each stored entry is mirrored to form
    // the full symmetric matrix the upper triangle stands for.
    std::vector<std::vector<double>> dense(31, std::vector<double>(31, 0.0));
    for (int i = 1; i <= 30; ++i)
        for (int k = s.iad(i); k < s.iad(i + 1); ++k) {
            a(k) = val(rng);
            dense[i][s.jad(k)] = dense[s.jad(k)][i] = a(k);
        }
    FArray1<double> x(30), y;
    // An all-zero x must give only zeros.
    MULTIPLY_DEFORMATION_MATRIX(s, x, 30, a, y);
    for (double v : y) EXPECT_EQ(v, 0.0);
    // Multiplying by unit vector e_col yields column col of the full symmetric matrix, so both the
    // stored upper part and its mirror are checked bitwise.
    for (int col = 1; col <= 30; ++col) {  // unit vectors give the columns
        x.fill(0.0);
        x(col) = 1.0;
        MULTIPLY_DEFORMATION_MATRIX(s, x, 30, a, y);
        for (int i = 1; i <= 30; ++i) EXPECT_EQ(y(i), dense[i][col]);
    }
    // Every fourth component of x is zero, x(4) among them.
    for (int i = 1; i <= 30; ++i) x(i) = (i % 4 == 0) ? 0.0 : val(rng);
    // An infinite entry (4, j) must not reach y(j) through x(4) = 0.0.
    int kz = 0;
    // The first off-diagonal entry of row 4 is taken; ASSERT_GT stops the test if the random
    // pattern left row 4 without one.
    for (int k = s.iad(4); k < s.iad(5); ++k) if (s.jad(k) != 4) { kz = k; break; }
    ASSERT_GT(kz, 0);
    // In IEEE arithmetic infinity times 0.0 is NaN, so y(j) stays finite only if the term from the
    // zero x(4) is never formed; the reference treats the entry as 0.0.
    a(kz) = std::numeric_limits<double>::infinity();
    dense[4][s.jad(kz)] = dense[s.jad(kz)][4] = 0.0;
    MULTIPLY_DEFORMATION_MATRIX(s, x, 30, a, y);
    for (int i = 1; i <= 30; ++i) {
        if (i == 4) continue;  // row 4 multiplies the infinity by x(j)
        double ref = 0;
        for (int j = 1; j <= 30; ++j) ref += dense[i][j] * x(j);
        EXPECT_NEAR(y(i), ref, 1e-12) << i;
    }
    // The product may overwrite its own operand.
    FArray1<double> z = x;
    // Passing z as both operand and result must give the bits of the earlier call that wrote into
    // a separate y.
    MULTIPLY_DEFORMATION_MATRIX(s, z, 30, a, z);
    for (int i = 1; i <= 30; ++i) EXPECT_EQ(z(i), y(i)) << i;
}

namespace {
// neq = 3, full upper pattern, ad = (4, 1, 0 | 3, 2 | 5).
struct Example3 {
    // Three equations, no elements and one lmj block, which alone makes the full 3 x 3 upper
    // pattern.
    Model m = make_model(3, 0, 0, 0, 1);
    DeformationSystem s;
    FArray1<double> vpres{3};
    Example3() {
        // All four lmj slots are zeroed first, so slot (2, 2) stays unnumbered and only equations
        // 1, 2, 3 form the block.
        for (int c = 1; c <= 2; ++c) for (int d = 1; d <= 2; ++d) m.lmj(1, c, d) = 0;
        m.lmj(1, 1, 1) = 1; m.lmj(1, 1, 2) = 2; m.lmj(1, 2, 1) = 3;
        BUILD_DEFORMATION_PATTERN(m, s);
        // Row by row: (1,1) = 4, (1,2) = 1, (1,3) = 0, (2,2) = 3, (2,3) = 2, (3,3) = 5.
        s.ad.vec() = {4, 1, 0, 3, 2, 5};
        vpres(2) = 0.5;
    }
};
}  // namespace

TEST(SparseReduce, WorkedExampleAndCompression) {
    Example3 ex;
    ASSERT_EQ(ex.s.nnz, 6);
    ex.m.ctl.icon[1] = 3;
    ex.m.ctl.icon[4] = -3;
    FArray1<double> w(3);
    w(1) = 7.0;  // overwritten with vpres
    int mcount = REDUCE_PRESCRIBED_DOFS(ex.s, ex.m.ctl, ex.vpres, w);
    EXPECT_EQ(mcount, 1);
    // Each w(i) is -K(i,2) * 0.5 with K(1,2) = 1, K(2,2) = 3 and K(3,2) = 2, giving -0.5, -1.5,
    // -1.0; the earlier 7.0 does not survive.
    EXPECT_EQ(w.vec(), (std::vector<double>{-0.5, -1.5, -1.0}));
    // Row and column 2 are zeroed in ad, while adk keeps the values from before the reduction.
    EXPECT_EQ(ex.s.ad.vec(), (std::vector<double>{4, 0, 0, 0, 0, 5}));
    EXPECT_EQ(ex.s.adk.vec(), (std::vector<double>{4, 1, 0, 3, 2, 5}));
    // Columns are renumbered past the prescribed one: column 1 stays 1, column 2 maps to 1 and
    // column 3 to 2.
    EXPECT_EQ(vec(ex.s.jadr), (std::vector<int>{1, 1, 2, 1, 2, 2}));
    CompressedMatrix cm = COMPRESS_DEFORMATION_CSR(ex.s, ex.m.ctl);
    EXPECT_EQ(cm.n, 2);
    // Only the nonzero entries (1,1) = 4 and (3,3) = 5 survive, as rows 1 and 2; the stored 0.0 at
    // (1,3) is dropped.
    EXPECT_EQ(cm.nnz, 2);
    EXPECT_EQ(cm.ia, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(cm.ja, (std::vector<int>{1, 2}));
    EXPECT_EQ(cm.a, (std::vector<double>{4, 5}));
    EXPECT_TRUE(ex.s.ad.empty());  // consumed
}

TEST(SparseReduce, NothingPrescribedAndDynamicForm) {
    {
        Example3 ex;
        ex.vpres.fill(0.0);
        FArray1<double> w(3, 9.0);
        EXPECT_EQ(REDUCE_PRESCRIBED_DOFS(ex.s, ex.m.ctl, ex.vpres, w), 0);
        // With every prescribed value 0.0, w must be cleared to +0.0; a product -K * 0.0 with
        // positive K would give -0.0, which the signbit check rejects.
        for (double v : w) { EXPECT_EQ(v, 0.0); EXPECT_FALSE(std::signbit(v)); }
        EXPECT_EQ(ex.s.ad.vec(), (std::vector<double>{4, 1, 0, 3, 2, 5}));
        // With nothing prescribed adk is a plain copy and jadr equals jad.
        EXPECT_EQ(ex.s.adk.vec(), ex.s.ad.vec());
        EXPECT_EQ(vec(ex.s.jadr), vec(ex.s.jad));
    }
    {
        // Dynamic: w keeps the step's prescribed value (2.0, not vpres) and adk is untouched.
        Example3 ex;
        ex.m.ctl.icon[1] = -5;
        FArray1<double> w(3);
        w(2) = 2.0;
        EXPECT_EQ(REDUCE_PRESCRIBED_DOFS(ex.s, ex.m.ctl, ex.vpres, w), 1);
        // Each w(i) is -K(i,2) * 2.0: -1 * 2, -3 * 2 and -2 * 2.
        EXPECT_EQ(w.vec(), (std::vector<double>{-2.0, -6.0, -4.0}));
        EXPECT_TRUE(ex.s.adk.empty());
    }
}

namespace {

// A 1-D chain of n unknowns: every neighbouring pair is one edge-resistance
// block, so the pattern is tridiagonal.
struct Chain {
    Model m;
    DeformationSystem s;
    // Block k numbers unknown k at its first end and k + 1 at its second, so each of the n - 1
    // blocks couples only neighbours.
    explicit Chain(int n) : m(make_model(n, 0, 0, 0, n - 1)) {
        for (int k = 1; k < n; ++k) {
            m.lmj(k, 1, 1) = k;
            m.lmj(k, 2, 1) = k + 1;
        }
        m.ctl.ipar[13] = 2;
        m.ctl.ipar[12] = 1;
        BUILD_DEFORMATION_PATTERN(m, s);
    }
    // Stores the upper triangle of the dense symmetric matrix K (1-based).
    void assemble(const std::vector<std::vector<double>>& K) {
        // ad is sized to the pattern; K is 1-based with row 0 unused, and only nonzero upper
        // entries are added.
        s.ad.resize(s.nnz);
        for (int i = 1; i < static_cast<int>(K.size()); ++i)
            for (int j = i; j < static_cast<int>(K.size()); ++j)
                if (K[i][j] != 0.0) ADD_DEFORMATION_ENTRY(s, s.ad, s.neq, i, j, K[i][j]);
    }
};

std::vector<std::vector<double>> tridiag(int n, double diag, double off) {
    std::vector<std::vector<double>> K(n + 1, std::vector<double>(n + 1, 0.0));
    for (int i = 1; i <= n; ++i) {
        // The 0.01 * i term makes each diagonal differ; for diag = 4 and n = 200 it runs from 4.01
        // to 6.0.
        K[i][i] = diag + 0.01 * i;
        if (i < n) K[i][i + 1] = K[i + 1][i] = off;
    }
    return K;
}

// Returns the 2-norm ratio ||b - K_rr x|| / ||b||, where K_rr keeps only the listed rows and
// columns and x is numbered 1..rows.size() in that reduced order.
double rel_residual(const std::vector<std::vector<double>>& K, const std::vector<int>& rows,
                    const FArray1<double>& x, const std::vector<double>& b) {
    double rn = 0, bn = 0;
    for (std::size_t a = 0; a < rows.size(); ++a) {
        double r = b[a];
        for (std::size_t c = 0; c < rows.size(); ++c) r -= K[rows[a]][rows[c]] * x(static_cast<long>(c) + 1);
        rn += r * r;
        bn += b[a] * b[a];
    }
    return std::sqrt(rn / bn);
}

}  // namespace

TEST(SparseSolve, DefinitAndIndefiniteSystemsByResidual) {
    struct Case { int mtype; double diag, off; int refine; };
    // Cases: a diagonally dominant matrix as definite and as indefinite type; diag 0.5 with off
    // 1.0, which is not dominant; a negative diagonal with two refinement steps; and a negative
    // refinement count.
    for (Case cs : {Case{2, 4.0, -1.0, 0}, Case{-2, 4.0, -1.0, 0}, Case{-2, 0.5, 1.0, 0},
                    Case{-2, -3.0, 1.0, 2}, Case{2, 4.0, -1.0, -2}}) {
        const int n = 200;
        Chain ch(n);
        auto K = tridiag(n, cs.diag, cs.off);
        // Only cases with diag < 1 flip the middle entry: at n / 2 = 100, 0.5 + 1.0 = 1.5 becomes
        // -1.5, and -3 + 1.0 = -2 becomes 2.
        if (cs.mtype == -2 && cs.diag < 1.0) K[n / 2][n / 2] = -K[n / 2][n / 2];  // negative pivots
        ch.assemble(K);
        ch.m.ctl.ipar[13] = cs.mtype;
        ch.m.ctl.ipar[1] = 1;
        ch.m.ctl.ipar[7] = cs.refine;
        FArray1<double> rhs(n);
        std::vector<double> b(n);
        for (int i = 1; i <= n; ++i) rhs(i) = b[i - 1] = std::sin(0.1 * i) + 1.0;
        rec::Units units;
        SOLVE_DEFORMATION_SYSTEM(units, ch.s, ch.m.ctl, rhs);
        // The solve consumes ad, leaving it empty.
        EXPECT_TRUE(ch.s.ad.empty());
        std::vector<int> rows(n);
        for (int i = 0; i < n; ++i) rows[i] = i + 1;
        EXPECT_LT(rel_residual(K, rows, rhs, b), 1e-13) << cs.mtype << " " << cs.diag;
    }
}

TEST(SparseSolve, ReducedSystemSkipsPrescribedAndCancelledEntries) {
    // Prescribe equations 3 and 7 of a chain of 10; an entry that cancelled
    // to exact 0.0 inside a row is dropped without changing the result.
    const int n = 10;
    Chain ch(n);
    auto K = tridiag(n, 4.0, -1.0);
    ch.assemble(K);
    // K(5,6) was -1, so adding 1.0 leaves an exact 0.0 inside the stored pattern; the dense copy
    // is set to match.
    ADD_DEFORMATION_ENTRY(ch.s, ch.s.ad, n, 5, 6, 1.0);  // K(5,6) = -1 + 1 = 0
    K[5][6] = K[6][5] = 0.0;
    ch.m.ctl.icon[1] = 3;
    ch.m.ctl.icon[4] = 3;
    FArray1<double> vpres(n), load1(n);
    vpres(3) = 0.25;
    vpres(7) = -0.5;
    // The return value counts the prescribed equations, here 2.
    EXPECT_EQ(REDUCE_PRESCRIBED_DOFS(ch.s, ch.m.ctl, vpres, load1), 2);
    // Reduced unknown a maps back to equation rows[a - 1], the eight equations other than 3 and 7,
    // in order.
    std::vector<int> rows{1, 2, 4, 5, 6, 8, 9, 10};
    FArray1<double> rhs(8);
    std::vector<double> b(8);
    // load1 carries -K(:,P) vpres(P): row 2 gets 1 - (-1)(0.25) = 1.25 and row 6 gets 1 -
    // (-1)(-0.5) = 0.5.
    for (int a = 0; a < 8; ++a) rhs(a + 1) = b[a] = 1.0 + load1(rows[a]);
    // b includes -K(:,P) vpres(P): check b against the dense product too.
    for (int a = 0; a < 8; ++a)
        EXPECT_DOUBLE_EQ(b[a], 1.0 - K[rows[a]][3] * 0.25 - K[rows[a]][7] * -0.5);
    rec::Units units;
    SOLVE_DEFORMATION_SYSTEM(units, ch.s, ch.m.ctl, rhs);
    EXPECT_LT(rel_residual(K, rows, rhs, b), 1e-14);
}

TEST(SparseSolve, RepeatedSolvesAreIndependent) {
    const int n = 50;
    rec::Units units;
    Chain ch(n);
    FArray1<double> first(n), second(n), fresh(n);
    auto K1 = tridiag(n, 4.0, -1.0), K2 = tridiag(n, 9.0, 2.0);
    ch.assemble(K1);
    first.fill(1.0);
    SOLVE_DEFORMATION_SYSTEM(units, ch.s, ch.m.ctl, first);
    // Reassembling the same Chain replaces the values with K2 on the unchanged pattern.
    ch.assemble(K2);
    second.fill(1.0);
    SOLVE_DEFORMATION_SYSTEM(units, ch.s, ch.m.ctl, second);
    Chain other(n);
    other.assemble(K2);
    fresh.fill(1.0);
    SOLVE_DEFORMATION_SYSTEM(units, other.s, other.m.ctl, fresh);
    // The second solve must match a solve on a new Chain bit for bit, so nothing from the first
    // solve carries over.
    EXPECT_EQ(second.vec(), fresh.vec());
    EXPECT_NE(first.vec(), second.vec());
}

TEST(SparseSolve, FailedPhaseReportsOnConsoleAndStops) {
    struct Case { int mtype; double pivot; };
    for (Case cs : {Case{2, 0.0}, Case{2, -1.0}, Case{-2, 0.0}}) {
        // Equation 3 of a diagonal system has a zero or negative pivot.
        Chain ch(4);
        std::vector<std::vector<double>> K(5, std::vector<double>(5, 0.0));
        // Identity diagonal; adding pivot - 1.0 to entry (3,3) then makes that entry exactly the
        // pivot.
        for (int i = 1; i <= 4; ++i) K[i][i] = 1.0;
        ch.assemble(K);
        // The pivot lives in a row kept by the compression (through a cancelled
        // coupling the row would be dropped), so store it with a neighbour.
        ADD_DEFORMATION_ENTRY(ch.s, ch.s.ad, 4, 3, 3, cs.pivot - 1.0);
        ADD_DEFORMATION_ENTRY(ch.s, ch.s.ad, 4, 3, 4, 1e-300);
        ch.m.ctl.ipar[13] = cs.mtype;
        FArray1<double> rhs(4, 1.0);
        rec::Units units;
        testing::internal::CaptureStdout();
        // status stays -1 unless RunStop is thrown, so the check below also fails when the solve
        // succeeds.
        int status = -1;
        try {
            SOLVE_DEFORMATION_SYSTEM(units, ch.s, ch.m.ctl, rhs);
        } catch (const RunStop& e) {
            status = e.status();
            // The explanation also goes to standard error (the main program
            // prints the message).
            const std::string why = e.what();
            // rfind(text, 0) == 0 tests that the message starts with the text.
            EXPECT_EQ(why.rfind("pardiso error 2 (code -4): The stiffness matrix is singular", 0), 0u) << why;
            EXPECT_NE(why.find("equation 3"), std::string::npos) << why;
        }
        // Flushing the units before reading the captured stream moves any buffered console output
        // into out.
        units.flush_all();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 1) << cs.mtype << " " << cs.pivot;
        EXPECT_EQ(out.rfind("pardiso error 2\n", 0), 0u) << out;
        EXPECT_NE(out.find("-4"), std::string::npos) << out;
    }
}

TEST(SparseSolve, SeepageFreeNodeMap) {
    // Eight nodes on a strip of three elements; nodes 3 and 7 prescribed.
    Model m;
    m.c.npm = 8;
    // Each quad shares an edge with the next: nodes 3-4 with the second and 5-6 with the third.
    m.c.nem = 3;
    m.allocate();
    int quads[3][4] = {{1, 2, 4, 3}, {3, 4, 6, 5}, {5, 6, 8, 7}};
    for (int e = 0; e < 3; ++e) for (int a = 0; a < 4; ++a) m.ie(e + 1, a + 1) = quads[e][a];
    m.ctl.ipar[12] = 1;
    m.ctl.ipar[13] = 2;
    FArray2<double> hb(8, 4, 0.0);  // boundary table: column 2 nonzero = prescribed
    SeepageSystem s;
    BUILD_SEEPAGE_PATTERN(m, s);
    auto assemble = [&]() {
        s.aks.resize(s.nnzs);
        for (int e = 1; e <= 3; ++e)
            for (int a = 1; a <= 4; ++a)
                for (int b = 1; b <= 4; ++b) {
                    int p = m.ie(e, a), q = m.ie(e, b);
                    ADD_SEEPAGE_ENTRY(s, s.aks, 8, p, q, p == q ? 3.0 : -0.5);
                }
    };
    rec::Units units;
    // No prescribed node: identity map, jasr = jas.
    assemble();
    // With nothing prescribed the reduced column map is the plain column array.
    s.jasr = s.jas;
    FArray1<double> rhs(8, 1.0);
    // The return value counts prescribed nodes, 0 here, and ifree lists the free nodes in order.
    EXPECT_EQ(SOLVE_SEEPAGE_SYSTEM(units, s, m.ctl, rhs, hb), 0);
    EXPECT_EQ(vec(s.ifree), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(s.aks.empty());
    // Nodes 3 and 7 prescribed: zero their rows and columns, renumber.
    assemble();
    hb(3, 2) = 1.0;
    hb(7, 2) = 1.0;
    for (int i = 1; i <= 8; ++i)
        for (int k = s.ias(i); k < s.ias(i + 1); ++k) {
            int j = s.jas(k);
            if (hb(i, 2) != 0.0 || hb(j, 2) != 0.0) s.aks(k) = 0.0;
            // Each column drops by the number of prescribed nodes at or below it: j = 8 becomes 6
            // and j = 4 becomes 3.
            s.jasr(k) = j - (j >= 3) - (j >= 7);
        }
    // rhs2 holds one value per free node, 8 - 2 = 6.
    FArray1<double> rhs2(6, 1.0);
    EXPECT_EQ(SOLVE_SEEPAGE_SYSTEM(units, s, m.ctl, rhs2, hb), 2);
    EXPECT_EQ(vec(s.ifree), (std::vector<int>{1, 2, 4, 5, 6, 8}));
    for (double v : rhs2) EXPECT_TRUE(std::isfinite(v) && v > 0.0);
}

TEST(SparseSolve, SolverParameterCheck) {
    Controls ctl;
    ctl.ipar[12] = 1;
    ctl.ipar[13] = 2;
    // The second argument is the record number that appears in the messages checked below.
    EXPECT_NO_THROW(check_solver_parameters(ctl, 20));
    ctl.ipar[13] = -2;
    ctl.ipar[5] = 2;
    EXPECT_NO_THROW(check_solver_parameters(ctl, 20));
    // An ordering the solver lacks is not read while ipar(1) = 0 (defaults);
    // a negative refinement count asks for extended-precision residuals.
    ctl.ipar[2] = 999;
    ctl.ipar[7] = -2;
    EXPECT_NO_THROW(check_solver_parameters(ctl, 20));
    // With ipar(1) = 1 the ordering is read, and the value 3 passes.
    ctl.ipar[1] = 1;
    ctl.ipar[2] = 3;
    EXPECT_NO_THROW(check_solver_parameters(ctl, 20));
    struct Bad { int k, v; const char* cols; };
    // Each parameter spans three columns, ipar(k) in columns 3k - 2 to 3k: k = 12 gives 34-36, 13
    // gives 37-39, 5 gives 13-15 and 2 gives 4-6.
    for (Bad b : {Bad{12, 2, "34-36"}, Bad{12, 0, "34-36"}, Bad{13, 11, "37-39"}, Bad{13, 1, "37-39"},
                  Bad{5, 1, "13-15"}, Bad{2, 999, "4-6"}, Bad{2, 1, "4-6"}, Bad{2, -1, "4-6"}}) {
        // Each case changes one value of the accepted controls, where ipar(1) = 1, so the ordering
        // values 999, 1 and -1 are read and rejected.
        Controls c2 = ctl;
        c2.ipar[b.k] = b.v;
        try {
            check_solver_parameters(c2, 20);
            // Reached only when no RunStop is thrown.
            ADD_FAILURE() << "accepted ipar(" << b.k << ") = " << b.v;
        } catch (const RunStop& e) {
            // Parameter errors stop with status 2, unlike the solver failure above, which stops
            // with 1.
            EXPECT_EQ(e.status(), 2);
            const std::string want = "\"2dyouso.dat\", record 20 (solver parameters): ipar(" + std::to_string(b.k) +
                                     ") (columns " + b.cols + ") is " + std::to_string(b.v) + "; ";
            EXPECT_NE(std::string(e.what()).find(want), std::string::npos) << e.what();
        }
    }
}
