// In-process seepage runs for the tests: a structured column or block of
// ground, its seepage state set up directly (as the seepage input would) and
// RUN_SEEPAGE_FLOW called with the console silenced.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "seepage/seepage.hpp"

namespace seepage_harness {

using namespace geo;

// Standard output sent to /dev/null for the life of the object.
struct QuietConsole {
    int saved = -1;
    QuietConsole() {
        std::fflush(stdout);
        saved = dup(1);
        int fd = open("/dev/null", O_WRONLY);
        dup2(fd, 1);
        close(fd);
    }
    ~QuietConsole() {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
};

struct Soil {
    double ks, Ss, SIs, SIr, Alf, n, Sink = 0.0;
};

// nx x ny elements over width x height, nodes row by row from the bottom.
struct Ground {
    Model m;  // initial heads in m.ph
    RunState rs;  // the heads of the last run in rs.ph
    SeepageSystem sys;
    SeepageState s;
    SeepageTimes times;  // iterations and analyses of the runs
    int nx = 0, ny = 0;

    Ground(int nx_, int ny_, double width, double height, const Soil& soil, int ngauss = 2) : nx(nx_), ny(ny_) {
        m.c.npm = (nx + 1) * (ny + 1);
        m.c.nem = nx * ny;
        m.c.nmat = 1;
        m.c.nstep = 1;
        m.c.derive();
        m.allocate();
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
                m.ie(e, 5) = 1;
            }
        m.ks(1) = soil.ks;
        m.Ss(1) = soil.Ss;
        m.Sink(1) = soil.Sink;
        m.SIs(1) = soil.SIs;
        m.SIr(1) = soil.SIr;
        m.Alf(1) = soil.Alf;
        m.n(1) = soil.n;
        m.ctl.icon[1] = 2;
        m.ctl.ipar[12] = 1;
        m.ctl.ipar[13] = 2;
        m.p.ngauss = ngauss;
        m.p.omega = 1.0;
        m.p.kasoku = 0.5;
        m.p.nlconv = 1e-8;
        m.p.wtheta = 1.4;
        m.p.dtime = 1.0;
        BUILD_SEEPAGE_PATTERN(m, sys);
        s.hb0.resize(m.c.npm, 4, 0.0);
        s.hb = s.hb0;
        s.ese.resize(m.c.nem, 0.0);
        s.eph.resize(m.c.nem, 0.0);
    }
    int node(int i, int j) const { return j * (nx + 1) + i + 1; }
    double y(int n) const { return m.xy(2L * n); }
    double x(int n) const { return m.xy(2L * n - 1); }

    // Prescribed head at node n (kind 0: constant).
    void fix(int n, double head, int kind = 0) {
        s.hb0(n, 1) = head;
        s.hb0(n, 2) = n;
        s.hb0(n, 3) = kind;
        m.ph(n) = head;
    }
    void steps(int nstep, double dt) {
        m.c.nstep = nstep;
        m.p.dtime = dt;
        m.outstep.resize(nstep, 0);
        m.rain.resize(nstep, 0.0);
        s.wline.resize(nstep, 0.0);
    }
    // Rain of strength r in every step on the surface edges (iseep(2) = 1).
    void rain_on_top(double r) {
        m.ctl.iseep[2] = 1;
        m.c.nbph = nx;
        m.rsnode.resize(nx, 2);
        for (int i = 0; i < nx; ++i) {
            m.rsnode(i + 1, 1) = node(i, ny);
            m.rsnode(i + 1, 2) = node(i + 1, ny);
        }
        m.rain.resize(m.c.nstep, 0.0);
        m.rain.fill(r);
    }
    // Runs every step in one seepage pass in directory dir (where the
    // seepage listing and "Water line.d" go).
    void run(const std::filesystem::path& dir) {
        const auto cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        struct Back {
            std::filesystem::path p;
            ~Back() { std::filesystem::current_path(p); }
        } back{cwd};
        rec::Units units;
        SeepagePass pass;
        pass.last_step = m.c.nstep;
        pass.dtime = pass.dtime_in = m.p.dtime;
        pass.kasoku = m.p.kasoku;
        pass.wtheta = m.p.wtheta;
        QuietConsole quiet;
        rs = RunState::start(m);
        rs.start_heads(m);
        s.times = &times;
        RUN_SEEPAGE_FLOW(m, rs, rs.xy, s, sys, pass, units);
    }
};

}  // namespace seepage_harness
