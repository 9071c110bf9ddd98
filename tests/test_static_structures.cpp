// Whole static runs with joint elements, beams and edge-resistance pairs
// against the collapse loads of rigid-plastic mechanics, the layout of the
// beam tables, and the structural input the static analysis rejects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "structures_model_file.hpp"
#include "test_util.hpp"

namespace {

using structures_test::Model;
using testutil::TempDir;

constexpr double kPi = 3.14159265358979;
constexpr double kDeg = 0.017453292516666667;

struct StaticRun {
    TempDir dir;
    testutil::RunResult r;
    std::string result;
    explicit StaticRun(const Model& mf) {
        dir.write("2dyouso.dat", mf.render());
        r = testutil::run_program(dir);
        result = dir.read("result.d");
    }
};

// The value printed under the final heading at the end of "result.d".
double final_value(const std::string& result, const std::string& heading) {
    const std::string key = "\n   " + heading + "\n";
    const std::size_t p = result.rfind(key);
    if (p == std::string::npos) return NAN;
    return std::strtod(result.c_str() + p + key.size(), nullptr);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) out.push_back(l);
    return out;
}

// A weightless block of two strong elements, 2 wide and 1 high, resting on
// a joint line whose lower side (nodes 7, 8, 9) is held fixed, pushed
// sideways by a unit force at its left side (nodes 1 and 4).
Model block_on_joint(double phi, double psi, double c, double overburden) {
    Model mf;
    mf.icon[1] = 3;
    mf.icon[2] = 1;
    mf.icon[4] = -1;
    mf.icon[5] = 1;
    mf.mats = {{1e4, 0.3, 0.0, 0.0, 1000.0, 0.0}};
    mf.nodes = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 0}, {1, 0}, {2, 0}};
    mf.elems = {{1, 2, 5, 4, 1}, {2, 3, 6, 5, 1}};
    mf.cons = {{7, 1, 1}, {8, 1, 1}, {9, 1, 1}};
    mf.jmats = {{phi, psi, c, 1.0}};
    mf.joints = {{7, 8, 1, 2, 1, overburden, 0}, {8, 9, 2, 3, 1, overburden, 0}};
    mf.segs1 = {{1, 4}};
    mf.vals1 = {{1, 0.5, 0.0}, {4, 0.5, 0.0}};
    return mf;
}

// Sliding of a rigid block on a joint of length L with associated flow
// (psi = phi): the joint dissipates (sigma_n tan(phi) + c) L per unit slip,
// so the block moves at P = c L + N tan(phi), N = sigma_n L. In slope
// stability the safety factor is that load over the applied one, which holds
// only when the angle is reduced as tan(phi') = tan(phi) / F. The line may
// be written either way round and either side may be the moving one. A
// joint along an inserted beam ("Pich" = 1, icon(10) = 1) counts pi d / pl
// times. Edge-resistance pairs tying the block's right side to fixed nodes
// add their strength times the relative speed, which the dilatancy makes
// 1 / cos(psi') times the slip (psi' the reduced dilatancy angle).
TEST(StaticStructures, BlockSlidingOnJoint) {
    struct Case {
        const char* name;
        int analysis;
        bool upside_down, reversed, inserted, pairs;
    };
    const Case cases[] = {
        {"bearing capacity", 3, false, false, false, false},
        {"slope stability", 4, false, false, false, false},
        {"moving side below", 3, true, false, false, false},
        {"line from right to left", 4, false, true, false, false},
        {"along an inserted beam", 3, false, false, true, false},
        {"with edge resistance", 4, false, false, false, true},
    };
    const double phi = 30.0, c = 5.0, sn = 10.0, L = 2.0, d = 0.5, pl = 2.0, chi = 3.0;
    for (const Case& k : cases) {
        Model mf = block_on_joint(phi, phi, c, sn);
        double expected = c * L + sn * L * std::tan(phi * kDeg);
        mf.icon[1] = k.analysis;
        for (auto& j : mf.joints) {
            if (k.upside_down) {
                std::swap(j.d1, j.u1);
                std::swap(j.d2, j.u2);
            }
            if (k.reversed) {
                std::swap(j.d1, j.d2);
                std::swap(j.u1, j.u2);
            }
        }
        if (k.inserted) {
            // The beam tables come with a beam block: one beam held at both
            // ends, which adds nothing.
            mf.icon[8] = 2;
            mf.icon[10] = 1;
            mf.bmats = {{2e8, d, 1.0, 1.0, pl}};
            mf.bnodes = {{5.0, 0.0}, {6.0, 0.0}};
            mf.beams = {{10, 11, 1}};
            mf.bcons = {{1, 1, 1}, {1, 1, 1}};
            mf.joints[0].pich = 1;
            mf.joints[1].pich = 1;
            expected *= 3.14159265 * d / pl;
        }
        if (k.pairs) {
            mf.icon[7] = 1;
            mf.nodes.push_back({2.0, 0.0});
            mf.nodes.push_back({2.0, 1.0});
            mf.cons.push_back({10, 1, 1});
            mf.cons.push_back({11, 1, 1});
            mf.emats = {chi};
            mf.pairs = {{3, 10, 1}, {6, 11, 1}};
            // The slip dilates at the reduced angle, tan(psi') = tan(psi) / F:
            // F = (base + 2 chi / cos(psi')) / P, solved by iteration.
            const double base = expected, t = std::tan(phi * kDeg);
            for (int it = 0; it < 100; ++it) expected = base + 2.0 * chi * std::sqrt(1.0 + t * t / (expected * expected));
        }
        StaticRun run(mf);
        ASSERT_EQ(run.r.status, 0) << k.name << run.r.err << run.r.out;
        const double f = final_value(run.result, k.analysis == 3 ? "Load factor" : "Safety factor");
        EXPECT_NEAR(f, expected, 0.003 * expected) << k.name;
    }
}

