// Soil-water model, seepage matrices and products against hand calculation:
// Se, capacity and conductivity of van Genuchten-Mualem soils, the one-element
// K, C and gravity flux of a unit square and of a triangle, the theta
// combination, the symmetric products and the independence of the parallel
// loops from the thread count.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "seepage/seepage.hpp"

using namespace geo;

namespace {

// One material, `nem` elements on the given corners, coordinates xy.
Model make_model(int npm, const std::vector<std::array<int, 4>>& elems, const std::vector<double>& xy, int ng) {
    Model m;
    m.c.npm = npm;
    m.c.nem = static_cast<int>(elems.size());
    m.c.nmat = 1;
    m.c.nstep = 1;
    m.c.derive();
    m.allocate();
    for (int e = 1; e <= m.c.nem; ++e) {
        for (int a = 1; a <= 4; ++a) m.ie(e, a) = elems[e - 1][a - 1];
        m.ie(e, 5) = 1;
    }
    for (std::size_t k = 0; k < xy.size(); ++k) m.xy(static_cast<long>(k) + 1) = xy[k];
    m.p.ngauss = ng;
    m.ks(1) = 2.0;
    m.Ss(1) = 0.3;
    m.SIs(1) = 0.4;
    m.SIr(1) = 0.1;
    m.Alf(1) = 1.0;
    m.n(1) = 2.0;
    return m;
}

// Value of the stored entry (i, j), i <= j, of M on the pattern of sys.
double entry(const SeepageSystem& s, const FArray1<double>& M, int i, int j) {
    for (int k = s.ias(i); k < s.ias(i + 1); ++k)
        if (s.jas(k) == j) return M(k);
    return std::nan("");
}

struct Fixture {
    Model m;
    SeepageSystem sys;
    SeepageState st;
    rec::Units units;
    explicit Fixture(Model mm) : m(std::move(mm)) {
        BUILD_SEEPAGE_PATTERN(m, sys);
        build_seepage_pattern_index(m, sys, st.index);
        build_seepage_geometry(m, m.xy, st.geometry, units[isout]);
    }
    void state(const FArray1<double>& h) {
        CALC_GAUSS_SE(m, h, st.gauss);
        CALCFAI(m, st.gauss);
        CALK(m, st.gauss);
    }
};

}  // namespace

// Se, fai and k at the centre of one element whose nodes share the head h.
TEST(SeepageSoilWater, HandValues) {
    struct Case {
        double h, alf, n, ks, sis, sir;
        double se, fai, k;
    };
    const Case cases[] = {
        // saturated: Se = 1, fai = 0, k = ks
        {2.5, 1.0, 2.0, 2.0, 0.4, 0.1, 1.0, 0.0, 2.0},
        // h = 0: Se = 1 (not h > 0, but the formula gives 1), k = ks (h >= 0)
        {0.0, 1.0, 2.0, 2.0, 0.4, 0.1, 1.0, 0.0, 2.0},
        // h = -1, Alf = 1, n = 2 (mv = 0.5): Se = 2^-0.5, p = Se^2 = 0.5,
        // fai = 0.3 * 0.5 * 0.5^0.5, k = 2 Se^0.5 (1 - 0.5^0.5)^2
        {-1.0, 1.0, 2.0, 2.0, 0.4, 0.1, 0.7071067811865476, 0.10606601717798216, 0.1442750157557016},
        // h = -10, Alf = 0.05, n = 1.6 (mv = 0.375): Se = (1 + 0.5^1.6)^-0.375
        {-10.0, 0.05, 1.6, 1e-3, 0.45, 0.05, 0.8986088668475222, 0.005349614415700465, 0.00015713440496403156},
        // the soil of the infiltration benchmark at h = -75 cm
        {-75.0, 0.0335, 2.0, 0.00922, 0.368, 0.102, 0.3697961800240348, 0.0011321912024085453,
         2.81738710411742e-05},
    };
    for (const Case& c : cases) {
        Fixture f(make_model(4, {{1, 2, 3, 4}}, {0, 0, 1, 0, 1, 1, 0, 1}, 1));
        f.m.Alf(1) = c.alf;
        f.m.n(1) = c.n;
        f.m.ks(1) = c.ks;
        f.m.SIs(1) = c.sis;
        f.m.SIr(1) = c.sir;
        FArray1<double> h(4, c.h);
        f.state(h);
        EXPECT_EQ(f.st.gauss.phg(1, 1, 1), c.h);
        EXPECT_NEAR(f.st.gauss.seg(1, 1, 1), c.se, 1e-15 * c.se) << c.h;
        EXPECT_NEAR(f.st.gauss.faig(1, 1, 1), c.fai, 1e-14 * c.fai) << c.h;
        EXPECT_NEAR(f.st.gauss.kg(1, 1, 1), c.k, 1e-14 * c.k) << c.h;
        if (c.h >= 0.0) {
            EXPECT_EQ(f.st.gauss.seg(1, 1, 1), 1.0);
            EXPECT_EQ(f.st.gauss.faig(1, 1, 1), 0.0);
            EXPECT_EQ(f.st.gauss.kg(1, 1, 1), c.ks);
        }
    }
}

