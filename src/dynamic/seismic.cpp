// Earthquake input: the horizontal and vertical seismic coefficient
// histories ("kh.dat", "kv.dat", one value per input time step) and the
// inertia forces they give, the consistent mass matrix times the
// coefficients at the Wilson point of the step.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "dynamic/dynamic_analysis.hpp"
#include "dynamic/step_count.hpp"
#include "io/user_warning.hpp"
#include "model/input_checks.hpp"

namespace geo {

namespace {

constexpr int kKhUnit = 22;
constexpr int kKvUnit = 23;

// A time within this fraction of a record interval of a record's time is
// that record's time (the elapsed time is a sum of time steps, exact only to
// rounding).
constexpr double kRecordSnap = 1e-9;

// The coefficients (kh, kv) at the elapsed time t. Record i (1-based)
// belongs to the time (i - 1) dt_in, dt_in the "Time change" as read; between
// records the coefficient is linear in time, and a time on a record takes
// the record as it stands. Past the last record the last one holds; `past`
// is set when the time needs a record the table does not have.
struct Coefficients {
    double kh = 0.0, kv = 0.0;
};
Coefficients coefficients_at(const FArray2<double>& khkv, double t, double dt_in, bool& past) {
    const long rows = khkv.size1();
    auto rec = [&](long i, int col) { return khkv(std::clamp(i, 1L, rows), col); };
    const double p = t / dt_in;  // in record intervals from the first record
    const double r = std::round(p);
    if (std::abs(p - r) <= kRecordSnap * std::max(1.0, std::abs(p))) {
        const long i = static_cast<long>(r) + 1;
        past = past || i > rows;
        return {rec(i, 1), rec(i, 2)};
    }
    const double f0 = std::floor(p);
    const long i = static_cast<long>(f0) + 1;
    const double f = p - f0;
    past = past || i + 1 > rows;
    return {rec(i, 1) * (1.0 - f) + rec(i + 1, 1) * f, rec(i, 2) * (1.0 - f) + rec(i + 1, 2) * f};
}

// The record that holds past the end of the table, its values and the time
// it belongs to, from which it holds.
std::string held_record(const DynamicState& st) {
    const long rows = st.khkv.size1();
    return "the coefficients of record " + std::to_string(rows) + " (kh = " + value_text(st.khkv(rows, 1)) +
           ", kv = " + value_text(st.khkv(rows, 2)) + ") hold from its time, t = " +
           value_text(static_cast<double>(rows - 1) * st.dtime_in) + ", to the end of the run";
}

// The run reads the record of the end of its last step: the record after
// the planned steps. A table cut short by nstep (which counts the records
// read, whatever the files hold) gives the run the last record it read from
// that record's time on: said once, at the set-up, with the records the
// files still hold.
void warn_short_tables(const Model& m, DynamicState& st, const rec::Unit& kh, const rec::Unit& kv,
                       rec::Unit& out) {
    const long rows = st.khkv.size1();
    const long needed = planned_steps(m.p) + 1;
    if (rows < 1 || rows >= needed) return;
    st.quake_warned = true;
    const long more_h = kh.unread_records(), more_v = kv.unread_records();
    const std::string unread =
        more_h + more_v > 0 ? "; the files hold " + std::to_string(more_h) + " (\"kh.dat\") and " +
                                  std::to_string(more_v) + " (\"kv.dat\") records after them, which are not read"
                            : "; the files hold no more records";
    warn_user(out, "\"kh.dat\" and \"kv.dat\" (earthquake tables): " + std::to_string(rows) +
                       " records read from each, one per time step as nstep = " + std::to_string(m.c.nstep) +
                       " (header record 5, columns 6-15) counts them, but \"End time\" (" + value_text(m.p.etime) +
                       ") / \"Time change\" (" + value_text(m.p.dtime) + ") plan " +
                       std::to_string(needed - 1) + " steps, which read " + std::to_string(needed) +
                       " records (each step also reads the record of its end): " + held_record(st) + unread +
                       ". Give " + std::to_string(needed) + " records in each file and nstep = " +
                       std::to_string(needed));
}

}  // namespace

void READ_SEISMIC_TABLES(const Model& m, DynamicState& st, rec::Units& units) {
    static const rec::Layout kRecord("(F20.10)");
    const int nstep = m.c.nstep;  // read at the set-up of the analysis: the steps of the model file
    st.khkv.resize(nstep, 2, 0.0);
    // A table holds a record per time step: of the model file, or as many
    // as "End time" / "Time change" plans, whichever is more.
    const double records = static_cast<double>(std::max(static_cast<long>(nstep), planned_steps(m.p) + 1));
    char why[96];
    std::snprintf(why, sizeof why, "the time steps of the run give it %.0f records", records);
    rec::Unit& kh = units.open(kKhUnit, "kh.dat", rec::Status::Old, rec::input_limit(records, why));
    rec::Unit& kv = units.open(kKvUnit, "kv.dat", rec::Status::Old, rec::input_limit(records, why));
    const std::string count = std::to_string(nstep) + " records, one per time step";
    kh.set_context("the horizontal seismic coefficients (" + count + ")");
    kv.set_context("the vertical seismic coefficients (" + count + ")");
    for (int i = 1; i <= nstep; ++i) {
        kh.read(kRecord, {st.khkv(i, 1)});
        kv.read(kRecord, {st.khkv(i, 2)});
    }
    warn_short_tables(m, st, kh, kv, units[iout]);
}

void ASSEMBLE_SEISMIC_FORCE(const Model& m, const DeformationSystem& sys, const FArray1<double>& mass,
                            DynamicState& st, rec::Units& units) {
    static const rec::Layout kWarn("(1X,A)");
    const int npm = m.c.npm, neq = m.c.neq;
    const double th = m.p.wtheta;
    st.seisf.resize(neq, 0.0);
    st.seisf.fill(0.0);
    if (st.khkv.size1() == 0 || neq == 0) return;
    // The coefficients at the Wilson point t + theta dt, extrapolated from
    // those of the step's start and end as the Wilson method extrapolates
    // its loads. The records are read by time, so a cut step reads the
    // coefficients of the time it covers; a step of the input length starting
    // on a record reads the records of its start and end as they stand.
    bool past = false;
    const Coefficients c0 = coefficients_at(st.khkv, st.time, st.dtime_in, past);
    const Coefficients c1 = coefficients_at(st.khkv, st.time + st.dtime, st.dtime_in, past);
    // A run that reaches past its tables by rounding or by the time grid of
    // cut steps (a table short of the planned steps was reported at the
    // set-up): one line on the console and in the listing.
    if (past && !st.quake_warned) {
        st.quake_warned = true;
        const std::string text = "Warning: time step " + std::to_string(st.istep) +
                                 " reaches past the earthquake tables (" + std::to_string(st.khkv.size1()) +
                                 " records, one per \"Time change\", in \"kh.dat\" and \"kv.dat\"); the last "
                                 "records hold from here on";
        units.console().write(kWarn, {text});
        units[iout].write(kWarn, {text});
    }
    const double kh = c0.kh * (1.0 - th) + c1.kh * th;
    const double kv = c0.kv * (1.0 - th) + c1.kv * th;
    FArray1<double> a(neq, 0.0);
    for (int j = 1; j <= npm; ++j) {
        if (const int eq = m.nld(2 * j - 1); eq != 0) a(eq) = kh;
        if (const int eq = m.nld(2 * j); eq != 0) a(eq) = kv;
    }
    MULTIPLY_DEFORMATION_MATRIX(sys, a, neq, mass, st.seisf);
}

}  // namespace geo
