// Element kernels: quadrilateral shape functions, Jacobian, strain-rate
// matrix, element checks and their failure blocks; line and beam kernels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/stop.hpp"
#include "elements/line.hpp"
#include "elements/quad.hpp"
#include "io/units.hpp"
#include "test_util.hpp"

using namespace geo;

namespace {

// Runs `f` expecting a RunStop; returns its status (-1 when none came).
template <class F>
int stop_status(F&& f) {
    // Only RunStop is caught, so any other exception still escapes and fails the test; -1 cannot
    // be confused with the statuses 1 and 2 that the tests below expect.
    try {
        f();
    } catch (const RunStop& s) {
        return s.status();
    }
    return -1;
}

// Entry i of the vector goes to index i+1 of the 1-based array, so {x1, y1, x2, y2, ...} puts node
// k's x at 2k-1 and y at 2k; the same helper also builds a plain vector indexed by equation
// number.
FArray1<double> make_xy(const std::vector<double>& v) {
    FArray1<double> xy(static_cast<long>(v.size()));
    for (std::size_t i = 0; i < v.size(); ++i) xy(static_cast<long>(i) + 1) = v[i];
    return xy;
}

}  // namespace

// ---------------------------------------------------------------- quad

TEST(KernelsQuad, ShapeFunctionsPartitionUnityAndInterpolateCorners) {
    // The points are the centre, two corners, an arbitrary interior point, the two- and
    // three-point Gauss abscissae and a point near an edge; the first argument of each kernel is
    // the node count (4).
    const double pts[][2] = {{0, 0}, {-1, -1}, {1, 1}, {0.3, -0.7}, {-0.577350269189626, 0.774596669241483},
                             {0.9, 0.2}};
    for (const auto& p : pts) {
        double sn = 0, sx = 0, se = 0;
        for (int i = 1; i <= 4; ++i) {
            sn += CALC_SHAPE_Q4(4, i, p[0], p[1]);
            sx += CALC_SHAPE_DERIV_Q4(4, i, 1, p[0], p[1]);
            se += CALC_SHAPE_DERIV_Q4(4, i, 2, p[0], p[1]);
        }
        // The derivative sums must vanish because they are the derivatives of a sum that is
        // identically 1.
        EXPECT_NEAR(sn, 1.0, 1e-15) << p[0] << "," << p[1];
        EXPECT_NEAR(sx, 0.0, 1e-15);
        EXPECT_NEAR(se, 0.0, 1e-15);
    }
    // N_i is 1 at its own corner and 0 at the others; local order is
    // (-1,-1), (1,-1), (1,1), (-1,1).
    const double corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // Compared exactly, not within a tolerance: at a corner each bilinear factor is exactly 0 or
    // 2, so no rounding can occur.
    for (int i = 1; i <= 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(CALC_SHAPE_Q4(4, i, corner[j][0], corner[j][1]), i == j + 1 ? 1.0 : 0.0);
    // Derivatives against the closed forms at one point.
    EXPECT_DOUBLE_EQ(CALC_SHAPE_DERIV_Q4(4, 1, 1, 0.3, -0.7), -(1 + 0.7) / 4);
    // N3 = (1+ξ)(1+η)/4, so ∂N3/∂η = (1+ξ)/4 = 1.3/4 at ξ = 0.3; likewise ∂N1/∂ξ = -(1-η)/4 =
    // -1.7/4 at η = -0.7.
    EXPECT_DOUBLE_EQ(CALC_SHAPE_DERIV_Q4(4, 3, 2, 0.3, -0.7), (1 + 0.3) / 4);
    EXPECT_DOUBLE_EQ(CALC_SHAPE_DERIV_Q4(4, 4, 2, 0.3, -0.7), (1 - 0.3) / 4);
    // Other node counts or directions give 0.
    EXPECT_EQ(CALC_SHAPE_DERIV_Q4(4, 2, 3, 0.3, 0.1), 0.0);
    // A node count of 3 is not a quadrilateral, and for it both the shape function and its
    // derivative give 0.
    EXPECT_EQ(CALC_SHAPE_Q4(3, 1, 0.0, 0.0), 0.0);
    EXPECT_EQ(CALC_SHAPE_DERIV_Q4(3, 1, 1, 0.0, 0.0), 0.0);
}

// B must reproduce the exact strains of any linear velocity field on a
// distorted element, at every point.
TEST(KernelsQuad, StrainMatrixReproducesLinearField) {
    rec::Units u;
    // The corners run counterclockwise, which jacob needs for a positive determinant.
    const double x[4] = {0.0, 2.0, 2.5, -0.3};
    const double y[4] = {0.0, 0.2, 1.7, 1.1};
    auto ux = [](double X, double Y) { return 0.1 + 0.3 * X - 0.2 * Y; };
    auto uy = [](double X, double Y) { return -0.4 + 0.7 * X + 0.5 * Y; };
    // The element vector interleaves the two directions per node, [ux1, uy1, ux2, uy2, ...], which
    // is the column order that FORM_QUAD_B is expected to use.
    double ue[8];
    for (int k = 0; k < 4; ++k) {
        ue[2 * k] = ux(x[k], y[k]);
        ue[2 * k + 1] = uy(x[k], y[k]);
    }
    // The field is linear, so every tensor-product point of the 1-, 2- and 3-point rules must give
    // the same strains.
    for (int ng = 1; ng <= 3; ++ng) {
        const GaussRule& g = gauss_rule(ng);
        for (int i = 0; i < g.n; ++i) {
            for (int j = 0; j < g.n; ++j) {
                double dinv[2][2], det, B[3][8];
                // The 1 is the element number that a failure block would print; this geometry
                // never fails.
                jacob(dinv, det, x, y, g.xi[i], g.xi[j], 1, u.console());
                FORM_QUAD_B(B, g.xi[i], g.xi[j], dinv);
                double eps[3] = {0, 0, 0};
                for (int r = 0; r < 3; ++r)
                    for (int q = 0; q < 8; ++q) eps[r] += B[r][q] * ue[q];
                // Rows are εx = ∂ux/∂x = 0.3, εy = ∂uy/∂y = 0.5 and the engineering shear ∂ux/∂y +
                // ∂uy/∂x = -0.2 + 0.7 = 0.5.
                EXPECT_NEAR(eps[0], 0.3, 1e-13);
                EXPECT_NEAR(eps[1], 0.5, 1e-13);
                EXPECT_NEAR(eps[2], -0.2 + 0.7, 1e-13);
            }
        }
    }
}

// Integrating the determinant gives the area, for quadrilaterals and for
// triangles stored with node 4 = node 1 (both checks must pass those).
TEST(KernelsQuad, DeterminantIntegratesToAreaIncludingTriangles) {
    struct Case {
        const char* name;
        double x[4], y[4];
        double area;
    };
    // The general area comes from the shoelace sum: (0 + 2.9 + 3.26 + 0)/2 = 3.08. The triangle
    // (0,0), (4,0), (0,3) has area 4·3/2 = 6.
    const Case cases[] = {
        {"rectangle", {0, 3, 3, 0}, {0, 0, 2, 2}, 6.0},
        {"general", {0, 2, 2.5, -0.3}, {0, 0.2, 1.7, 1.1}, 0.5 * ((0 * 0.2 - 2 * 0) + (2 * 1.7 - 2.5 * 0.2) +
                                                               (2.5 * 1.1 - (-0.3) * 1.7) + (-0.3 * 0 - 0 * 1.1))},
        {"triangle", {0, 4, 0, 0}, {0, 0, 3, 0}, 6.0},
    };
    rec::Units u;
    for (const Case& c : cases) {
        // The determinant of a bilinear map is linear in ξ and η, so even the one-point rule
        // integrates it exactly.
        for (int ng = 1; ng <= 3; ++ng) {
            const GaussRule& g = gauss_rule(ng);
            double sum = 0;
            for (int i = 0; i < g.n; ++i)
                for (int j = 0; j < g.n; ++j) {
                    double dinv[2][2], det;
                    jacob(dinv, det, c.x, c.y, g.xi[i], g.xi[j], 1, u.console());
                    EXPECT_GT(det, 0.0) << c.name;
                    // The reference square has area 4, and the weights of each rule sum to 2 per
                    // direction.
                    sum += det * g.w[i] * g.w[j];
                }
            EXPECT_NEAR(sum, c.area, 1e-12) << c.name << " ngauss " << ng;
        }
    }
    // The triangle through chjacob: nodes 1, 2, 3 and node 4 repeating node 1.
    FArray2<int> ie(1, 5);
    // Only three nodes have coordinates: the fourth corner names node 1 again, so this is the
    // stored form of a triangle.
    ie(1, 1) = 1; ie(1, 2) = 2; ie(1, 3) = 3; ie(1, 4) = 1; ie(1, 5) = 1;
    const FArray1<double> xy = make_xy({0, 0, 4, 0, 0, 3});
    // The last argument is the number of elements to check.
    EXPECT_NO_THROW(chjacob(u.console(), ie, xy, 1));
}

// The rectangle is 4 by 1, so J = diag(2, 0.5): det = 1 and the inverse is diag(0.5, 2) at every
// point, since the element is a parallelogram.
TEST(KernelsQuad, InverseJacobianOfRectangle) {
    rec::Units u;
    const double x[4] = {1, 5, 5, 1}, y[4] = {2, 2, 3, 3};  // half sides 2 and 0.5
    double dinv[2][2], det;
    jacob(dinv, det, x, y, 0.4, -0.2, 1, u.console());
    EXPECT_DOUBLE_EQ(det, 1.0);
    EXPECT_DOUBLE_EQ(dinv[0][0], 0.5);
    EXPECT_DOUBLE_EQ(dinv[1][1], 2.0);
    EXPECT_NEAR(dinv[0][1], 0.0, 1e-15);
    EXPECT_NEAR(dinv[1][0], 0.0, 1e-15);
}

// A rectangle of sides 2 and 2b has the determinant b; at the centre, with
// one side on y = 0, every step of the sum is exact.
TEST(KernelsQuad, DeterminantThresholdIsInclusive) {
    struct Case {
        double b;
        bool fails;
    };
    // Determinants at or below 1e-20 stop the run, and so do zero, negative and NaN values; the
    // next value above passes.
    const Case cases[] = {{1e-20, true}, {1.0000001e-20, false}, {0.0, true}, {-1.0, true}, {NAN, true}};
    for (const Case& c : cases) {
        testutil::TempDir dir;
        rec::Units u;
        // Unit 11 is written to a temporary file so that the failure block goes somewhere
        // readable.
        u.open(11, (dir / "list").string(), rec::Status::Replace);
        const double x[4] = {-1, 1, 1, -1}, y[4] = {0, 0, 2 * c.b, 2 * c.b};
        // The 99 shows that jacob overwrites det even when it stops.
        double dinv[2][2], det = 99;
        const int st = stop_status([&] { jacob(dinv, det, x, y, 0.0, 0.0, 7, u[11]); });
        EXPECT_EQ(st, c.fails ? 1 : -1) << c.b;
        // NaN is skipped here because NaN never compares equal to itself.
        if (!std::isnan(c.b)) {
            EXPECT_EQ(det, c.b);  // set before the test
        }
        // chjacob sees the same geometry and must draw the threshold line at the same place as
        // jacob.
        FArray2<int> ie(1, 5);
        for (int k = 1; k <= 4; ++k) ie(1, k) = k;
        const FArray1<double> xy = make_xy({x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3]});
        EXPECT_EQ(stop_status([&] { chjacob(u[11], ie, xy, 1); }), c.fails ? 1 : -1) << c.b;
    }
}

