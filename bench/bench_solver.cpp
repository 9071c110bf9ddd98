// Benchmark of the deformation system on a structured plane-strain mesh:
// pattern build, assembly through ADD_DEFORMATION_ENTRY, compression, and the
// direct solver's analysis, factorization and solution, with the peak memory.
//
// Usage: bench_solver [nx ny]   (default 800 x 625 elements, about 10^6 unknowns)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

#include "model/model.hpp"
#include "sparse/deformation_system.hpp"

using namespace geo;

namespace {

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double peak_rss_mb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

// Plane-strain stiffness of one Gauss point of a rectangular bilinear element
// (hx by hy), weight and Jacobian included; k[a][b] over (x1,y1,...,x4,y4).
void gauss_point_stiffness(double k[8][8], double hx, double hy, double xi, double eta) {
    const double E = 1.0e5, nu = 0.3;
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

}  // namespace

int main(int argc, char** argv) {
    const int nx = argc > 2 ? std::atoi(argv[1]) : 800;
    const int ny = argc > 2 ? std::atoi(argv[2]) : 625;
    const double hx = 1.0, hy = 0.8;

    Model m;
    m.c.npm = (nx + 1) * (ny + 1);
    m.c.nem = nx * ny;
    m.c.nbm = 2 * (nx + 1);  // bottom row fixed in x and y
    m.c.derive();
    m.allocate();
    m.ctl.icon[1] = 1;
    m.ctl.ipar[12] = 1;
    m.ctl.ipar[13] = 2;
    auto node = [&](int i, int j) { return j * (nx + 1) + i + 1; };
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            int n = node(i, j);
            m.xy(2 * n - 1) = i * hx;
            m.xy(2 * n) = j * hy;
            for (int d = 1; d <= 2; ++d) {
                int eq = j == 0 ? 0 : 2 * (n - (nx + 1)) - 2 + d;
                m.nld(2 * n - 2 + d) = eq;
            }
        }
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            int e = j * nx + i + 1;
            int c[4] = {node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)};
            for (int k = 1; k <= 4; ++k) {
                m.ie(e, k) = c[k - 1];
                m.lm(e, k, 1) = m.nld(2 * c[k - 1] - 1);
                m.lm(e, k, 2) = m.nld(2 * c[k - 1]);
            }
            m.ie(e, 5) = 1;
        }
    for (int eq = 2; eq <= m.c.neq; eq += 2) m.bodyf(eq) = -1.0;  // gravity-like load (not coupled: icon(1) = 1)
    std::printf("mesh %d x %d elements, %d nodes, neq = %d\n", nx, ny, m.c.npm, m.c.neq);

    DeformationSystem sys;
    double t0 = now();
    BUILD_DEFORMATION_PATTERN(m, sys);
    double t_pattern = now() - t0;
    std::printf("pattern build   %8.3f s   nnz = %ld (%.2f per row)   peak RSS %8.1f MB\n", t_pattern,
                sys.nnz, static_cast<double>(sys.nnz) / m.c.neq, peak_rss_mb());

    t0 = now();
    sys.ad.resize(sys.nnz);
    static const double g = 0.577350269189626;
    const double gp[2] = {-g, g};
    double k[8][8];
    for (int e = 1; e <= m.c.nem; ++e) {
        int eq[8];
        for (int a = 0; a < 8; ++a) eq[a] = m.lm(e, a / 2 + 1, a % 2 + 1);
        for (double xi : gp)
            for (double eta : gp) {
                gauss_point_stiffness(k, hx, hy, xi, eta);
                for (int a = 0; a < 8; ++a)
                    for (int b = 0; b < 8; ++b)
                        if (eq[a] != 0 && eq[b] != 0 && k[a][b] != 0.0 && eq[b] >= eq[a])
                            ADD_DEFORMATION_ENTRY(sys, sys.ad, m.c.neq, eq[a], eq[b], k[a][b]);
            }
    }
    double t_assembly = now() - t0;
    std::printf("assembly        %8.3f s   peak RSS %8.1f MB\n", t_assembly, peak_rss_mb());

    FArray1<double> rhs(m.c.neq);
    for (int i = 1; i <= m.c.neq; ++i) rhs(i) = m.bodyf(i);
    FArray1<double> a_copy = sys.ad;  // for the residual check

    t0 = now();
    CompressedMatrix cm = COMPRESS_DEFORMATION_CSR(sys, m.ctl);
    double t_compress = now() - t0;
    std::printf("compression     %8.3f s   n' = %d, nnz' = %ld   peak RSS %8.1f MB\n", t_compress, cm.n,
                cm.nnz, peak_rss_mb());

    sparse::SolverParams par;
    par.mtype = m.ctl.ipar[13];
    par.nrhs = 1;
    std::vector<double> b(rhs.begin(), rhs.end()), x(cm.n, 0.0);
    sparse::DirectSolver& s = sys.solver;
    int rc = s.run(11, par, cm.n, cm.a.data(), cm.ia.data(), cm.ja.data(), b.data(), x.data());
    std::printf("analysis        %8.3f s   (code %d)   peak RSS %8.1f MB\n", s.times().analysis, rc, peak_rss_mb());
    rc = s.run(22, par, cm.n, cm.a.data(), cm.ia.data(), cm.ja.data(), b.data(), x.data());
    std::printf("factorization   %8.3f s   (code %d)   peak RSS %8.1f MB\n", s.times().factorization, rc,
                peak_rss_mb());
    rc = s.run(33, par, cm.n, cm.a.data(), cm.ia.data(), cm.ja.data(), b.data(), x.data());
    std::printf("solution        %8.3f s   (code %d)   peak RSS %8.1f MB\n", s.times().solution, rc, peak_rss_mb());
    s.run(-1, par, cm.n, nullptr, nullptr, nullptr, nullptr, nullptr);

    // Relative residual ||b - A x|| / ||b|| on the pattern's own values.
    FArray1<double> xv(m.c.neq), y;
    for (int i = 1; i <= m.c.neq; ++i) xv(i) = x[i - 1];
    MULTIPLY_DEFORMATION_MATRIX(sys, xv, m.c.neq, a_copy, y);
    double rn = 0, bn = 0;
    for (int i = 1; i <= m.c.neq; ++i) {
        rn += (rhs(i) - y(i)) * (rhs(i) - y(i));
        bn += rhs(i) * rhs(i);
    }
    std::printf("relative residual %.3e\n", std::sqrt(rn / bn));

    // The same solve through the pipeline (compression and all phases).
    sys.ad = a_copy;
    t0 = now();
    rec::Units units;
    SOLVE_DEFORMATION_SYSTEM(units, sys, m.ctl, rhs);
    std::printf("full pipeline   %8.3f s   peak RSS %8.1f MB\n", now() - t0, peak_rss_mb());
    return 0;
}
