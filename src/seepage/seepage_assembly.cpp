// Seepage element geometry, pattern index, conductivity and capacity
// matrices, gravity and sink fluxes and the theta-method combination.
#include <algorithm>
#include <string>

#include "core/stop.hpp"
#include "elements/quad.hpp"
#include "seepage/seepage_matrices.hpp"

namespace geo {

// Applies the chain rule: each global derivative is the row of dinv (row 0 for x, row 1 for y)
// times the two local derivatives of shape function a.
void CALC_GLOBAL_DERIV_Q4(double dN[2][4], double xi, double eta, const double dinv[2][2]) {
    for (int a = 1; a <= 4; ++a) {
        const double dxi = CALC_SHAPE_DERIV_Q4(4, a, 1, xi, eta);
        const double deta = CALC_SHAPE_DERIV_Q4(4, a, 2, xi, eta);
        dN[0][a - 1] = dinv[0][0] * dxi + dinv[0][1] * deta;
        dN[1][a - 1] = dinv[1][0] * dxi + dinv[1][1] * deta;
    }
}

// The shape functions and their local derivatives depend only on the rule, so they are filled once
// for all elements; only the weights and inverse Jacobians are stored per element and point.
void build_seepage_geometry(const Model& m, const FArray1<double>& xy, SeepageGeometry& g, rec::Unit& out) {
    const int nem = m.c.nem;
    const GaussRule& rule = gauss_rule(m.p.ngauss);
    const int ng = rule.n;
    g.nem = nem;
    g.ng = ng;
    for (int i = 0; i < ng; ++i)
        for (int j = 0; j < ng; ++j)
            for (int a = 0; a < 4; ++a) {
                // Point p = i ng + j takes xi from i and eta from j, the numbering that
                // SeepageGeometry::point and derivs expect.
                const int p = i * ng + j;
                g.N[p][a] = CALC_SHAPE_Q4(4, a + 1, rule.xi[i], rule.xi[j]);
                g.dxi[p][a] = CALC_SHAPE_DERIV_Q4(4, a + 1, 1, rule.xi[i], rule.xi[j]);
                g.deta[p][a] = CALC_SHAPE_DERIV_Q4(4, a + 1, 2, rule.xi[i], rule.xi[j]);
            }
    // A model with nem <= 0 gets empty W and dinv rather than a negative size.
    const std::size_t npt = static_cast<std::size_t>(nem > 0 ? nem : 0) * ng * ng;
    g.W.assign(npt, 0.0);
    g.dinv.assign(npt * 4, 0.0);
    double x[4], y[4], dinv[2][2], det;
    std::size_t p = 0;
    for (int e = 1; e <= nem; ++e) {
        GET_ELEMENT_COORDS(x, y, xy, m.ie, e);
        for (int i = 0; i < ng; ++i)
            for (int j = 0; j < ng; ++j, ++p) {
                // jacob stops the run for a degenerate element, so W and dinv are never filled
                // with a singular Jacobian.
                jacob(dinv, det, x, y, rule.xi[i], rule.xi[j], e, out);
                g.W[p] = det * rule.w[i] * rule.w[j];
                double* d = g.dinv.data() + p * 4;
                d[0] = dinv[0][0];
                d[1] = dinv[0][1];
                d[2] = dinv[1][0];
                d[3] = dinv[1][1];
            }
    }
}

void build_seepage_pattern_index(const Model& m, const SeepageSystem& sys, SeepagePatternIndex& ix) {
    const int nem = m.c.nem, npm = sys.npm;
    const int* ia = sys.ias.data();
    const int* ja = sys.jas.data();
    // Position of (i, j) in the pattern, -1 when not stored.
    auto find = [&](int i, int j) -> int {
        const int* b = ja + (ia[i - 1] - 1);
        const int* e = ja + (ia[i] - 1);
        const int* q = std::lower_bound(b, e, j);
        return (q != e && *q == j) ? static_cast<int>(q - ja) : -1;
    };
    ix.scatter.assign(static_cast<std::size_t>(nem > 0 ? nem : 0) * 16, -1);
    for (int e = 1; e <= nem; ++e) {
        int* s = ix.scatter.data() + static_cast<std::size_t>(e - 1) * 16;
        for (int a = 1; a <= 4; ++a)
            for (int b = 1; b <= 4; ++b) {
                const int na = m.ie(e, a), nb = m.ie(e, b);
                // Only pairs with node(b) >= node(a) are passed; for a triangle whose fourth node
                // equals the first, both (1, 4) and (4, 1) reach the same diagonal entry, so it is
                // added twice.
                if (nb >= na && na >= 1 && nb <= npm) s[(a - 1) * 4 + (b - 1)] = find(na, nb);
            }
    }
    // Transpose of the strict upper triangle, grouped by column.
    ix.tptr.assign(static_cast<std::size_t>(npm) + 1, 0);
    // Counts the entries above the diagonal per column i into tptr[i]; the prefix sum then makes
    // tptr[i-1] .. tptr[i] the range of column i in trow and tpos.
    for (int p = 1; p <= npm; ++p)
        for (int k = ia[p - 1] - 1; k < ia[p] - 1; ++k)
            if (ja[k] > p) ++ix.tptr[ja[k]];
    for (int i = 1; i <= npm; ++i) ix.tptr[i] += ix.tptr[i - 1];
    ix.trow.assign(static_cast<std::size_t>(ix.tptr[npm]), 0);
    ix.tpos.assign(ix.trow.size(), 0);
    std::vector<int> next(ix.tptr.begin(), ix.tptr.end() - 1);
    // Rows are visited in increasing p, so each column's mirrored entries are stored in increasing
    // p, the order seepage_product sums them in.
    for (int p = 1; p <= npm; ++p)
        for (int k = ia[p - 1] - 1; k < ia[p] - 1; ++k) {
            const int i = ja[k];
            if (i > p) {
                const int t = next[i - 1]++;
                ix.trow[t] = p;
                ix.tpos[t] = k;
            }
        }
    // These three sizes are what built_for compares to decide whether the index must be rebuilt.
    ix.npm = npm;
    ix.nem = nem;
    ix.nnzs = sys.nnzs;
}

void ASSEMBLE_SEEPAGE_K(const Model& m, const SeepageGeometry& geo, const SeepagePatternIndex& ix,
                        const SeepageGauss& g, SeepageSystem& sys) {
    const int nem = m.c.nem, np = geo.ng * geo.ng;
    sys.aks.resize(sys.nnzs, 0.0);
    double* a = sys.aks.data();
    for (int e = 1; e <= nem; ++e) {
        const int* s = ix.scatter.data() + static_cast<std::size_t>(e - 1) * 16;
        const double* k = g.kg.element(e);
        // Each point adds k (grad N_r . grad N_c) W; pairs the scatter rule drops (position -1)
        // are skipped.
        for (int p = 0; p < np; ++p) {
            double dx[4], dy[4];
            geo.derivs(e, p, dx, dy);
            const double W = geo.weight(e, p);
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) {
                    const int pos = s[r * 4 + c];
                    if (pos >= 0) a[pos] += k[p] * (dx[r] * dx[c] + dy[r] * dy[c]) * W;
                }
        }
    }
}