TEST(KernelsQuad, JacobFailureBlock) {
    testutil::TempDir dir;
    rec::Units u;
    u.open(11, (dir / "list").string(), rec::Status::Replace);
    // Clockwise unit square: determinant -0.25.
    const double x[4] = {0, 0, 1, 1}, y[4] = {0, 1, 1, 0};
    // The clockwise square has area 1, and the reference square has area 4, so det = -1/4.
    double dinv[2][2], det = 0;
    EXPECT_EQ(stop_status([&] { jacob(dinv, det, x, y, 0.0, 0.0, 12, u[11]); }), 1);
    EXPECT_EQ(det, -0.25);
    // Without the flush the buffered block might not yet be in the file.
    u.flush_all();
    // The block shows the message naming jacob, the determinant in E format, the element number
    // given to jacob, and the four corners in the order given.
    EXPECT_EQ(dir.read("list"),
              "          volume of this element is too small(jacob)\n"
              "JACOB VALUE             -0.2500000000E+00\n"
              "Element No.   12\n"
              "No. 1  x=   0.00000  y=   0.00000\n"
              "No. 2  x=   0.00000  y=   1.00000\n"
              "No. 3  x=   1.00000  y=   1.00000\n"
              "No. 4  x=   1.00000  y=   0.00000\n");
}

