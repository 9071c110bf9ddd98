// Drucker-Prager matched to Mohr-Coulomb in plane strain: a friction angle
// phi and a cohesion c give
//     alpha = tan(phi) / sqrt(9 + 12 tan^2 phi),   k = 3 c / sqrt(9 + 12 tan^2 phi),
// the yield function sqrt(J2) + alpha I1 = k (and, from the angle of the
// plastic potential, the potential's alpha and k).
//
// The model reader converts the material table with it (phi, phid, chi of
// Model), and the analyses convert the strengths that change during a run:
// "Linear" strength down and strain softening per element, suction per
// element with ground water. It sits with the model, below the
// rigid-plastic material (material/) and the analyses, because the reader
// applies it at read time.
#pragma once
#include <cmath>

#include "core/angles.hpp"

namespace geo {

struct DruckerPrager {
    double alpha = 0.0;
    double k = 0.0;
};

// alpha and k of a friction angle phi in radians and a cohesion c.
inline DruckerPrager drucker_prager(double phi, double c) {
    const double t = std::tan(phi);
    const double s = std::sqrt(12.0 * (t * t) + 9.0);
    return {t / s, 3.0 * c / s};
}

// The same into the two slots of an element's strengths.
inline void drucker_prager(double phi, double c, double& alpha, double& k) {
    const DruckerPrager dp = drucker_prager(phi, c);
    alpha = dp.alpha;
    k = dp.k;
}

// k of the ground-water strengths (K with suction, and K of the plastic
// potential) of a cohesion c and an angle in degrees. The same k, but its
// 12 tan^2 is rounded as (12 tan) tan where drucker_prager rounds
// 12 (tan tan): the two differ in the last bit for many angles, and each
// set of results keeps the rounding it has always had.
inline double water_drucker_prager_k(double c, double angle_deg) {
    const double t = std::tan(angle_deg * kDegToRad);
    return 3.0 * c / std::sqrt(12.0 * t * t + 9.0);
}

// The k of the plastic potential through the stress point of first
// invariant i1 on the yield surface sqrt(J2) + alpha_f I1 = k, the
// potential having the dilatancy's alpha_d (non-associated flow rule):
// k - alpha_f I1 + alpha_d I1, rounded in that order.
inline double potential_through_stress_point(double k, double alpha_f, double alpha_d, double i1) {
    return k - alpha_f * i1 + alpha_d * i1;
}

}  // namespace geo
