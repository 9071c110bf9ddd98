// Benchmark of the rigid-plastic static analysis on a model file: runs the
// set-up, the elastic analysis and the static analysis of "2dyouso.dat" in
// the given folder (its result files are written there) and prints where
// the iterations spend their time: element assembly, the solver's analyses,
// numeric factorizations, solutions (both right-hand sides of the penalty
// normalisation, refinement included), element updates and the rest, per
// iteration; then the ratio of an iteration to its factorization and
// solves, and the peak memory of the process.
//
// Usage: bench_static FOLDER
// Models at the file's node limit, for example:
//   gen_model --nx 315 --ny 315 --width 60 --height 30 --layers 100000,0.3,0,0,1
//             --surface-load 1 --load-from 0 --load-to 3 --analysis 3        (bearing capacity)
//   gen_model --nx 315 --ny 200 --width 60 --height 20 --layers 100000,0.3,20,0,80
//             --gravity --slope 10,45,40 --slope-rows 112 --analysis 4     (slope stability)
#include <cstdio>
#include <exception>

#include "bench_clock.hpp"
#include "bench_model.hpp"
#include "bench_reference.hpp"
#include "core/stop.hpp"
#include "static/static_analysis.hpp"

using namespace geo;

using bench::now;
using bench::peak_rss_mb;

int main(int argc, char** argv) {
    bench::BenchModel b;
    try {
        bench::open_model(argc, argv, b);
        const Model& m = b.m;
        DeformationSystem& sys = b.sys;
        LoadTables& loads = b.loads;
        rec::Units& units = b.units;
        const double setup = b.setup, elastic = b.elastic;
        StaticTimes tm;
        const double t0 = now();
        const double factor = RUN_STATIC_ANALYSIS(m, b.rs, sys, loads, units, &tm);
        const double total = now() - t0;
        units.flush_all();
        const double it = static_cast<double>(tm.iterations);
        const double iter = (tm.assembly + tm.factorization + tm.solution + tm.update + tm.other) / it;
        bench::print_machine();
        std::printf("model: npm %d, nem %d, neq %d, nnz %ld; factor %.5f after %ld iterations\n", m.c.npm, m.c.nem,
                    m.c.neq, sys.nnz, factor, tm.iterations);
        std::printf("set-up %.3f s, elastic analysis %.3f s, static analysis %.3f s\n", setup, elastic, total);
        std::printf("solver analyses: %ld, %.3f s in all\n", tm.analyses, tm.analysis);
        std::printf("per iteration (s): assembly %.4f  factorization %.4f  solves %.4f  update %.4f  other %.4f\n",
                    tm.assembly / it, tm.factorization / it, tm.solution / it, tm.update / it, tm.other / it);
        std::printf("iteration / (factorization + solves) = %.3f\n", iter / ((tm.factorization + tm.solution) / it));
        // The stock yardstick: bench_cholmod refactorizing a matrix of the
        // same pattern (the elastic stiffness on it, AMD on the rows).
        const bench::Reference ref = bench::reference_on_pattern(m, b.rs, sys, units[iout], "static.sys", false, 3);
        if (ref.ok()) {
            std::printf("bench_cholmod on the pattern (s): refactorization %.4f  solve %.4f\n", ref.refactor,
                        ref.resolve);
            std::printf("iteration / bench_cholmod (refactorization + solve) = %.3f\n",
                        iter / (ref.refactor + ref.resolve));
        }
        std::printf("peak memory %.0f MB\n", peak_rss_mb());
    } catch (const RunStop& s) {
        std::fprintf(stderr, "bench_static: stopped (%d): %s\n", s.status(), s.what());
        return s.status();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_static: %s\n", e.what());
        return 3;
    }
    return 0;
}
