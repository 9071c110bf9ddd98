// 2-node straight line and 2-node beam kernels.
//
// The angle of a line is the one-argument arc tangent of dy/dx, so it lies in
// (-pi/2, pi/2]: a line whose second node lies left of its first takes its
// tangential axis from the second node to the first. Every routine that pairs
// a rotation with local values relies on that convention, so it is kept here
// in one place.
#include "elements/line.hpp"

#include <cmath>

namespace geo {

namespace {

// Angle of the line from (x1, y1) to (x2, y2); a vertical line takes the
// fixed value 1.5707963265 that the whole program uses for it.
inline double line_angle(double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    return dx == 0.0 ? 1.5707963265 : std::atan(dy / dx);
}

}  // namespace

double CALC_SHAPE_LINE2(int nnode, int i, double xi) {
    if (nnode != 2) return 0.0;
    if (i == 1) return (1.0 - xi) / 2.0;
    if (i == 2) return (1.0 + xi) / 2.0;
    return 0.0;
}

double CALC_SHAPE_DERIV_LINE2(int nnode, int i) {
    if (nnode != 2) return 0.0;
    if (i == 1) return -0.5;
    if (i == 2) return 0.5;
    return 0.0;
}

double CALC_LINE_JACOBIAN(int k, const FArray2<int>& table, const FArray1<double>& xy) {
    const long n1 = table(k, 1), n2 = table(k, 2);
    const double dxdxi = -0.5 * xy(2 * n1 - 1) + 0.5 * xy(2 * n2 - 1);
    const double dydxi = -0.5 * xy(2 * n1) + 0.5 * xy(2 * n2);
    return std::sqrt(dxdxi * dxdxi + dydxi * dydxi);
}

void FORM_LINE_ROTATION(const FArray1<double>& xy, const FArray2<int>& table, int k,
                        double T[2][2], double& h) {
    const long n1 = table(k, 1), n2 = table(k, 2);
    const double th = line_angle(xy(2 * n1 - 1), xy(2 * n1), xy(2 * n2 - 1), xy(2 * n2));
    const double c = std::cos(th), s = std::sin(th);
    T[0][0] = c;
    T[0][1] = s;
    T[1][0] = -s;
    T[1][1] = c;
    h = CALC_LINE_JACOBIAN(k, table, xy);
}

void FORM_BEAM_ROTATION(int b, const FArray1<double>& xy, const FArray2<int>& lbeam, double T[6][6]) {
    const long ni = lbeam(b, 2), nj = lbeam(b, 3);
    const double th = line_angle(xy(2 * ni - 1), xy(2 * ni), xy(2 * nj - 1), xy(2 * nj));
    const double c = std::cos(th), s = std::sin(th);
    for (int r = 0; r < 6; ++r)
        for (int q = 0; q < 6; ++q) T[r][q] = 0.0;
    T[0][0] = c;  T[0][1] = s;
    T[1][0] = -s; T[1][1] = c;
    T[2][2] = 1.0;
    T[3][3] = c;  T[3][4] = s;
    T[4][3] = -s; T[4][4] = c;
    T[5][5] = 1.0;
}

double FORM_BEAM_B(int b, double xi, double B[2][6], const FArray1<double>& xy,
                   const FArray2<int>& lbeam, double& h) {
    const long ni = lbeam(b, 2), nj = lbeam(b, 3);
    const double x1 = xy(2 * ni - 1), y1 = xy(2 * ni);
    const double x2 = xy(2 * nj - 1), y2 = xy(2 * nj);
    const double L = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    h = L / 2.0;
    // Distance of the point at xi from node 1, taken from the point itself.
    const double px = ((x2 - x1) * xi + (x2 + x1)) / 2.0;
    const double py = ((y2 - y1) * xi + (y2 + y1)) / 2.0;
    const double s = std::sqrt((px - x1) * (px - x1) + (py - y1) * (py - y1));
    const double L2 = L * L, L3 = L2 * L;
    // Row 1: axial strain; row 2: curvature from the second derivatives of
    // the cubic Hermite functions (negated for the rotations).
    B[0][0] = -1.0 / L; B[0][1] = 0.0; B[0][2] = 0.0;
    B[0][3] = 1.0 / L;  B[0][4] = 0.0; B[0][5] = 0.0;
    B[1][0] = 0.0;
    B[1][1] = 12.0 * s / L3 - 6.0 / L2;
    B[1][2] = 4.0 / L - 6.0 * s / L2;
    B[1][3] = 0.0;
    B[1][4] = 6.0 / L2 - 12.0 * s / L3;
    B[1][5] = 2.0 / L - 6.0 * s / L2;
    return L;
}

}  // namespace geo