// The nodes are 1(0,0), 2(1,0), 3(1,1), 4(0,1), 5(2,0) and 6(2,1); element 3 (1,4,3,2) is
// clockwise too, so a block for it would show that the check went past the first fault.
TEST(KernelsQuad, ChjacobStopsAtFirstBadElementWithItsBlock) {
    testutil::TempDir dir;
    rec::Units u;
    u.open(11, (dir / "list").string(), rec::Status::Replace);
    // Element 1 sound; element 2 clockwise; element 3 also bad (never reached).
    const FArray1<double> xy = make_xy({0, 0, 1, 0, 1, 1, 0, 1, 2, 0, 2, 1});
    FArray2<int> ie(3, 5);
    const int nodes[3][4] = {{1, 2, 3, 4}, {2, 5, 6, 3}, {1, 4, 3, 2}};
    for (int e = 1; e <= 3; ++e)
        for (int k = 1; k <= 4; ++k) ie(e, k) = nodes[e - 1][k - 1];
    // Element 2 made clockwise by swapping its order.
    ie(2, 1) = 2; ie(2, 2) = 3; ie(2, 3) = 6; ie(2, 4) = 5;
    EXPECT_EQ(stop_status([&] { chjacob(u[11], ie, xy, 3); }), 1);
    u.flush_all();
    // chjacob's block lists the element number followed by its four node numbers, then one line
    // per node.
    EXPECT_EQ(dir.read("list"),
              "          volume of this element is too small(chjacob)\n"
              "Element No.    2    2    3    6    5\n"
              "Node    2x=   1.00000y=   0.00000\n"
              "Node    3x=   1.00000y=   1.00000\n"
              "Node    6x=   2.00000y=   1.00000\n"
              "Node    5x=   2.00000y=   0.00000\n");
}

