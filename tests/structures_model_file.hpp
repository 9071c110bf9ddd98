// Small model files for the static runs with joint elements, beams and
// edge-resistance pairs, rendered in the fixed columns of "2dyouso.dat",
// with every strength the tests vary open to them.
#pragma once
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace structures_test {

// render() takes every header count from the sizes of these lists, and it writes each optional
// section (ground, beams, joints, edge-resistance pairs, Load 1, beam loads) only when its icon
// switch allows it.
struct Model {
    // Index 0 is never written, because the icon rows use indices 10 * r + k with k from 1 to 10.
    std::array<int, 31> icon{};  // icon[1..30]
    int ngauss = 2;
    double kasoku = 0.5, normsr = 1e-6, sfrate = 0.5, normdl = 1e-6, penalty = 1e5, nlconv = 0.01;

    struct Mat { double e, poi, phi, psi, c, gamma; };
    std::vector<Mat> mats;
    std::vector<std::array<int, 5>> elems;            // n1..n4, material
    std::vector<std::pair<double, double>> nodes;     // node k+1
    std::vector<std::array<int, 3>> cons;             // node, x flag, y flag

    struct BeamMat { double e, d, ny, my, pl; };
    std::vector<BeamMat> bmats;
    std::vector<std::array<int, 3>> beams;            // node i, node j, material
    // Beam nodes are numbered after the ground nodes; with 4 ground nodes, bnodes[0] becomes node
    // 5.
    std::vector<std::pair<double, double>> bnodes;    // beam node npm+k+1
    // bcons[k] belongs to bnodes[k] and is written with the node number npm + k + 1.
    std::vector<std::array<int, 3>> bcons;            // x, y, rotation flags of beam node k+1

    struct JointMat { double phi, psi, c, den; };
    std::vector<JointMat> jmats;
    struct Joint {
        int d1, d2, u1, u2, mat;
        double overburden;
        int pich;
        // These two values are written into every joint record in 30-column E fields, whatever
        // their use.
        double se = 1.0, uw = 0.0;  // "Se_dis", "Uw-dis" (read with ground water)
    };
    std::vector<Joint> joints;

    std::vector<double> emats;                        // edge-resistance strengths
    std::vector<std::array<int, 3>> pairs;            // node 1, node 2, material

    std::vector<std::pair<int, int>> segs1;                  // Load 1 segments
    std::vector<std::tuple<int, double, double>> vals1;      // Load 1 node values
    std::vector<std::tuple<int, double, double, double>> bloads;  // beam node, Fx, Fy, M

    static std::string fmt(const char* f, auto... v) {
        char buf[512];
        std::snprintf(buf, sizeof buf, f, v...);
        return std::string(buf) + "\n";
    }
    static char flag(std::size_t k, std::size_t n) { return k + 1 == n ? 'E' : ' '; }

    std::string render() const {
        int nbm = 0, nbbm = 0;
        for (auto& c : cons) nbm += (c[1] == 1) + (c[2] == 1);
        // Each beam node can add up to 3 fixed directions: x, y and rotation.
        for (auto& c : bcons) nbbm += (c[0] == 1) + (c[1] == 1) + (c[2] == 1);
        const int npm = static_cast<int>(nodes.size());
        std::string s;
        s += fmt("%5d%5d%5d%5d%5d%5d", npm, (int)elems.size(), nbm, (int)mats.size(),
                 (int)std::max<std::size_t>(segs1.size(), 1), 0);
        // Joint and joint-material counts on this line; edge-resistance pairs and their materials
        // on the next.
        s += fmt("%5d%5d", (int)joints.size(), (int)jmats.size());
        s += fmt("%5d%5d", (int)pairs.size(), (int)emats.size());
        // Beam nodes, beams, beam constraints, beam materials, and a beam-load count of at least
        // 1.
        s += fmt("%5d%5d%5d%5d%5d", (int)bnodes.size(), (int)beams.size(), nbbm, (int)bmats.size(),
                 (int)std::max<std::size_t>(bloads.size(), 1));
        s += fmt("%5d%10d", 0, 1);
        s += fmt("%5d%5d%5d", 0, 0, 0);
        s += "E        1\n";
        for (int r = 0; r < 3; ++r) {
            std::string line;
            for (int k = 1; k <= 10; ++k) line += fmt("%5d", icon[10 * r + k]).substr(0, 5);
            s += line + "\n";
        }
        s += fmt("%10.4f%10.7f%10.4f%10.7f%10.1f%10.4f%10.4f%10.4f%5d", kasoku, normsr, sfrate, normdl, penalty,
                 nlconv, 0.0, 2.0, ngauss);
        // The time controls are fixed for these static runs and do not come from the model's
        // fields.
        s += fmt("%10.6f%10.4f%10.6f%10.4f%10.6f%10.6f", 0.01, 1.0, 0.0, 1.4, 0.1, 0.01);
        s += fmt("%10.1f%10d", 0.0, 0);
        // Three all-zero records for each material; the 'E' goes on the third record of the last
        // material.
        for (std::size_t m = 0; m < mats.size(); ++m)
            for (int k = 1; k <= 3; ++k)
                s += fmt("%c%5d%3d%20.10f%20.10f%20.10f%20.10f", (m + 1 == mats.size() && k == 3) ? 'E' : ' ',
                         (int)m + 1, k, 0.0, 0.0, 0.0, 0.0);
        s += "  1  2  0  0  0  0  2  8  0  0  1  1  2\n";
        // icon[8] chooses the sections: 0 writes the ground only, 1 writes the beams only, and any
        // other value (such as 2) writes both.
        if (icon[8] != 1) {
            for (std::size_t m = 0; m < mats.size(); ++m)
                s += fmt("%c%5d%15.5f%15.5f%10.5f%10.5f%15.5f%10.5f", flag(m, mats.size()), (int)m + 1, mats[m].e,
                         mats[m].poi, mats[m].phi, mats[m].psi, mats[m].c, mats[m].gamma);
            for (std::size_t k = 0; k < elems.size(); ++k)
                s += fmt("%c%5d%5d%5d%5d%5d%6d", flag(k, elems.size()), (int)k + 1, elems[k][0], elems[k][1],
                         elems[k][2], elems[k][3], elems[k][4]);
            for (std::size_t k = 0; k < nodes.size(); ++k)
                s += fmt("%c%5d%15.5f%15.5f", flag(k, nodes.size()), (int)k + 1, nodes[k].first, nodes[k].second);
            for (std::size_t k = 0; k < cons.size(); ++k)
                s += fmt("%c%5d%5d%5d", flag(k, cons.size()), cons[k][0], cons[k][1], cons[k][2]);
        }
        if (icon[8] != 0) {
            for (std::size_t m = 0; m < bmats.size(); ++m)
                s += fmt("%c%5d%10.3E%10.3E%10.3E%10.3E%10.3E", flag(m, bmats.size()), (int)m + 1, bmats[m].e,
                         bmats[m].d, bmats[m].ny, bmats[m].my, bmats[m].pl);
            for (std::size_t k = 0; k < beams.size(); ++k)
                s += fmt("%c%5d%5d%5d%5d", flag(k, beams.size()), (int)k + 1, beams[k][0], beams[k][1], beams[k][2]);
            for (std::size_t k = 0; k < bnodes.size(); ++k)
                s += fmt("%c%5d%15.5f%15.5f", flag(k, bnodes.size()), npm + (int)k + 1, bnodes[k].first,
                         bnodes[k].second);
            for (std::size_t k = 0; k < bcons.size(); ++k)
                s += fmt("%c%5d%5d%5d%5d", flag(k, bcons.size()), npm + (int)k + 1, bcons[k][0], bcons[k][1],
                         bcons[k][2]);
        }
        // Joint records carry the overburden, se and uw in E fields, with pich last.
        if (icon[5] != 0) {
            for (std::size_t m = 0; m < jmats.size(); ++m)
                s += fmt("%c%5d%10.5f%10.5f%15.5f%15.5f", flag(m, jmats.size()), (int)m + 1, jmats[m].phi,
                         jmats[m].psi, jmats[m].c, jmats[m].den);
            for (std::size_t k = 0; k < joints.size(); ++k) {
                const Joint& j = joints[k];
                s += fmt("%c%5d%5d%5d%5d%5d%5d%13.5E%30.15E%30.15E%5d", flag(k, joints.size()), (int)k + 1, j.d1,
                         j.d2, j.u1, j.u2, j.mat, j.overburden, j.se, j.uw, j.pich);
            }
        }
        // Each pair record ends with two zero values in 30.15E fields, which are not taken from
        // the model.
        if (icon[7] != 0) {
            for (std::size_t m = 0; m < emats.size(); ++m)
                s += fmt("%c%5d%15.5f", flag(m, emats.size()), (int)m + 1, emats[m]);
            for (std::size_t k = 0; k < pairs.size(); ++k)
                s += fmt("%c%5d%5d%5d%5d%30.15E%30.15E", flag(k, pairs.size()), (int)k + 1, pairs[k][0],
                         pairs[k][1], pairs[k][2], 0.0, 0.0);
        }
        if (icon[4] != 0) {
            for (std::size_t k = 0; k < segs1.size(); ++k)
                s += fmt("%c%5d%5d", flag(k, segs1.size()), segs1[k].first, segs1[k].second);
            for (std::size_t k = 0; k < vals1.size(); ++k)
                s += fmt("%c%5d%15.5f%15.5f", flag(k, vals1.size()), std::get<0>(vals1[k]), std::get<1>(vals1[k]),
                         std::get<2>(vals1[k]));
        }
        // A single 'E' record holding the first two beam node numbers, npm + 1 and npm + 2, comes
        // before the beam loads.
        if (icon[9] != 0) {
            s += fmt("E%5d%5d", npm + 1, npm + 2);
            for (std::size_t k = 0; k < bloads.size(); ++k)
                s += fmt("%c%5d%15.5f%15.5f%15.5f", flag(k, bloads.size()), std::get<0>(bloads[k]),
                         std::get<1>(bloads[k]), std::get<2>(bloads[k]), std::get<3>(bloads[k]));
        }
        return s;
    }
};

}  // namespace structures_test