// Two blocks side by side, the left one held, the right one tied to it by
// three edge-resistance pairs and pulled away: it moves when the pull
// reaches the pairs' strength times their count (in slope stability the
// safety factor is that over the pull).
TEST(StaticStructures, BlocksPulledApartAcrossEdgeResistance) {
    const double chi = 7.0;
    for (int analysis : {3, 4}) {
        Model mf;
        mf.icon[1] = analysis;
        mf.icon[2] = 1;
        mf.icon[4] = -1;
        mf.icon[7] = 1;
        mf.mats = {{1e4, 0.3, 0.0, 0.0, 1000.0, 0.0}};
        mf.nodes = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2},   // left block
                    {1, 0}, {2, 0}, {1, 1}, {2, 1}, {1, 2}, {2, 2}};  // right block
        mf.elems = {{1, 2, 4, 3, 1}, {3, 4, 6, 5, 1}, {7, 8, 10, 9, 1}, {9, 10, 12, 11, 1}};
        for (int n = 1; n <= 6; ++n) mf.cons.push_back({n, 1, 1});
        mf.emats = {chi};
        mf.pairs = {{2, 7, 1}, {4, 9, 1}, {6, 11, 1}};
        mf.segs1 = {{8, 10}, {10, 12}};
        mf.vals1 = {{8, 1.0 / 3.0, 0.0}, {10, 1.0 / 3.0, 0.0}, {12, 1.0 / 3.0, 0.0}};
        StaticRun run(mf);
        ASSERT_EQ(run.r.status, 0) << run.r.err << run.r.out;
        const double f = final_value(run.result, analysis == 3 ? "Load factor" : "Safety factor");
        EXPECT_NEAR(f, 3.0 * chi, 0.003 * 3.0 * chi) << analysis;
    }
}

// Beams only (icon(8) = 1), 4 long, solid section d = 0.2, ny = 400,
// my = 10. With no axial force the circular yield condition of the section
// gives the plastic moment M = sqrt(my^2 + (ny s1 / s2)^2) = sqrt(200)
// (s1 = 1 / area, s2 = d / (2 I), so ny s1 / s2 = ny d / 8 = 10). Classical
// mechanisms: a cantilever under a tip load collapses at M / L, a propped
// cantilever under a mid-span load at 6 M / L, a beam fixed at both ends
// at 8 M / L. The rigid-plastic beams spread each hinge over one element,
// so a mesh of n elements is above the collapse load by a term in 1/n:
// meshes of 20 and 40 elements extrapolated to 1/n = 0 give it closely.
// Beams inserted at an interval pl (icon(10) = 1) carry 1/pl as much.
TEST(StaticStructures, BeamMechanisms) {
    struct Case {
        const char* name;
        int end;        // constraint of the far end: 0 free, 1 propped, 2 fixed
        bool midspan;   // load at mid-span (else at the tip)
        double pl;      // insertion interval (0: icon(10) = 0)
        double factor;  // collapse load times L / M
    };
    const Case cases[] = {
        {"cantilever", 0, false, 0.0, 1.0},
        {"propped cantilever", 1, true, 0.0, 6.0},
        {"fixed-end beam", 2, true, 0.0, 8.0},
        {"cantilever at an insertion interval", 0, false, 2.0, 0.5},
    };
    const double L = 4.0, M = std::sqrt(200.0);
    for (const Case& k : cases) {
        double P[2];
        for (int mesh = 0; mesh < 2; ++mesh) {
            const int n = mesh == 0 ? 20 : 40;
            Model mf;
            mf.icon[1] = 3;
            mf.icon[2] = 1;
            mf.icon[8] = 1;
            mf.icon[9] = 1;
            mf.icon[10] = k.pl > 0.0 ? 1 : 0;
            mf.nlconv = 1e-4;
            mf.bmats = {{2e8, 0.2, 400.0, 10.0, k.pl}};
            for (int j = 0; j <= n; ++j) mf.bnodes.push_back({L * j / n, 0.0});
            for (int j = 1; j <= n; ++j) mf.beams.push_back({j, j + 1, 1});
            for (int j = 0; j <= n; ++j) {
                std::array<int, 3> f{0, 0, 0};
                if (j == 0 || (j == n && k.end == 2)) f = {1, 1, 1};
                if (j == n && k.end == 1) f = {0, 1, 0};
                mf.bcons.push_back(f);
            }
            mf.bloads = {{k.midspan ? n / 2 + 1 : n + 1, 0.0, -1.0, 0.0}};
            StaticRun run(mf);
            ASSERT_EQ(run.r.status, 0) << k.name << run.r.err << run.r.out;
            P[mesh] = final_value(run.result, "Load factor");
        }
        const double exact = k.factor * M / L;
        EXPECT_GT(P[0], P[1]) << k.name;
        EXPECT_GT(P[1], exact) << k.name;
        EXPECT_NEAR(2.0 * P[1] - P[0], exact, 0.003 * exact) << k.name;
    }
}

