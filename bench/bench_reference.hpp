// The yardstick of the whole-analysis benchmarks: the machine they ran on,
// and the stand-alone CHOLMOD program (bench_cholmod, next to the
// benchmark) run as a process on a system written from the model, so that
// the benchmark can print its phases as ratios of a stock direct solve.
#pragma once
#include <omp.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "bench_system.hpp"
#include "elastic/elastic.hpp"
#include "model/model.hpp"
#include "sparse/deformation_system.hpp"

namespace bench {

// "machine: 8 cores, 8 OpenMP threads" on standard error.
inline void print_machine() {
    std::fprintf(stderr, "machine: %u cores, %d OpenMP threads\n", std::thread::hardware_concurrency(),
                 omp_get_max_threads());
}

// Times of one bench_cholmod call (seconds; negative when it did not run).
struct Reference {
    double read = -1, analyse = -1, factor = -1, solve = -1;  // first solve
    double refactor = -1, resolve = -1;                       // the last repeated one
    double direct() const { return analyse + factor + solve; }
    bool ok() const { return analyse >= 0; }
};

// Writes the values `a` on the pattern of sys with the right-hand side rhs
// (neq values) to `path` in the format of bench_system.hpp; with drop_zeros
// the exact zeros are left out (the matrix the solver layer factorizes when
// no row falls empty). Returns false when a row would fall empty.
inline bool write_reference_system(const std::string& path, const geo::Model& m, const geo::DeformationSystem& sys,
                                   const geo::FArray1<double>& a, const geo::FArray1<double>& rhs,
                                   bool drop_zeros) {
    SystemFile f;
    f.neq = sys.neq;
    f.npm = m.c.npm;
    f.iad.push_back(1);
    for (int i = 1; i <= sys.neq; ++i) {
        const std::size_t before = f.jad.size();
        for (int k = sys.iad(i); k < sys.iad(i + 1); ++k) {
            if (drop_zeros && a(k) == 0.0) continue;
            f.jad.push_back(sys.jad(k));
            f.ad.push_back(a(k));
        }
        if (f.jad.size() == before) return false;
        f.iad.push_back(static_cast<int>(f.jad.size()) + 1);
        f.nlr.push_back(m.nlr(i));
        f.rhs.push_back(rhs(i));
    }
    f.nnz = static_cast<std::int64_t>(f.jad.size());
    write_system(path, f);
    return true;
}

// Runs bench_cholmod (in the folder of this benchmark program) on the file
// with `repeat` factorizations and reads its times.
inline Reference run_reference(const std::string& path, int repeat) {
    Reference r;
    char exe[4096];
    const ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (len <= 0) return r;
    std::string dir(exe, static_cast<std::size_t>(len));
    dir = dir.substr(0, dir.rfind('/'));
    const std::string cmd = "OPENBLAS_NUM_THREADS=1 '" + dir + "/bench_cholmod' '" + path + "' --repeat " +
                            std::to_string(repeat);
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        int k = 0;
        double rd, an, fa, so;
        if (std::sscanf(line, "%*s solve %d: read %lf analyse %lf factor %lf solve %lf", &k, &rd, &an, &fa, &so) == 5) {
            if (k == 1) {
                r.read = rd;
                r.analyse = an;
                r.factor = fa;
                r.solve = so;
            }
            r.refactor = fa;
            r.resolve = so;
        }
    }
    pclose(p);
    return r;
}

// bench_cholmod on the elastic stiffness of the model assembled on the
// pattern of sys (file `path` in the current folder): a matrix of the
// pattern the analysis factorizes, so its refactorization is the stock
// yardstick of one of ours. Continuum models only (else not run).
inline Reference reference_on_pattern(const geo::Model& m, const geo::RunState& rs, const geo::DeformationSystem& sys,
                                      geo::rec::Unit& out, const std::string& path, bool drop_zeros, int repeat) {
    if (m.ctl.icon[8] == 1) return {};
    geo::DeformationSystem copy;
    copy.neq = sys.neq;
    copy.nnz = sys.nnz;
    copy.iad = sys.iad;
    copy.jad = sys.jad;
    copy.ad.resize(copy.nnz, 0.0);
    geo::ASSEMBLE_CONTINUUM_STIFFNESS(m, copy, out);
    if (!drop_zeros)  // the structure of the pattern, every entry nonzero
        for (long k = 1; k <= copy.nnz; ++k)
            if (copy.ad(k) == 0.0) copy.ad(k) = 1e-30;
    geo::FArray1<double> rhs(m.c.neq, 0.0);
    for (int k = 1; k <= m.c.neq; ++k) rhs(k) = rs.load1(k) + rs.load2(k) + rs.bodyf(k);
    if (!write_reference_system(path, m, copy, copy.ad, rhs, drop_zeros)) return {};
    return run_reference(path, repeat);
}

}  // namespace bench
