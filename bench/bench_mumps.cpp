// Measurement of Debian's sequential MUMPS (libmumps-seq-dev, not a
// dependency of the project: built only where it is installed) on a system
// file written by bench_solver or the whole-analysis benchmarks, against
// which CHOLMOD was kept (bench/README.md).
//
//   bench_mumps FILE [--threads T] [--order amd|metis|scotch|pord] [--repeat R]
//
// Symmetric positive definite mode (SYM = 1), the upper triangle as
// coordinates, analysis, factorization and solution; R - 1 further numeric
// factorizations and solutions on the same analysis. T sets the threads of
// the BLAS (this MUMPS build has no OpenMP of its own). Prints the phase
// times and a checksum of the solution's bits, to compare thread counts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dmumps_c.h>

#include "bench_clock.hpp"
#include "bench_system.hpp"

extern "C" void openblas_set_num_threads(int num_threads);

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_mumps FILE [--threads T] [--order amd|metis|scotch|pord] [--repeat R]\n");
        return 2;
    }
    int threads = 1, repeat = 1, order = 0;
    for (int k = 2; k < argc; ++k) {
        const std::string a = argv[k];
        if (a == "--threads" && k + 1 < argc) threads = std::atoi(argv[++k]);
        else if (a == "--repeat" && k + 1 < argc) repeat = std::max(1, std::atoi(argv[++k]));
        else if (a == "--order" && k + 1 < argc) {
            const std::string o = argv[++k];
            order = o == "metis" ? 5 : o == "scotch" ? 3 : o == "pord" ? 4 : 0;
        } else {
            std::fprintf(stderr, "bench_mumps: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    openblas_set_num_threads(threads);
    int neq = 0, npm = 0;
    std::int64_t nnz = 0;
    std::vector<int> iad, jad, nlr;
    std::vector<double> ad, rhs;
    bench::read_system(argv[1], neq, npm, nnz, iad, jad, ad, nlr, rhs);
    std::vector<int> irn(static_cast<std::size_t>(nnz)), jcn(static_cast<std::size_t>(nnz));
    for (int i = 1; i <= neq; ++i)
        for (int k = iad[i - 1]; k < iad[i]; ++k) {
            irn[k - 1] = i;
            jcn[k - 1] = jad[k - 1];
        }

    DMUMPS_STRUC_C id{};
    id.comm_fortran = -987654;  // MPI_COMM_WORLD of the sequential stub
    id.par = 1;
    id.sym = 1;
    id.job = -1;
    dmumps_c(&id);
    id.icntl[0] = -1;  // no messages
    id.icntl[1] = -1;
    id.icntl[2] = -1;
    id.icntl[3] = 0;
    id.icntl[6] = order;  // ICNTL(7): ordering
    id.n = neq;
    id.nnz = nnz;
    id.irn = irn.data();
    id.jcn = jcn.data();
    id.a = ad.data();
    std::vector<double> x;
    double t0 = bench::now();
    id.job = 1;
    dmumps_c(&id);
    const double t_analyse = bench::now() - t0;
    for (int r = 1; r <= repeat; ++r) {
        t0 = bench::now();
        id.job = 2;
        dmumps_c(&id);
        const double t_factor = bench::now() - t0;
        x = rhs;
        id.rhs = x.data();
        t0 = bench::now();
        id.job = 3;
        dmumps_c(&id);
        const double t_solve = bench::now() - t0;
        std::uint64_t h = 1469598103934665603ull;
        for (double v : x) {
            std::uint64_t b;
            std::memcpy(&b, &v, sizeof b);
            h = (h ^ b) * 1099511628211ull;
        }
        std::printf("mumps threads %d solve %d: analyse %.3f  factor %.3f  solve %.3f  (info %d, flops %.3g, bits %016llx)\n",
                    threads, r, r == 1 ? t_analyse : 0.0, t_factor, t_solve, id.infog[0], id.rinfog[2],
                    static_cast<unsigned long long>(h));
    }
    id.job = -2;
    dmumps_c(&id);
    return 0;
}