// The Gauss points of the 2 x 2 rule interpolate the nodal heads: a head
// linear in x and y is reproduced exactly at every point.
TEST(SeepageSoilWater, GaussPointHeadsInterpolate) {
    Fixture f(make_model(4, {{1, 2, 3, 4}}, {0, 0, 2, 0, 2, 2, 0, 2}, 2));
    FArray1<double> h(4);
    h(1) = 1.0;   // (-1,-1)
    h(2) = 3.0;   // ( 1,-1)
    h(3) = 7.0;   // ( 1, 1)
    h(4) = 5.0;   // (-1, 1)  -> h = 4 + xi + 2 eta
    f.state(h);
    const double g = 0.577350269189626;
    const double pts[2] = {-g, g};
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 2; ++j)
            EXPECT_NEAR(f.st.gauss.phg(1, i, j), 4.0 + pts[i - 1] + 2.0 * pts[j - 1], 1e-15) << i << j;
}

// Unit square, 2 x 2 rule, uniform k: the bilinear Laplacian (2k/3 on the
// diagonal, -k/6 edge neighbours, -k/3 opposite corner); C = Ss times the
// consistent mass (1/9, 1/18, 1/36) where saturated, 0 where the head is
// negative and fai = 0; gravity flux -k/2 at the bottom, +k/2 at the top.
TEST(SeepageMatrices, UnitSquare) {
    Fixture f(make_model(4, {{1, 2, 3, 4}}, {0, 0, 1, 0, 1, 1, 0, 1}, 2));
    const double k = 2.0, ss = 0.3;
    FArray1<double> h(4, 0.0);  // h = 0 counts as saturated: k = ks, C uses Ss
    f.state(h);
    ASSEMBLE_SEEPAGE_K(f.m, f.st.geometry, f.st.index, f.st.gauss, f.sys);
    ASSEMBLE_SEEPAGE_C(f.m, f.st.geometry, f.st.index, f.st.gauss, f.sys);
    EXPECT_EQ(f.sys.nnzs, 10);
    const double Kd = 2 * k / 3, Ke = -k / 6, Ko = -k / 3;
    const double Cd = ss / 9, Ce = ss / 18, Co = ss / 36;
    const int edge[4][4] = {{0, 1, 2, 1}, {1, 0, 1, 2}, {2, 1, 0, 1}, {1, 2, 1, 0}};  // 0 diag, 1 edge, 2 opposite
    for (int i = 1; i <= 4; ++i)
        for (int j = i; j <= 4; ++j) {
            const int t = edge[i - 1][j - 1];
            EXPECT_NEAR(entry(f.sys, f.sys.aks, i, j), t == 0 ? Kd : t == 1 ? Ke : Ko, 1e-15) << i << j;
            EXPECT_NEAR(entry(f.sys, f.sys.acs, i, j), t == 0 ? Cd : t == 1 ? Ce : Co, 1e-16) << i << j;
        }
    FArray1<double> Fg(4, 0.0);
    CALC_GRAVITY_FLUX(f.m, f.st.geometry, f.st.gauss, Fg);
    EXPECT_NEAR(Fg(1), -k / 2, 1e-15);
    EXPECT_NEAR(Fg(2), -k / 2, 1e-15);
    EXPECT_NEAR(Fg(3), k / 2, 1e-15);
    EXPECT_NEAR(Fg(4), k / 2, 1e-15);
    f.m.Sink(1) = 0.8;
    FArray1<double> S(4, 0.0);
    CALC_SINK_FLUX(f.m, f.st.geometry, S);
    for (int a = 1; a <= 4; ++a) EXPECT_NEAR(S(a), 0.2, 1e-16);

    // Negative heads with fai = 0: no storage at all.
    for (int j = 1; j <= 2; ++j)
        for (int i = 1; i <= 2; ++i) {
            f.st.gauss.phg(1, i, j) = -1.0;
            f.st.gauss.faig(1, i, j) = 0.0;
        }
    ASSEMBLE_SEEPAGE_C(f.m, f.st.geometry, f.st.index, f.st.gauss, f.sys);
    for (double v : f.sys.acs) EXPECT_EQ(v, 0.0);
}

