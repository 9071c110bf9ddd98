// Rigid-plastic beams: 2-node frame elements of solid circular section whose
// dissipation in the axial strain rate and the curvature rate is bounded by
// the axial strength "ny" and the bending strength "my" of their material.
#include <algorithm>
#include <cmath>

#include "elements/beam_tables.hpp"
#include "elements/line.hpp"
#include "elements/quad.hpp"
#include "material/strength.hpp"
#include "static/structures.hpp"

namespace geo {

namespace {

// Section scales of beam material mat: s1 = 1 / area, s2 = d / (2 I) (the
// inverse of the elastic section modulus).
inline void section_scales(const Model& m, int mat, double& s1, double& s2) {
    s1 = 1.0 / m.barea(mat);
    s2 = 0.5 * m.bd(mat) / m.binert(mat);
}

// y = T x (6 x 6).
inline void rotate(const double T[6][6], const double x[6], double y[6]) {
    for (int r = 0; r < 6; ++r) {
        double s = 0.0;
        for (int c = 0; c < 6; ++c) s += T[r][c] * x[c];
        y[r] = s;
    }
}

// (e_a, k) = B w.
inline void generalized_rate(const double B[2][6], const double w[6], double e[2]) {
    for (int r = 0; r < 2; ++r) {
        double s = 0.0;
        for (int c = 0; c < 6; ++c) s += B[r][c] * w[c];
        e[r] = s;
    }
}

}  // namespace

double CALC_BEAM_STRAIN_RATE(const Model& m, int i, const double B[2][6], const double T[6][6],
                             const FArray1<double>& vel, double floor, double w[6]) {
    double v[6];
    for (int a = 1; a <= 2; ++a)
        for (int d = 1; d <= 3; ++d) {
            const int eq = m.lmb(i, a, d);
            v[3 * (a - 1) + d - 1] = eq != 0 ? vel(eq) : 0.0;
        }
    rotate(T, v, w);
    double e[2];
    generalized_rate(B, w, e);
    double s1, s2;
    section_scales(m, m.lbeam(i, 4), s1, s2);
    const double r1 = e[0] / s1, r2 = e[1] / s2;
    return std::max(floor, std::sqrt(r1 * r1 + r2 * r2));
}

void CALC_PLASTIC_BEAM_D(const Model& m, int i, double norm, double factor, double D[2][2]) {
    const int mat = m.lbeam(i, 4);
    // Strength reduction in slope stability, unless "Beam strength constant".
    const double F = beam_strength_divisor(m.ctl, factor);
    double s1, s2;
    section_scales(m, mat, s1, s2);
    const double a = m.bny(mat) * s1 / F, b = m.bmy(mat) * s2 / F;
    const double g = std::sqrt(a * a + b * b);
    D[0][0] = g / (s1 * s1 * norm);
    D[1][1] = g / (s2 * s2 * norm);
    D[0][1] = 0.0;
    D[1][0] = 0.0;
}

void ASSEMBLE_PLASTIC_BEAM_STIFFNESS(const Model& m, const RunState& rs, const FArray1<double>& vel, double factor,
                                     DeformationSystem& sys) {
    const int nbeam = m.c.nbeam, neq = m.c.neq;
    const GaussRule& g = gauss_rule(m.p.ngauss);
    const bool interval = m.ctl.beam_interval();
    for (int i = 1; i <= nbeam; ++i) {
        // Beams inserted at an interval "pl" count per unit width.
        const double p = interval ? 1.0 / m.bpl(m.lbeam(i, 4)) : 1.0;
        int eq[6];
        for (int a = 1; a <= 2; ++a)
            for (int d = 1; d <= 3; ++d) eq[3 * (a - 1) + d - 1] = m.lmb(i, a, d);
        double T[6][6];
        FORM_BEAM_ROTATION(i, rs.xy, m.lbeam, T);
        for (int j = 0; j < g.n; ++j) {
            double B[2][6], half, w[6], D[2][2];
            FORM_BEAM_B(i, g.xi[j], B, rs.xy, m.lbeam, half);
            const double norm = CALC_BEAM_STRAIN_RATE(m, i, B, T, vel, m.p.normsr, w);
            CALC_PLASTIC_BEAM_D(m, i, norm, factor, D);
            // BT = B T (2 x 6); K = (BT)^T D (BT).
            double BT[2][6];
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 6; ++c) {
                    double s = 0.0;
                    for (int q = 0; q < 6; ++q) s += B[r][q] * T[q][c];
                    BT[r][c] = s;
                }
            const double weight = half * g.w[j] * p;
            for (int a = 0; a < 6; ++a) {
                const int r = eq[a];
                if (r == 0) continue;
                for (int b = 0; b < 6; ++b) {
                    const int c = eq[b];
                    if (c == 0 || c < r) continue;
                    const double k = BT[0][a] * (D[0][0] * BT[0][b]) + BT[1][a] * (D[1][1] * BT[1][b]);
                    if (k != 0.0) ADD_DEFORMATION_ENTRY(sys, sys.ad, neq, r, c, k * weight);
                }
            }
        }
    }
}

void WRITE_PLASTIC_BEAM_RESULTS(rec::Unit& out, const Model& m, const RunState& rs, const FArray1<double>& u,
                                const FArray1<double>& vel, double factor) {
    const int ntdof = m.c.ntdof, nbnode = m.c.nbnode, nbeam = m.c.nbeam, neq = m.c.neq;
    // The listed velocities by total degree of freedom (0 where constrained);
    // beam nodes follow the ground nodes, three degrees of freedom each.
    FArray1<double> d(ntdof + 3L * nbnode, 0.0);
    for (int k = 1; k <= neq; ++k) d(m.nlr(k)) = u(k);

    FArray2<double> rate(nbeam, 2, 0.0), force(nbeam, 2, 0.0);
    for (int i = 1; i <= nbeam; ++i) {
        double B[2][6], T[6][6], half, w[6], D[2][2], e[2];
        FORM_BEAM_B(i, 0.0, B, rs.xy, m.lbeam, half);
        FORM_BEAM_ROTATION(i, rs.xy, m.lbeam, T);
        const double norm = CALC_BEAM_STRAIN_RATE(m, i, B, T, vel, m.p.normsr, w);
        CALC_PLASTIC_BEAM_D(m, i, norm, factor, D);
        generalized_rate(B, w, e);
        rate(i, 1) = e[0];
        rate(i, 2) = e[1];
        force(i, 1) = D[0][0] * e[0] + D[0][1] * e[1];
        force(i, 2) = D[1][0] * e[0] + D[1][1] * e[1];
    }

    write_beam_tables(out, {BeamValues::velocity, d, ntdof, nbnode, rate, force});
}

}  // namespace geo
