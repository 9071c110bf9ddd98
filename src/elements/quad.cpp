// 4-node isoparametric quadrilateral kernels.
//
// Local nodes: 1 (-1,-1), 2 (1,-1), 3 (1,1), 4 (-1,1); the corners of an
// element run counterclockwise, so a sound element has a positive Jacobian
// determinant everywhere inside. These kernels sit in every assembly loop:
// the hot paths are branch-light and the failure reports live out of line.
#include "elements/quad.hpp"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include "core/stop.hpp"

namespace geo {

namespace {

// Natural coordinates of the corners, indexed by local node - 1.
constexpr double kXi[4] = {-1.0, 1.0, 1.0, -1.0};
constexpr double kEta[4] = {-1.0, -1.0, 1.0, 1.0};

// A determinant at or below this value marks a degenerate or inverted element.
constexpr double kDetMin = 1e-20;

// Local derivatives of all four shape functions at (xi, eta).
inline void shape_derivs(double xi, double eta, double dxi[4], double deta[4]) {
    for (int k = 0; k < 4; ++k) {
        dxi[k] = 0.25 * kXi[k] * (1.0 + kEta[k] * eta);
        deta[k] = 0.25 * kEta[k] * (1.0 + kXi[k] * xi);
    }
}

struct Jac {
    double j11, j12, j21, j22, det;
};

inline Jac jacobian(const double x[4], const double y[4], double xi, double eta) {
    double dxi[4], deta[4];
    shape_derivs(xi, eta, dxi, deta);
    Jac J{0.0, 0.0, 0.0, 0.0, 0.0};
    for (int k = 0; k < 4; ++k) {
        J.j11 += dxi[k] * x[k];
        J.j12 += dxi[k] * y[k];
        J.j21 += deta[k] * x[k];
        J.j22 += deta[k] * y[k];
    }
    J.det = J.j11 * J.j22 - J.j12 * J.j21;
    return J;
}

// True when the element must be rejected. A determinant that is not a
// finite number (coordinates so large that the Jacobian overflows) is
// rejected as well: it can only lead to garbage.
inline bool degenerate(double det) { return !(det > kDetMin && det <= std::numeric_limits<double>::max()); }

// What the failure block means, for the message after it; `why` says what
// is wrong with the element's corners, when that is known.
std::string degenerate_reason(int elem, double det, const std::string& why = {}) {
    if (!std::isfinite(det))
        return "element " + std::to_string(elem) +
               ": the Jacobian determinant is not a finite number; the node coordinates are too large to "
               "compute with";
    return "element " + std::to_string(elem) + ": the Jacobian determinant is not positive; " +
           (why.empty() ? "the element is degenerate or its corners do not run counterclockwise" : why);
}

[[noreturn, gnu::noinline, gnu::cold]] void jacob_failure(double det, const double x[4], const double y[4],
                                                          int elem, rec::Unit& out) {
    static const rec::Layout L1("(10X,\"volume of this element is too small(jacob)\")");
    static const rec::Layout L2("(\"JACOB VALUE\",E30.10)");
    static const rec::Layout L3("(\"Element No.\",I5)");
    static const rec::Layout L4("(\"No.\",I2,2X,\"x=\",F10.5,2X,\"y=\",F10.5)");
    out.write(L1);
    out.write(L2, {det});
    out.write(L3, {elem});
    for (int k = 0; k < 4; ++k) out.write(L4, {k + 1, x[k], y[k]});
    throw RunStop(degenerate_reason(elem, det), 1);
}

[[noreturn, gnu::noinline, gnu::cold]] void chjacob_failure(rec::Unit& out, const FArray2<int>& ie,
                                                            const double x[4], const double y[4], int e,
                                                            double det) {
    static const rec::Layout L1("(10X,\"volume of this element is too small(chjacob)\")");
    static const rec::Layout L2("(\"Element No.\",5I5)");
    static const rec::Layout L3("(\"Node\",I5,\"x=\",F10.5,\"y=\",F10.5)");
    out.write(L1);
    out.write(L2, {e, ie(e, 1), ie(e, 2), ie(e, 3), ie(e, 4)});
    for (int k = 1; k <= 4; ++k) out.write(L3, {ie(e, k), x[k - 1], y[k - 1]});
    const int node[4] = {ie(e, 1), ie(e, 2), ie(e, 3), ie(e, 4)};
    throw RunStop(degenerate_reason(e, det, corner_fault_text(check_corners(node, x, y), node, x, y)), 1);
}

}  // namespace

double CALC_SHAPE_Q4(int nnode, int i, double xi, double eta) {
    if (nnode != 4 || i < 1 || i > 4) return 0.0;
    return 0.25 * (1.0 + kXi[i - 1] * xi) * (1.0 + kEta[i - 1] * eta);
}

double CALC_SHAPE_DERIV_Q4(int nnode, int i, int dir, double xi, double eta) {
    if (nnode != 4 || i < 1 || i > 4) return 0.0;
    if (dir == 1) return 0.25 * kXi[i - 1] * (1.0 + kEta[i - 1] * eta);
    if (dir == 2) return 0.25 * kEta[i - 1] * (1.0 + kXi[i - 1] * xi);
    return 0.0;
}

void jacob(double dinv[2][2], double& det, const double x[4], const double y[4],
           double xi, double eta, int elem, rec::Unit& out) {
    const Jac J = jacobian(x, y, xi, eta);
    det = J.det;
    if (degenerate(det)) jacob_failure(det, x, y, elem, out);
    dinv[0][0] = J.j22 / det;
    dinv[1][0] = -J.j21 / det;
    dinv[0][1] = -J.j12 / det;
    dinv[1][1] = J.j11 / det;
}

bool jacob_checked(double dinv[2][2], double& det, const double x[4], const double y[4],
                   double xi, double eta) {
    const Jac J = jacobian(x, y, xi, eta);
    det = J.det;
    if (degenerate(det)) return false;
    dinv[0][0] = J.j22 / det;
    dinv[1][0] = -J.j21 / det;
    dinv[0][1] = -J.j12 / det;
    dinv[1][1] = J.j11 / det;
    return true;
}

void FORM_QUAD_B(double B[3][8], double xi, double eta, const double dinv[2][2]) {
    double dxi[4], deta[4];
    shape_derivs(xi, eta, dxi, deta);
    for (int k = 0; k < 4; ++k) {
        const double dx = dinv[0][0] * dxi[k] + dinv[0][1] * deta[k];
        const double dy = dinv[1][0] * dxi[k] + dinv[1][1] * deta[k];
        B[0][2 * k] = dx;  B[0][2 * k + 1] = 0.0;
        B[1][2 * k] = 0.0; B[1][2 * k + 1] = dy;
        B[2][2 * k] = dy;  B[2][2 * k + 1] = dx;
    }
}

void GET_ELEMENT_COORDS(double x[4], double y[4], const FArray1<double>& xy,
                        const FArray2<int>& ie, int e) {
    for (int k = 1; k <= 4; ++k) {
        const long n = ie(e, k);
        x[k - 1] = xy(2 * n - 1);
        y[k - 1] = xy(2 * n);
    }
}

void GATHER_ELEMENT_DOFS(double ue[8], const FArray1<double>& u, const FArray3<int>& lm, int e) {
    for (int k = 1; k <= 4; ++k) {
        for (int d = 1; d <= 2; ++d) {
            const int q = lm(e, k, d);
            ue[2 * (k - 1) + (d - 1)] = q != 0 ? u(q) : 0.0;
        }
    }
}

void GATHER_NODE_DOFS(double ue[8], const FArray1<double>& d, const FArray2<int>& ie, int e) {
    for (int k = 1; k <= 4; ++k) {
        const long n = ie(e, k);
        ue[2 * k - 2] = d(2 * n - 1);
        ue[2 * k - 1] = d(2 * n);
    }
}

void chjacob(rec::Unit& out, const FArray2<int>& ie, const FArray1<double>& xy, int nem) {
    double x[4], y[4];
    for (int e = 1; e <= nem; ++e) {
        GET_ELEMENT_COORDS(x, y, xy, ie, e);
        const double det = jacobian(x, y, 0.0, 0.0).det;
        if (degenerate(det)) chjacob_failure(out, ie, x, y, e, det);
    }
}

CornerCheck check_corners(const int node[4], const double x[4], const double y[4]) {
    // A triangle is given with node 4 repeating node 1: its corners are 1, 2, 3.
    const int n = node[3] == node[0] ? 3 : 4;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            if (node[i] == node[j]) return {CornerCheck::RepeatedNode, i + 1, j + 1, 0};
            if (x[i] == x[j] && y[i] == y[j]) return {CornerCheck::SamePoint, i + 1, j + 1, 0};
        }
    // The sine of the angle at each corner, from the cross product of the
    // edges to the next corner and back to the one before.
    int negative = 0, first_negative = 0, first_positive = 0;
    for (int k = 0; k < n; ++k) {
        const int next = (k + 1) % n, prev = (k + n - 1) % n;
        const double ax = x[next] - x[k], ay = y[next] - y[k];
        const double bx = x[prev] - x[k], by = y[prev] - y[k];
        const double sine = (ax * by - ay * bx) / (std::hypot(ax, ay) * std::hypot(bx, by));
        if (!(std::abs(sine) > kStraightSine)) return {CornerCheck::Straight, prev + 1, k + 1, next + 1};
        if (sine < 0.0) {
            if (negative++ == 0) first_negative = k + 1;
        } else if (first_positive == 0) {
            first_positive = k + 1;
        }
    }
    if (negative == 0) return {};
    if (negative == n) return {CornerCheck::Clockwise, 0, 0, 0};
    // One re-entrant corner of a counterclockwise outline; two corners each
    // way is an outline whose edges cross; one convex corner left, the rest
    // re-entrant, is a re-entrant clockwise outline.
    if (negative == 1) return {CornerCheck::Concave, first_negative, 0, 0};
    if (negative == 2) return {CornerCheck::Crossed, 0, 0, 0};
    return {CornerCheck::Clockwise, first_positive, 0, 0};
}

