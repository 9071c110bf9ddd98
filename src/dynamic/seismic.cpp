// Earthquake input: the horizontal and vertical seismic coefficient
// histories ("kh.dat", "kv.dat", one value per time step) and the inertia
// forces they give, the consistent mass matrix times the coefficients
// interpolated to the Wilson point of the step.
#include <string>

#include "dynamic/dynamic_analysis.hpp"

namespace geo {

namespace {

constexpr int kKhUnit = 22;
constexpr int kKvUnit = 23;

// The coefficient of step `s` (1-based) in column `col`. The table has one
// record per time step of the model; a step past its end (the last step
// reads the record after it, and cuts that add steps push the step counter
// further) holds the last record.
double coefficient(const FArray2<double>& khkv, int s, int col) {
    const int rows = khkv.size1();
    return khkv(s <= rows ? s : rows, col);
}

}  // namespace

void READ_SEISMIC_TABLES(const Model& m, DynamicState& st, rec::Units& units) {
    static const rec::Layout kRecord("(F20.10)");
    const int nstep = m.c.nstep;
    st.khkv.resize(nstep, 2, 0.0);
    rec::Unit& kh = units.open(kKhUnit, "kh.dat", rec::Status::Old);
    rec::Unit& kv = units.open(kKvUnit, "kv.dat", rec::Status::Old);
    const std::string count = std::to_string(nstep) + " records, one per time step";
    kh.set_context("the horizontal seismic coefficients (" + count + ")");
    kv.set_context("the vertical seismic coefficients (" + count + ")");
    for (int i = 1; i <= nstep; ++i) {
        kh.read(kRecord, {st.khkv(i, 1)});
        kv.read(kRecord, {st.khkv(i, 2)});
    }
}

void ASSEMBLE_SEISMIC_FORCE(const Model& m, const DeformationSystem& sys, const FArray1<double>& mass,
                            DynamicState& st) {
    const int npm = m.c.npm, neq = m.c.neq;
    const double th = m.p.wtheta;
    const int s = st.istep;
    st.seisf.resize(neq, 0.0);
    st.seisf.fill(0.0);
    if (st.khkv.size1() == 0 || neq == 0) return;
    // The coefficients at the Wilson point t + theta dt, linear between the
    // records of the step's start and end (by step number: a cut step reads
    // the same records as an uncut one).
    const double kh = coefficient(st.khkv, s, 1) * (1.0 - th) + coefficient(st.khkv, s + 1, 1) * th;
    const double kv = coefficient(st.khkv, s, 2) * (1.0 - th) + coefficient(st.khkv, s + 1, 2) * th;
    FArray1<double> a(neq, 0.0);
    for (int j = 1; j <= npm; ++j) {
        if (const int eq = m.nld(2 * j - 1); eq != 0) a(eq) = kh;
        if (const int eq = m.nld(2 * j); eq != 0) a(eq) = kv;
    }
    MULTIPLY_DEFORMATION_MATRIX(sys, a, neq, mass, st.seisf);
}

}  // namespace geo
