// Benchmark of the deformation system's solver layer.
//
//   bench_solver gen NX NY FILE
//       Builds the system of a structured plane-strain ground of NX x NY
//       quadrilaterals numbered as gen_model numbers it (nodes row by row from
//       the bottom, bottom fixed, sides on rollers, gravity and a surface
//       strip load), through the pattern build and ADD_DEFORMATION_ENTRY, and
//       writes it to FILE (see bench_system.hpp). Prints the build times.
//   bench_solver solve FILE [--ordering K] [--refine K] [--repeat R] [--check] [--plain]
//       Reads FILE and solves it through SOLVE_DEFORMATION_SYSTEM with the
//       solver parameters gen_model writes (ipar(2) = K, default 0; ipar(7) =
//       refinement steps, default 2). With R > 1 the analysis is kept and the
//       same matrix is solved R times (a repeated solve on an unchanged
//       pattern). Prints the solver's own phase times per solve; --check adds
//       the relative residual; --plain orders the unknowns one by one instead
//       of the graph of nodes.
//
// The whole-process time of "solve" against bench_cholmod on the same FILE
// compares the layer with a direct use of CHOLMOD.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>

#include "bench_reference.hpp"
#include "bench_system.hpp"
#include "io/units.hpp"
#include "model/model.hpp"
#include "sparse/deformation_system.hpp"
#include "bench_clock.hpp"

using namespace geo;

namespace {

using bench::now;
using bench::peak_rss_mb;

// Plane-strain stiffness of one Gauss point of a rectangular bilinear element
// (hx by hy), weight and Jacobian included; k[a][b] over (x1,y1,...,x4,y4).
void gauss_point_stiffness(double k[8][8], double hx, double hy, double xi, double eta) {
    const double E = 2.0e4, nu = 0.3;
    const double G = E / (2 * (1 + nu));
    const double d11 = 2 * G * (1 - nu) / (1 - 2 * nu), d12 = 2 * G * nu / (1 - 2 * nu), d33 = G;
    const double cx[4] = {-1, 1, 1, -1}, cy[4] = {-1, -1, 1, 1};
    const double det = hx * hy / 4.0;
    double B[3][8] = {};
    for (int a = 0; a < 4; ++a) {
        double dndx = 0.25 * cx[a] * (1 + cy[a] * eta) * 2.0 / hx;
        double dndy = 0.25 * cy[a] * (1 + cx[a] * xi) * 2.0 / hy;
        B[0][2 * a] = dndx;
        B[1][2 * a + 1] = dndy;
        B[2][2 * a] = dndy;
        B[2][2 * a + 1] = dndx;
    }
    for (int a = 0; a < 8; ++a)
        for (int b = 0; b < 8; ++b) {
            double db0 = d11 * B[0][b] + d12 * B[1][b];
            double db1 = d12 * B[0][b] + d11 * B[1][b];
            double db2 = d33 * B[2][b];
            k[a][b] = (B[0][a] * db0 + B[1][a] * db1 + B[2][a] * db2) * det;
        }
}

int gen(int nx, int ny, const std::string& file) {
    const double hx = 1.0, hy = 1.0;
    Model m;
    m.c.npm = (nx + 1) * (ny + 1);
    m.c.nem = nx * ny;
    m.c.nbm = 2 * (nx + 1) + 2 * ny;  // bottom fixed, sides on rollers
    m.c.derive();
    m.allocate();
    m.ctl.icon[1] = 1;
    auto node = [&](int i, int j) { return j * (nx + 1) + i + 1; };
    int eq = 0;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const int n = node(i, j);
            const bool fx = j == 0 || i == 0 || i == nx, fy = j == 0;
            for (int d = 1; d <= 2; ++d) {
                const bool fixed = d == 1 ? fx : fy;
                m.nld(2 * n - 2 + d) = fixed ? 0 : ++eq;
                if (!fixed) m.nlr(eq) = 2 * n - 2 + d;
            }
        }
    if (eq != m.c.neq) {
        std::fprintf(stderr, "numbering gave %d equations, expected %d\n", eq, m.c.neq);
        return 1;
    }
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int e = j * nx + i + 1;
            const int c[4] = {node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)};
            for (int k = 1; k <= 4; ++k) {
                m.lm(e, k, 1) = m.nld(2 * c[k - 1] - 1);
                m.lm(e, k, 2) = m.nld(2 * c[k - 1]);
            }
        }
    // Gravity on every y equation, a strip load on the middle third of the surface.
    FArray1<double> rhs(m.c.neq);
    for (int j = 1; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const int q = m.nld(2 * node(i, j));
            if (q) rhs(q) = -18.0 * hx * hy;
            if (j == ny && 3 * i >= nx && 3 * i <= 2 * nx && q) rhs(q) += -100.0 * hx;
        }
    std::printf("mesh %d x %d elements, %d nodes, neq = %d\n", nx, ny, m.c.npm, m.c.neq);

    DeformationSystem sys;
    double t0 = now();
    BUILD_DEFORMATION_PATTERN(m, sys);
    std::printf("pattern build   %8.3f s   nnz = %ld (%.2f per row)\n", now() - t0, sys.nnz,
                static_cast<double>(sys.nnz) / m.c.neq);
    t0 = now();
    sys.ad.resize(sys.nnz);
    static const double g = 0.577350269189626;
    const double gp[2] = {-g, g};
    double k[8][8];
    for (int e = 1; e <= m.c.nem; ++e) {
        int q[8];
        for (int a = 0; a < 8; ++a) q[a] = m.lm(e, a / 2 + 1, a % 2 + 1);
        for (double xi : gp)
            for (double eta : gp) {
                gauss_point_stiffness(k, hx, hy, xi, eta);
                for (int a = 0; a < 8; ++a)
                    for (int b = 0; b < 8; ++b)
                        if (q[a] != 0 && q[b] != 0 && k[a][b] != 0.0 && q[b] >= q[a])
                            ADD_DEFORMATION_ENTRY(sys, sys.ad, m.c.neq, q[a], q[b], k[a][b]);
            }
    }
    std::printf("assembly        %8.3f s\n", now() - t0);

    bench::SystemFile f;
    f.neq = m.c.neq;
    f.npm = m.c.npm;
    f.nnz = sys.nnz;
    f.iad = sys.iad.vec();
    f.jad = sys.jad.vec();
    f.ad = sys.ad.vec();
    f.nlr.assign(m.nlr.begin(), m.nlr.begin() + m.c.neq);
    f.rhs = rhs.vec();
    bench::write_system(file, f);
    return 0;
}

