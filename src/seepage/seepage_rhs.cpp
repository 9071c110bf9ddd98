// Symmetric products on the seepage pattern, the right-hand side of the
// theta step and the removal of the prescribed heads.
#include <string>

#include "core/stop.hpp"
#include "seepage/seepage_matrices.hpp"

namespace geo {

namespace {

void check_sizes(const SeepageSystem& sys, const SeepagePatternIndex& ix, const FArray1<double>& M,
                 const FArray1<double>& x) {
    if (!ix.built_for(sys, ix.nem) || M.size() < sys.nnzs || x.size() < sys.npm)
        throw RunStop("seepage product: matrix, vector and pattern index do not match", 3);
}

}  // namespace

void seepage_product(const SeepageSystem& sys, const SeepagePatternIndex& ix, const FArray1<double>& M,
                     const FArray1<double>& x, FArray1<double>& y) {
    check_sizes(sys, ix, M, x);
    const int npm = sys.npm;
    y.resize(npm, 0.0);
    const int* ia = sys.ias.data();
    const int* ja = sys.jas.data();
    const double* mv = M.data();
    const double* xv = x.data();
    double* yv = y.data();
    for (int i = 1; i <= npm; ++i) {
        double t = 0.0;
        for (int k = ia[i - 1] - 1; k < ia[i] - 1; ++k) t += mv[k] * xv[ja[k] - 1];
        for (int q = ix.tptr[i - 1]; q < ix.tptr[i]; ++q) t += xv[ix.trow[q] - 1] * mv[ix.tpos[q]];
        yv[i - 1] = t;
    }
}

int MULTIPLY_SEEPAGE_MATRIX(SeepageSystem& sys, const SeepagePatternIndex& ix, FArray1<double>& M,
                            FArray1<double>& y, const FArray2<double>& hb, const FArray1<double>& x, int mode) {
    check_sizes(sys, ix, M, x);
    const int npm = sys.npm;
    if (hb.size1() < npm || (npm > 0 && hb.size2() < 2))
        throw RunStop("seepage product: the boundary table holds fewer rows than npm", 3);
    std::vector<char> pres(static_cast<std::size_t>(npm) + 1, 0);
    std::vector<int> below(static_cast<std::size_t>(npm) + 1, 0);
    int count = 0;
    for (int i = 1; i <= npm; ++i) {
        if (hb(i, 2) != 0.0) {
            pres[i] = 1;
            ++count;
        }
        below[i] = count;
    }
    const int* ia = sys.ias.data();
    const int* ja = sys.jas.data();
    double* mv = M.data();
    const double* xv = x.data();
    if (mode == 1) {
        seepage_product(sys, ix, M, x, y);
    } else {
        // Only the entries in prescribed rows and columns take part, so the
        // product walks the prescribed nodes p in increasing order, twice:
        // first the entries (i, p), i <= p, of column p (the own-row terms of
        // y(i), which then arrive in increasing column p), then the entries
        // (p, i), i > p, of row p (the mirrored terms, in increasing p). Each
        // y(i) thus sums its terms in the order of the full row-by-row walk.
        y.resize(npm, 0.0);
        double* yv = y.data();
        for (int p = 1; p <= npm; ++p) {
            if (!pres[p]) continue;
            const double xp = xv[p - 1];
            for (int q = ix.tptr[p - 1]; q < ix.tptr[p]; ++q) {
                const int i = ix.trow[q];
                yv[i - 1] += mv[ix.tpos[q]] * xp;
            }
            const int d = ia[p - 1] - 1;  // the diagonal, first entry of row p
            if (d < ia[p] - 1 && ja[d] == p) yv[p - 1] += mv[d] * xp;
        }
        for (int p = 1; p <= npm; ++p) {
            if (!pres[p]) continue;
            const double xp = xv[p - 1];
            for (int k = ia[p - 1] - 1; k < ia[p] - 1; ++k)
                if (ja[k] > p) yv[ja[k] - 1] += xp * mv[k];
        }
    }
    int* jr = sys.jasr.data();
    for (int i = 1; i <= npm; ++i) {
        for (int k = ia[i - 1] - 1; k < ia[i] - 1; ++k) {
            const int j = ja[k];
            if (pres[i] || (mode == 2 && pres[j])) mv[k] = 0.0;
            jr[k] = j - below[j];
        }
    }
    return mode == 2 ? count : 0;
}

void BUILD_SEEPAGE_RHS(const FArray1<double>& Fg, const FArray1<double>& S, const FArray1<double>& R,
                       FArray1<double>& rhs) {
    const long n = rhs.size();
    for (long i = 1; i <= n; ++i) rhs(i) = -(Fg(i) + S(i) + R(i));
}

void ADD_PREVIOUS_HEAD_TERM(SeepageSystem& sys, const SeepagePatternIndex& ix, FArray1<double>& rhs,
                            const FArray1<double>& ph) {
    // B is not needed after this product, so its prescribed rows need not be
    // cleared: the product alone is what the step uses.
    FArray1<double> y;
    seepage_product(sys, ix, sys.acs, ph, y);
    const long n = rhs.size();
    for (long i = 1; i <= n; ++i) rhs(i) = rhs(i) + y(i);
    sys.acs.vec().clear();  // B is used up; its storage serves the next iteration's C
}

int APPLY_HEAD_BOUNDARY(SeepageSystem& sys, const SeepagePatternIndex& ix, FArray1<double>& rhs,
                        const FArray2<double>& hb) {
    const int npm = sys.npm;
    FArray1<double> xb(npm, 0.0), y;
    for (int i = 1; i <= npm; ++i) xb(i) = hb(i, 1);
    const int nb = MULTIPLY_SEEPAGE_MATRIX(sys, ix, sys.aks, y, hb, xb, 2);
    const long n = rhs.size();
    for (long i = 1; i <= n; ++i) rhs(i) = rhs(i) - y(i);
    return nb;
}

}  // namespace geo