// A cantilever of beams only, 4 long in n elements, under a unit tip load.
Model cantilever(int n) {
    Model mf;
    mf.icon[1] = 3;
    mf.icon[2] = 1;
    mf.icon[8] = 1;
    mf.icon[9] = 1;
    mf.nlconv = 1e-4;
    mf.bmats = {{2e8, 0.2, 400.0, 10.0, 0.0}};
    for (int j = 0; j <= n; ++j) mf.bnodes.push_back({4.0 * j / n, 0.0});
    for (int j = 1; j <= n; ++j) mf.beams.push_back({j, j + 1, 1});
    for (int j = 0; j <= n; ++j) mf.bcons.push_back(j == 0 ? std::array<int, 3>{1, 1, 1} : std::array<int, 3>{0, 0, 0});
    mf.bloads = {{n + 1, 0.0, -1.0, 0.0}};
    return mf;
}

// The accelerated iteration must not turn a perturbation at the level of
// rounding into a different path: the propped cantilever of BeamMechanisms
// (20 elements), with one node moved by 1e-5 m (2.5e-6 of the span), must
// settle at the same collapse load in about as many iterations. An
// extrapolation that fits nearly repeated history columns amplifies such a
// perturbation by 1e5: its iteration counts scattered from 91 to 259 over
// these models, and one processor's rounding alone sent the unperturbed
// model to a false resting point 1.5 % high and a "creeps" stop.
TEST(StaticStructures, BeamMechanismIgnoresTinyPerturbations) {
    // The cantilever propped at its far end and loaded at mid-span, beam
    // node `moved` shifted by dx along the beam.
    auto propped = [](int moved, double dx) {
        const int n = 20;
        Model mf = cantilever(n);
        if (moved > 0) mf.bnodes[static_cast<std::size_t>(moved - 1)].first += dx;
        mf.bcons[n] = {0, 1, 0};
        mf.bloads = {{n / 2 + 1, 0.0, -1.0, 0.0}};
        return mf;
    };
    auto iterations = [](const std::string& console) {
        int count = 0;
        for (const std::string& l : lines_of(console))
            if (l.rfind(" * it. no", 0) == 0) ++count;
        return count;
    };
    StaticRun base(propped(0, 0.0));
    ASSERT_EQ(base.r.status, 0) << base.r.err << base.r.out;
    const double p0 = final_value(base.result, "Load factor");
    const int it0 = iterations(base.r.out);
    const struct { int node; double dx; } moves[] = {{2, 1e-5}, {5, -1e-5}, {8, -1e-5}, {14, 1e-5}, {17, -1e-5}};
    for (const auto& mv : moves) {
        StaticRun run(propped(mv.node, mv.dx));
        ASSERT_EQ(run.r.status, 0) << "node " << mv.node << run.r.err << run.r.out;
        EXPECT_NEAR(final_value(run.result, "Load factor"), p0, 1e-5 * p0) << "node " << mv.node;
        EXPECT_NEAR(iterations(run.r.out), it0, 0.15 * it0) << "node " << mv.node;
    }
}

