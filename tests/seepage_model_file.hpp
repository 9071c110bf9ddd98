// Small seepage models for the tests: a structured ground of bilinear
// elements rendered into the fixed columns of "2dyouso.dat" with its seepage
// block, and the three side files the seepage input opens. Runs of the built
// program with a chosen number of threads, and readers of the seepage tables.
#pragma once
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "test_util.hpp"

namespace seepage_test {

inline std::string fmt(const char* f, auto... v) {
    char buf[512];
    std::snprintf(buf, sizeof buf, f, v...);
    return buf;
}

// A real number in a w-column F field: with a point and as many significant
// digits as the field holds (exponent form when fixed decimals would lose it).
inline std::string real(double v, int w) {
    std::string s = fmt("%*.*f", w, w > 8 ? 5 : 3, v);
    if (static_cast<int>(s.size()) == w && std::strtod(s.c_str(), nullptr) == v) return s;
    for (int d = w - 7; d >= 1; --d) {
        s = fmt("%*.*E", w, d, v);
        if (static_cast<int>(s.size()) == w) return s;
    }
    return s;
}

struct SoilMat {
    double ks = 1e-3, Ss = 1e-4, Sink = 0.0, SIs = 0.4, SIr = 0.1, Alf = 0.05, n = 2.0;
};

struct Model {
    int icon1 = 2;
    int ngauss = 2;
    double kasoku = 0.5, nlconv = 1e-4;
    double dtime = 1.0, wtheta = 1.4;
    int nstep = 1;
    std::vector<int> outstep{1};
    std::vector<int> outnode, outelem;

    std::vector<std::pair<double, double>> nodes;  // node k+1
    std::vector<std::array<int, 5>> elems;         // n1..n4, material
    std::vector<SoilMat> mats;
    std::vector<int> seepage_mats;  // materials given a seepage record (empty: all)
    bool gravity = false;
    // Dynamic analyses (icon1 = 5 or -5, which run with ground water): "End
    // time", "Allow dis max value", the strengths of every material (friction
    // and dilatancy angle in degrees, cohesion), the volume penalty, the yield
    // function, strain softening, and Load 1 (force kind icon4, segments and
    // node values).
    double etime = 1.0, dismax = 0.01, fai = 30.0, psi = 30.0, coh = 10.0, penalty = 1e5;
    int icon2 = 1, icon14 = 0, icon4 = 0;
    std::vector<std::pair<int, int>> segs1;
    std::vector<std::tuple<int, double, double>> vals1;

    // seepage block
    std::array<int, 11> iseep{};  // iseep[1..10]
    double omega = 1.0;
    std::vector<std::tuple<int, double, int, double>> bounds;  // node, head, kind, angle
    double wline_c = 0.0;
    int wline_mode = 1;
    std::vector<std::pair<int, int>> rain_edges;
    int nbph = -1;  // header count; -1 = the number of rain edges
    std::vector<double> rain;        // in_rain.dat
    std::vector<double> init_heads;  // inial_ph.dat
    std::vector<double> levels;      // time_ph.dat

