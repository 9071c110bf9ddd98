// Equation numbering.
//
// Total degrees of freedom: node n owns 2n-1 (x) and 2n (y); beam node b
// (numbered npm+1 .. npm+nbnode) owns q-2 (x), q-1 (y) and q (rotation) with
// q = 2 npm + 3 (b - npm). Equations 1..nfdof are the free node degrees of
// freedom in ascending order, nfdof+1..neq the free beam-node degrees of
// freedom in the order of the beam-node constraint records.
//
// The counts nfdof and neq come from the header (nbm, nbbm), while the
// numbering comes from the constraint lists; the two agree only when every
// list entry names a real degree of freedom once. That is checked here before
// anything is written, so a bad list ends the run with a message instead of
// overrunning nlr.
#include "model/number_equations.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <vector>
#include "core/stop.hpp"
#include "model/input_checks.hpp"

namespace geo {

namespace {

const char* const kDir3[3] = {"x", "y", "rotation"};

long floor_div(long a, long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Node constraints: every entry a degree of freedom of nodes 1..npm, none
// twice. Returns the list in ascending order.
std::vector<int> sorted_node_constraints(const FArray1<int>& ibc, int npm) {
    const long hi = 2L * npm;
    for (long k = 1; k <= ibc.size(); ++k) {
        const long v = ibc(k);
        if (v < 1 || v > hi) {
            const long node = floor_div(v + 1, 2);
            input_error("2dyouso.dat: velocity constraint list: constraint " + std::to_string(k) + " (node " +
                        std::to_string(node) + ", " + (v % 2 != 0 ? "x" : "y") +
                        ") names a node outside 1.." + std::to_string(npm));
        }
    }
    std::vector<int> s(ibc.begin(), ibc.end());
    std::sort(s.begin(), s.end());
    auto dup = std::adjacent_find(s.begin(), s.end());
    if (dup != s.end()) {
        const int v = *dup;
        input_error("2dyouso.dat: velocity constraint list: the " + std::string(v % 2 != 0 ? "x" : "y") +
                    " direction of node " + std::to_string((v + 1) / 2) +
                    " is constrained more than once; nbm must count distinct constraints");
    }
    return s;
}

// Beam-node constraints: every entry a degree of freedom of beam nodes
// npm+1..npm+nbnode, none twice. Returns the list in ascending order.
std::vector<int> sorted_beam_constraints(const FArray1<int>& ibcb, int npm, int nbnode) {
    const long lo = 2L * npm + 1, hi = 2L * npm + 3L * nbnode;
    auto node_of = [&](long v) { return floor_div(v + npm + 2, 3); };
    auto dir_of = [&](long v) { return kDir3[((v - lo) % 3 + 3) % 3]; };
    for (long k = 1; k <= ibcb.size(); ++k) {
        const long v = ibcb(k);
        if (v < lo || v > hi)
            input_error("2dyouso.dat: beam-node constraint list: constraint " + std::to_string(k) + " (node " +
                        std::to_string(node_of(v)) + ", " + dir_of(v) + ") names a node outside the beam nodes " +
                        std::to_string(npm + 1) + ".." + std::to_string(npm + nbnode));
    }
    std::vector<int> t(ibcb.begin(), ibcb.end());
    std::sort(t.begin(), t.end());
    auto dup = std::adjacent_find(t.begin(), t.end());
    if (dup != t.end())
        input_error("2dyouso.dat: beam-node constraint list: the " + std::string(dir_of(*dup)) +
                    " direction of beam node " + std::to_string(node_of(*dup)) +
                    " is constrained more than once; nbbm must count distinct constraints");
    return t;
}

// Merges the ascending degrees of freedom `dofs` with the ascending
// constrained list c (position p): constrained ones advance p, free ones are
// handed to `take`.
template <class Take>
inline void merge_free(const long* dofs, int ndof, const std::vector<int>& c, std::size_t& p, Take take) {
    for (int i = 0; i < ndof; ++i) {
        if (p < c.size() && dofs[i] == c[p]) ++p;
        else take(dofs[i]);
    }
}

// x and y degrees of freedom of a joint or edge-resistance node: a node above
// npm is a beam node when the beams are coupled to the continuum (icon(8) = 2).
inline void pair_dofs(long n, int npm, bool on_beam, long& dx, long& dy) {
    if (on_beam && n > npm) {
        const long q = 2L * npm + 3 * (n - npm);
        dx = q - 2;
        dy = q - 1;
    } else {
        dx = 2 * n - 1;
        dy = 2 * n;
    }
}

void check_node(long n, long lo, long hi, const std::string& what) {
    if (n < lo || n > hi)
        input_error("2dyouso.dat: " + what + " names node " + std::to_string(n) + ", outside " +
                    std::to_string(lo) + ".." + std::to_string(hi));
}

// The switches of the joint and edge-resistance lists, and a count of
// constrained beam degrees of freedom the beam nodes can hold.
void check_equation_counts(const Model& m) {
    const auto& icon = m.ctl.icon;
    for (int w : {5, 7})
        if (icon[w] != 0 && icon[w] != 1)
            bad_condition(m, w, w == 5 ? "discontinuous line" : "edge resistance force", "it must be 0 or 1");
    if (m.c.nbbm > 3 * m.c.nbnode)
        bad_model_record(4, "header counts",
                         "nbbm (columns 11-15) is " + std::to_string(m.c.nbbm) +
                             ", more constrained beam degrees of freedom than the " + std::to_string(3 * m.c.nbnode) +
                             " the beam nodes own (3 nbnode)");
}

// 1-3. Node constraints in ascending order; the free node degrees of freedom,
// ascending, are equations 1..nfdof (nlr), and nld maps back.
void number_node_equations(Model& m) {
    const int npm = m.c.npm;
    const std::vector<int> s = sorted_node_constraints(m.ibc, npm);
    std::copy(s.begin(), s.end(), m.ibc.begin());

    m.nlr.fill(0);
    long j = 0;
    std::size_t p = 0;
    for (long n = 1; n <= npm; ++n) {
        const long d[2] = {2 * n - 1, 2 * n};
        merge_free(d, 2, s, p, [&](long dof) { m.nlr(++j) = static_cast<int>(dof); });
    }

    m.nld.fill(0);
    for (long k = 1; k <= m.c.nfdof; ++k) m.nld(m.nlr(k)) = static_cast<int>(k);
}

// 4. The equations of the corners of each quadrilateral.
void number_quadrilaterals(Model& m) {
    const int npm = m.c.npm;
    m.lm.fill(0);
    for (int k = 1; k <= 4; ++k) {
        for (int e = 1; e <= m.c.nem; ++e) {
            const long n = m.ie(e, k);
            if (n < 1 || n > npm) check_node(n, 1, npm, "element " + std::to_string(e));
            m.lm(e, k, 1) = m.nld(2 * n - 1);
            m.lm(e, k, 2) = m.nld(2 * n);
        }
    }
}

// 5. Beam nodes: one constraint record per beam node, ascending, so the
// k-th record is beam node npm + k. Their free degrees of freedom follow the
// node equations; then the equations of the ends of each beam.
void number_beam_equations(Model& m) {
    const Counts& c = m.c;
    const int npm = c.npm, nbnode = c.nbnode;
    const std::vector<int> t = sorted_beam_constraints(m.ibcb, npm, nbnode);
    std::copy(t.begin(), t.end(), m.ibcb.begin());
    for (long k = 1; k <= nbnode; ++k)
        if (m.bcnode(k) != npm + k)
            input_error("2dyouso.dat: beam-node constraint list: record " + std::to_string(k) + " names node " +
                        std::to_string(m.bcnode(k)) + "; the list needs one record per beam node in ascending "
                        "order, so node " + std::to_string(npm + k) + " was expected");
    std::size_t p = 0;
    long jb = 0;
    for (long k = 1; k <= nbnode; ++k) {
        const long q = 2L * npm + 3 * (m.bcnode(k) - npm);
        const long d[3] = {q - 2, q - 1, q};
        merge_free(d, 3, t, p, [&](long dof) { m.nlr(c.nfdof + (++jb)) = static_cast<int>(dof); });
    }
    for (long k = 1; k <= 3L * nbnode - c.nbbm; ++k)
        m.nld(m.nlr(c.nfdof + k)) = static_cast<int>(c.nfdof + k);

    m.lmb.fill(0);
    for (int i = 1; i <= 2; ++i) {
        for (int b = 1; b <= c.nbeam; ++b) {
            const long a = m.lbeam(b, i + 1);
            if (a <= npm || a > npm + nbnode)
                check_node(a, npm + 1, npm + nbnode, "beam record " + std::to_string(b) + " (beam " +
                                                         std::to_string(m.lbeam(b, 1)) + ")");
            const long q = 2L * npm + 3 * (a - npm);
            m.lmb(b, i, 1) = m.nld(q - 2);
            m.lmb(b, i, 2) = m.nld(q - 1);
            m.lmb(b, i, 3) = m.nld(q);
        }
    }
}

// 6, 7. Joint elements and edge-resistance pairs take the x and y equations
// of their nodes: those of the nodes in columns 1..nodes of rows 1..count of
// `table` go to `out`.
void number_pair_nodes(const Model& m, const FArray2<int>& table, int count, int nodes, FArray3<int>& out,
                       const char* what) {
    const int npm = m.c.npm;
    const bool on_beam = m.ctl.beam_strength_constant();
    const long nmax = static_cast<long>(npm) + m.c.nbnode;
    for (int k = 1; k <= count; ++k) {
        for (int cn = 1; cn <= nodes; ++cn) {
            const long n = table(k, cn);
            if (n < 1 || n > nmax) check_node(n, 1, nmax, what + (" " + std::to_string(k)));
            long dx, dy;
            pair_dofs(n, npm, on_beam, dx, dy);
            out(k, cn, 1) = m.nld(dx);
            out(k, cn, 2) = m.nld(dy);
        }
    }
}

// 8. The two maps in the listing.
void write_equation_maps(const Model& m, rec::Unit& out) {
    static const rec::Layout Lnld("(/,3X,\"location of condensed nodes (nld)\")");
    static const rec::Layout Lnlr("(/,3X,\"location of total nodes (nlr)\")");
    static const rec::Layout Ltab_nld("(3X,10I5)", {"equation number of a degree of freedom (nld)"});
    static const rec::Layout Ltab_nlr("(3X,10I5)", {"degree of freedom of an equation (nlr)"});
    out.write(Lnld);
    out.write(Ltab_nld, {std::span<const int>(m.nld.data(), m.nld.size())});
    out.write(Lnlr);
    out.write(Ltab_nlr, {std::span<const int>(m.nlr.data(), m.nlr.size())});
}

}  // namespace

void NUMBER_EQUATIONS(Model& m, rec::Units& units) {
    check_equation_counts(m);
    number_node_equations(m);
    number_quadrilaterals(m);
    if (m.ctl.beams()) number_beam_equations(m);
    if (m.ctl.joints()) {
        m.lmd.fill(0);
        number_pair_nodes(m, m.ldis, m.c.ndm, 4, m.lmd, "joint element");
    }
    if (m.ctl.edge_resistance()) number_pair_nodes(m, m.ljnt, m.c.njm, 2, m.lmj, "edge-resistance pair");
    write_equation_maps(m, units[iout]);
}

}  // namespace geo
