// Explanations of the seepage analysis's stops: the input that most likely
// causes each.
#include "seepage/seepage_stops.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "core/stop.hpp"
#include "seepage/soil_water.hpp"

namespace geo {

namespace {

// Seven significant digits in %G form, which drops trailing zeros and uses an exponent for very
// small or large values (0.5 gives "0.5", 1e-7 gives "1E-07"); NaN and the infinities get fixed
// words.
std::string num(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char b[32];
    std::snprintf(b, sizeof b, "%.7G", v);
    return b;
}

// The seepage materials of the elements that have `node` as a corner.
std::set<int> materials_at(const Model& m, int node) {
    // A set, so a material shared by several corner elements appears once, and the checks below
    // meet the lowest material number first.
    std::set<int> mats;
    // Scans every element for each call; the fifth column of ie is read as the element's material.
    for (int e = 1; e <= m.c.nem; ++e)
        for (int k = 1; k <= 4; ++k)
            if (m.ie(e, k) == node) mats.insert(m.ie(e, 5));
    return mats;
}

// A van Genuchten n beyond this is no soil: the curve is a step at 1/Alf.
constexpr double kLargestUsualN = 20.0;

}  // namespace

// The checks run in a fixed order and the first that matches gives the message, so a node of no
// element outranks every soil test.
std::string empty_equation_cause(const Model& m, int node, double hc) {
    const std::string here = "Most likely cause: ";
    const std::set<int> mats = materials_at(m, node);
    if (mats.empty())
        return here + "node " + std::to_string(node) +
               " is a corner of no element; give it a boundary head in the seepage boundary list or "
               "leave it out of the mesh";
    for (int mat : mats)
        if (m.ks(mat) == 0.0 && m.Ss(mat) == 0.0)
            return here + "seepage material " + std::to_string(mat) +
                   " has ks = 0 and Ss = 0 (seepage material list): it neither conducts nor stores water";
    // Both conditions must hold: for example, Alf = 0.5 and hc = -4 give 0.5 * 4 = 2 > 1, a
    // suction beyond 1/Alf = 2.
    for (int mat : mats)
        if (m.n(mat) > kLargestUsualN && m.Alf(mat) * std::fabs(hc) > 1.0)
            return here + "seepage material " + std::to_string(mat) + " has n = " + num(m.n(mat)) +
                   " (seepage material list): with so large an n the van Genuchten curve is a step, and at a "
                   "suction above 1/Alf = " + num(1.0 / m.Alf(mat)) +
                   " Se, the conductivity and the capacity all vanish; n of real soils lies between about 1.1 "
                   "and 10";
    // A sink next to the node first, then any sink of the model.
    int sink = 0;
    // The lowest-numbered material at the node with a positive Sink; only when none touches the
    // node does the model-wide search below pick the lowest-numbered one.
    for (int mat : mats)
        if (!sink && m.Sink(mat) > 0.0) sink = mat;
    for (int mat = 1; mat <= m.c.nmat && !sink; ++mat)
        if (m.Sink(mat) > 0.0) sink = mat;
    if (sink)
        return here + "the sink Sink = " + num(m.Sink(sink)) + " of seepage material " + std::to_string(sink) +
               " (seepage material list) takes out more water than the ground can bring to it: it has driven "
               "the head down to " + num(hc) + ", where the conductivity and the capacity vanish";
    // Reached only when no material at the node is inert, step-like or draining: the head itself
    // is left.
    return here + "the head " + num(hc) +
           " is so low that the conductivity and the capacity vanish; check the initial pressure heads "
           "(the water-line record or \"inial_ph.dat\") and the boundary heads (seepage boundary list)";
}

std::string no_convergence_cause(const Model& m, const std::vector<double>& errors, double dt, double kasoku) {
    const std::string here = "Most likely cause: ";
    const double tol = m.p.nlconv;
    // Written as a negated test so that a NaN tolerance also stops here instead of reaching the
    // residual analysis.
    if (!(tol > 0.0))
        return here + "\"Non-linear converge\" is " + num(tol) + " (MAIN PARAMETER): " +
               (tol == 0.0 ? "a tolerance of 0 is met only by an iteration that repeats the previous heads exactly"
                           : "a negative tolerance is never met") +
               "; a small positive tolerance (1E-4 to 1E-8) ends the step";
    // The residual errors of the last iterations (the first one has none).
    const std::size_t n = errors.size();
    // At most the last 50 errors, never errors[0]: n = 80 gives from = 30, n = 10 gives from = 1;
    // with n = 0 the loop is empty and lo stays HUGE_VAL, hi 0.
    const std::size_t from = n > 50 ? n - 50 : std::min<std::size_t>(1, n);
    double lo = HUGE_VAL, hi = 0.0;
    for (std::size_t k = from; k < n; ++k) {
        lo = std::min(lo, errors[k]);
        hi = std::max(hi, errors[k]);
    }
    // Needs at least one real residual (n > 1); a window whose largest error is below 1e-10 means
    // the residual has flattened, and the suggested tolerance is 100 times that largest error.
    if (n > 1 && hi < 1e-10)
        return here + "\"Non-linear converge\" = " + num(tol) +
               " (MAIN PARAMETER) is below what the arithmetic reaches for this model: the residual error "
               "has stopped falling at about " + num(lo) + "; a tolerance of " + num(100.0 * hi) +
               " or more ends the step";
    return here + "the soil-water state does not settle at this time step: the residual error still swings "
           "between " + num(lo) + " and " + num(hi) + " (tolerance \"Non-linear converge\" = " + num(tol) +
           "); a smaller \"Kasoku coefficient\" (now " + num(kasoku) +
           ", the weight of the new heads in the heads the soil-water state is taken from) usually lets it "
           "settle, a larger tolerance or another \"Time change\" (now " + num(dt) + ") may";
}

namespace {

// A head beyond a thousand kilometres of water is no ground water.
constexpr double kLargestHead = 1e6;

// The node of the largest head (a value that is not finite counts as the
// largest), 0 for an empty vector.
int largest_head(const FArray1<double>& heads) {
    int at = 0;
    // Starting below any magnitude, the first entry always wins, so a non-empty vector never
    // returns 0; on a tie the earlier node is kept.
    double big = -1.0;
    for (int k = 1; k <= heads.size(); ++k) {
        const double a = std::isfinite(heads(k)) ? std::fabs(heads(k)) : HUGE_VAL;
        if (a > big) {
            big = a;
            at = k;
        }
    }
    return at;
}

// The negated comparison makes NaN extreme too, as well as any magnitude above 1e6.
bool extreme(double h) { return !(std::fabs(h) <= kLargestHead); }

}  // namespace

std::string not_finite_cause(const FArray1<double>& heads, const FArray1<double>* start) {
    // The start heads are tried first; only when they are absent, empty or all moderate are the
    // current heads searched instead.
    int at = start ? largest_head(*start) : 0;
    const FArray1<double>* from = start;
    if (!at || !extreme((*start)(at))) {
        at = largest_head(heads);
        from = &heads;
    }
    // from points at whichever vector gave at, so the "at the start of the step" note appears only
    // when the start heads named the node.
    if (at && extreme((*from)(at)))
        return "Most likely cause: the pressure head " + num((*from)(at)) + " at node " + std::to_string(at) +
               (from == start ? " at the start of the step" : "") +
               ", which can only come from the input: a boundary head (seepage boundary list), an initial head "
               "(the water-line record or \"inial_ph.dat\") or a water level (\"time_ph.dat\")";
    // at is 0 here only for an empty heads vector, and then no largest head is quoted.
    return "Most likely cause: the seepage materials (ks, Ss, Sink, Alf, n in the seepage material list) or the "
           "time step \"Time change\"; the heads are moderate" +
           (at ? " (largest " + num(heads(at)) + " at node " + std::to_string(at) + ")" : std::string());
}

void stop_not_finite(double v, const char* quantity, const char* item, int i, int istep,
                     const FArray1<double>& heads) {
    const std::string what = std::isnan(v) ? "not a number" : "infinite";
    // No start heads are passed, so the cause is located from the current heads alone.
    throw RunStop("Seepage flow, step " + std::to_string(istep) + ": the " + quantity + " of " + item + " " +
                      std::to_string(i) + " is " + what + ", and the results cannot be trusted.\n" +
                      not_finite_cause(heads),
                  1);
}

}  // namespace geo
