// Benchmark of the dynamic analysis on a model file: runs the set-up, the
// elastic analysis and the dynamic analysis of "2dyouso.dat" in the given
// folder (its result files are written there) and prints where the time
// goes: per inner iteration the assembly of the rigid-plastic matrix, the
// right-hand side and effective matrix, the numeric factorization, the
// solution (refinement included), the element update and the rest; the
// solver's analyses (ordering and symbolic factorization, once per pattern);
// per outer pass the trial update, forces and mass matrix; per step the
// close with all its output. Then the ratio of an inner iteration to its
// factorization and solution, and the peak memory. The figures go to
// standard error (the console lines of the run go to standard output).
//
// Usage: bench_dynamic FOLDER   (a model without ground water)
// A model at the file's node limit (99,540 nodes, 197,820 unknowns), for
// example:
//   gen_model --nx 315 --ny 314 --width 63 --height 31.4
//             --layers 20000,0.3,18,30,10:50000,0.3,19,35,20 --gravity
//             --surface-load 50 --load-from 25 --load-to 38 --analysis -5
//             --steps 3 --dt 0.01 --output-every 1 --output-nodes 99225,99000
//             --output-elements 98910 --normsr 100
// The large strain-rate floor keeps the ground in its viscous range, where
// every pass settles in a few iterations; the cost of one iteration does not
// depend on it (the same matrices, pattern and solves), only the number of
// iterations the run takes.
#include <cstdio>
#include <exception>

#include "bench_clock.hpp"
#include "bench_model.hpp"
#include "bench_reference.hpp"
#include "core/stop.hpp"
#include "dynamic/dynamic_analysis.hpp"

using namespace geo;

int main(int argc, char** argv) {
    bench::BenchModel b;
    try {
        bench::open_model(argc, argv, b);
        const Model& m = b.m;
        DeformationSystem& sys = b.sys;
        LoadTables& loads = b.loads;
        rec::Units& units = b.units;
        const double setup = b.setup, elastic = b.elastic;
        DynamicTimes tm;
        const double t0 = bench::now();
        RUN_DYNAMIC_ANALYSIS(m, b.rs, sys, loads, units, nullptr, &tm);  // no ground water
        const double total = bench::now() - t0;
        units.flush_all();
        const double it = static_cast<double>(tm.iterations);
        const double solve = (tm.factorization + tm.solution) / it;
        const double inner = (tm.assembly + tm.effective + tm.factorization + tm.solution + tm.update + tm.other) / it;
        bench::print_machine();
        std::fprintf(stderr, "model: npm %d, nem %d, neq %d, nnz %ld\n", m.c.npm, m.c.nem, m.c.neq, sys.nnz);
        std::fprintf(stderr, "%ld steps, %ld passes, %ld inner iterations\n", tm.steps, tm.passes, tm.iterations);
        std::fprintf(stderr, "set-up %.3f s, elastic analysis %.3f s, dynamic analysis %.3f s\n", setup, elastic, total);
        std::fprintf(stderr, "solver analyses: %ld, %.3f s in all\n", tm.analyses, tm.analysis);
        std::fprintf(stderr,
                     "per inner iteration (s): assembly %.4f  rhs+effective %.4f  factorization %.4f  solution %.4f  "
                     "update %.4f  other %.4f\n",
                     tm.assembly / it, tm.effective / it, tm.factorization / it, tm.solution / it, tm.update / it,
                     tm.other / it);
        std::fprintf(stderr, "per pass (s): trial update, forces, mass %.4f\n",
                     tm.passes > 0 ? tm.pass / static_cast<double>(tm.passes) : 0.0);
        std::fprintf(stderr, "per step (s): close and output %.4f\n",
                     tm.steps > 0 ? tm.close / static_cast<double>(tm.steps) : 0.0);
        std::fprintf(stderr, "inner iteration / (factorization + solution) = %.3f\n", inner / solve);
        const bench::Reference ref = bench::reference_on_pattern(m, b.rs, sys, units[iout], "dynamic.sys", false, 3);
        if (ref.ok()) {
            std::fprintf(stderr, "bench_cholmod on the pattern (s): refactorization %.4f  solve %.4f\n",
                         ref.refactor, ref.resolve);
            std::fprintf(stderr, "inner iteration / bench_cholmod (refactorization + solve) = %.3f\n",
                         inner / (ref.refactor + ref.resolve));
        }
        std::fprintf(stderr, "peak memory %.0f MB\n", bench::peak_rss_mb());
    } catch (const RunStop& s) {
        std::fprintf(stderr, "bench_dynamic: stopped (%d): %s\n", s.status(), s.what());
        return s.status();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_dynamic: %s\n", e.what());
        return 3;
    }
    return 0;
}