void ASSEMBLE_SEEPAGE_C(const Model& m, const SeepageGeometry& geo, const SeepagePatternIndex& ix,
                        const SeepageGauss& g, SeepageSystem& sys) {
    const int nem = m.c.nem, np = geo.ng * geo.ng;
    sys.acs.resize(sys.nnzs, 0.0);
    double* a = sys.acs.data();
    for (int e = 1; e <= nem; ++e) {
        const int* s = ix.scatter.data() + static_cast<std::size_t>(e - 1) * 16;
        const double ss = m.Ss(m.ie(e, 5));
        const double* h = g.phg.element(e);
        const double* fai = g.faig.element(e);
        for (int p = 0; p < np; ++p) {
            const double* N = geo.N[p];
            // A head of exactly 0 counts as saturated: with Ss = 1e-4 and fai = 0.02, h = -0.1
            // gives coef 0.02 and h = 0 gives 0.0201.
            const double sat = h[p] >= 0.0 ? 1.0 : 0.0;
            const double coef = ss * sat + fai[p];
            const double W = geo.weight(e, p);
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) {
                    const int pos = s[r * 4 + c];
                    if (pos >= 0) a[pos] += coef * N[r] * N[c] * W;
                }
        }
    }
}

void CALC_GRAVITY_FLUX(const Model& m, const SeepageGeometry& geo, const SeepageGauss& g, FArray1<double>& Fg) {
    const int nem = m.c.nem, np = geo.ng * geo.ng;
    for (int e = 1; e <= nem; ++e) {
        const double* k = g.kg.element(e);
        for (int p = 0; p < np; ++p) {
            double dx[4], dy[4];
            geo.derivs(e, p, dx, dy);
            const double W = geo.weight(e, p);
            // Adds into Fg through the 1-based node numbers, so contributions of neighbouring
            // elements sum at shared nodes.
            for (int a = 0; a < 4; ++a) Fg(m.ie(e, a + 1)) += k[p] * dy[a] * W;
        }
    }
}

