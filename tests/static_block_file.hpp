// A small rectangular block in the fixed columns of "2dyouso.dat" for the
// static analysis runs: nx x ny square elements, nodes numbered row by row
// from the bottom (node (i, j) = j (nx + 1) + i + 1), one Drucker-Prager
// material, constraints and Load 1 as the test gives them.
#pragma once
#include <array>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace static_test {

// Each field feeds render(), and icon is read only at indices 1 to 30, ten to a line, so icon[0]
// is never written; the defaults give a 2 x 2 block of unit squares with one load step.
struct Block {
    int nx = 2, ny = 2;
    double size = 1.0;  // element side
    std::array<int, 31> icon{};
    double kasoku = 0.5, normsr = 1e-6, sfrate = 0.5, penalty = 1000.0, nlconv = 0.1;
    double dtime = 0.1, etime = 1.0;
    double phi = 0.0, c = 10.0, ganma = 18.0;
    // A flag of 1 marks a fixed direction; render() counts these into the header's constraint
    // total.
    std::vector<std::array<int, 3>> cons;                // node, x flag, y flag
    std::vector<std::pair<int, int>> segs1;              // Load 1 segments
    std::vector<std::tuple<int, double, double>> vals1;  // Load 1 node values

    // The bottom-left node is 1 and the top-right node is npm(); for example, with nx = 2, node(1,
    // 1) = 1 * 3 + 1 + 1 = 5.
    int node(int i, int j) const { return j * (nx + 1) + i + 1; }
    int npm() const { return (nx + 1) * (ny + 1); }

    // The newline is appended here, so each call yields a whole record; the icon rows cut it off
    // again with substr(0, 5).
    static std::string fmt(const char* f, auto... v) {
        char buf[512];
        std::snprintf(buf, sizeof buf, f, v...);
        return std::string(buf) + "\n";
    }
    // Marks the last record of a list with 'E'; an empty list writes no record at all.
    static char flag(std::size_t k, std::size_t n) { return k + 1 == n ? 'E' : ' '; }

    std::string render() const {
        int nbm = 0;
        // A node fixed in both x and y adds 2, so nbm counts directions, not nodes.
        for (auto& k : cons) nbm += (k[1] == 1) + (k[2] == 1);
        const int nem = nx * ny;
        std::string s;
        // The Load 1 segment count is written as at least 1, even when segs1 is empty and no Load
        // 1 records follow.
        s += fmt("%5d%5d%5d%5d%5d%5d", npm(), nem, nbm, 1, (int)std::max<std::size_t>(segs1.size(), 1), 0);
        s += fmt("%5d%5d", 0, 0);
        s += fmt("%5d%5d", 0, 0);
        s += fmt("%5d%5d%5d%5d%5d", 0, 0, 0, 0, 0);
        // No rain edges and one step, in the same field pair where the seepage model file writes
        // nb and nstep.
        s += fmt("%5d%10d", 0, 1);
        s += fmt("%5d%5d%5d", 0, 0, 0);
        // The output-step list: the single step 1, marked 'E' as the last entry.
        s += "E        1\n";
        for (int r = 0; r < 3; ++r) {
            std::string line;
            for (int k = 1; k <= 10; ++k) line += fmt("%5d", icon[10 * r + k]).substr(0, 5);
            s += line + "\n";
        }
        s += fmt("%10.4f%10.6f%10.4f%10.6f%10.1f%10.4f%10.4f%10.4f%5d", kasoku, normsr, sfrate, 1e-6, penalty, nlconv,
                 0.0, 2.0, 2);
        s += fmt("%10.6f%10.4f%10.6f%10.4f%10.6f%10.6f", dtime, etime, 0.0, 1.4, 0.1, 0.01);
        s += fmt("%10.1f%10d", 0.0, 0);
        for (int k = 1; k <= 3; ++k)
            s += fmt("%c%5d%3d%20.10f%20.10f%20.10f%20.10f", k == 3 ? 'E' : ' ', 1, k, k == 3 ? c : phi, 0.0, 0.0,
                     0.0);
        // A fixed record, written the same way as in the other model files.
        s += "  1  2  0  0  0  0  2  8  0  0  1  1  2\n";
        // phi is written into both angle fields, and the 'E' is fixed because there is one
        // material.
        s += fmt("E%5d%15.5f%15.5f%10.5f%10.5f%15.5f%10.5f", 1, 20000.0, 0.3, phi, phi, c, ganma);
        // The element numbers follow the same row order as the nodes, with corners
        // counterclockwise from the bottom left.
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const int e = j * nx + i + 1;
                s += fmt("%c%5d%5d%5d%5d%5d%6d", e == nem ? 'E' : ' ', e, node(i, j), node(i + 1, j),
                         node(i + 1, j + 1), node(i, j + 1), 1);
            }
        // Nodes are written in node(i, j) order, so the 'E' falls on node npm().
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i)
                s += fmt("%c%5d%15.5f%15.5f", node(i, j) == npm() ? 'E' : ' ', node(i, j), i * size, j * size);
        for (std::size_t k = 0; k < cons.size(); ++k)
            s += fmt("%c%5d%5d%5d", flag(k, cons.size()), cons[k][0], cons[k][1], cons[k][2]);
        // Load 1 records are written only when icon[4] is set, even though the header always
        // counts a segment.
        if (icon[4] != 0) {
            for (std::size_t k = 0; k < segs1.size(); ++k)
                s += fmt("%c%5d%5d", flag(k, segs1.size()), segs1[k].first, segs1[k].second);
            for (std::size_t k = 0; k < vals1.size(); ++k)
                s += fmt("%c%5d%15.5f%15.5f", flag(k, vals1.size()), std::get<0>(vals1[k]), std::get<1>(vals1[k]),
                         std::get<2>(vals1[k]));
        }
        return s;
    }
};

}  // namespace static_test