int solve(const std::string& file, int ordering, int refine, int repeat, bool check, bool plain) {
    double t0 = now();
    DeformationSystem sys;
    FArray1<double> rhs0;
    std::int64_t nnz = 0;
    bench::read_system(file, sys.neq, sys.npm, nnz, sys.iad, sys.jad, sys.ad, sys.nlr, rhs0);
    sys.nnz = nnz;
    // The node of every equation, as the pattern build derives it.
    if (!plain) {
        sys.node_of_eq.resize(sys.neq);
        for (int k = 1; k <= sys.neq; ++k) sys.node_of_eq(k) = (sys.nlr(k) + 1) / 2;
    }
    const double t_read = now() - t0;

    Controls ctl;
    const int ipar[14] = {0, 1, ordering, 0, 0, 0, 0, refine, 8, 0, 0, 1, 1, 2};
    for (int k = 1; k <= 13; ++k) ctl.ipar[k] = ipar[k];
    ctl.icon[1] = 1;
    FArray1<double> a_copy;
    if (repeat > 1 || check) a_copy = sys.ad;
    sys.keep_analysis = repeat > 1;
    rec::Units units;
    std::printf("read %.3f s, neq = %d, nnz = %ld, ordering %d, refinement %d\n", t_read, sys.neq, sys.nnz,
                ordering, refine);
    FArray1<double> x;
    for (int r = 1; r <= repeat; ++r) {
        if (r > 1) sys.ad = a_copy;
        x = rhs0;
        t0 = now();
        SOLVE_DEFORMATION_SYSTEM(units, sys, ctl, x);
        const double total = now() - t0;
        const auto& t = sys.solver.times();
        std::printf("solve %3d: total %7.3f s  analysis %7.3f  factorization %7.3f  solution %7.3f  (analyses %ld)\n",
                    r, total, r == 1 || t.analyses > 1 ? t.analysis : 0.0, t.factorization, t.solution,
                    t.analyses);
    }
    release_solver(sys);
    if (check) {
        FArray1<double> y;
        MULTIPLY_DEFORMATION_MATRIX(sys, x, sys.neq, a_copy, y);
        double rn = 0, bn = 0;
        for (int i = 1; i <= sys.neq; ++i) {
            rn += (rhs0(i) - y(i)) * (rhs0(i) - y(i));
            bn += rhs0(i) * rhs0(i);
        }
        std::printf("relative residual %.3e   peak RSS %.1f MB\n", std::sqrt(rn / bn), peak_rss_mb());
    }
    return 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: bench_solver gen NX NY FILE\n"
                 "       bench_solver solve FILE [--ordering K] [--refine K] [--repeat R] [--check] [--plain]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string mode = argv[1];
    bench::print_machine();
    try {
        if (mode == "gen" && argc == 5) return gen(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
        if (mode == "solve") {
            int ordering = 0, refine = 2, repeat = 1;
            bool check = false, plain = false;
            for (int k = 3; k < argc; ++k) {
                const std::string a = argv[k];
                if (a == "--check") check = true;
                else if (a == "--plain") plain = true;
                else if (k + 1 < argc && a == "--ordering") ordering = std::atoi(argv[++k]);
                else if (k + 1 < argc && a == "--refine") refine = std::atoi(argv[++k]);
                else if (k + 1 < argc && a == "--repeat") repeat = std::atoi(argv[++k]);
                else return usage();
            }
            return solve(argv[2], ordering, refine, repeat < 1 ? 1 : repeat, check, plain);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_solver: %s\n", e.what());
        return 1;
    }
    return usage();
}
