// Rigid-plastic continuum: the element matrices of the iteration and the
// element update after a non-converged iteration.
#include <cmath>
#include <set>
#include <span>
#include <string>
#include "core/angles.hpp"
#include "core/finite.hpp"

#include "io/history_name.hpp"
#include "model/drucker_prager.hpp"
#include "static/static_analysis.hpp"

namespace geo {

void ASSEMBLE_PLASTIC_CONTINUUM_STIFFNESS(const PlasticInputs& in, const FArray1<double>& xy,
                                          const FArray1<double>& vel, const DeformationSystem& sys,
                                          FArray1<double>& a, const QuadScatter& scatter, rec::Unit& out) {
    const Model& m = in.m;
    const GaussRule& g = gauss_rule(m.p.ngauss);
    assemble_quads_on(m, xy, sys, scatter, a, out,
                      [&](const QuadElement& e, QuadElementPoints& pts, ElementMatrices& em) {
                          double ue[8], D[3][3];
                          GATHER_ELEMENT_DOFS(ue, vel, m.lm, e.el);
                          QuadPoint p;
                          // Plastic part, full integration.
                          for (int i = 0; i < g.n; ++i)
                              for (int j = 0; j < g.n; ++j) {
                                  if (!pts.at(g.xi[i], g.xi[j], p)) return;
                                  CALC_PLASTIC_D(in, e.el, p.B, ue, 1, D);
                                  add_btdb(p.B, D, p.det, g.w[i], g.w[j], em.next());
                              }
                          // Penalty on the plastic volume change, one point at
                          // the centre (reduced integration avoids volumetric
                          // locking).
                          if (!pts.at(0.0, 0.0, p)) return;
                          CALC_PLASTIC_D(in, e.el, p.B, ue, 2, D);
                          add_btdb(p.B, D, 4.0 * p.det, 1.0, 1.0, em.next());
                      });
}

void ASSEMBLE_PLASTIC_CONTINUUM_STIFFNESS(const PlasticInputs& in, const FArray1<double>& vel,
                                          DeformationSystem& sys, const QuadScatter& scatter, rec::Unit& out) {
    ASSEMBLE_PLASTIC_CONTINUUM_STIFFNESS(in, in.rs.xy, vel, sys, sys.ad, scatter, out);
}

void warn_sz_cap(StaticState& st, rec::Units& units) { warn_sz_cap(st.sz_warned, units); }

namespace {

// "Linear" strength down of one quantity (friction angle, potential angle or
// cohesion) at the first invariant i1. The tests run in order and a later one
// that holds overrides an earlier one.
double linear_strength(const Model& m, int mat, int q, double i1) {
    const double A = m.sd_a(mat, q), B = m.sd_b(mat, q), C = m.sd_c(mat, q), R = m.sd_res(mat, q);
    double v = 0.0;
    if (i1 < B) v = A + R;
    if (B <= i1 && i1 < C) v = INTERPOLATE_LINEAR(i1, A, B, C, R);
    if (i1 >= C) v = R;
    return v;
}

}  // namespace

void UPDATE_STATIC_ELEMENTS(const Model& m, RunState& rs, StaticState& st, const FArray1<double>& sol,
                            rec::Units& units) {
    const Controls& ctl = m.ctl;
    const int nem = m.c.nem, neq = m.c.neq, nosd = m.c.nosd;
    rec::Unit& out = units[iout];
    const bool history = nosd != 0 && ctl.linear_strength_down();

    if (st.it == 1 && history) {
        // One file per listed element: an element listed twice keeps one.
        st.history.clear();
        std::set<int> seen;
        for (int k = 1; k <= nosd; ++k)
            st.history.push_back(seen.insert(m.outsd(k)).second
                                     ? &units.open_stream(rec::history_file_name("file_strength down", m.outsd(k)))
                                     : nullptr);
    }

    // The solution by total degree of freedom (0 where constrained).
    FArray1<double> d(m.c.ntdof + 3 * m.c.nbnode, 0.0);
    for (int i = 1; i <= neq; ++i) d(m.nlr(i)) = sol(i);

    FArray1<double> i1(nem, 0.0);
    const PlasticInputs in = st.plastic(m, rs);
    const double w = m.p.kasoku;
    bool capped = false;
    for (int e = 1; e <= nem; ++e) {
        CentreStress cs;
        plastic_centre_state(in, e, rs.vel, d, out, cs, capped);
        i1(e) = cs.i1;
        // J2 is relaxed the other way round from the velocities: the new
        // value has the weight 1 - kasoku.
        rs.sj2(e) = (1.0 - w) * cs.j2 + w * st.sj2o(e);
        const int mat = m.ie(e, 5);
        if (ctl.linear_strength_down()) {
            const double phi = linear_strength(m, mat, 1, cs.i1) * kDegToRad;
            const double psi = linear_strength(m, mat, 2, cs.i1) * kDegToRad;
            const double c = linear_strength(m, mat, 3, cs.i1);
            const DruckerPrager f = drucker_prager(phi, c), p = drucker_prager(psi, c);
            rs.alhf(e) = f.alpha;
            rs.gkei(e) = f.k;
            rs.alhd(e) = p.alpha;
        }
        if (ctl.non_associated()) {
            // The plastic potential passes through the element's stress point
            // on the yield surface.
            rs.ekpsi(e) = potential_through_stress_point(m.chi(mat), m.phi(mat), m.phid(mat), cs.i1);
            if (ctl.ground_water())
                st.ekpw(e) = potential_through_stress_point(st.ekw(e), m.phi(mat), m.phid(mat), cs.i1);
            if (ctl.strength_down())
                rs.gkd(e) = potential_through_stress_point(rs.gkei(e), rs.alhf(e), rs.alhd(e), cs.i1);
        }
    }
    if (capped) warn_sz_cap(st, units);
    // The "High order" matrix of the next iteration reads the relaxed J2.
    if (ctl.high_order())
        require_finite(
            std::span<const double>(rs.sj2.data(), static_cast<std::size_t>(nem)),
            [](long i) { return "the J2 of element " + std::to_string(i + 1); },
            "after static iteration " + std::to_string(st.it),
            "a strength, modulus or load of the model is too large for the arithmetic, or \"Norm of strain rate\" "
            "too small");
    for (int e = 1; e <= nem; ++e) st.sj2o(e) = rs.sj2(e);

    if (history) {
        static const rec::Layout Lhead(
            "(\"element\",4X,\"step\",14X,\"I1\",17X,\"alhf\",16X,\"alhd\",17X,\"gkei\")");
        static const rec::Layout Lrow("(I5,I10,3X,4E20.10)");
        for (int k = 1; k <= nosd; ++k) {
            if (!st.history[static_cast<std::size_t>(k - 1)]) continue;
            rec::Unit& h = *st.history[static_cast<std::size_t>(k - 1)];
            const int e = m.outsd(k);
            if (st.it == 1) h.write(Lhead);
            h.write(Lrow, {e, st.it, i1(e), rs.alhf(e), rs.alhd(e), rs.gkei(e)});
        }
    }
}

}  // namespace geo
