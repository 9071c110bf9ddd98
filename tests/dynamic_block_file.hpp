// A small rectangular block in the fixed columns of "2dyouso.dat" for the
// dynamic analysis runs: nx x ny elements of side `size`, nodes numbered
// row by row from the bottom (node (i, j) = j (nx + 1) + i + 1), one
// Drucker-Prager material (more when the test gives them, one per element
// row), and the time stepping, output lists, constraints and loads the test
// gives.
#pragma once
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace dynamic_test {

struct Block {
    int nx = 2, ny = 2;
    double size = 1.0;
    std::array<int, 31> icon{};
    double kasoku = 0.5, normsr = 1e-3, sfrate = 0.5, penalty = 100.0, nlconv = 0.01;
    int ngauss = 2;
    double dtime = 0.1, etime = 0.25, fdot = 0.0, wtheta = 1.0, cconv = 0.01, dismax = 100.0;
    double phi = 0.0, c = 1.0, ganma = 19.6;
    // Materials 2, 3, ... (friction angle, cohesion, unit weight) and the
    // material of each element row from the bottom (all 1 when empty).
    std::vector<std::array<double, 3>> more_mats;
    std::vector<int> row_mat;
    int nstep = 10;
    std::vector<int> outsteps{1};
    std::vector<int> outnode, outelem;
    std::vector<std::array<int, 3>> cons;  // node, x flag, y flag
    std::vector<std::pair<int, int>> segs1, segs2;
    int nseg1_room = 0;  // nseg1 when above the number of segments of Load 1
    std::vector<std::tuple<int, double, double>> vals1, vals2;

    Block() {
        icon[1] = -5;
        icon[2] = 1;
        icon[3] = 1;
    }
    int node(int i, int j) const { return j * (nx + 1) + i + 1; }
    int npm() const { return (nx + 1) * (ny + 1); }
    int nem() const { return nx * ny; }

    static std::string fmt(const char* f, auto... v) {
        char buf[512];
        std::snprintf(buf, sizeof buf, f, v...);
        return std::string(buf) + "\n";
    }
    static char flag(std::size_t k, std::size_t n) { return k + 1 == n ? 'E' : ' '; }

    bool reads_load2() const { return icon[4] != 0 && icon[4] != 1 && icon[4] != 3; }

    std::string render() const {
        int nbm = 0;
        for (auto& k : cons) nbm += (k[1] == 1) + (k[2] == 1);
        std::string s;
        const int nseg1 = std::max(static_cast<int>(std::max<std::size_t>(segs1.size(), 1)), nseg1_room);
        const int nseg2 = reads_load2() ? static_cast<int>(std::max<std::size_t>(segs2.size(), 1)) : 0;
        const int nmat = 1 + static_cast<int>(more_mats.size());
        s += fmt("%5d%5d%5d%5d%5d%5d", npm(), nem(), nbm, nmat, nseg1, nseg2);
        s += fmt("%5d%5d", 0, 0);
        s += fmt("%5d%5d", 0, 0);
        s += fmt("%5d%5d%5d%5d%5d", 0, 0, 0, 0, 0);
        s += fmt("%5d%10d", 0, nstep);
        s += fmt("%5d%5d%5d", (int)outnode.size(), (int)outelem.size(), 0);
        for (std::size_t k = 0; k < outsteps.size(); ++k) s += fmt("%c%9d", flag(k, outsteps.size()), outsteps[k]);
        for (int r = 0; r < 3; ++r) {
            std::string line;
            for (int k = 1; k <= 10; ++k) line += fmt("%5d", icon[10 * r + k]).substr(0, 5);
            s += line + "\n";
        }
        s += fmt("%10.4f%10.6f%10.4f%10.6f%10.1f%10.6f%10.4f%10.4f%5d", kasoku, normsr, sfrate, 1e-6, penalty, nlconv,
                 0.0, 2.0, ngauss);
        // A tolerance below the six decimals of its usual field goes in
        // exponent form.
        s += fmt("%10.6f%10.4f%10.6f%10.4f", dtime, etime, fdot, wtheta).substr(0, 40) +
             fmt(cconv >= 1e-6 || cconv == 0.0 ? "%10.6f" : "%10.3E", cconv).substr(0, 10) + fmt("%10.3E", dismax);
        s += fmt("%10.1f%10d", 0.0, 0);
        for (int mt = 1; mt <= nmat; ++mt)
            for (int k = 1; k <= 3; ++k)
                s += fmt("%c%5d%3d%20.10f%20.10f%20.10f%20.10f", k == 3 && mt == nmat ? 'E' : ' ', mt, k,
                         k == 3 ? c : phi, 0.0, 0.0, 0.0);
        for (int n : outnode) s += fmt("%5d", n);
        for (int e : outelem) s += fmt("%5d", e);
        s += "  1  2  0  0  0  0  2  8  0  0  1  1  2\n";
        s += fmt("%c%5d%15.5f%15.5f%10.5f%10.5f%15.5f%10.5f", nmat == 1 ? 'E' : ' ', 1, 20000.0, 0.3, phi, phi, c,
                 ganma);
        for (std::size_t k = 0; k < more_mats.size(); ++k) {
            const auto& mt = more_mats[k];
            s += fmt("%c%5d%15.5f%15.5f%10.5f%10.5f%15.5f%10.5f", k + 1 == more_mats.size() ? 'E' : ' ',
                     static_cast<int>(k) + 2, 20000.0, 0.3, mt[0], mt[0], mt[1], mt[2]);
        }
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const int e = j * nx + i + 1;
                const int mt = static_cast<std::size_t>(j) < row_mat.size() ? row_mat[static_cast<std::size_t>(j)] : 1;
                s += fmt("%c%5d%5d%5d%5d%5d%6d", e == nem() ? 'E' : ' ', e, node(i, j), node(i + 1, j),
                         node(i + 1, j + 1), node(i, j + 1), mt);
            }
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i)
                s += fmt("%c%5d%15.5f%15.5f", node(i, j) == npm() ? 'E' : ' ', node(i, j), i * size, j * size);
        if (cons.empty()) s += fmt("E%5d%5d%5d", 1, 0, 0);  // a record that fixes nothing
        for (std::size_t k = 0; k < cons.size(); ++k)
            s += fmt("%c%5d%5d%5d", flag(k, cons.size()), cons[k][0], cons[k][1], cons[k][2]);
        auto group = [&](const std::vector<std::pair<int, int>>& segs,
                         const std::vector<std::tuple<int, double, double>>& vals) {
            for (std::size_t k = 0; k < segs.size(); ++k)
                s += fmt("%c%5d%5d", flag(k, segs.size()), segs[k].first, segs[k].second);
            for (std::size_t k = 0; k < vals.size(); ++k)
                s += fmt("%c%5d%15.5f%15.5f", flag(k, vals.size()), std::get<0>(vals[k]), std::get<1>(vals[k]),
                         std::get<2>(vals[k]));
        };
        if (icon[4] != 0) group(segs1, vals1);
        if (reads_load2()) group(segs2, vals2);
        return s;
    }

    // "initial-vel.dat" with every node at rest (for icon(11) = 1).
    std::string rest() const {
        std::string s;
        for (int k = 1; k <= 2 * npm(); ++k) s += fmt(" %5d%30.20E", k, 0.0);
        return s;
    }
};

}  // namespace dynamic_test
