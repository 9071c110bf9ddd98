// Rigid-plastic joint elements: zero-thickness interfaces between a lower
// line (D-1, D-2) and an upper line (U-1, U-2) lying on top of each other.
#include <algorithm>
#include <cmath>

#include "core/stop.hpp"
#include "elements/line.hpp"
#include "elements/quad.hpp"
#include "material/strength.hpp"
#include "static/structures.hpp"

namespace geo {

void FORM_JOINT_KINEMATICS(const Model& m, int k, double xi, double psi, const double T[2][2],
                           const FArray1<double>& vel, double& norm, double h[2], double B[2][8]) {
    const double normdl = m.p.normdl;
    const double n1 = CALC_SHAPE_LINE2(2, 1, xi), n2 = CALC_SHAPE_LINE2(2, 2, xi);
    double v[8];
    for (int a = 1; a <= 4; ++a)
        for (int d = 1; d <= 2; ++d) {
            const int eq = m.lmd(k, a, d);
            v[2 * (a - 1) + d - 1] = eq != 0 ? vel(eq) : 0.0;
        }
    // Velocities of the two sides at xi, in the line's components.
    const double gl[2] = {n1 * v[0] + n2 * v[2], n1 * v[1] + n2 * v[3]};
    const double gu[2] = {n1 * v[4] + n2 * v[6], n1 * v[5] + n2 * v[7]};
    double l[2], u[2];
    for (int r = 0; r < 2; ++r) {
        l[r] = T[r][0] * gl[0] + T[r][1] * gl[1];
        u[r] = T[r][0] * gu[0] + T[r][1] * gu[1];
    }
    const double sl = std::sqrt(l[0] * l[0] + l[1] * l[1]);
    const double su = std::sqrt(u[0] * u[0] + u[1] * u[1]);
    // The relative velocity is taken from the faster side; equal speeds
    // (both sides at rest included) leave the point without a matrix.
    const double sign = sl > su ? 1.0 : (sl < su ? -1.0 : 0.0);
    const double f[4] = {sign * n1, sign * n2, -sign * n1, -sign * n2};
    for (int c = 0; c < 4; ++c) {
        B[0][2 * c] = f[c];
        B[0][2 * c + 1] = 0.0;
        B[1][2 * c] = 0.0;
        B[1][2 * c + 1] = f[c];
    }
    double g[2] = {0.0, 0.0};  // relative velocity, global components
    for (int a = 0; a < 8; ++a) {
        g[0] += B[0][a] * v[a];
        g[1] += B[1][a] * v[a];
    }
    const double dut = T[0][0] * g[0] + T[0][1] * g[1];
    const double dun = T[1][0] * g[0] + T[1][1] * g[1];
    norm = std::max(normdl, std::sqrt(dut * dut + dun * dun));
    h[0] = dut * std::tan(psi) / std::max(normdl, std::abs(dut));
    h[1] = -1.0;
}

namespace {

// Adds the 8 x 8 matrix K times `weight` under the assembly rule: both
// equations numbered, the entry not exactly 0.0, upper triangle only.
void add_joint_matrix(DeformationSystem& sys, int neq, const int eq[8], const double K[8][8], double weight) {
    for (int a = 0; a < 8; ++a) {
        const int r = eq[a];
        if (r == 0) continue;
        for (int b = 0; b < 8; ++b) {
            const int c = eq[b];
            if (c != 0 && K[a][b] != 0.0 && c >= r) ADD_DEFORMATION_ENTRY(sys, sys.ad, neq, r, c, K[a][b] * weight);
        }
    }
}

// Insertion-interval factor of joint k: a joint along an inserted beam
// ("Pich" = 1 with icon(10) = 1) stands for the beam's perimeter pi d spread
// over its insertion interval pl (beam material with the joint's own
// material number); otherwise 1, and 0 (no matrix) for any other pairing.
double interval_factor(const Model& m, int k) {
    const int pich = m.ldis(k, 6), mat = m.ldis(k, 5);
    if (m.ctl.beam_interval() && pich == 1) return 3.14159265 * m.bd(mat) / m.bpl(mat);
    if (m.ctl.continuous_beams() || pich == 0) return 1.0;
    return 0.0;
}

}  // namespace

void ASSEMBLE_PLASTIC_JOINT_STIFFNESS(const Model& m, const RunState& rs, const FArray1<double>& vel, double factor,
                                      const FArray1<double>& cdis, DeformationSystem& sys) {
    const int ndm = m.c.ndm, neq = m.c.neq;
    const bool water = m.ctl.ground_water();
    if (water && cdis.size() < ndm)
        throw RunStop("internal error: the joint cohesion with suction is not set for every joint element", 3);
    const GaussRule& g = gauss_rule(m.p.ngauss);
    const double F = strength_divisor(m.ctl, factor);
    const double penalty = m.p.penalty;
    for (int k = 1; k <= ndm; ++k) {
        const int mat = m.ldis(k, 5);
        const double p = interval_factor(m, k);
        if (p == 0.0) continue;
        const double c = water ? cdis(k) : m.chid(mat);
        const double phi = reduced_angle(m.phifd(mat), F);
        const double psi = reduced_angle(m.phidd(mat), F);
        const double tphi = std::tan(phi);
        // Secant coefficient of the dissipation without the norm:
        // (sigma_n tan(phi') + c/F) / (cos(phi') (tan^2(phi') + 1)).
        const double s0 = (m.sndis(k) * tphi + c / F) / (std::cos(phi) * (tphi * tphi + 1.0));
        double T[2][2], half;
        FORM_LINE_ROTATION(rs.xy, m.ldis, k, T, half);
        int eq[8];
        for (int a = 1; a <= 4; ++a) {
            eq[2 * a - 2] = m.lmd(k, a, 1);
            eq[2 * a - 1] = m.lmd(k, a, 2);
        }
        for (int i = 0; i < g.n; ++i) {
            double norm, h[2], B[2][8];
            FORM_JOINT_KINEMATICS(m, k, g.xi[i], psi, T, vel, norm, h, B);
            const double weight = half * g.w[i] * p;
            const double s = s0 / norm;
            double K[8][8];
            // Dissipation: B^T D1 B with D1 = diag(s, s).
            for (int a = 0; a < 8; ++a)
                for (int b = 0; b < 8; ++b) K[a][b] = B[0][a] * (s * B[0][b]) + B[1][a] * (s * B[1][b]);
            add_joint_matrix(sys, neq, eq, K, weight);
            // Flow direction: penalty B^T D2 B with D2 = q q^T, q = T^T h
            // the flow vector in global components.
            const double q[2] = {T[0][0] * h[0] + T[1][0] * h[1], T[0][1] * h[0] + T[1][1] * h[1]};
            double DB[2][8];
            for (int r = 0; r < 2; ++r)
                for (int b = 0; b < 8; ++b) DB[r][b] = q[r] * q[0] * B[0][b] + q[r] * q[1] * B[1][b];
            for (int a = 0; a < 8; ++a)
                for (int b = 0; b < 8; ++b) K[a][b] = penalty * (B[0][a] * DB[0][b] + B[1][a] * DB[1][b]);
            add_joint_matrix(sys, neq, eq, K, weight);
        }
    }
}

}  // namespace geo
