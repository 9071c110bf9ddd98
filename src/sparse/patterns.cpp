// Sparse patterns of the deformation and seepage systems and the operations
// on the deformation pattern.
//
// The pattern of a row is the union of the upper-triangle couplings of every
// element that holds the row's unknown. Rows are built one at a time from an
// unknown -> element incidence list and a stamp marker, so the cost is linear
// in the stored entries. Loads couple nothing: the penalty normalisation of
// the static analysis, a rank-one term over every loaded equation, is applied
// through the factor of the sparse matrix instead of being stored.
#include "sparse/deformation_system.hpp"

#include <algorithm>
#include <climits>
#include <string>
#include "core/stop.hpp"

namespace geo {
namespace {

// Element blocks flattened with a fixed stride: block b holds the unknowns
// blk[b*stride .. b*stride+stride-1], 0 = no unknown.
struct Blocks {
    static constexpr int stride = 8;
    std::vector<int> blk;
    long count() const { return static_cast<long>(blk.size() / stride); }
};

[[noreturn]] void table_error(const char* table, long k, int value, int n, const char* what) {
    input_error("2dyouso.dat: " + std::string(table) + " of " + what + " " + std::to_string(k) +
                " holds the unknown number " + std::to_string(value) + ", outside 0.." +
                std::to_string(n));
}

// Unknown -> blocks incidence (compressed rows over the unknowns 1..n).
struct Incidence {
    std::vector<long> ptr;  // n + 2, ptr[p] .. ptr[p+1]-1
    std::vector<int> blk;
};

Incidence build_incidence(const Blocks& b, int n) {
    Incidence inc;
    inc.ptr.assign(static_cast<std::size_t>(n) + 2, 0);
    const long nb = b.count();
    for (long k = 0; k < nb; ++k)
        for (int a = 0; a < Blocks::stride; ++a) {
            int p = b.blk[k * Blocks::stride + a];
            if (p != 0) ++inc.ptr[p + 1];
        }
    for (int p = 1; p <= n; ++p) inc.ptr[p + 1] += inc.ptr[p];
    inc.blk.resize(static_cast<std::size_t>(inc.ptr[n + 1]));
    std::vector<long> pos(inc.ptr.begin(), inc.ptr.end());
    for (long k = 0; k < nb; ++k)
        for (int a = 0; a < Blocks::stride; ++a) {
            int p = b.blk[k * Blocks::stride + a];
            if (p != 0) inc.blk[pos[p]++] = static_cast<int>(k);
        }
    return inc;
}

// Builds the upper-triangle pattern of n unknowns from element blocks.
// Fills ptr (n + 1, 1-based values) and col (nnz, 1-based) and returns nnz.
long build_pattern(const Blocks& b, int n, FArray1<int>& ptr, FArray1<int>& col, const char* what) {
    Incidence inc = build_incidence(b, n);
    std::vector<int> mark(static_cast<std::size_t>(n) + 1, 0);
    std::vector<int> cols;
    cols.reserve(64);

    // Element columns q >= i of row i, unsorted, without repeats.
    auto gather = [&](int i) {
        cols.clear();
        for (long t = inc.ptr[i]; t < inc.ptr[i + 1]; ++t) {
            const int* e = &b.blk[static_cast<std::size_t>(inc.blk[t]) * Blocks::stride];
            for (int a = 0; a < Blocks::stride; ++a) {
                int q = e[a];
                if (q >= i && mark[q] != i) { mark[q] = i; cols.push_back(q); }
            }
        }
    };

    // Pass 1: row lengths.
    ptr.resize(static_cast<long>(n) + 1);
    long total = 0;
    ptr(1) = 1;
    for (int i = 1; i <= n; ++i) {
        gather(i);
        total += static_cast<long>(cols.size());
        if (total > INT_MAX - 1)
            throw RunStop("The " + std::string(what) + " pattern exceeds 2147483646 stored entries", 1);
        ptr(i + 1) = static_cast<int>(total + 1);
    }

    // Pass 2: columns, ascending per row.
    std::fill(mark.begin(), mark.end(), 0);
    col.resize(total);
    int* out = col.data();
    for (int i = 1; i <= n; ++i) {
        gather(i);
        std::sort(cols.begin(), cols.end());
        long k = ptr(i) - 1;
        for (int q : cols) out[k++] = q;
    }
    return total;
}

void add_block(Blocks& b, const int* eqs, int count) {
    for (int a = 0; a < Blocks::stride; ++a) b.blk.push_back(a < count ? eqs[a] : 0);
}

// Element blocks of the deformation system: quadrilaterals, beams, joints,
// edge-resistance pairs, over their counts.
Blocks deformation_blocks(const Model& m) {
    const int neq = m.c.neq;
    Blocks b;
    b.blk.reserve(static_cast<std::size_t>(m.c.nem + m.c.nbeam + m.c.ndm + m.c.njm) * Blocks::stride);
    int eq[8];
    auto check = [&](const char* table, long k, const char* what, int cnt) {
        for (int a = 0; a < cnt; ++a)
            if (eq[a] < 0 || eq[a] > neq) table_error(table, k, eq[a], neq, what);
    };
    auto need = [](long have, long count, const char* table) {
        if (have < count)
            throw RunStop(std::string("Equation table ") + table + " holds fewer rows than its count", 1);
    };
    need(m.lm.size1(), m.c.nem, "lm");
    for (int e = 1; e <= m.c.nem; ++e) {
        int t = 0;
        for (int k = 1; k <= 4; ++k) for (int d = 1; d <= 2; ++d) eq[t++] = m.lm(e, k, d);
        check("lm", e, "element", 8);
        add_block(b, eq, 8);
    }
    need(m.lmb.size1(), m.c.nbeam, "lmb");
    for (int bm = 1; bm <= m.c.nbeam; ++bm) {
        int t = 0;
        for (int i = 1; i <= 2; ++i) for (int d = 1; d <= 3; ++d) eq[t++] = m.lmb(bm, i, d);
        check("lmb", bm, "beam", 6);
        add_block(b, eq, 6);
    }
    need(m.lmd.size1(), m.c.ndm, "lmd");
    for (int k = 1; k <= m.c.ndm; ++k) {
        int t = 0;
        for (int c = 1; c <= 4; ++c) for (int d = 1; d <= 2; ++d) eq[t++] = m.lmd(k, c, d);
        check("lmd", k, "joint element", 8);
        add_block(b, eq, 8);
    }
    need(m.lmj.size1(), m.c.njm, "lmj");
    for (int k = 1; k <= m.c.njm; ++k) {
        int t = 0;
        for (int c = 1; c <= 2; ++c) for (int d = 1; d <= 2; ++d) eq[t++] = m.lmj(k, c, d);
        check("lmj", k, "edge-resistance pair", 4);
        add_block(b, eq, 4);
    }
    return b;
}

// The node of every equation, for the solver's node-graph ordering and its
// messages: node n owns the total degrees of freedom 2n-1 and 2n, beam node b
// (npm < b) the three from 2 npm + 3 (b - npm) - 2. Left empty when an
// equation has no valid degree of freedom (a numbering not yet made).
void copy_node_structure(const Model& m, DeformationSystem& sys) {
    const int neq = m.c.neq;
    const long npm = m.c.npm;
    const long ndof = 2 * npm + 3L * m.c.nbnode;
    sys.npm = m.c.npm;
    sys.nlr = FArray1<int>();
    sys.node_of_eq = FArray1<int>();
    if (m.nlr.size() < neq) return;
    FArray1<int> node(neq);
    for (int k = 1; k <= neq; ++k) {
        const long dof = m.nlr(k);
        if (dof < 1 || dof > ndof) return;
        node(k) = static_cast<int>(dof <= 2 * npm ? (dof + 1) / 2 : npm + (dof - 2 * npm - 1) / 3 + 1);
    }
    sys.nlr.vec().assign(m.nlr.begin(), m.nlr.begin() + neq);
    sys.node_of_eq = std::move(node);
}

}  // namespace

long BUILD_DEFORMATION_PATTERN(const Model& m, DeformationSystem& sys) {
    const int neq = m.c.neq;
    Blocks b = deformation_blocks(m);
    sys.iad = FArray1<int>();
    sys.jad = FArray1<int>();
    sys.jadr = FArray1<int>();
    sys.neq = neq;
    sys.nnz = build_pattern(b, neq, sys.iad, sys.jad, "deformation");
    sys.jadr.resize(sys.nnz);
    copy_node_structure(m, sys);
    return sys.nnz;
}

long REBUILD_DEFORMATION_PATTERN(const Model& m, DeformationSystem& sys) {
    return BUILD_DEFORMATION_PATTERN(m, sys);
}

long BUILD_SEEPAGE_PATTERN(const Model& m, SeepageSystem& sys) {
    const int npm = m.c.npm;
    if (m.ie.size1() < m.c.nem || (m.c.nem > 0 && m.ie.size2() < 4))
        throw RunStop("Element table ie holds fewer rows than nem", 1);
    Blocks b;
    b.blk.reserve(static_cast<std::size_t>(m.c.nem) * Blocks::stride);
    int nd[4];
    for (int e = 1; e <= m.c.nem; ++e) {
        for (int a = 1; a <= 4; ++a) {
            nd[a - 1] = m.ie(e, a);
            if (nd[a - 1] < 1 || nd[a - 1] > npm) {
                input_error("2dyouso.dat: element " + std::to_string(e) + " has the node number " +
                            std::to_string(nd[a - 1]) + " at corner " + std::to_string(a) +
                            ", outside 1.." + std::to_string(npm));
            }
        }
        add_block(b, nd, 4);
    }
    sys.ias = FArray1<int>();
    sys.jas = FArray1<int>();
    sys.jasr = FArray1<int>();
    sys.npm = npm;
    sys.nnzs = build_pattern(b, npm, sys.ias, sys.jas, "seepage");
    sys.jasr.resize(sys.nnzs);
    return sys.nnzs;
}

void MULTIPLY_DEFORMATION_MATRIX(const DeformationSystem& sys, const FArray1<double>& x,
                                 int n, const FArray1<double>& a, FArray1<double>& y) {
    if (x.size() < n || a.size() < sys.nnz)
        throw RunStop("MULTIPLY_DEFORMATION_MATRIX: vectors shorter than the system", 1);
    if (&x == &y) {
        // y = A y: multiply a copy, so the product may overwrite its operand.
        const FArray1<double> copy = x;
        MULTIPLY_DEFORMATION_MATRIX(sys, copy, n, a, y);
        return;
    }
    y.resize(n);  // all 0.0
    const int rows = std::min(n, sys.neq);
    const int* ia = sys.iad.data();
    const int* ja = sys.jad.data();
    const double* av = a.data();
    const double* xv = x.data();
    double* yv = y.data();
    // Upper part: row i in storage order (diagonal once).
    for (int i = 1; i <= rows; ++i) {
        double t = 0.0;
        for (long p = ia[i - 1] - 1; p < ia[i] - 1; ++p) {
            int j = ja[p];
            if (j <= n && xv[j - 1] != 0.0) t = t + av[p] * xv[j - 1];
        }
        yv[i - 1] = t;
    }
    // Mirrored part: the entry (k, i) of row k < i adds x(k) a(k,i) to y(i);
    // walking k upwards gives every y(i) its terms in increasing k.
    for (int k = 1; k <= rows; ++k) {
        const double xk = xv[k - 1];
        if (xk == 0.0) continue;
        for (long p = ia[k - 1] - 1; p < ia[k] - 1; ++p) {
            int i = ja[p];
            if (i > k && i <= n) yv[i - 1] = yv[i - 1] + xk * av[p];
        }
    }
}

int REDUCE_PRESCRIBED_DOFS(DeformationSystem& sys, const Controls& ctl,
                           const FArray1<double>& vpres, FArray1<double>& w) {
    const int neq = sys.neq;
    const bool dynamic = ctl.dynamic();
    if (vpres.size() < neq || w.size() < neq || sys.ad.size() < sys.nnz)
        throw RunStop("REDUCE_PRESCRIBED_DOFS: vectors shorter than the equation count", 1);
    if (!dynamic)
        for (int k = 1; k <= neq; ++k) w(k) = vpres(k);

    // Prescribed set and the running count of prescribed equations <= j.
    std::vector<char> in_p(static_cast<std::size_t>(neq) + 1, 0);
    std::vector<int> below(static_cast<std::size_t>(neq) + 1, 0);
    int m = 0;
    for (int k = 1; k <= neq; ++k) {
        if (vpres(k) != 0.0) { in_p[k] = 1; ++m; }
        below[k] = m;
    }

    const int* ia = sys.iad.data();
    const int* ja = sys.jad.data();
    double* ad = sys.ad.data();
    std::vector<double> t(static_cast<std::size_t>(neq) + 1, 0.0);
    if (m > 0) {
        // t = K(:,P) w(P): row entries in prescribed columns first, then the
        // mirrored entries of the prescribed rows k < i in increasing k.
        for (int i = 1; i <= neq; ++i) {
            double s = 0.0;
            for (long p = ia[i - 1] - 1; p < ia[i] - 1; ++p)
                if (in_p[ja[p]]) s = s + ad[p] * w(ja[p]);
            t[i] = s;
        }
        for (int k = 1; k <= neq; ++k) {
            if (!in_p[k]) continue;
            const double wk = w(k);
            for (long p = ia[k - 1] - 1; p < ia[k] - 1; ++p)
                if (ja[p] > k) t[ja[p]] = t[ja[p]] + wk * ad[p];
        }
    }
    if (!dynamic) sys.adk.vec().assign(sys.ad.begin(), sys.ad.begin() + sys.nnz);

    int* jr = sys.jadr.data();
    for (int i = 1; i <= neq; ++i) {
        const bool row_p = in_p[i];
        for (long p = ia[i - 1] - 1; p < ia[i] - 1; ++p) {
            const int j = ja[p];
            if (row_p || in_p[j]) ad[p] = 0.0;
            jr[p] = j - below[j];
        }
    }
    for (int k = 1; k <= neq; ++k) w(k) = 0.0 - t[k];
    return m;
}

}  // namespace geo