// A triangle given as a quadrilateral whose fourth node repeats the first:
// the repeated node takes both shares of every pair (the diagonal receives
// (1,1), (1,4), (4,1) and (4,4)), which yields the linear triangle. Right
// triangle (0,0), (1,0), (1,1): grad N = (-1,0), (1,-1), (0,1), area 1/2.
TEST(SeepageMatrices, Triangle) {
    Fixture f(make_model(3, {{1, 2, 3, 1}}, {0, 0, 1, 0, 1, 1}, 2));
    EXPECT_EQ(f.sys.nnzs, 6);
    FArray1<double> h(3, 1.0);
    f.state(h);
    ASSEMBLE_SEEPAGE_K(f.m, f.st.geometry, f.st.index, f.st.gauss, f.sys);
    ASSEMBLE_SEEPAGE_C(f.m, f.st.geometry, f.st.index, f.st.gauss, f.sys);
    const double k = 2.0, ss = 0.3;
    const double K[3][3] = {{0.5, -0.5, 0.0}, {-0.5, 1.0, -0.5}, {0.0, -0.5, 0.5}};
    for (int i = 1; i <= 3; ++i)
        for (int j = i; j <= 3; ++j) {
            EXPECT_NEAR(entry(f.sys, f.sys.aks, i, j), k * K[i - 1][j - 1], 1e-15) << i << j;
            // consistent mass of the linear triangle: area/12 (2 on the diagonal, 1 off it)
            EXPECT_NEAR(entry(f.sys, f.sys.acs, i, j), ss * 0.5 / 12 * (i == j ? 2 : 1), 1e-16) << i << j;
        }
    FArray1<double> Fg(3, 0.0);
    CALC_GRAVITY_FLUX(f.m, f.st.geometry, f.st.gauss, Fg);
    EXPECT_NEAR(Fg(1), 0.0, 1e-15);
    EXPECT_NEAR(Fg(2), -k / 2, 1e-15);
    EXPECT_NEAR(Fg(3), k / 2, 1e-15);
}

TEST(SeepageMatrices, ThetaCombination) {
    Fixture f(make_model(4, {{1, 2, 3, 4}}, {0, 0, 1, 0, 1, 1, 0, 1}, 2));
    FArray1<double> h(4, -0.5);
    f.state(h);
    ASSEMBLE_SEEPAGE_K(f.m, f.st.geometry, f.st.index, f.st.gauss, f.sys);
    ASSEMBLE_SEEPAGE_C(f.m, f.st.geometry, f.st.index, f.st.gauss, f.sys);
    const FArray1<double> K = f.sys.aks, C = f.sys.acs;
    const double dt = 0.25;
    COMBINE_THETA_MATRICES(f.sys, 1.0, dt);
    for (int k = 1; k <= 10; ++k) {
        EXPECT_EQ(f.sys.acs(k), C(k) / dt);
        EXPECT_EQ(f.sys.aks(k), K(k) + C(k) / dt);
    }
    f.sys.aks = K;
    f.sys.acs = C;
    COMBINE_THETA_MATRICES(f.sys, 0.5, dt);
    for (int k = 1; k <= 10; ++k) {
        EXPECT_EQ(f.sys.aks(k), 0.5 * K(k) + C(k) / dt);
        EXPECT_EQ(f.sys.acs(k), C(k) / dt - 0.5 * K(k));
    }
}

