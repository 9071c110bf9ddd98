// The element loop of every quadrilateral assembly of the deformation system.
//
// An assembly is "for every element, for every integration point, add the
// point's 8 x 8 matrix to the global matrix". The loop, the element geometry,
// the equation map, the Jacobian and B at the points and the scatter rule are
// the same for the elastic stiffness, the rigid-plastic matrices, the mass
// matrix and the boundary-load system; only the point matrix differs. So the
// analysis supplies a kernel that, for one element, asks for the points it
// integrates over and returns the weighted point matrices in the order they
// must be added; this loop does the rest.
//
// Scatter rule: each point matrix is added on its own, entry by entry in
// row-major local order, to (r, c) = (equation of local dof a, of local dof b)
// when r != 0, c != 0, c >= r and the value is not exactly 0.0. Entries that
// the pattern does not hold are ignored.
//
// The loop runs on one thread: the factorization dominates an iteration,
// and a parallel loop of small element matrices gains nothing measurable,
// while the threads of a parallel region that wait for work take processor
// time from the other runs of a batch.
// Kernels evaluate their points through QuadElementPoints, which defers the
// report of a degenerate element to the loop (the failure block of jacob and
// the stop), so that a kernel never writes output itself.
#pragma once
#include <utility>
#include <vector>

#include "elements/quad.hpp"
#include "model/model.hpp"
#include "sparse/deformation_system.hpp"

namespace geo {

// One element as the kernels see it.
struct QuadElement {
    int el = 0;
    int mat = 0;          // ie(el, 5)
    double x[4], y[4];    // corner coordinates
    int eq[8];            // equations of x1, y1, ... x4, y4 (0 = constrained)
};

// Jacobian and strain-rate matrix at one point of an element.
struct QuadPoint {
    double xi = 0, eta = 0;
    double det = 0;
    double dinv[2][2];
    double B[3][8];
};

// The weighted point matrices of one element, in the order they are added.
struct ElementMatrices {
    static constexpr int kMaxPoints = 10;  // 3 x 3 Gauss points + one centre term
    int n = 0;
    double K[kMaxPoints][8][8];
    // Set by QuadElementPoints::at when the element is degenerate at a point.
    bool failed = false;
    double fail_xi = 0, fail_eta = 0;
    double* next() { return &K[n++][0][0]; }
};

// Evaluates Jacobian and B at the points a kernel asks for; a degenerate
// point marks the element as failed (the report comes later, serially).
class QuadElementPoints {
public:
    QuadElementPoints(const QuadElement& e, ElementMatrices& out) : e_(e), out_(out) {}
    // False when the element is degenerate at (xi, eta): the kernel must
    // return at once.
    bool at(double xi, double eta, QuadPoint& p) {
        p.xi = xi;
        p.eta = eta;
        if (!jacob_checked(p.dinv, p.det, e_.x, e_.y, xi, eta)) {
            out_.failed = true;
            out_.fail_xi = xi;
            out_.fail_eta = eta;
            return false;
        }
        FORM_QUAD_B(p.B, xi, eta, p.dinv);
        return true;
    }
private:
    const QuadElement& e_;
    ElementMatrices& out_;
};

// Slots of one element's 8 x 8 entries on the pattern (see QuadScatter).
void element_slots(const DeformationSystem& sys, const int eq[8], int slot[64]);

// Global slot of every (a, b) entry of every element on a fixed pattern:
// slot(el, a, b) = index into the value array, or -1 when the entry is never
// added (a constrained equation, below the diagonal, or outside the pattern).
// Built once per pattern; an analysis that assembles many times keeps it.
class QuadScatter {
public:
    QuadScatter() = default;
    QuadScatter(const Model& m, const DeformationSystem& sys) { build(m, sys); }
    void build(const Model& m, const DeformationSystem& sys);
    bool empty() const { return slots_.empty(); }
    const int* slots(int el) const { return slots_.data() + static_cast<std::size_t>(el - 1) * 64; }
private:
    std::vector<int> slots_;
};

// K = B^T (D B) of one point times the weight factors, applied one after the
// other (((k w1) w2) w3: the Jacobian determinant and the two Gauss weights),
// into K (8 x 8, row-major).
void add_btdb(const double B[3][8], const double D[3][3], double w1, double w2, double w3, double* K);

// Element el with its corners taken from the coordinate table xy (x of node
// n at 2n-1, y at 2n).
void fill_quad_element(const Model& m, const FArray1<double>& xy, int el, QuadElement& e);

// Reports the degenerate point of a failed element through jacob, which
// writes its block to `out` and stops the run.
[[noreturn]] void report_degenerate(const QuadElement& e, const ElementMatrices& em, rec::Unit& out);

// Adds every element's point matrices to the value array `a` on the pattern
// of `sys`, the elements taken on the coordinates `xy`. `kernel(const
// QuadElement&, QuadElementPoints&, ElementMatrices&)` fills the matrices of
// one element. With `scatter` empty every entry is located by a search of
// its row (one-off assemblies).
template <class Kernel>
void assemble_quads_on(const Model& m, const FArray1<double>& xy, const DeformationSystem& sys,
                       const QuadScatter& scatter, FArray1<double>& a, rec::Unit& out, Kernel&& kernel) {
    const int nem = m.c.nem;
    QuadElement e;
    ElementMatrices em;
    double* av = a.data();
    for (int el = 1; el <= nem; ++el) {
        fill_quad_element(m, xy, el, e);
        em.n = 0;
        em.failed = false;
        QuadElementPoints pts(e, em);
        kernel(static_cast<const QuadElement&>(e), pts, em);
        if (em.failed) report_degenerate(e, em, out);
        if (!scatter.empty()) {
            const int* slot = scatter.slots(el);
            for (int p = 0; p < em.n; ++p) {
                const double* K = &em.K[p][0][0];
                for (int q = 0; q < 64; ++q)
                    if (slot[q] >= 0 && K[q] != 0.0) av[slot[q]] += K[q];
            }
        } else {
            // One search per entry of the element, shared by its points.
            int slot[64];
            element_slots(sys, e.eq, slot);
            for (int p = 0; p < em.n; ++p) {
                const double* K = &em.K[p][0][0];
                for (int q = 0; q < 64; ++q)
                    if (slot[q] >= 0 && K[q] != 0.0) av[slot[q]] += K[q];
            }
        }
    }
}

// The same on the mesh as read, m.xy (the elastic analysis that opens the run).
template <class Kernel>
void assemble_quads(const Model& m, const DeformationSystem& sys, const QuadScatter& scatter,
                    FArray1<double>& a, rec::Unit& out, Kernel&& kernel) {
    assemble_quads_on(m, m.xy, sys, scatter, a, out, std::forward<Kernel>(kernel));
}

}  // namespace geo
