// Pieces of the quadrilateral element loop that are not templates.
#include "sparse/element_loop.hpp"

#include <algorithm>
#include <string>
#include "core/stop.hpp"

namespace geo {

void fill_quad_element(const Model& m, const FArray1<double>& xy, int el, QuadElement& e) {
    e.el = el;
    e.mat = m.ie(el, 5);
    GET_ELEMENT_COORDS(e.x, e.y, xy, m.ie, el);
    for (int k = 1; k <= 4; ++k) {
        e.eq[2 * k - 2] = m.lm(el, k, 1);
        e.eq[2 * k - 1] = m.lm(el, k, 2);
    }
}

// DB = D B is formed once (3 x 8), so each of the 64 entries of K is a three-term dot product,
// multiplied by w1, then w2, then w3; entries are assigned, so K holds this point's matrix alone.
void add_btdb(const double B[3][8], const double D[3][3], double w1, double w2, double w3, double* K) {
    double DB[3][8];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 8; ++c) DB[r][c] = D[r][0] * B[0][c] + D[r][1] * B[1][c] + D[r][2] * B[2][c];
    for (int a = 0; a < 8; ++a)
        for (int b = 0; b < 8; ++b)
            K[8 * a + b] = (B[0][a] * DB[0][b] + B[1][a] * DB[1][b] + B[2][a] * DB[2][b]) * w1 * w2 * w3;
}

void report_degenerate(const QuadElement& e, const ElementMatrices& em, rec::Unit& out) {
    double dinv[2][2], det;
    jacob(dinv, det, e.x, e.y, em.fail_xi, em.fail_eta, e.el, out);
    // jacob stops the run at a degenerate point; reaching this line means the
    // two determinant evaluations disagree, which they cannot.
    throw RunStop("internal error: element " + std::to_string(e.el) + " failed its Jacobian check once only", 3);
}

// Row r holds 1-based positions iad[r-1]..iad[r]-1 of jad, with columns ascending, so a binary
// search finds c. The slot stored is 0-based, e.g. iad[4] = 11, iad[5] = 14 searches jad[10..12]
// for row 5.
void element_slots(const DeformationSystem& sys, const int eq[8], int slot[64]) {
    const int* iad = sys.iad.data();
    const int* jad = sys.jad.data();
    for (int q = 0; q < 64; ++q) slot[q] = -1;
    for (int a = 0; a < 8; ++a) {
        const int r = eq[a];
        if (r <= 0 || r > sys.neq) continue;
        const int* lo = jad + (iad[r - 1] - 1);
        const int* hi = jad + (iad[r] - 1);
        for (int b = 0; b < 8; ++b) {
            const int c = eq[b];
            // Equation 0 is constrained and c < r lies below the stored upper triangle; neither
            // gets a slot and both stay -1.
            if (c <= 0 || c < r || c > sys.neq) continue;
            const int* p = std::lower_bound(lo, hi, c);
            if (p != hi && *p == c) slot[8 * a + b] = static_cast<int>(p - jad);
        }
    }
}

// With nem <= 0 slots_ stays empty, so empty() is true and assembly falls back to searching each
// element's rows.
void QuadScatter::build(const Model& m, const DeformationSystem& sys) {
    const int nem = m.c.nem;
    slots_.assign(static_cast<std::size_t>(nem > 0 ? nem : 0) * 64, -1);
    QuadElement e;
    for (int el = 1; el <= nem; ++el) {
        // Only the equation numbers count here: any coordinates will do.
        fill_quad_element(m, m.xy, el, e);
        element_slots(sys, e.eq, slots_.data() + static_cast<std::size_t>(el - 1) * 64);
    }
}

}  // namespace geo