namespace {

// A structured nx x ny mesh of unit squares, a few triangles among them.
Model mesh(int nx, int ny) {
    std::vector<std::array<int, 4>> el;
    std::vector<double> xy;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            xy.push_back(i + 0.1 * std::sin(i * 1.3 + j));
            xy.push_back(j + 0.1 * std::cos(i + 0.7 * j));
        }
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int n0 = j * (nx + 1) + i + 1;
            el.push_back({n0, n0 + 1, n0 + nx + 2, (i + j) % 7 == 3 ? n0 : n0 + nx + 1});
        }
    return make_model((nx + 1) * (ny + 1), el, xy, 2);
}

// The product written out literally: each row's own entries in storage
// order, then for every p < i in increasing order a linear search of row p
// for column i; mode 2 masks the row part to prescribed columns and the
// mirrored part to prescribed p.
void literal_product(const SeepageSystem& s, const FArray1<double>& M, const FArray1<double>& x,
                     const std::vector<char>& pres, int mode, std::vector<double>& y) {
    const int n = s.npm;
    y.assign(n + 1, 0.0);
    for (int i = 1; i <= n; ++i) {
        for (int k = s.ias(i); k < s.ias(i + 1); ++k)
            if (mode == 1 || pres[s.jas(k)]) y[i] += M(k) * x(s.jas(k));
        for (int p = 1; p < i; ++p) {
            if (mode == 2 && !pres[p]) continue;
            for (int k = s.ias(p); k < s.ias(p + 1); ++k)
                if (s.jas(k) == i) {
                    y[i] += x(p) * M(k);
                    break;
                }
        }
    }
}

}  // namespace

// The transpose index gives the same bits as the literal quadratic search,
// in both modes; mode 2 zeroes prescribed rows and columns and renumbers
// the columns for the free nodes.
TEST(SeepageProducts, SameBitsAsTheLiteralSearch) {
    Fixture f(mesh(7, 5));
    const int n = f.m.c.npm;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    FArray1<double> M(f.sys.nnzs), x(n);
    for (double& v : M) v = u(rng);
    for (double& v : x) v = u(rng) * 1e3;
    FArray2<double> hb(n, 4, 0.0);
    std::vector<char> pres(n + 1, 0);
    for (int i : {1, 2, 9, 17, 30, n}) {
        hb(i, 2) = i;
        hb(i, 1) = 0.5 * i;
        pres[i] = 1;
    }
    for (int mode : {1, 2}) {
        std::vector<double> want;
        literal_product(f.sys, M, mode == 1 ? x : [&] {
            FArray1<double> xb(n, 0.0);
            for (int i = 1; i <= n; ++i) xb(i) = hb(i, 1);
            return xb;
        }(), pres, mode, want);
        FArray1<double> Mc = M, y, xb(n, 0.0);
        for (int i = 1; i <= n; ++i) xb(i) = hb(i, 1);
        const int cnt = MULTIPLY_SEEPAGE_MATRIX(f.sys, f.st.index, Mc, y, hb, mode == 1 ? x : xb, mode);
        EXPECT_EQ(cnt, mode == 2 ? 6 : 0);
        for (int i = 1; i <= n; ++i) EXPECT_EQ(std::memcmp(&y(i), &want[i], sizeof(double)), 0) << mode << " " << i;
        for (int i = 1; i <= n; ++i)
            for (int k = f.sys.ias(i); k < f.sys.ias(i + 1); ++k) {
                const int j = f.sys.jas(k);
                const bool zero = pres[i] || (mode == 2 && pres[j]);
                EXPECT_EQ(Mc(k), zero ? 0.0 : M(k)) << mode << " " << i << " " << j;
                int below = 0;
                for (int q = 1; q <= j; ++q) below += pres[q];
                EXPECT_EQ(f.sys.jasr(k), j - below);
            }
    }
}

