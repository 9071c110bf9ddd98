// 2-node straight lines (boundary segments, rain edges, joints) and 2-node
// beams with cubic Hermite bending. Matrices are C arrays indexed from 0.
#pragma once
#include "core/farray.hpp"

namespace geo {

double CALC_SHAPE_LINE2(int nnode, int i, double xi);
double CALC_SHAPE_DERIV_LINE2(int nnode, int i);

// Half length of line k of `table` (nodes in columns 1 and 2).
double CALC_LINE_JACOBIAN(int k, const FArray2<int>& table, const FArray1<double>& xy);

// Rotation T (global x, y -> tangential, normal) and half length of line k.
void FORM_LINE_ROTATION(const FArray1<double>& xy, const FArray2<int>& table, int k,
                        double T[2][2], double& h);

// 6x6 rotation of beam b (nodes in lbeam columns 2 and 3).
void FORM_BEAM_ROTATION(int b, const FArray1<double>& xy, const FArray2<int>& lbeam, double T[6][6]);

// 2x6 strain matrix (axial strain, curvature) of beam b at xi; returns the
// length L and sets h = L/2.
double FORM_BEAM_B(int b, double xi, double B[2][6], const FArray1<double>& xy,
                   const FArray2<int>& lbeam, double& h);

}  // namespace geo