// The three beam tables of a converged run, between the last iteration line
// and the final value: the beam-node velocities of the last solve (the tip
// moves at -1, the normalised power of the unit load), the strain rates and
// section forces at the beam middles. The hinge element at the support is
// at its plastic moment, on the yield circle.
TEST(StaticStructures, BeamTables) {
    const int n = 4;
    StaticRun run(cantilever(n));
    ASSERT_EQ(run.r.status, 0) << run.r.err << run.r.out;
    const std::vector<std::string> L = lines_of(run.result);
    std::size_t k = 0;
    while (k < L.size() && L[k] != "   Beam velocity") ++k;
    ASSERT_LT(k + 2 * n + 10, L.size());
    EXPECT_EQ(L[k - 1], "");
    EXPECT_EQ(L[k - 2].rfind(" * it. no", 0), 0u) << L[k - 2];
    EXPECT_EQ(L[k + 1], "   -------------------");
    const std::regex e16(R"( {1,2}-?0\.\d{8}E[+-]\d{2})"), e12(R"( ?-?0\.\d{5}E[+-]\d{2})");
    auto fields = [](const std::string& line, std::size_t from, std::size_t w, int count) {
        std::vector<std::string> f;
        for (int i = 0; i < count; ++i) f.push_back(line.substr(from + i * w, w));
        return f;
    };
    double tip[3] = {0, 0, 0};
    for (int j = 1; j <= n + 1; ++j) {
        const std::string& row = L[k + 1 + j];
        ASSERT_EQ(row.size(), 56u) << row;
        char id[9];
        std::snprintf(id, sizeof id, "   %5d", j);
        EXPECT_EQ(row.substr(0, 8), id);
        const auto f = fields(row, 8, 16, 3);
        for (int c = 0; c < 3; ++c) {
            EXPECT_TRUE(std::regex_match(f[c], e16)) << row;
            if (j == 1) {
                EXPECT_EQ(f[c], "  0.00000000E+00");
            }
            if (j == n + 1) tip[c] = std::strtod(f[c].c_str(), nullptr);
        }
    }
    EXPECT_NEAR(tip[1], -1.0, 1e-4);
    EXPECT_GT(tip[2], 0.0);  // the rotation unknown is -dv/dx: the tip turning downwards has a positive rate
    k += n + 3;
    EXPECT_EQ(L[k], "");
    EXPECT_EQ(L[k + 1], "   Beam strain & Beam stress");
    EXPECT_EQ(L[k + 2], "   -------------------------");
    EXPECT_EQ(L[k + 3], "  No   bstrain-n-    -sita-");
    k += 4;
    std::vector<std::vector<double>> rate, force;
    for (int j = 1; j <= n; ++j, ++k) {
        ASSERT_EQ(L[k].size(), 29u) << L[k];
        EXPECT_EQ(std::atoi(L[k].substr(0, 4).c_str()), j);
        EXPECT_EQ(L[k][4], ' ');
        const auto f = fields(L[k], 5, 12, 2);
        rate.push_back({std::strtod(f[0].c_str(), nullptr), std::strtod(f[1].c_str(), nullptr)});
        for (const auto& x : f) EXPECT_TRUE(std::regex_match(x, e12)) << L[k];
    }
    EXPECT_EQ(L[k], "");
    EXPECT_EQ(L[k + 1], "  No      -N-         -M-");
    k += 2;
    for (int j = 1; j <= n; ++j, ++k) {
        ASSERT_EQ(L[k].size(), 29u) << L[k];
        EXPECT_EQ(std::atoi(L[k].substr(0, 4).c_str()), j);
        const auto f = fields(L[k], 5, 12, 2);
        force.push_back({std::strtod(f[0].c_str(), nullptr), std::strtod(f[1].c_str(), nullptr)});
        for (const auto& x : f) EXPECT_TRUE(std::regex_match(x, e12)) << L[k];
    }
    EXPECT_EQ(L[k], "");
    EXPECT_EQ(L[k + 1], "   Load factor");
    // The support element turns about its hinge at the plastic moment
    // (N s1 / s2 = N d / 8); the rigid rest carries the moment of the
    // collapse load P (L - x) at its middles x = 1.5, 2.5, 3.5.
    const double Mp = std::sqrt(200.0), P = final_value(run.result, "Load factor");
    EXPECT_NEAR(std::hypot(force[0][0] * 0.2 / 8.0, force[0][1]), Mp, 2e-4 * Mp);
    for (int j = 2; j <= n; ++j) EXPECT_NEAR(force[j - 1][1], -P * (4.0 - (j - 0.5)), 2e-4 * Mp) << j;
    EXPECT_GT(std::abs(rate[0][1]), 10.0 * std::abs(rate[n - 1][1]));
}