TEST(SeepageProducts, EdgeCases) {
    Fixture f(mesh(3, 2));
    const int n = f.m.c.npm;
    FArray1<double> M(f.sys.nnzs, 0.0), x(n, 2.0), y;
    FArray2<double> hb(n, 4, 0.0);
    // Diagonal-only matrix: y(i) = M(i,i) x(i).
    for (int i = 1; i <= n; ++i) M(f.sys.ias(i)) = i;
    MULTIPLY_SEEPAGE_MATRIX(f.sys, f.st.index, M, y, hb, x, 1);
    for (int i = 1; i <= n; ++i) EXPECT_EQ(y(i), 2.0 * i);
    // No prescribed node: mode 2 gives 0, changes nothing, jasr = jas.
    FArray1<double> M2 = M;
    EXPECT_EQ(MULTIPLY_SEEPAGE_MATRIX(f.sys, f.st.index, M2, y, hb, x, 2), 0);
    for (int i = 1; i <= n; ++i) EXPECT_EQ(y(i), 0.0);
    EXPECT_EQ(M2.vec(), M.vec());
    EXPECT_EQ(f.sys.jasr.vec(), f.sys.jas.vec());
    // All nodes prescribed: the matrix becomes zero.
    for (int i = 1; i <= n; ++i) hb(i, 2) = i;
    FArray1<double> rhs(n, 0.0);
    f.sys.aks = M;
    EXPECT_EQ(APPLY_HEAD_BOUNDARY(f.sys, f.st.index, rhs, hb), n);
    for (double v : f.sys.aks) EXPECT_EQ(v, 0.0);
}

// Right-hand side of a step on a unit square: rhs = -(Fg + S + R) + B ph -
// A(:,P) hb(P,1), checked against a dense computation.
TEST(SeepageProducts, RightHandSide) {
    Fixture f(mesh(2, 2));
    const int n = f.m.c.npm;
    FArray1<double> h(n);
    for (int i = 1; i <= n; ++i) h(i) = -0.3 * i;
    f.state(h);
    ASSEMBLE_SEEPAGE_K(f.m, f.st.geometry, f.st.index, f.st.gauss, f.sys);
    ASSEMBLE_SEEPAGE_C(f.m, f.st.geometry, f.st.index, f.st.gauss, f.sys);
    COMBINE_THETA_MATRICES(f.sys, 0.5, 2.0);
    auto dense = [&](const FArray1<double>& M) {
        std::vector<std::vector<double>> D(n + 1, std::vector<double>(n + 1, 0.0));
        for (int i = 1; i <= n; ++i)
            for (int k = f.sys.ias(i); k < f.sys.ias(i + 1); ++k) D[i][f.sys.jas(k)] = D[f.sys.jas(k)][i] = M(k);
        return D;
    };
    const auto A = dense(f.sys.aks), B = dense(f.sys.acs);
    FArray1<double> Fg(n), S(n), R(n), rhs(n);
    for (int i = 1; i <= n; ++i) {
        Fg(i) = 0.1 * i;
        S(i) = 0.01 * i;
        R(i) = i == 8 ? -0.5 : 0.0;
    }
    FArray2<double> hb(n, 4, 0.0);
    hb(1, 2) = 1;
    hb(1, 1) = 2.0;
    hb(5, 2) = 5;
    hb(5, 1) = -1.0;
    BUILD_SEEPAGE_RHS(Fg, S, R, rhs);
    ADD_PREVIOUS_HEAD_TERM(f.sys, f.st.index, rhs, h);
    EXPECT_TRUE(f.sys.acs.empty());
    EXPECT_EQ(APPLY_HEAD_BOUNDARY(f.sys, f.st.index, rhs, hb), 2);
    for (int i = 1; i <= n; ++i) {
        double want = -(Fg(i) + S(i) + R(i));
        for (int j = 1; j <= n; ++j) want += B[i][j] * h(j);
        want -= A[i][1] * 2.0 + A[i][5] * -1.0;
        EXPECT_NEAR(rhs(i), want, 1e-12) << i;
    }
}