std::string corner_fault_text(const CornerCheck& c, const int node[4], const double x[4], const double y[4]) {
    auto corner = [&](int k) { return "corner " + std::to_string(k) + " (node " + std::to_string(node[k - 1]) + ")"; };
    auto point = [&](int k) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "(%.6g, %.6g)", x[k - 1], y[k - 1]);
        return std::string(buf);
    };
    switch (c.fault) {
    case CornerCheck::Sound: return {};
    case CornerCheck::RepeatedNode:
        return "node " + std::to_string(node[c.a - 1]) + " is given twice, as corners " + std::to_string(c.a) +
               " and " + std::to_string(c.b) + " (only a triangle repeats a node: its node 4 is node 1, or 0)";
    case CornerCheck::SamePoint:
        return corner(c.a) + " and " + corner(c.b) + " lie at the same point " + point(c.a);
    case CornerCheck::Straight:
        return "corners " + std::to_string(c.a) + ", " + std::to_string(c.b) + " and " + std::to_string(c.c) +
               " (nodes " + std::to_string(node[c.a - 1]) + ", " + std::to_string(node[c.b - 1]) + ", " +
               std::to_string(node[c.c - 1]) + ") lie on one straight line, so the element has no angle at " +
               corner(c.b);
    case CornerCheck::Concave:
        return "the element is not convex: its angle at " + corner(c.a) + " is more than 180 degrees";
    case CornerCheck::Clockwise: return "its corners run clockwise; they must run counterclockwise";
    case CornerCheck::Crossed: return "two of its edges cross: the corners are not in order around the element";
    }
    return {};
}

const GaussRule& gauss_rule(int ngauss) {
    static const GaussRule rules[3] = {
        {1, {0.0, 0.0, 0.0}, {2.0, 0.0, 0.0}},
        {2, {-0.577350269189626, 0.577350269189626, 0.0}, {1.0, 1.0, 0.0}},
        {3, {-0.774596669241483, 0.0, 0.774596669241483},
         {0.5555555555555556, 0.8888888888888888, 0.5555555555555556}},
    };
    if (ngauss < 1 || ngauss > 3)
        input_error("2dyouso.dat: the number of Gauss points per direction (\"Gauus point\") is " +
                    std::to_string(ngauss) + "; it must be 1, 2 or 3");
    return rules[ngauss - 1];
}

const GaussRule& gauss_two_point() {
    static const GaussRule rule{2, {-0.577350269189626, 0.577350269189626, 0.0}, {1.0, 1.0, 0.0}};
    return rule;
}

}  // namespace geo