void CALC_SINK_FLUX(const Model& m, const SeepageGeometry& geo, FArray1<double>& S) {
    const int nem = m.c.nem, np = geo.ng * geo.ng;
    for (int e = 1; e <= nem; ++e) {
        // The sink rate is that of the element's material (column 5 of ie); a triangle's repeated
        // node receives the shares of both its local positions.
        const double sink = m.Sink(m.ie(e, 5));
        for (int p = 0; p < np; ++p) {
            const double W = geo.weight(e, p);
            for (int a = 0; a < 4; ++a) S(m.ie(e, a + 1)) += sink * geo.N[p][a] * W;
        }
    }
}

void ASSEMBLE_SEEPAGE_SYSTEM(const Model& m, const SeepageGeometry& geo, const SeepagePatternIndex& ix,
                             const SeepageGauss& g, SeepageSystem& sys, FArray1<double>& Fg) {
    const int nem = m.c.nem, np = geo.ng * geo.ng;
    sys.aks.resize(sys.nnzs, 0.0);
    sys.acs.resize(sys.nnzs, 0.0);
    double* ak = sys.aks.data();
    double* ac = sys.acs.data();
    double* fg = Fg.data();
    for (int e = 1; e <= nem; ++e) {
        const int* s = ix.scatter.data() + static_cast<std::size_t>(e - 1) * 16;
        int nd[4];
        // 0-based node positions for the raw pointer into Fg.
        for (int a = 0; a < 4; ++a) nd[a] = m.ie(e, a + 1) - 1;
        const double ss = m.Ss(m.ie(e, 5));
        const double* k = g.kg.element(e);
        const double* h = g.phg.element(e);
        const double* fai = g.faig.element(e);
        for (int p = 0; p < np; ++p) {
            double dx[4], dy[4];
            geo.derivs(e, p, dx, dy);
            const double* N = geo.N[p];
            const double W = geo.weight(e, p);
            const double kp = k[p];
            const double coef = ss * (h[p] >= 0.0 ? 1.0 : 0.0) + fai[p];
            // The 16 terms of the point first (a loop the compiler can run in
            // vector registers), then added where the scatter rule passes them.
            double kt[16], ct[16];
            for (int r = 0; r < 4; ++r) {
                const double cn = coef * N[r];
                for (int c = 0; c < 4; ++c) {
                    kt[r * 4 + c] = kp * (dx[r] * dx[c] + dy[r] * dy[c]) * W;
                    ct[r * 4 + c] = cn * N[c] * W;
                }
            }
            // Terms are added in the same order t = 4 r + c as the separate K and C assemblies, so
            // the sums round identically.
            for (int t = 0; t < 16; ++t) {
                const int pos = s[t];
                if (pos < 0) continue;
                ak[pos] += kt[t];
                ac[pos] += ct[t];
            }
            // Same term and order as CALC_GRAVITY_FLUX, so Fg matches it bit for bit.
            for (int a = 0; a < 4; ++a) fg[nd[a]] += kp * dy[a] * W;
        }
    }
}

void COMBINE_THETA_MATRICES(SeepageSystem& sys, double omega, double dt) {
    // Both value arrays must already hold nnzs entries, else the run stops with code 3.
    if (sys.aks.size() < sys.nnzs || sys.acs.size() < sys.nnzs)
        throw RunStop("COMBINE_THETA_MATRICES: K and C must be assembled first", 3);
    double* a = sys.aks.data();
    double* b = sys.acs.data();
    for (long k = 0; k < sys.nnzs; ++k) {
        // K and C are read into locals before either array is overwritten; e.g. omega = 0.5, dt =
        // 2, K = 4, C = 6 give A = 2 + 3 = 5 and B = 3 - 2 = 1.
        const double K = a[k], C = b[k];
        a[k] = omega * K + C / dt;
        b[k] = C / dt - (1.0 - omega) * K;
    }
}

}  // namespace geo