// CALCFAI and CALK give the same bits with 1, 2, 3 and 8 threads.
TEST(SeepageSoilWater, SameBitsForAnyThreadCount) {
    Fixture f(mesh(60, 40));  // above the size from which the loops run in parallel
    f.m.p.ngauss = 3;
    build_seepage_geometry(f.m, f.m.xy, f.st.geometry, f.units[isout]);
    const int n = f.m.c.npm;
    FArray1<double> h(n);
    // Saturated and unsaturated points, and heads so low that Se^(1/mv)
    // falls into the subnormal range (flushed to zero on every thread).
    for (int i = 1; i <= n; ++i) h(i) = i % 13 == 0 ? -1e160 * i : 3.0 - 0.005 * i;
    const int saved = omp_get_max_threads();
    std::vector<double> ref_f, ref_k;
    for (int t : {1, 2, 3, 8}) {
        omp_set_num_threads(t);
        f.state(h);
        std::vector<double> fa, ka;
        for (int e = 1; e <= f.m.c.nem; ++e)
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) {
                    fa.push_back(f.st.gauss.faig(e, i, j));
                    ka.push_back(f.st.gauss.kg(e, i, j));
                }
        if (ref_f.empty()) {
            ref_f = fa;
            ref_k = ka;
        }
        EXPECT_EQ(std::memcmp(fa.data(), ref_f.data(), fa.size() * sizeof(double)), 0) << t;
        EXPECT_EQ(std::memcmp(ka.data(), ref_k.data(), ka.size() * sizeof(double)), 0) << t;
    }
    omp_set_num_threads(saved);
    // CALK on its own (without the term CALCFAI shares) gives the same bits.
    CALC_GAUSS_SE(f.m, h, f.st.gauss);
    CALK(f.m, f.st.gauss);
    std::vector<double> ka;
    for (int e = 1; e <= f.m.c.nem; ++e)
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) ka.push_back(f.st.gauss.kg(e, i, j));
    EXPECT_EQ(std::memcmp(ka.data(), ref_k.data(), ka.size() * sizeof(double)), 0);
}

// The one-pass assembly of the driver gives the same bits as the three
// routines one after the other.
TEST(SeepageMatrices, OnePassAssemblySameBits) {
    Fixture f(mesh(9, 7));
    const int n = f.m.c.npm;
    FArray1<double> h(n);
    for (int i = 1; i <= n; ++i) h(i) = 1.5 - 0.21 * i;
    f.m.Ss(1) = 1e-3;
    f.state(h);
    FArray1<double> Fg1(n, 0.0), Fg2(n, 0.0);
    ASSEMBLE_SEEPAGE_K(f.m, f.st.geometry, f.st.index, f.st.gauss, f.sys);
    ASSEMBLE_SEEPAGE_C(f.m, f.st.geometry, f.st.index, f.st.gauss, f.sys);
    CALC_GRAVITY_FLUX(f.m, f.st.geometry, f.st.gauss, Fg1);
    const FArray1<double> K = f.sys.aks, C = f.sys.acs;
    ASSEMBLE_SEEPAGE_SYSTEM(f.m, f.st.geometry, f.st.index, f.st.gauss, f.sys, Fg2);
    EXPECT_EQ(std::memcmp(K.data(), f.sys.aks.data(), sizeof(double) * K.size()), 0);
    EXPECT_EQ(std::memcmp(C.data(), f.sys.acs.data(), sizeof(double) * C.size()), 0);
    EXPECT_EQ(std::memcmp(Fg1.data(), Fg2.data(), sizeof(double) * n), 0);
}
