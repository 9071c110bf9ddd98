// Strain softening of the dynamic analyses (|icon(14)| = 1): every element
// weakens with an accumulated strain measure eps following, for each column
// j of the strength-down tables (1 friction angle in degrees, 2 angle of the
// plastic potential in degrees, 3 cohesion),
//     v_j(eps) = a_j / (1 + b_j exp(-c_j eps)) + r_j
// (a = sd_a, b = sd_b, c = sd_c, r = sd_res of the element's material): the
// strength starts at a / (1 + b) + r and tends to a + r as eps grows (c
// positive), so a material that softens has a negative a. The friction
// angles and the cohesion become the Drucker-Prager alpha and k
// (model/drucker_prager.hpp), per element, in the run state's alhf, gkei
// (yield function) and alhd, gkd (plastic potential).
#pragma once
#include "model/model.hpp"
#include "model/run_state.hpp"
#include "stepout/step_files.hpp"

namespace geo {

// The softening law of column j (1..3) of material `mat` at strain eps.
double softening_law(const Model& m, int mat, int j, double eps);

// The four strengths of element e at strain eps (the trial update): alhf and
// gkei from the friction angle and the cohesion, alhd and gkd from the angle
// of the potential and the cohesion.
void soften_element(const Model& m, RunState& rs, int e, double eps);

// Every element at eps = 0, before the first assembly reads the strengths
// (the finite deformation analysis's first trial update gives the same
// values; the infinitesimal one sets alhd and gkd nowhere else).
void set_up_strain_softening(const Model& m, RunState& rs);

// The strengths of the yield function at the committed strain epsa (the
// step close): alhf and gkei of element e; alhd and gkd keep their values.
// Returns epsa with the friction angle in radians and the cohesion, the
// values of the strength-down history.
stepout::SofteningValues soften_committed(const Model& m, RunState& rs, int e, double epsa);

}  // namespace geo
