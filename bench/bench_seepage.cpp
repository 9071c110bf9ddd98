// Benchmark of the seepage analysis on a layered ground at the model file's
// node limit: a width x height section of nx x ny bilinear elements in three
// soil layers, the water table at 60 % of the height, the heads of the two
// sides fixed below their water levels (left higher than right, so water
// flows through the section), optionally rain on the whole surface. It is
// the model that
//   gen_model --nx 315 --ny 315 --width 100 --height 30 --analysis 2
//     --layers 20000,0.3,18:20000,0.3,18:20000,0.3,18
//     --soils 2.9e-6,1e-4,0.43,0.078,3.6,1.56:6.9e-7,1e-4,0.45,0.067,2,1.41:8.3e-5,1e-4,0.43,0.045,14.5,2.68
//     --water-table 18 --side-heads 21,15 --steps 3 --dt 3600 [--rain R]
// writes (solver parameters included), built here in memory so that the
// phases of the iteration can be timed one by one.
//
// Prints, per Picard iteration, the time of the Gauss-point state (Se,
// capacity, conductivity), the assembly (K, C, gravity flux, theta
// combination), the right-hand side (products, head boundary, compaction),
// the numeric factorization and the solution, and the rest of the solve
// pipeline; the analysis (ordering and symbolic factorization) is counted
// apart, with the number of analyses. The thread count of the parallel
// loops is the OpenMP default (set OMP_NUM_THREADS).
//
// Usage: bench_seepage [nx ny [steps [rain]]]   (default 315 x 315, 3 steps, no rain)
#include <omp.h>
#include <xmmintrin.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "seepage/seepage.hpp"
#include "bench_reference.hpp"
#include "bench_clock.hpp"

using namespace geo;

using bench::now;
using bench::peak_rss_mb;

