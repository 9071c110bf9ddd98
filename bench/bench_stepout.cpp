// Benchmark of the per-step output of the static deformation variants at the
// model-file limit: WRITE_STATIC_STEP on a structured mesh (element-centre
// state, "result.d" and console listing, "POWER.d", profile, AVS block and
// "AVS2.inp"), time per step and peak memory after a few and after more
// steps. Files go to the current directory (fort.8, fort.9, result.d,
// console.txt, POWER.d, AVS2.inp).
//
// Usage: bench_stepout [nx ny steps]   (default 314 x 314 elements: 99,225 nodes)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

#include "loads/loads.hpp"
#include "model/model.hpp"
#include "sparse/deformation_system.hpp"
#include "static/static_output.hpp"
#include "bench_clock.hpp"

using namespace geo;

namespace {

using bench::now;
using bench::peak_rss_mb;

// nx x ny unit squares, bottom fixed, a velocity field with strain in every
// element; equations numbered node by node over the free dofs.
void build(Model& m, RunState& rs, StaticState& st, int nx, int ny) {
    auto& c = m.c;
    c.npm = (nx + 1) * (ny + 1);
    c.nem = nx * ny;
    c.nbm = 2 * (nx + 1);
    c.nmat = 1;
    c.nstep = 1;
    c.derive();
    m.allocate();
    m.ctl.icon[1] = -3;
    m.ctl.icon[2] = 1;
    m.ctl.icon[4] = 1;
    m.p.penalty = 1e5;
    m.p.normsr = 1e-6;
    m.p.nlconv = 0.1;
    m.p.dtime = 0.01;
    m.phi(1) = 0.1;
    m.phid(1) = 0.1;
    m.chi(1) = 10.0;
    auto node = [nx](int i, int j) { return j * (nx + 1) + i + 1; };
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const int n = node(i, j);
            m.xy(2 * n - 1) = i;
            m.xy(2 * n) = j;
        }
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int e = j * nx + i + 1;
            m.ie(e, 1) = node(i, j);
            m.ie(e, 2) = node(i + 1, j);
            m.ie(e, 3) = node(i + 1, j + 1);
            m.ie(e, 4) = node(i, j + 1);
            m.ie(e, 5) = 1;
        }
    int eq = 0;
    for (int n = 1; n <= c.npm; ++n)
        for (int d = 1; d <= 2; ++d) {
            const int dof = 2 * n - 2 + d;
            if (n <= nx + 1) continue;  // bottom row fixed
            m.nld(dof) = ++eq;
            m.nlr(eq) = dof;
        }
    for (int e = 1; e <= c.nem; ++e)
        for (int k = 1; k <= 4; ++k)
            for (int d = 1; d <= 2; ++d) m.lm(e, k, d) = m.nld(2 * m.ie(e, k) - 2 + d);
    st.u.resize(c.neq);
    rs = RunState::start(m);
    for (int k = 1; k <= c.neq; ++k) {
        const int dof = m.nlr(k), n = (dof + 1) / 2;
        const double x = m.xy(2 * n - 1), y = m.xy(2 * n);
        st.u(k) = dof % 2 ? 1e-3 * std::sin(0.01 * x) * y : -1e-3 * y * (1.0 + 0.001 * x);
        rs.vel(k) = st.u(k);
    }
    st.sj2o = rs.sj2;
    st.factor = 1.0;
}

}  // namespace

int main(int argc, char** argv) {
    const int nx = argc > 3 ? std::atoi(argv[1]) : 314;
    const int ny = argc > 3 ? std::atoi(argv[2]) : 314;
    const int steps = argc > 3 ? std::atoi(argv[3]) : 6;
    Model m;
    RunState rs;
    StaticState st;
    build(m, rs, st, nx, ny);
    DeformationSystem sys;
    LoadTables loads;
    rec::Units units;
    units.open(iout, "result.d", rec::Status::Replace);
    std::FILE* console = std::fopen("console.txt", "wb");
    units.console().attach(fileno(console));

    std::printf("bench_stepout: npm %d, nem %d, neq %d\n", m.c.npm, m.c.nem, m.c.neq);
    double t = now();
    WRITE_STATIC_AVS_START(m, units);
    units.flush_all();
    std::printf("  AVS header and initial block: %.3f s\n", now() - t);
    double total = 0.0, rss_early = 0.0;
    for (int k = 1; k <= steps; ++k) {
        st.step = k;
        t = now();
        WRITE_STATIC_STEP(m, rs, st, sys, loads, units);
        units.flush_all();
        const double dt = now() - t;
        total += dt;
        if (k == 2) rss_early = peak_rss_mb();
        std::printf("  step %d: %.3f s\n", k, dt);
    }
    units.console().attach(STDOUT_FILENO);
    std::fclose(console);
    std::printf("  mean per step %.3f s; peak memory %.0f MB after 2 steps, %.0f MB after %d\n", total / steps,
                rss_early, peak_rss_mb(), steps);
    return 0;
}
