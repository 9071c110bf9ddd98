// Benchmark of the elastic run on a model file: the run of the program for
// an elastic model (set-up, elastic analysis, listing written out), phase by
// phase, against the stand-alone CHOLMOD program on the same matrix.
//
// Usage: bench_elastic FOLDER   (a continuum model without beams, joints,
//                                edge resistance or prescribed velocities)
// Prints, on standard error: the machine; the set-up (model read and echo,
// numbering, loads, body force, pattern), the assembly, the solve, the
// listing and the writing of the files; then bench_cholmod's analyse,
// factor and solve of the same matrix (written to FOLDER/elastic.sys, exact
// zeros dropped, one BLAS thread) and the ratios of our solve and of the
// whole run to its direct solve. A model at the file's node limit:
//   gen_model --nx 315 --ny 315 --width 60 --height 30 --layers 100000,0.3,18
//             --gravity --surface-load 100 --load-from 20 --load-to 40 --analysis 1
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "bench_clock.hpp"
#include "bench_model.hpp"
#include "bench_reference.hpp"
#include "core/stop.hpp"
#include "elastic/elastic.hpp"

using namespace geo;
using bench::now;

int main(int argc, char** argv) {
    bench::BenchModel b;
    try {
        const double t_start = now();
        bench::open_model(argc, argv, b, /*run_elastic=*/false);
        const Model& m = b.m;
        RunState& rs = b.rs;
        const auto& icon = m.ctl.icon;
        const int k4 = std::abs(icon[4]);
        const bool plain = icon[8] == 0 && icon[5] == 0 && icon[7] == 0 && k4 != 3 && k4 != 4 && icon[11] != 1;

        // The reference system: the same assembly, written before the run.
        bench::Reference ref;
        if (plain) {
            DeformationSystem copy;
            copy.neq = b.sys.neq;
            copy.nnz = b.sys.nnz;
            copy.iad = b.sys.iad;
            copy.jad = b.sys.jad;
            copy.ad.resize(copy.nnz, 0.0);
            ASSEMBLE_CONTINUUM_STIFFNESS(m, copy, b.units[iout]);
            FArray1<double> rhs(m.c.neq, 0.0);
            for (int k = 1; k <= m.c.neq; ++k) rhs(k) = rs.load1(k) + rs.load2(k) + rs.bodyf(k);
            if (bench::write_reference_system("elastic.sys", m, copy, copy.ad, rhs, true))
                ref = bench::run_reference("elastic.sys", 1);
        }

        const double t_run = now();
        ElasticTimes tm;
        RUN_ELASTIC_ANALYSIS(m, rs, b.sys, b.loads, b.units, &tm);
        double t0 = now();
        b.units.flush_all();
        const double flush = now() - t0;
        const double elastic = now() - t_run;
        const double run = b.setup + elastic;
        (void)t_start;

        bench::print_machine();
        std::fprintf(stderr, "model: npm %d, nem %d, neq %d, nnz %ld\n", m.c.npm, m.c.nem, m.c.neq, b.sys.nnz);
        std::fprintf(stderr, "phases (s): set-up %.3f  assembly %.3f  solve %.3f  listing %.3f  write %.3f  run %.3f\n",
                     b.setup, tm.assembly, tm.solve, tm.listing, flush, run);
        const auto& st = b.sys.solver.times();
        std::fprintf(stderr, "solver (s): analysis %.3f  factorization %.3f  solution %.3f\n", st.analysis,
                     st.factorization, st.solution);
        if (ref.ok()) {
            std::fprintf(stderr, "bench_cholmod (s): read %.3f  analyse %.3f  factor %.3f  solve %.3f  direct %.3f\n",
                         ref.read, ref.analyse, ref.factor, ref.solve, ref.direct());
            std::fprintf(stderr, "ratios to its direct solve: our solve %.3f  whole run %.3f  outside the solve %.3f\n",
                         tm.solve / ref.direct(), run / ref.direct(), (run - tm.solve) / ref.direct());
        } else {
            std::fprintf(stderr, "bench_cholmod: not run (%s)\n", plain ? "it did not start" : "not a plain model");
        }
        std::fprintf(stderr, "peak memory %.0f MB\n", bench::peak_rss_mb());
    } catch (const RunStop& s) {
        std::fprintf(stderr, "bench_elastic: stopped (%d): %s\n", s.status(), s.what());
        return s.status();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_elastic: %s\n", e.what());
        return 3;
    }
    return 0;
}