int main(int argc, char** argv) {
    _mm_setcsr(_mm_getcsr() | 0x8040);
    bench::print_machine();
    const int nx = argc > 2 ? std::atoi(argv[1]) : 315;
    const int ny = argc > 2 ? std::atoi(argv[2]) : 315;
    const int steps = argc > 3 ? std::atoi(argv[3]) : 3;
    const double rain = argc > 4 ? std::atof(argv[4]) : 0.0;
    const double width = 100.0, height = 30.0;
    const double level = 0.6 * height, hl = 0.7 * height, hr = 0.5 * height;

    Model m;
    m.c.npm = (nx + 1) * (ny + 1);
    m.c.nem = nx * ny;
    m.c.nmat = 3;
    m.c.nstep = steps;
    m.c.nbph = rain > 0.0 ? nx : 0;
    m.c.derive();
    m.allocate();
    auto node = [&](int i, int j) { return j * (nx + 1) + i + 1; };
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            m.xy(2L * node(i, j) - 1) = width * i / nx;
            m.xy(2L * node(i, j)) = height * j / ny;
        }
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int e = j * nx + i + 1;
            m.ie(e, 1) = node(i, j);
            m.ie(e, 2) = node(i + 1, j);
            m.ie(e, 3) = node(i + 1, j + 1);
            m.ie(e, 4) = node(i, j + 1);
            m.ie(e, 5) = j >= 2 * ny / 3 ? 1 : j >= ny / 3 ? 2 : 3;  // layers from the surface down
        }
    // ks [m/s], Ss [1/m], SIs, SIr, Alf [1/m], n: loam over silt over sand.
    const double soil[3][6] = {{2.9e-6, 1e-4, 0.43, 0.078, 3.6, 1.56},
                               {6.9e-7, 1e-4, 0.45, 0.067, 2.0, 1.41},
                               {8.3e-5, 1e-4, 0.43, 0.045, 14.5, 2.68}};
    for (int k = 1; k <= 3; ++k) {
        m.ks(k) = soil[k - 1][0];
        m.Ss(k) = soil[k - 1][1];
        m.SIs(k) = soil[k - 1][2];
        m.SIr(k) = soil[k - 1][3];
        m.Alf(k) = soil[k - 1][4];
        m.n(k) = soil[k - 1][5];
    }
    m.ctl.icon[1] = 2;
    // gen_model's solver parameters: minimum degree, two refinement steps.
    const int ipar[13] = {1, 0, 0, 0, 0, 0, 2, 8, 0, 0, 1, 1, 2};
    for (int k = 1; k <= 13; ++k) m.ctl.ipar[k] = ipar[k - 1];
    m.allocate_step_tables();
    m.ctl.iseep[1] = 1;
    m.ctl.iseep[2] = rain > 0.0 ? 1 : 0;
    m.p.ngauss = 2;
    m.p.omega = 1.0;
    m.p.kasoku = 0.5;
    m.p.nlconv = 1e-4;
    m.p.wtheta = 1.4;
    m.p.dtime = 3600.0;
    for (int k = 1; k <= steps; ++k) m.rain(k) = rain;
    for (int i = 0; i < m.c.nbph; ++i) {
        m.rsnode(i + 1, 1) = node(i, ny);
        m.rsnode(i + 1, 2) = node(i + 1, ny);
    }

    SeepageSystem sys;
    SeepageState s;
    s.hb0.resize(m.c.npm, 4, 0.0);
    s.wline.resize(steps, 0.0);
    s.ese.resize(m.c.nem, 0.0);
    s.eph.resize(m.c.nem, 0.0);
    for (int n = 1; n <= m.c.npm; ++n) m.ph(n) = level - m.xy(2L * n);
    for (int j = 0; j <= ny; ++j) {
        const double y = height * j / ny;
        const int sides[2] = {node(0, j), node(nx, j)};
        const double H[2] = {hl, hr};
        for (int k = 0; k < 2; ++k)
            if (y <= H[k]) {
                const int n = sides[k];
                s.hb0(n, 1) = H[k] - y;
                s.hb0(n, 2) = n;
                s.hb0(n, 3) = 1;
                m.ph(n) = H[k] - y;
            }
    }

    std::printf("seepage benchmark: %d x %d elements, %d nodes, %d steps, rain %g, %d threads\n", nx, ny, m.c.npm,
                steps, rain, omp_get_max_threads());
    double t0 = now();
    BUILD_SEEPAGE_PATTERN(m, sys);
    std::printf("pattern          %8.3f s   nnzs = %ld\n", now() - t0, sys.nnzs);

    const auto dir = std::filesystem::temp_directory_path() / ("bench_seepage_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    SeepagePass pass;
    pass.last_step = steps;
    pass.dtime = pass.dtime_in = m.p.dtime;
    pass.kasoku = m.p.kasoku;
    pass.wtheta = m.p.wtheta;
    double t_run;
    SeepageTimes times;
    RunState rs = RunState::start(m);
    rs.start_heads(m);
    {
        std::fflush(stdout);
        const int saved = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);  // the iteration lines
        close(null);
        rec::Units units;
        s.times = &times;
        t0 = now();
        RUN_SEEPAGE_FLOW(m, rs, rs.xy, s, sys, pass, units);
        t_run = now() - t0;
        units.flush_all();
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
    std::filesystem::current_path(cwd);
    std::filesystem::remove_all(dir);

    const SeepageTimes& t = times;
    const double it = static_cast<double>(t.iterations);
    const double per = (t.gauss + t.assembly + t.rhs + t.factorization + t.solution + t.solve_other + t.update) / it;
    const double fs = (t.factorization + t.solution) / it;
    std::printf("whole pass       %8.3f s   %ld Picard iterations, %ld analyses (%.3f s in all)\n", t_run,
                t.iterations, t.analyses, t.analysis);
    std::printf("per iteration (ms):\n");
    std::printf("  Gauss-point state  %8.2f\n", 1e3 * t.gauss / it);
    std::printf("  assembly           %8.2f\n", 1e3 * t.assembly / it);
    std::printf("  right-hand side    %8.2f\n", 1e3 * t.rhs / it);
    std::printf("  factorization      %8.2f\n", 1e3 * t.factorization / it);
    std::printf("  solution           %8.2f\n", 1e3 * t.solution / it);
    std::printf("  pipeline rest      %8.2f\n", 1e3 * t.solve_other / it);
    std::printf("  update             %8.2f\n", 1e3 * t.update / it);
    std::printf("  iteration total    %8.2f   = %.3f x (factorization + solution)\n", 1e3 * per, per / fs);
    std::printf("  state + assembly   %8.2f   = %.3f x factorization\n", 1e3 * (t.gauss + t.assembly) / it,
                (t.gauss + t.assembly) / t.factorization);

    // The routines of one iteration one by one, on the final heads (best of 5).
    auto best = [](auto&& f) {
        double b = 1e30;
        for (int r = 0; r < 5; ++r) {
            const double a = now();
            f();
            b = std::min(b, now() - a);
        }
        return 1e3 * b;
    };
    FArray1<double> Fg(m.c.npm, 0.0);
    std::printf("routines (ms, best of 5):\n");
    std::printf("  CALC_GAUSS_SE      %8.2f\n", best([&] { CALC_GAUSS_SE(m, rs.ph, s.gauss); }));
    std::printf("  CALCFAI            %8.2f\n", best([&] { CALCFAI(m, s.gauss); }));
    std::printf("  CALK               %8.2f\n", best([&] { CALK(m, s.gauss); }));
    std::printf("  ASSEMBLE_SEEPAGE_K %8.2f\n", best([&] { ASSEMBLE_SEEPAGE_K(m, s.geometry, s.index, s.gauss, sys); }));
    std::printf("  ASSEMBLE_SEEPAGE_C %8.2f\n", best([&] { ASSEMBLE_SEEPAGE_C(m, s.geometry, s.index, s.gauss, sys); }));
    std::printf("  CALC_GRAVITY_FLUX  %8.2f\n", best([&] { CALC_GRAVITY_FLUX(m, s.geometry, s.gauss, Fg); }));
    std::printf("  K, C, Fg in one    %8.2f\n", best([&] { ASSEMBLE_SEEPAGE_SYSTEM(m, s.geometry, s.index, s.gauss, sys, Fg); }));
    std::printf("  COMBINE_THETA      %8.2f\n", best([&] { COMBINE_THETA_MATRICES(sys, 1.0, 3600.0); }));

    // The yardstick: bench_cholmod (stock AMD, supernodal L L') on the
    // matrix of one iteration, omega K + C / dt on the pattern of every
    // node (the fixed-head nodes, a few hundred, left in).
    ASSEMBLE_SEEPAGE_SYSTEM(m, s.geometry, s.index, s.gauss, sys, Fg);
    COMBINE_THETA_MATRICES(sys, 1.0, m.p.dtime);
    bench::SystemFile f;
    f.neq = f.npm = m.c.npm;
    f.nnz = sys.nnzs;
    f.iad.assign(sys.ias.data(), sys.ias.data() + m.c.npm + 1);
    f.jad.assign(sys.jas.data(), sys.jas.data() + sys.nnzs);
    f.ad.assign(sys.aks.data(), sys.aks.data() + sys.nnzs);
    for (int k = 1; k <= m.c.npm; ++k) f.nlr.push_back(2 * k - 1);  // one unknown per node
    f.rhs.assign(static_cast<std::size_t>(m.c.npm), 1.0);
    const auto ref_path = std::filesystem::temp_directory_path() / ("bench_seepage_" + std::to_string(getpid()) + ".sys");
    bench::write_system(ref_path.string(), f);
    const bench::Reference ref = bench::run_reference(ref_path.string(), 3);
    std::filesystem::remove(ref_path);
    if (ref.ok()) {
        std::printf("bench_cholmod on the matrix (ms): refactorization %.2f  solve %.2f\n", 1e3 * ref.refactor,
                    1e3 * ref.resolve);
        std::printf("iteration / bench_cholmod (refactorization + solve) = %.3f\n", per / (ref.refactor + ref.resolve));
    }
    std::printf("peak RSS %.1f MB\n", peak_rss_mb());
    return 0;
}