    // Structured width x height ground, nx x ny elements, nodes row by row
    // from the bottom, element corners counterclockwise from the bottom left.
    static Model grid(int nx, int ny, double width, double height) {
        Model m;
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i) m.nodes.push_back({width * i / nx, height * j / ny});
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const int n0 = j * (nx + 1) + i + 1;
                m.elems.push_back({n0, n0 + 1, n0 + nx + 2, n0 + nx + 1, 1});
            }
        m.mats.push_back(SoilMat{});
        m.nx_ = nx;
        m.ny_ = ny;
        return m;
    }
    int node(int i, int j) const { return j * (nx_ + 1) + i + 1; }
    int nx_ = 0, ny_ = 0;

    static char flag(std::size_t k, std::size_t n) { return k + 1 == n ? 'E' : ' '; }

    std::string render() const {
        const int npm = static_cast<int>(nodes.size()), nem = static_cast<int>(elems.size());
        const int nmat = static_cast<int>(mats.size());
        // Elastic constraints: nodes at the lowest y fixed, at the lowest and
        // highest x on rollers.
        double ymin = 1e300, xmin = 1e300, xmax = -1e300;
        for (auto& p : nodes) {
            ymin = std::min(ymin, p.second);
            xmin = std::min(xmin, p.first);
            xmax = std::max(xmax, p.first);
        }
        std::vector<std::array<int, 3>> cons;
        for (int k = 0; k < npm; ++k) {
            const auto& p = nodes[k];
            if (p.second == ymin) cons.push_back({k + 1, 1, 1});
            else if (p.first == xmin || p.first == xmax) cons.push_back({k + 1, 1, 0});
        }
        int nbm = 0;
        for (auto& c : cons) nbm += (c[1] == 1) + (c[2] == 1);
        const int nb = nbph >= 0 ? nbph : static_cast<int>(rain_edges.size());

        std::string s;
        auto line = [&s](const std::string& t) { s += t + "\n"; };
        const int nseg1 = icon4 != 0 ? static_cast<int>(std::max<std::size_t>(segs1.size(), 1)) : 0;
        line(fmt("%5d%5d%5d%5d%5d%5d", npm, nem, nbm, nmat, nseg1, 0));
        line(fmt("%5d%5d", 0, 0));
        line(fmt("%5d%5d", 0, 0));
        line(fmt("%5d%5d%5d%5d%5d", 0, 0, 0, 0, 0));
        line(fmt("%5d%10d", nb, nstep));
        line(fmt("%5d%5d%5d", (int)outnode.size(), (int)outelem.size(), 0));
        for (std::size_t k = 0; k < outstep.size(); ++k) line(fmt("%c%9d", flag(k, outstep.size()), outstep[k]));
        int icon[31] = {};
        icon[1] = icon1;
        icon[2] = icon2;
        icon[3] = gravity ? 1 : 0;
        icon[4] = icon4;
        icon[6] = (icon1 == 2) ? 0 : 1;
        icon[14] = icon14;
        for (int r = 0; r < 3; ++r) {
            std::string t;
            for (int k = 1; k <= 10; ++k) t += fmt("%5d", icon[10 * r + k]);
            line(t);
        }
        line(real(kasoku, 10) + real(1e-6, 10) + real(0.5, 10) + real(1e-6, 10) + real(penalty, 10) +
             real(nlconv, 10) + real(0.0, 10) + real(2.0, 10) + fmt("%5d", ngauss));
        line(real(dtime, 10) + real(etime, 10) + real(0.0, 10) + real(wtheta, 10) + real(0.1, 10) + real(dismax, 10));
        line(fmt("%10.1f%10d", 0.0, 0));
        for (int mm = 0; mm < nmat; ++mm)
            for (int k = 1; k <= 3; ++k)
                line(fmt("%c%5d%3d%20.10f%20.10f%20.10f%20.10f", (mm + 1 == nmat && k == 3) ? 'E' : ' ', mm + 1, k,
                         k == 3 ? 10.0 : 30.0, 0.0, 0.0, 0.0));
        for (int v : outnode) line(fmt("%5d", v));
        for (int v : outelem) line(fmt("%5d", v));
        line("  1  2  0  0  0  0  2  8  0  0  1  1  2");
        for (int mm = 0; mm < nmat; ++mm)
            line(fmt("%c%5d%15.5f%15.5f%10.5f%10.5f%15.5f%10.5f", flag(mm, nmat), mm + 1, 10000.0, 0.3, fai,
                     psi, coh, 18.0));
        for (int k = 0; k < nem; ++k)
            line(fmt("%c%5d%5d%5d%5d%5d%6d", flag(k, nem), k + 1, elems[k][0], elems[k][1], elems[k][2],
                     elems[k][3], elems[k][4]));
        for (int k = 0; k < npm; ++k)
            line(fmt("%c%5d", flag(k, npm), k + 1) + real(nodes[k].first, 15) + real(nodes[k].second, 15));
        for (std::size_t k = 0; k < cons.size(); ++k)
            line(fmt("%c%5d%5d%5d", flag(k, cons.size()), cons[k][0], cons[k][1], cons[k][2]));
        if (icon4 != 0) {
            for (std::size_t k = 0; k < segs1.size(); ++k)
                line(fmt("%c%5d%5d", flag(k, segs1.size()), segs1[k].first, segs1[k].second));
            for (std::size_t k = 0; k < vals1.size(); ++k)
                line(fmt("%c%5d%15.5f%15.5f", flag(k, vals1.size()), std::get<0>(vals1[k]), std::get<1>(vals1[k]),
                         std::get<2>(vals1[k])));
        }

        // ---- seepage block ----
        {
            std::string t;
            for (int k = 1; k <= 10; ++k) t += fmt("%5d", iseep[k]);
            line(t);
        }
        line(real(omega, 10));
        std::vector<int> smats = seepage_mats;
        if (smats.empty())
            for (int mm = 1; mm <= nmat; ++mm) smats.push_back(mm);
        for (std::size_t k = 0; k < smats.size(); ++k) {
            const SoilMat& a = mats[smats[k] - 1];
            line(fmt("%c%4d", flag(k, smats.size()), smats[k]) + real(a.ks, 10) + real(a.Ss, 10) +
                 real(a.Sink, 10) + real(a.SIs, 10) + real(a.SIr, 10) + real(a.Alf, 10) + real(a.n, 10));
        }
        if (iseep[1] == 1)
            for (std::size_t k = 0; k < bounds.size(); ++k) {
                auto [nd, head, kind, angle] = bounds[k];
                line(fmt("%c%5d", flag(k, bounds.size()), nd) + real(head, 15) + fmt("%5d", kind) +
                     fmt("%10.3f", angle));
            }
        if (iseep[3] == 0) line(real(wline_c, 15) + fmt("%6d", wline_mode));
        if (iseep[2] == 1 || iseep[6] == 1)
            for (std::size_t k = 0; k < rain_edges.size(); ++k)
                line(fmt("%c%5d%5d", flag(k, rain_edges.size()), rain_edges[k].first, rain_edges[k].second));
        return s;
    }

    // Writes "2dyouso.dat" and the three side files into dir.
    void write(const testutil::TempDir& dir) const {
        dir.write("2dyouso.dat", render());
        std::string r, h, l;
        for (double v : rain) r += real(v, 15) + "\n";
        for (double v : init_heads) h += fmt("%30.15E\n", v);
        for (double v : levels) l += fmt("%30.15E\n", v);
        dir.write("in_rain.dat", r);
        dir.write("inial_ph.dat", h);
        dir.write("time_ph.dat", l);
    }
};

// Runs the built program in dir with OMP_NUM_THREADS = threads (0: as set).
inline testutil::RunResult run(const testutil::TempDir& dir, int threads = 0) {
    std::string env = threads > 0 ? "OMP_NUM_THREADS=" + std::to_string(threads) + " " : "";
    std::string cmd = "cd '" + dir.path.string() + "' && " + env + "'" FEM2D_EXE
                      "' </dev/null >stdout.txt 2>stderr.txt";
    int rc = std::system(cmd.c_str());
    testutil::RunResult r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = dir.read("stdout.txt");
    r.err = dir.read("stderr.txt");
    return r;
}

}  // namespace seepage_test