// The corner check of an element as given: the sign of the Jacobian at each
// corner (the cross product of the two edges that meet there) tells a
// convex counterclockwise quadrilateral; each fault names its corners.
TEST(KernelsQuad, CornerCheckTellsWhatIsWrong) {
    using F = CornerCheck::Fault;
    // a, b and c are 1-based corner positions; 0 means that the fault names no further corner.
    struct Case {
        const char* name;
        int node[4];
        double x[4], y[4];
        F fault;
        int a, b, c;  // the corners named
    };
    // Repeated node numbers are told apart from distinct nodes whose coordinates coincide. Only a
    // repeat of node 1 in the fourth place is accepted: {1,2,2,1} is reported at its repeat of
    // corners 2 and 3. A sine of 1e-12 still counts as straight.
    const Case cases[] = {
        {"convex counterclockwise", {1, 2, 3, 4}, {0, 2, 2.5, -0.5}, {0, 0, 1, 1.2}, F::Sound, 0, 0, 0},
        {"triangle (node 4 repeats node 1)", {1, 2, 3, 1}, {0, 4, 0, 0}, {0, 0, 3, 0}, F::Sound, 0, 0, 0},
        {"a corner given twice (4 5 12 12)", {4, 5, 12, 12}, {0, 1, 1, 1}, {0, 0, 1, 1}, F::RepeatedNode, 3, 4, 0},
        {"a triangle with a node twice", {1, 2, 2, 1}, {0, 1, 1, 0}, {0, 0, 0, 0}, F::RepeatedNode, 2, 3, 0},
        {"two corners at one point", {1, 2, 3, 4}, {0, 1, 1, 1}, {0, 0, 1, 1}, F::SamePoint, 3, 4, 0},
        {"three corners on a line", {1, 2, 3, 4}, {0, 1, 2, 0}, {0, 0, 0, 1}, F::Straight, 1, 2, 3},
        {"nearly on a line (sine 1e-12)", {1, 2, 3, 4}, {0, 1, 2, 0}, {0, 0, 2e-12, 1}, F::Straight, 1, 2, 3},
        {"mildly concave", {1, 2, 5, 4}, {0, 1, 1, 0.6}, {0, 0, 1, 0.55}, F::Concave, 4, 0, 0},
        {"clockwise", {1, 4, 3, 2}, {0, 0, 1, 1}, {0, 1, 1, 0}, F::Clockwise, 0, 0, 0},
        {"clockwise triangle", {1, 3, 2, 1}, {0, 0, 4, 0}, {0, 3, 0, 0}, F::Clockwise, 0, 0, 0},
        {"edges crossing (bow tie)", {1, 2, 3, 4}, {0, 1, 0, 1}, {0, 0, 1, 1}, F::Crossed, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const CornerCheck r = check_corners(c.node, c.x, c.y);
        EXPECT_EQ(r.fault, c.fault) << c.name;
        EXPECT_EQ(r.a, c.a) << c.name;
        EXPECT_EQ(r.b, c.b) << c.name;
        EXPECT_EQ(r.c, c.c) << c.name;
        // The text is empty exactly when the element is sound.
        EXPECT_EQ(corner_fault_text(r, c.node, c.x, c.y).empty(), c.fault == F::Sound) << c.name;
    }
    // The expected text names the node, both corner positions and the one repeat that a triangle
    // is allowed.
    const int node[4] = {4, 5, 12, 12};
    const double x[4] = {0, 1, 1, 1}, y[4] = {0, 0, 1, 1};
    EXPECT_EQ(corner_fault_text(check_corners(node, x, y), node, x, y),
              "node 12 is given twice, as corners 3 and 4 (only a triangle repeats a node: its node 4 is node 1, or "
              "0)");
}

TEST(KernelsQuad, GathersCoordinatesAndDofs) {
    // Node 5 is placed at (9,9) so that a wrong index would show.
    const FArray1<double> xy = make_xy({0, 0, 1, 0, 1, 1, 0, 1, 9, 9});
    FArray2<int> ie(2, 5);
    // Only row 2 of ie is filled, so the gather must read the element's own row.
    const int nodes[4] = {2, 5, 3, 1};
    for (int k = 1; k <= 4; ++k) ie(2, k) = nodes[k - 1];
    double x[4], y[4];
    GET_ELEMENT_COORDS(x, y, xy, ie, 2);
    EXPECT_EQ(x[0], 1.0); EXPECT_EQ(y[0], 0.0);
    EXPECT_EQ(x[1], 9.0); EXPECT_EQ(y[1], 9.0);
    EXPECT_EQ(x[3], 0.0); EXPECT_EQ(y[3], 0.0);

    // Local node 2 fully constrained: both its entries are 0.0 whatever u holds.
    FArray3<int> lm(2, 4, 2);
    // lm(element, local node, direction) holds equation numbers; 0 marks a constrained direction,
    // which gathers as 0.0 whatever u holds.
    const int eq[4][2] = {{1, 2}, {0, 0}, {3, 0}, {4, 5}};
    for (int k = 1; k <= 4; ++k)
        for (int d = 1; d <= 2; ++d) lm(2, k, d) = eq[k - 1][d - 1];
    const FArray1<double> uvec = make_xy({10, 20, 30, 40, 50});
    double ue[8];
    GATHER_ELEMENT_DOFS(ue, uvec, lm, 2);
    // Expected ue is u(1), u(2), 0, 0, u(3), 0, u(4), u(5).
    const double want[8] = {10, 20, 0, 0, 30, 0, 40, 50};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(ue[i], want[i]) << i;
}

TEST(KernelsQuad, GaussRulesIntegratePolynomialsExactly) {
    for (int ng = 1; ng <= 3; ++ng) {
        const GaussRule& g = gauss_rule(ng);
        ASSERT_EQ(g.n, ng);
        // The abscissae must be in ascending order.
        for (int i = 1; i < g.n; ++i) EXPECT_LT(g.xi[i - 1], g.xi[i]);
        // An n-point rule is exact up to degree 2n-1; the integral of ξ^p over [-1,1] is 0 for odd
        // p and 2/(p+1) for even p.
        for (int p = 0; p <= 2 * ng - 1; ++p) {
            double s = 0;
            for (int i = 0; i < g.n; ++i) s += g.w[i] * std::pow(g.xi[i], p);
            EXPECT_NEAR(s, p % 2 ? 0.0 : 2.0 / (p + 1), 1e-14) << "n=" << ng << " p=" << p;
        }
    }
    const GaussRule& t = gauss_two_point();
    EXPECT_EQ(t.n, 2);
    // The two-point rule's first abscissa and weight are compared exactly, not within a tolerance.
    EXPECT_EQ(t.xi[0], -0.577350269189626);
    EXPECT_EQ(t.w[0], 1.0);
    // Rule sizes outside 1 to 3 stop with status 2, not the status 1 of a bad element.
    EXPECT_EQ(stop_status([] { gauss_rule(4); }), 2);
    EXPECT_EQ(stop_status([] { gauss_rule(0); }), 2);
}

// ---------------------------------------------------------------- lines

TEST(KernelsLine, ShapeFunctions) {
    // N1 = (1-ξ)/2 and N2 = (1+ξ)/2, so their derivatives are the constants -0.5 and 0.5; any node
    // count other than 2 gives 0.
    for (double xi : {-1.0, -0.3, 0.0, 0.774596669241483, 1.0})
        EXPECT_DOUBLE_EQ(CALC_SHAPE_LINE2(2, 1, xi) + CALC_SHAPE_LINE2(2, 2, xi), 1.0);
    EXPECT_EQ(CALC_SHAPE_LINE2(2, 1, -1.0), 1.0);
    EXPECT_EQ(CALC_SHAPE_LINE2(2, 2, -1.0), 0.0);
    EXPECT_EQ(CALC_SHAPE_LINE2(4, 1, 0.0), 0.0);
    EXPECT_EQ(CALC_SHAPE_DERIV_LINE2(2, 1), -0.5);
    EXPECT_EQ(CALC_SHAPE_DERIV_LINE2(2, 2), 0.5);
    EXPECT_EQ(CALC_SHAPE_DERIV_LINE2(3, 2), 0.0);
}

// Angle by the one-argument arc tangent: a reversed line keeps the rotation
// of the forward one; a vertical line uses 1.5707963265.
TEST(KernelsLine, RotationAndHalfLength) {
    // A vertical line takes the fixed angle 1.5707963265 instead of an arc tangent, so its cosine
    // is small but not zero.
    const double vert_c = std::cos(1.5707963265), vert_s = std::sin(1.5707963265);
    const double r2 = std::sqrt(0.5);
    struct Case {
        const char* name;
        double x1, y1, x2, y2;
        double h, c, s;
    };
    // The falling line has length 5 and slope -3/4: h = 2.5, cos = 0.8 and sin = -0.6. The
    // reversed lines have the same slope, so the one-argument arc tangent gives them the same
    // angle.
    const Case cases[] = {
        {"horizontal", 0, 0, 2, 0, 1.0, 1.0, 0.0},
        {"horizontal reversed", 2, 0, 0, 0, 1.0, 1.0, 0.0},
        {"vertical up", 1, 0, 1, 4, 2.0, vert_c, vert_s},
        {"vertical down", 1, 4, 1, 0, 2.0, vert_c, vert_s},
        {"diagonal", 0, 0, 1, 1, r2, r2, r2},
        {"diagonal reversed", 1, 1, 0, 0, r2, r2, r2},
        {"falling", 0, 3, 4, 0, 2.5, 0.8, -0.6},
    };
    for (const Case& c : cases) {
        // Node 1 is a placeholder; the line is row 2 of the table, joining nodes 2 and 3.
        const FArray1<double> xy = make_xy({9, 9, c.x1, c.y1, c.x2, c.y2});
        FArray2<int> table(2, 2);
        table(2, 1) = 2;
        table(2, 2) = 3;
        double T[2][2], h = 0;
        FORM_LINE_ROTATION(xy, table, 2, T, h);
        EXPECT_NEAR(h, c.h, 1e-15) << c.name;
        // For a two-node line dx/dξ is the half-length, so the Jacobian must equal h.
        EXPECT_NEAR(CALC_LINE_JACOBIAN(2, table, xy), c.h, 1e-15) << c.name;
        EXPECT_NEAR(T[0][0], c.c, 1e-15) << c.name;
        EXPECT_NEAR(T[0][1], c.s, 1e-15) << c.name;
        EXPECT_NEAR(T[1][0], -c.s, 1e-15) << c.name;
        EXPECT_NEAR(T[1][1], c.c, 1e-15) << c.name;

        // The beam rotation holds the same block twice and 1 for rotations.
        FArray2<int> lbeam(1, 4);
        // Columns 2 and 3 of the beam row are its end nodes.
        lbeam(1, 2) = 2;
        lbeam(1, 3) = 3;
        double R[6][6];
        // The 7s show whether FORM_BEAM_ROTATION writes every entry, zeros included.
        for (auto& row : R)
            for (double& v : row) v = 7.0;
        FORM_BEAM_ROTATION(1, xy, lbeam, R);
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j) {
                double want = 0.0;
                // The per-node order is two translations and then a rotation; the rotations keep
                // the identity, and T fills the translation blocks.
                if (i == 2 && j == 2) want = 1.0;
                else if (i == 5 && j == 5) want = 1.0;
                else if (i / 3 == j / 3 && i % 3 < 2 && j % 3 < 2) want = T[i % 3][j % 3];
                EXPECT_EQ(R[i][j], want) << c.name << " " << i << "," << j;
            }
    }
    // Vertical: cos(1.5707963265) is about 2.95e-10, not 0.
    EXPECT_NEAR(vert_c, 2.949e-10, 1e-13);
}

