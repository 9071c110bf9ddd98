// Rigid-plastic material matrices of the two yield functions.
#include "material/plastic_matrix.hpp"

#include <cmath>

#include "elements/quad.hpp"

namespace geo {

void plastic_strain_rate(const double B[3][8], const double ue[8], double normsr, double eps[3], double& ebar) {
    element_rows(B, 3, ue, eps);
    const double norm = std::sqrt(eps[0] * eps[0] + eps[1] * eps[1] + 0.5 * (eps[2] * eps[2]));
    ebar = std::max(normsr, norm);
}

namespace {

// Penalty part: penalty * h h^T.
void penalty_part(double penalty, const double h[3], double D[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) D[i][j] = penalty * h[i] * h[j];
}

// Diagonal plastic part with D11 = D22 = d and D33 = d / 2.
void plastic_part(double d, double D[3][3]) {
    D[0][0] = d;   D[0][1] = 0.0; D[0][2] = 0.0;
    D[1][0] = 0.0; D[1][1] = d;   D[1][2] = 0.0;
    D[2][0] = 0.0; D[2][1] = 0.0; D[2][2] = 0.5 * d;
}

}  // namespace

namespace {

// Drucker-Prager alpha and k of element e, divided by the strength divisor.
// Without strength down alpha is always that of the plastic potential; the
// flow rule and water choose k. A material whose two alphas are equal takes
// the k of its yield function under the non-associated rule. With strength
// down the pair comes from the per-element arrays of the yield function or
// of the potential.
void drucker_prager_strength(const PlasticInputs& in, int e, double& alpha, double& k) {
    const Model& m = in.m;
    const RunState& rs = in.rs;
    const Controls& ctl = m.ctl;
    const int mat = m.ie(e, 5);
    const double F = strength_divisor(m.ctl, in.factor);
    alpha = 0.0;
    k = 0.0;
    if (!ctl.strength_down()) {
        alpha = m.phid(mat);
        const bool same = m.phi(mat) == m.phid(mat);
        if (ctl.associated()) {
            if (ctl.dry()) k = m.chi(mat);
            else if (ctl.ground_water()) k = in.ekw(e);
        } else if (ctl.non_associated()) {
            if (ctl.dry()) k = same ? m.chi(mat) : rs.ekpsi(e);
            else if (ctl.ground_water()) k = same ? in.ekw(e) : in.ekpw(e);
        }
    } else if (ctl.associated()) {
        alpha = rs.alhf(e);
        k = rs.gkei(e);
    } else if (ctl.non_associated()) {
        alpha = rs.alhd(e);
        k = rs.gkd(e);
    }
    alpha /= F;
    k /= F;
}

// Drucker-Prager: the gradient h of the volume-change condition
// ex + ey = 3 alpha ebar / g, g = sqrt(3 alpha^2 + 1/2).
void drucker_prager_gradient(double alpha, double g, double ebar, const double eps[3], double h[3]) {
    const double b = 3.0 * alpha / (g * ebar);
    h[0] = 1.0 - b * eps[0];
    h[1] = 1.0 - b * eps[1];
    h[2] = -0.5 * b * eps[2];
}

// "High order" (a I1 + J2^n = b): a and b divided by the strength divisor,
// aI (a times the first invariant on the yield surface at the element's
// current J2), r = b - aI and s = sqrt(3 a^2 + 2 n^2 r^(2 - 1/n)).
struct HighOrderTerms {
    double a, aI, r, s;
};
HighOrderTerms high_order_terms(const PlasticInputs& in, int e) {
    const Model& m = in.m;
    const int mat = m.ie(e, 5);
    const double F = strength_divisor(m.ctl, in.factor);
    HighOrderTerms t;
    t.a = m.phi(mat) / F;
    const double b = m.chi(mat) / F;
    const double n = m.p.hon;
    const double J = in.rs.sj2(e);
    t.aI = 0.0;
    if (t.a != 0.0) {
        const double i1 = (b - std::pow(J, n)) / t.a;
        t.aI = t.a * i1;
    }
    t.r = b - t.aI;
    t.s = std::sqrt(3.0 * (t.a * t.a) + 2.0 * (n * n) * std::pow(t.r, 2.0 - 1.0 / n));
    return t;
}

// "High order": the gradient of the volume-change condition.
void high_order_gradient(const HighOrderTerms& t, double ebar, const double eps[3], double h[3]) {
    const double c = t.a != 0.0 ? 3.0 * t.a / (t.s * ebar) : 0.0;
    h[0] = 1.0 - c * eps[0];
    h[1] = 1.0 - c * eps[1];
    h[2] = -0.5 * c * eps[2];
}

}  // namespace

void CALC_PLASTIC_D_DRUCKER_PRAGER(const PlasticInputs& in, int e, double ebar, const double eps[3], int mode,
                                   double D[3][3]) {
    double alpha, k;
    drucker_prager_strength(in, e, alpha, k);
    const double g = std::sqrt(3.0 * (alpha * alpha) + 0.5);
    if (mode == 1) {
        plastic_part(k / (g * ebar), D);
    } else if (mode == 2) {
        double h[3];
        drucker_prager_gradient(alpha, g, ebar, eps, h);
        penalty_part(in.m.p.penalty, h, D);
    }
}

void CALC_PLASTIC_D_HIGH_ORDER(const PlasticInputs& in, int e, double ebar, const double eps[3], int mode,
                               double D[3][3]) {
    const HighOrderTerms t = high_order_terms(in, e);
    if (mode == 1) {
        plastic_part((t.aI + 2.0 * in.m.p.hon * t.r) / (t.s * ebar), D);
    } else if (mode == 2) {
        double h[3];
        high_order_gradient(t, ebar, eps, h);
        penalty_part(in.m.p.penalty, h, D);
    }
}

double plastic_volume_change(const PlasticInputs& in, int e, double ebar, const double eps[3]) {
    double h[3] = {0.0, 0.0, 0.0};
    if (in.m.ctl.drucker_prager()) {
        double alpha, k;
        drucker_prager_strength(in, e, alpha, k);
        drucker_prager_gradient(alpha, std::sqrt(3.0 * (alpha * alpha) + 0.5), ebar, eps, h);
    } else if (in.m.ctl.high_order()) {
        high_order_gradient(high_order_terms(in, e), ebar, eps, h);
    }
    return h[0] * eps[0] + h[1] * eps[1] + h[2] * eps[2];
}

namespace {

void plastic_d_of_rate(const PlasticInputs& in, int e, double ebar, const double eps[3], int mode,
                       double D[3][3]) {
    if (in.m.ctl.drucker_prager()) CALC_PLASTIC_D_DRUCKER_PRAGER(in, e, ebar, eps, mode, D);
    else if (in.m.ctl.high_order()) CALC_PLASTIC_D_HIGH_ORDER(in, e, ebar, eps, mode, D);
}

}  // namespace

void CALC_PLASTIC_D(const PlasticInputs& in, int e, const double B[3][8], const double ue[8], int mode,
                    double D[3][3]) {
    double eps[3], ebar;
    plastic_strain_rate(B, ue, in.m.p.normsr, eps, ebar);
    plastic_d_of_rate(in, e, ebar, eps, mode, D);
}

void plastic_d_sum(const PlasticInputs& in, int e, const double B[3][8], const double ue[8], double D[3][3]) {
    double eps[3], ebar;
    plastic_strain_rate(B, ue, in.m.p.normsr, eps, ebar);
    double D1[3][3] = {}, D2[3][3] = {};
    plastic_d_of_rate(in, e, ebar, eps, 1, D1);
    plastic_d_of_rate(in, e, ebar, eps, 2, D2);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) D[i][j] = D1[i][j] + D2[i][j];
}

}  // namespace geo