// A block on a smooth base (y held, x free) pushes, through an edge-
// resistance pair far stronger than the beam, on the top of a vertical
// cantilever of beams 4 high fixed at its foot (icon(8) = 2: the pair takes
// the beam node's velocities). The block moves when the beam's foot reaches
// its plastic moment: P = M / H, from above by the spread of the hinge over
// one of 16 elements.
TEST(StaticStructures, BlockPushingBeamThroughPair) {
    const int n = 16;
    const double H = 4.0, Mp = std::sqrt(200.0);
    Model mf;
    mf.icon[1] = 3;
    mf.icon[2] = 1;
    mf.icon[4] = -1;
    mf.icon[7] = 1;
    mf.icon[8] = 2;
    mf.nlconv = 1e-4;
    mf.mats = {{1e4, 0.3, 0.0, 0.0, 1000.0, 0.0}};
    mf.nodes = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mf.elems = {{1, 2, 3, 4, 1}};
    mf.cons = {{1, 0, 1}, {2, 0, 1}};
    mf.segs1 = {{1, 4}};
    mf.vals1 = {{1, 0.5, 0.0}, {4, 0.5, 0.0}};
    mf.bmats = {{2e8, 0.2, 400.0, 10.0, 0.0}};
    for (int j = 0; j <= n; ++j) mf.bnodes.push_back({1.0, 1.0 - H + H * j / n});
    for (int j = 1; j <= n; ++j) mf.beams.push_back({4 + j, 5 + j, 1});
    for (int j = 0; j <= n; ++j) mf.bcons.push_back(j == 0 ? std::array<int, 3>{1, 1, 1} : std::array<int, 3>{0, 0, 0});
    mf.emats = {1000.0};
    mf.pairs = {{3, 5 + n, 1}};
    StaticRun run(mf);
    ASSERT_EQ(run.r.status, 0) << run.r.err << run.r.out;
    const double P = final_value(run.result, "Load factor");
    EXPECT_GT(P, Mp / H);
    EXPECT_LT(P, 1.02 * Mp / H);
    EXPECT_NE(run.result.find("\n   Beam velocity\n"), std::string::npos);
}

// Structural input the static analysis cannot use stops before the elastic
// analysis with a message naming the file, the list and the field.
TEST(StaticStructures, RejectedInsertionIntervals) {
    struct Case {
        const char* name;
        int icon10;
        bool with_beams;
        int pich;
        int joint_material;
        double pl;
        const char* expect;
    };
    const Case cases[] = {
        {"interval switch neither 0 nor 1", 2, true, 0, 1, 2.0, "(analysis conditions): icon(10) (insertion interval of beam, columns 46-50) is 2"},
        {"zero interval of a beam", 1, true, 0, 1, 0.0, "(beam material list): beam material 1 (used by beam 1) has the "
                                                          "insertion interval \"pl\" = 0 (columns 47-56)"},
        {"joint material beyond the beam materials", 1, true, 1, 2, 2.0,
         "(discontinuous-line element list): discontinuous-line element 1 (\"Pich\" = 1, material 2, columns 27-31): with icon(10) = 1"},
        {"joint along a beam without beams", 1, false, 1, 1, 2.0, "the model has 0 beam materials (nbmat)"},
        {"negative interval under a joint", 1, true, 1, 1, -1.0, "has the insertion interval \"pl\" = -1"},
    };
    for (const Case& c : cases) {
        Model mf = block_on_joint(30.0, 30.0, 5.0, 10.0);
        mf.icon[10] = c.icon10;
        mf.jmats.push_back({30.0, 30.0, 5.0, 1.0});
        mf.joints[0].pich = c.pich;
        mf.joints[0].mat = c.joint_material;
        if (c.with_beams) {
            mf.icon[8] = 2;
            mf.bmats = {{2e8, 0.5, 1.0, 1.0, c.pl}};
            mf.bnodes = {{5.0, 0.0}, {6.0, 0.0}};
            mf.beams = {{10, 11, 1}};
            mf.bcons = {{1, 1, 1}, {1, 1, 1}};
        }
        StaticRun run(mf);
        EXPECT_EQ(run.r.status, 2) << c.name << run.r.err;
        EXPECT_NE(run.r.err.find(c.expect), std::string::npos) << c.name << ": " << run.r.err;
        EXPECT_NE(run.r.err.find("2dyouso.dat"), std::string::npos) << c.name;
        EXPECT_EQ(run.r.out.find("VARNOK Start"), std::string::npos) << c.name;
    }
}

}  // namespace
