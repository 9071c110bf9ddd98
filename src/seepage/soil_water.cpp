// van Genuchten-Mualem soil-water state at the Gauss points.
#include "seepage/soil_water.hpp"

#include <xmmintrin.h>

#include <cmath>

#include "elements/quad.hpp"

namespace geo {

namespace {

// Subnormal results and inputs become zero on the calling thread, as the main
// program sets them on the main thread: every worker of a parallel region
// must compute with the same floating-point mode.
inline void flush_denormals() { _mm_setcsr(_mm_getcsr() | 0x8040); }

// Below this many elements a team costs more than it saves (waking the
// threads of a region takes microseconds, milliseconds on a loaded machine):
// the loop then runs on the calling thread. The results are the same bits
// either way.
constexpr int kParallelMinElements = 2000;

// Static schedule in chunks of this many elements, dealt round-robin: the
// unsaturated elements (the ones with pow calls) lie together in the mesh
// (above the water table), so contiguous blocks of one per thread would leave
// most threads idle. Each element still writes only its own slice.
constexpr int kChunk = 128;

inline double se_of(double h, double alf, double n) {
    if (h > 0.0) return 1.0;
    const double mv = 1.0 - 1.0 / n;
    return std::pow(std::pow(alf * std::fabs(h), n) + 1.0, -mv);
}

inline double k_of(double h, double se, double ks, double n) {
    if (h >= 0.0) return ks;
    const double mv = 1.0 - 1.0 / n;
    const double t = 1.0 - std::pow(1.0 - std::pow(se, 1.0 / mv), mv);
    return ks * std::sqrt(se) * (t * t);
}

}  // namespace

double seepage_se(const Model& m, int mat, double h) { return se_of(h, m.Alf(mat), m.n(mat)); }

double seepage_k(const Model& m, int mat, double h, double se) { return k_of(h, se, m.ks(mat), m.n(mat)); }

void CALC_GAUSS_SE(const Model& m, const FArray1<double>& h, SeepageGauss& g) {
    const int nem = m.c.nem;
    const GaussRule& rule = gauss_rule(m.p.ngauss);
    const int ng = rule.n;
    g.phg.resize(nem, ng);
    g.seg.resize(nem, ng);
    g.shared_valid = false;
    // Shape functions at the points, (i, j) with eta fastest.
    double N[9][4];
    for (int i = 0; i < ng; ++i)
        for (int j = 0; j < ng; ++j)
            for (int a = 0; a < 4; ++a) N[i * ng + j][a] = CALC_SHAPE_Q4(4, a + 1, rule.xi[i], rule.xi[j]);
    const double* hv = h.data();
    for (int e = 1; e <= nem; ++e) {
        const int mat = m.ie(e, 5);
        const double alf = m.Alf(mat), n = m.n(mat);
        double hn[4];
        for (int a = 0; a < 4; ++a) hn[a] = hv[m.ie(e, a + 1) - 1];
        double* ph = g.phg.element(e);
        double* se = g.seg.element(e);
        for (int p = 0; p < ng * ng; ++p) {
            double v = 0.0;
            for (int a = 0; a < 4; ++a) v += N[p][a] * hn[a];
            ph[p] = v;
            se[p] = se_of(v, alf, n);
        }
    }
}

void CALCFAI(const Model& m, SeepageGauss& g) {
    const int nem = m.c.nem;
    const int ng = g.seg.ng();
    g.faig.resize(nem, ng);
    g.shared.resize(nem, ng);
    const int np = ng * ng;
    const GaussField& seg = g.seg;
    GaussField& faig = g.faig;
    GaussField& shared = g.shared;
#pragma omp parallel if (nem >= kParallelMinElements)
    {
        flush_denormals();
#pragma omp for schedule(static, kChunk)
        for (int e = 1; e <= nem; ++e) {
            const int mat = m.ie(e, 5);
            const double n = m.n(mat), alf = m.Alf(mat);
            const double mv = 1.0 - 1.0 / n;
            const double c = (n - 1.0) * alf * (m.SIs(mat) - m.SIr(mat));
            const double* se = seg.element(e);
            double* f = faig.element(e);
            double* t = shared.element(e);
            for (int p = 0; p < np; ++p) {
                if (se[p] == 1.0) {
                    f[p] = 0.0;  // p = 1: (1 - p)^mv = 0
                    t[p] = 0.0;
                    continue;
                }
                const double q = std::pow(se[p], 1.0 / mv);
                t[p] = std::pow(1.0 - q, mv);
                f[p] = c * q * t[p];
            }
        }
    }
    g.shared_valid = true;
}

void CALK(const Model& m, SeepageGauss& g) {
    const int nem = m.c.nem;
    const int ng = g.seg.ng();
    g.kg.resize(nem, ng);
    const int np = ng * ng;
    const GaussField& phg = g.phg;
    const GaussField& seg = g.seg;
    GaussField& kg = g.kg;
    const GaussField* shared = g.shared_valid ? &g.shared : nullptr;
#pragma omp parallel if (nem >= kParallelMinElements)
    {
        flush_denormals();
#pragma omp for schedule(static, kChunk)
        for (int e = 1; e <= nem; ++e) {
            const int mat = m.ie(e, 5);
            const double ks = m.ks(mat), n = m.n(mat);
            const double* h = phg.element(e);
            const double* se = seg.element(e);
            double* k = kg.element(e);
            if (shared) {
                const double* t = shared->element(e);
                for (int p = 0; p < np; ++p) {
                    if (h[p] >= 0.0) {
                        k[p] = ks;
                    } else {
                        const double u = 1.0 - t[p];
                        k[p] = ks * std::sqrt(se[p]) * (u * u);
                    }
                }
            } else {
                for (int p = 0; p < np; ++p) k[p] = k_of(h[p], se[p], ks, n);
            }
        }
    }
}

}  // namespace geo
