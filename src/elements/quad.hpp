// 4-node isoparametric quadrilateral: shape functions, Jacobian, strain-rate
// matrix, gathers, Gauss rules and the element-shape check.
// Small matrices are plain C arrays indexed from 0: B[row][col] with rows
// x, y, xy and column 2k-2 / 2k-1 for the x / y unknown of local node k.
#pragma once
#include <string>

#include "core/farray.hpp"
#include "io/units.hpp"

namespace geo {

double CALC_SHAPE_Q4(int nnode, int i, double xi, double eta);
double CALC_SHAPE_DERIV_Q4(int nnode, int i, int dir, double xi, double eta);

// Inverse Jacobian dinv[r][c] (0-based, dinv[0][0] = J22/det ...) and the
// determinant at (xi, eta); a determinant <= 1e-20 writes the failure block
// to `out` and stops the run.
void jacob(double dinv[2][2], double& det, const double x[4], const double y[4],
           double xi, double eta, int elem, rec::Unit& out);

// The same without the report: returns false (dinv unset) where jacob would
// stop the run, so that loops running on several threads can defer the report.
bool jacob_checked(double dinv[2][2], double& det, const double x[4], const double y[4],
                   double xi, double eta);

void FORM_QUAD_B(double B[3][8], double xi, double eta, const double dinv[2][2]);

// x[k-1], y[k-1] of local node k of element e (1-based element number).
void GET_ELEMENT_COORDS(double x[4], double y[4], const FArray1<double>& xy,
                        const FArray2<int>& ie, int e);

// ue[2k-2], ue[2k-1] = u(lm(e,k,1)), u(lm(e,k,2)); 0.0 where the equation is 0.
void GATHER_ELEMENT_DOFS(double ue[8], const FArray1<double>& u, const FArray3<int>& lm, int e);

// ue[2k-2], ue[2k-1] = d(2n-1), d(2n) for the node n of corner k of element
// e: the element's values from a vector by node degree of freedom.
void GATHER_NODE_DOFS(double ue[8], const FArray1<double>& d, const FArray2<int>& ie, int e);

// out = M ue for a matrix of `rows` rows over the element's eight values (a
// strain-rate or gradient matrix), each row summed in column order.
inline void element_rows(const double (*M)[8], int rows, const double ue[8], double* out) {
    for (int r = 0; r < rows; ++r) {
        double s = 0.0;
        for (int c = 0; c < 8; ++c) s += M[r][c] * ue[c];
        out[r] = s;
    }
}

// Checks every element's determinant at its centre; writes the failure block
// to `out` and stops the run at the first degenerate element.
void chjacob(rec::Unit& out, const FArray2<int>& ie, const FArray1<double>& xy, int nem);

// The corners of an element as given: the check at the centre passes many a
// shape whose Jacobian vanishes or turns negative towards a corner (a node
// given twice, two corners at one point, three corners on a line, a
// re-entrant corner). The determinant at a corner is a quarter of the cross
// product of the two edges that meet there, so a quadrilateral is sound
// where all four are positive: four distinct corners, counterclockwise, each
// angle below 180 degrees. A triangle repeats its first node as node 4: its
// three corners must be distinct and counterclockwise. `fault` says what is
// wrong, at the corners `a`, `b` and `c` (1..4, 0 where unused).
struct CornerCheck {
    enum Fault { Sound, RepeatedNode, SamePoint, Straight, Concave, Clockwise, Crossed };
    Fault fault = Sound;
    int a = 0, b = 0, c = 0;
};
// An angle whose sine is within this of 0 makes its corners a straight line.
inline constexpr double kStraightSine = 1e-10;
CornerCheck check_corners(const int node[4], const double x[4], const double y[4]);
// What is wrong with the corners, in words, naming corners and nodes.
std::string corner_fault_text(const CornerCheck& c, const int node[4], const double x[4], const double y[4]);

struct GaussRule {
    int n;
    double xi[3];
    double w[3];
};
// The rule of "Gauus point" (1, 2 or 3 points per direction).
const GaussRule& gauss_rule(int ngauss);
// The fixed two-point rule (-0.577350269189626, +0.577350269189626; weight 1).
const GaussRule& gauss_two_point();

}  // namespace geo