TEST(KernelsBeam, StrainMatrixAtEndsAndCentre) {
    // Beam of length 2.5 from (1,1) to (2.5,3).
    const FArray1<double> xy = make_xy({1, 1, 2.5, 3});
    // The beam runs from (1,1) to (2.5,3): dx = 1.5 and dy = 2 give L = 2.5.
    FArray2<int> lbeam(1, 4);
    lbeam(1, 1) = 1; lbeam(1, 2) = 1; lbeam(1, 3) = 2; lbeam(1, 4) = 1;
    const double L = 2.5, L2 = L * L;
    struct Case {
        double xi;
        double row2[6];
    };
    // The three rows fit one linear form: [0, 6ξ/L², (1-3ξ)/L, 0, -6ξ/L², -(1+3ξ)/L]; at ξ = -1
    // this gives -6/L², 4/L, 6/L², 2/L.
    const Case cases[] = {
        {-1.0, {0, -6 / L2, 4 / L, 0, 6 / L2, 2 / L}},
        {1.0, {0, 6 / L2, -2 / L, 0, -6 / L2, -4 / L}},
        {0.0, {0, 0, 1 / L, 0, 0, -1 / L}},
    };
    for (const Case& c : cases) {
        double B[2][6], h = 0;
        // FORM_BEAM_B returns the length and writes the half-length into h.
        EXPECT_DOUBLE_EQ(FORM_BEAM_B(1, c.xi, B, xy, lbeam, h), L);
        EXPECT_DOUBLE_EQ(h, L / 2);
        // The axial row is the same at every point, because the axial shape is linear.
        const double row1[6] = {-1 / L, 0, 0, 1 / L, 0, 0};
        for (int j = 0; j < 6; ++j) {
            EXPECT_NEAR(B[0][j], row1[j], 1e-14) << "xi " << c.xi << " col " << j + 1;
            EXPECT_NEAR(B[1][j], c.row2[j], 1e-14) << "xi " << c.xi << " col " << j + 1;
        }
    }
    // Rigid motions in local values carry no strain at any point: translation
    // and a small rotation t (transverse displacement t*s, rotation value -t
    // in this sign convention).
    const double t = 0.01;
    // With the curvature row above, the rotation gives [-t(1-3ξ) - 6ξt + t(1+3ξ)]/L = 0, and the
    // translation gives 6ξ/L²·0.2 - 6ξ/L²·0.2 = 0.
    const double rigid[2][6] = {{0.3, 0.2, 0, 0.3, 0.2, 0}, {0, 0, -t, 0, t * L, -t}};
    // Two Gauss abscissae and an arbitrary point; the rows are linear in ξ, so any point would do.
    for (double xi : {-0.774596669241483, -0.2, 0.577350269189626}) {
        double B[2][6], h;
        FORM_BEAM_B(1, xi, B, xy, lbeam, h);
        for (const auto& u : rigid) {
            double e0 = 0, e1 = 0;
            for (int j = 0; j < 6; ++j) {
                e0 += B[0][j] * u[j];
                e1 += B[1][j] * u[j];
            }
            EXPECT_NEAR(e0, 0.0, 1e-14);
            EXPECT_NEAR(e1, 0.0, 1e-14);
        }
    }
}
