// Rain infiltration and the water level of the seepage analysis.
#include "seepage/rain_water_line.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "elements/line.hpp"
#include "elements/quad.hpp"

namespace geo {

namespace {

// The same warning line goes to both the console and the seepage listing unit isout.
void warn(rec::Units& units, const std::string& text) {
    static const rec::Layout kWarn("(1X,A)");
    units.console().write(kWarn, {text});
    units[isout].write(kWarn, {text});
}

// Water level of step k; beyond the table the last level holds (one warning).
double level_of_step(SeepageState& s, long k, rec::Units& units) {
    const long n = s.wline.size();
    if (k >= 1 && k <= n) return s.wline(k);
    if (!s.warned_level) {
        s.warned_level = true;
        warn(units, "Warning: time step " + std::to_string(k) + " is past the water-level table (" +
                        std::to_string(n) + " levels); the last level holds from here on");
    }
    // An empty level table gives level 0.0.
    return n >= 1 ? s.wline(n) : 0.0;
}

}  // namespace

// A hf and B ph are formed from the stored sparse matrices, then each node adds B ph and subtracts
// Fg, S and A hf. The caller's q is therefore the starting value and is changed in place.
void CALC_NODAL_FLUX_BALANCE(const SeepageSystem& sys, const SeepagePatternIndex& ix, const FArray1<double>& Fg,
                             const FArray1<double>& S, FArray1<double>& q, const FArray1<double>& hf,
                             const FArray1<double>& ph) {
    FArray1<double> y1, y2;
    seepage_product(sys, ix, sys.aks, hf, y1);
    seepage_product(sys, ix, sys.acs, ph, y2);
    const int npm = sys.npm;
    for (int i = 1; i <= npm; ++i) q(i) = q(i) + y2(i) - Fg(i) - S(i) - y1(i);
}

// Each rain-surface edge k, with end nodes rsnode(k,1..2), is integrated with m.p.ngauss points.
// The strength interpolated from both ends equals rain, because the two linear shape functions sum
// to 1. It is spread back to each end by its shape function times weight and half length. Example:
// rain 2 on an edge of length 4 adds -4 to each end.
void CALC_RAIN_FLUX(const Model& m, const FArray1<double>& xy, double rain, FArray1<double>& r) {
    const GaussRule& rule = gauss_rule(m.p.ngauss);
    r.fill(0.0);
    for (int k = 1; k <= m.c.nbph; ++k) {
        const double half = CALC_LINE_JACOBIAN(k, m.rsnode, xy);
        for (int j = 0; j < rule.n; ++j) {
            const double d = half * rule.w[j];
            double value = 0.0;
            for (int b = 1; b <= 2; ++b) value += rain * CALC_SHAPE_LINE2(2, b, rule.xi[j]);
            for (int a = 1; a <= 2; ++a) {
                const int node = m.rsnode(k, a);
                r(node) = r(node) - value * CALC_SHAPE_LINE2(2, a, rule.xi[j]) * d;
            }
        }
    }
}

double rain_of_step(const Model& m, SeepageState& s, int istep, rec::Units& units) {
    const long n = m.rain.size();
    // Steps count from 1, so a step of 0 or below also gives no rain, with the same single
    // warning.
    if (istep >= 1 && istep <= n) return m.rain(istep);
    if (!s.warned_rain) {
        s.warned_rain = true;
        warn(units, "Warning: time step " + std::to_string(istep) + " is past the rain table (" +
                        std::to_string(n) + " strengths); no rain from here on");
    }
    return 0.0;
}

void LIMIT_RAIN_FLUX(const Model& m, const FArray1<double>& xy, double rain, const FArray1<double>& q,
                     const FArray1<double>& hf, FArray2<double>& hb, FArray1<double>& R) {
    const int npm = m.c.npm;
    FArray1<double> r(npm, 0.0);
    CALC_RAIN_FLUX(m, xy, rain, r);
    for (int i = 1; i <= npm; ++i) {
        if (r(i) == 0.0) continue;
        // Below a ponded surface the soil takes what the balance q allows; an
        // unsaturated surface node takes all its rain, and the switch of the
        // driver ponds it once its head reaches 0.
        const bool ponded = hf(i) >= 0.0;
        // Example: with q = -3, the soil takes 3. If r = -5, then r <= q, so a ponded node takes R
        // = -3 and is held at head 0. If r = -2, the node takes all its rain, R = -2.
        if (ponded && ((q(i) >= 0.0 && r(i) > q(i)) || (q(i) < 0.0 && r(i) <= q(i)))) {
            R(i) = q(i);
            hb(i, 1) = 0.0;
        } else {
            R(i) = r(i);
        }
    }
}

int release_unponded_nodes(const SeepageSystem& sys, const FArray1<double>& r, const FArray1<double>& q,
                           const FArray1<double>& hf, HeldSurface& held, FArray2<double>& hb) {
    int released = 0;
    for (int i = 1; i <= r.size(); ++i) {
        // Nodes are skipped when they are not held, have reached the release limit, have hb(i,2)
        // of 0, or have a rain share that is an outflow.
        if (!held.now[i] || held.releases[i] >= kMaxRainReleases || hb(i, 2) == 0.0 || r(i) > 0.0) continue;
        // q(i) holds -A(i,i) hf(i), and the held head is 0 (hf(i) is not 0
        // only right after the switch, which saw the node at h >= 0).
        double diag = 0.0;
        // This searches row i of the compressed rows (ias gives row starts, jas column indices)
        // for its diagonal; diag stays 0 if the row has none.
        for (int k = sys.ias(i); k < sys.ias(i + 1); ++k)
            if (sys.jas(k) == i) {
                diag = sys.aks(k);
                break;
            }
        // Adding A(i,i) hf(i) back removes the node's own head. Example: q = -6, A(i,i) = 2 and hf
        // = 0.5 give drawn = -5; since -5 < r = -4, the node is released.
        const double drawn = q(i) + diag * hf(i);
        // The negated test also keeps the node held when drawn is NaN.
        if (!(drawn < r(i))) continue;
        // Clearing all four columns removes the prescribed head, so the node returns to its flux
        // share.
        for (int c = 1; c <= 4; ++c) hb(i, c) = 0.0;
        held.now[i] = 0;
        ++held.releases[i];
        ++released;
    }
    return released;
}

void UPDATE_WATER_LINE_HEADS(const Model& m, const FArray1<double>& xy, int nstep, SeepageState& s,
                             FArray2<double>& second, const SeepagePass& pass, int it, FArray1<double>& ph,
                             FArray1<double>& hc, FArray1<double>& hp, FArray1<double>& hf, rec::Units& units) {
    const int npm = m.c.npm, istep = pass.istep;
    FArray2<double>& hb = s.hb;
    // second starts from columns 1 and 2 of hb0, so nodes that are not prescribed keep those
    // values.
    for (int i = 1; i <= npm; ++i) {
        second(i, 1) = s.hb0(i, 1);
        second(i, 2) = s.hb0(i, 2);
    }
    // Reference elevation: the last prescribed node of kind 5 (the input
    // makes sure there is one).
    double yref = 0.0;
    // Here hb(i,2) holds a node number, and yref is that node's y coordinate.
    for (int i = 1; i <= npm; ++i)
        if (hb(i, 2) != 0.0 && hb(i, 3) == 5.0) yref = xy(2L * static_cast<long>(hb(i, 2)));
    // At the last step there is no next level, so the current level serves for both.
    const int next = istep == nstep ? istep : istep + 1;

    // A shortened step: the level at its end is interpolated, and every later
    // level moves one step later.
    if (pass.dtime != pass.dtime_in) {
        // Both levels are read before the table is replaced, and step 1 uses 0 as its previous
        // level. Example: at istep 3 with w2 = 1, w3 = 2 and the step cut from 1.0 to 0.4, the new
        // w3 is 1 + 1*0.4 = 1.4, and the old w3 onward move one place later.
        std::vector<double> old(static_cast<std::size_t>(std::max(nstep - 1, 0)), 0.0);
        for (int i = 1; i <= nstep - 1 && i <= s.wline.size(); ++i) old[i - 1] = s.wline(i);
        const double w_prev = istep == 1 ? 0.0 : level_of_step(s, istep - 1, units);
        const double w_cur = level_of_step(s, istep, units);
        s.wline = FArray1<double>(nstep, 0.0);
        for (int i = 1; i < istep && i <= nstep; ++i) s.wline(i) = old[i - 1];
        if (istep >= 1 && istep <= nstep) s.wline(istep) = w_prev + ((w_cur - w_prev) / pass.dtime_in) * pass.dtime;
        for (int i = istep; i <= nstep - 1; ++i) s.wline(i + 1) = old[i - 1];
    }

    const double w1 = level_of_step(s, istep, units), w2 = level_of_step(s, next, units);
    for (int i = 1; i <= npm; ++i) {
        if (hb(i, 2) == 0.0) continue;
        const double y = xy(2L * i);
        // Example: with level 3 and yref 10, a node at y 12 gets h = 1, and one at y 14 gets -1.
        const double h1 = w1 + yref - y, h2 = w2 + yref - y;
        const double kind = hb(i, 3);
        if (kind == 1.0 || kind == 5.0) {
            hb(i, 1) = h1 >= 0.0 ? h1 : 0.0;
            second(i, 1) = h2 >= 0.0 ? h2 : 0.0;
        } else if (kind == 2.0) {
            if (h1 >= 0.0) hb(i, 1) = h1;
            if (h2 >= 0.0) second(i, 1) = h2;
            if (h1 < 0.0)
                for (int c = 1; c <= 3; ++c) hb(i, c) = 0.0;  // free for this step; the angle stays
            if (h2 < 0.0) second(i, 1) = second(i, 2) = 0.0;
        }
    }
    // Only on the first iteration of step 1 do the prescribed heads seed ph, so all four head
    // arrays start equal.
    if (istep == 1 && it == 1) {
        for (int i = 1; i <= npm; ++i)
            if (hb(i, 2) != 0.0) ph(i) = hb(i, 1);
        hc = ph;
        hp = ph;
        hf = ph;
    }
}

}  // namespace geo
