// End-to-end checks of the elastic analysis against closed-form mechanics:
// the program is run on small model files and its "result.d" is read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "elastic_model_file.hpp"
#include "test_util.hpp"

namespace {

using elastic_test::ModelFile;
using elastic_test::table;

// Constrained modulus of plane strain: sigma_y / eps_y with eps_x = 0.
double constrained_modulus(double e, double nu) { return e * (1.0 - nu) / ((1.0 + nu) * (1.0 - 2.0 * nu)); }

// A column of `ny` rows of `nx` square elements, width nx, bottom at y = y0;
// nodes numbered from `first`. Returns the node numbers row by row.
std::vector<std::vector<int>> add_block(ModelFile& mf, int nx, int ny, double y0, int mat) {
    std::vector<std::vector<int>> id(ny + 1, std::vector<int>(nx + 1));
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            mf.nodes.push_back({double(i), y0 + j});
            id[j][i] = static_cast<int>(mf.nodes.size());
        }
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) mf.elems.push_back({id[j][i], id[j][i + 1], id[j + 1][i + 1], id[j + 1][i], mat});
    // Smooth rigid side walls.
    for (int j = 0; j <= ny; ++j) {
        mf.cons.push_back({id[j][0], 1, 0});
        mf.cons.push_back({id[j][nx], 1, 0});
    }
    return id;
}

void pressure_on_top(ModelFile& mf, const std::vector<int>& top, double q) {
    mf.icon[4] = 1;
    for (std::size_t i = 0; i + 1 < top.size(); ++i) mf.segs1.push_back({top[i], top[i + 1]});
    for (int n : top) mf.vals1.push_back({n, 0.0, -q});
}

struct ModelRun {
    testutil::TempDir dir;
    testutil::RunResult r;
    std::string result;
};

void run_model(ModelRun& run, const std::string& model) {
    run.dir.write("2dyouso.dat", model);
    run.r = testutil::run_program(run.dir);
    run.result = run.dir.read("result.d");
}

// Nodal displacements (x, y) of the "displacement" table.
std::vector<elastic_test::Row> displacements(const std::string& result, int npm) {
    return table(result, "   displacement", 1, npm, 3, 5, 2, 20);
}

// ---------------------------------------------------------------------------
// Confined (oedometric) compression of a two-layer column under a uniform
// surface pressure, with smooth rigid walls and base: eps_x = 0, sigma_y = -q
// everywhere, so v(y) = -q * integral of dy / M. Bilinear elements represent
// this field exactly, so the program must reproduce it to rounding.
TEST(ElasticPhysics, ConfinedColumnUnderSurfacePressure) {
    const double q = 100.0;
    const double e1 = 10000.0, nu1 = 0.3, e2 = 30000.0, nu2 = 0.25;  // lower, upper layer
    const int nx = 3, ny = 4;
    ModelFile mf;
    mf.icon[1] = 1;
    mf.mats = {{e1, nu1}, {e2, nu2}};
    std::vector<std::vector<int>> id(ny + 1, std::vector<int>(nx + 1));
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            mf.nodes.push_back({double(i), double(j)});
            id[j][i] = static_cast<int>(mf.nodes.size());
        }
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            mf.elems.push_back({id[j][i], id[j][i + 1], id[j + 1][i + 1], id[j + 1][i], j < 2 ? 1 : 2});
    for (int i = 0; i <= nx; ++i) mf.cons.push_back({id[0][i], 1, 1});
    for (int j = 1; j <= ny; ++j) {
        mf.cons.push_back({id[j][0], 1, 0});
        mf.cons.push_back({id[j][nx], 1, 0});
    }
    pressure_on_top(mf, id[ny], q);

    ModelRun run;
    run_model(run, mf.render());
    ASSERT_EQ(run.r.status, 0) << run.r.err;
    EXPECT_NE(run.r.out.find("VARNOK Start\n"), std::string::npos);
    EXPECT_NE(run.r.out.find("VARNOK End\n"), std::string::npos);

    const int npm = static_cast<int>(mf.nodes.size());
    auto d = displacements(run.result, npm);
    ASSERT_EQ(static_cast<int>(d.size()), npm);
    const double m1 = constrained_modulus(e1, nu1), m2 = constrained_modulus(e2, nu2);
    for (int n = 1; n <= npm; ++n) {
        const double y = mf.nodes[n - 1].second;
        const double v = y <= 2.0 ? -q * y / m1 : -q * (2.0 / m1 + (y - 2.0) / m2);
        EXPECT_EQ(d[n - 1].id, n);
        EXPECT_NEAR(d[n - 1].v[0], 0.0, 1e-15) << "node " << n;
        EXPECT_NEAR(d[n - 1].v[1], v, 1e-12 * std::abs(v) + 1e-17) << "node " << n;
    }
    // Stresses: sigma_y = -q, sigma_x = nu/(1-nu) sigma_y, no shear; I1 = their sum.
    const int nem = static_cast<int>(mf.elems.size());
    auto s = table(run.result, "  no   stress-x-      -y-        -xy-", 0, nem, 0, 5, 3, 12);
    auto i1 = table(run.result, "          -i1- ", 0, nem, 0, 5, 1, 12);
    ASSERT_EQ(static_cast<int>(s.size()), nem);
    for (int e = 1; e <= nem; ++e) {
        const double nu = mf.elems[e - 1][4] == 1 ? nu1 : nu2;
        const double sx = nu / (1.0 - nu) * -q;
        EXPECT_NEAR(s[e - 1].v[0], sx, 5e-5 * std::abs(sx)) << "element " << e;
        EXPECT_NEAR(s[e - 1].v[1], -q, 5e-5 * q) << "element " << e;
        EXPECT_NEAR(s[e - 1].v[2], 0.0, 1e-9) << "element " << e;
        EXPECT_NEAR(i1[e - 1].v[0], sx - q, 5e-5 * q) << "element " << e;
    }
    // An elastic-only run hands nothing on: no initial velocity listing.
    EXPECT_EQ(run.result.find("initial velocity"), std::string::npos);
}

// A cantilever of beam elements (beam-only model) under a tip load P:
// tip deflection P L^3 / (3 E I), tip rotation P L^2 / (2 E I), bending
// moment P (L - x) and no axial force. Cubic Hermite beams are exact here.
TEST(ElasticPhysics, BeamCantileverUnderTipLoad) {
    const double E = 2.0e8, d = 0.1, P = 10.0, L = 4.0;
    const int nb = 4;
    ModelFile mf;
    mf.icon[1] = 1;
    mf.icon[8] = 1;
    mf.icon[9] = 1;
    mf.bmats = {{E, d}};
    for (int k = 0; k <= nb; ++k) {
        mf.bnodes.push_back({L * k / nb, 0.0});
        mf.bcons.push_back(k == 0 ? std::array<int, 3>{1, 1, 1} : std::array<int, 3>{0, 0, 0});
    }
    for (int k = 1; k <= nb; ++k) mf.beams.push_back({k, k + 1, 1});
    mf.bloads.push_back({nb + 1, 0.0, -P, 0.0});

    ModelRun run;
    run_model(run, mf.render());
    ASSERT_EQ(run.r.status, 0) << run.r.err << run.result;
    const double I = 0.0490873852109375 * d * d * d * d;
    auto disp = table(run.result, "   Beam displacement", 1, nb + 1, 3, 5, 3, 16);
    ASSERT_EQ(static_cast<int>(disp.size()), nb + 1);
    for (int k = 0; k <= nb; ++k) {
        const double x = L * k / nb;
        const double v = -P * x * x * (3.0 * L - x) / (6.0 * E * I);
        const double slope = -P * x * (2.0 * L - x) / (2.0 * E * I);  // dv/dx
        EXPECT_EQ(disp[k].id, k + 1);
        EXPECT_NEAR(disp[k].v[0], 0.0, 1e-14);
        EXPECT_NEAR(disp[k].v[1], v, 1e-7 * std::abs(v) + 1e-14) << "beam node " << k + 1;
        // The rotation unknown is clockwise-positive: -dv/dx.
        EXPECT_NEAR(disp[k].v[2], -slope, 1e-7 * std::abs(slope) + 1e-14) << "beam node " << k + 1;
    }
    EXPECT_NEAR(disp[nb].v[1], -P * L * L * L / (3.0 * E * I), 1e-7 * P * L * L * L / (3.0 * E * I));
    EXPECT_NEAR(disp[nb].v[2], P * L * L / (2.0 * E * I), 1e-7 * P * L * L / (2.0 * E * I));
    // Forces at the beam centres: N = 0, |M| = P (L - x_c).
    auto nm = table(run.result, "  No      -N-         -M-", 0, nb, 0, 5, 2, 12);
    ASSERT_EQ(static_cast<int>(nm.size()), nb);
    for (int b = 1; b <= nb; ++b) {
        const double xc = L * (b - 0.5) / nb;
        EXPECT_NEAR(nm[b - 1].v[0], 0.0, 1e-9);
        EXPECT_NEAR(std::abs(nm[b - 1].v[1]), P * (L - xc), 5e-5 * P * L) << "beam " << b;
    }
    // A beam-only model has no continuum listing.
    EXPECT_EQ(run.result.find(" results\n"), std::string::npos);
}

// Two blocks stacked without shared nodes: the upper block rests on the lower
// one through edge-resistance pairs (icon(7) = 1) in one run and through a
// joint element line (icon(5) = 1) in another. The ties make the two blocks
// move as one body (gap of the order of the load / 1e10); the joint opens by
// exactly sigma_n / k_n = q / 1e8 under the uniform pressure.
TEST(ElasticPhysics, TiedAndJointedBlocksUnderPressure) {
    const double q = 1000.0, e = 20000.0, nu = 0.3;
    const double M = constrained_modulus(e, nu);
    for (int mode : {7, 5}) {
        SCOPED_TRACE(mode == 7 ? "edge-resistance ties" : "joint elements");
        ModelFile mf;
        mf.icon[1] = 1;
        mf.mats = {{e, nu}};
        auto lower = add_block(mf, 2, 1, 0.0, 1);
        auto upper = add_block(mf, 2, 1, 1.0, 1);
        for (int i = 0; i <= 2; ++i) mf.cons.push_back({lower[0][i], 1, 1});
        // Base fixed; remove the duplicate x-roller records of the base corners.
        std::erase_if(mf.cons, [&](const std::array<int, 3>& c) {
            return (c[0] == lower[0][0] || c[0] == lower[0][2]) && c[2] == 0;
        });
        if (mode == 7) {
            mf.icon[7] = 1;
            for (int i = 0; i <= 2; ++i) mf.ties.push_back({lower[1][i], upper[0][i]});
        } else {
            mf.icon[5] = 1;
            for (int i = 0; i < 2; ++i)
                mf.joints.push_back({lower[1][i], lower[1][i + 1], upper[0][i], upper[0][i + 1]});
        }
        pressure_on_top(mf, upper[1], q);

        ModelRun run;
        run_model(run, mf.render());
        ASSERT_EQ(run.r.status, 0) << run.r.err << run.result;
        auto d = displacements(run.result, static_cast<int>(mf.nodes.size()));
        ASSERT_EQ(d.size(), mf.nodes.size());
        const double gap = mode == 7 ? 0.0 : q / 1e8;
        for (int i = 0; i <= 2; ++i) {
            const double vl = d[lower[1][i] - 1].v[1], vu = d[upper[0][i] - 1].v[1], vt = d[upper[1][i] - 1].v[1];
            // Tie springs carry the nodal forces (at most q per node here),
            // so the ties leave errors of the order of q / 1e10.
            const double tol = mode == 7 ? 2.0 * q / 1e10 : 1e-12;
            EXPECT_NEAR(vl, -q / M, tol) << "column " << i;
            EXPECT_NEAR(vu - vl, -gap, tol) << "column " << i;
            EXPECT_NEAR(vt, -2.0 * q / M - gap, 2.0 * tol) << "column " << i;
        }
    }
}

// Prescribed velocities (force kind 3): a rigid smooth plate pushed into a
// confined column. The prescribed equations come back with exactly their
// prescribed value, and the column deforms with the uniform strain v / H.
TEST(ElasticPhysics, PrescribedVelocitiesComeBackExactly) {
    const double vp = -0.0123, e = 20000.0, nu = 0.3, H = 3.0;
    ModelFile mf;
    mf.icon[1] = 1;
    mf.mats = {{e, nu}};
    auto id = add_block(mf, 2, 3, 0.0, 1);
    for (int i = 0; i <= 2; ++i) mf.cons.push_back({id[0][i], 1, 1});
    std::erase_if(mf.cons, [&](const std::array<int, 3>& c) {
        return (c[0] == id[0][0] || c[0] == id[0][2]) && c[2] == 0;
    });
    mf.icon[4] = 3;
    for (int i = 0; i < 2; ++i) mf.segs1.push_back({id[3][i], id[3][i + 1]});
    for (int i = 0; i <= 2; ++i) mf.vals1.push_back({id[3][i], 0.0, vp});

    ModelRun run;
    run_model(run, mf.render());
    ASSERT_EQ(run.r.status, 0) << run.r.err << run.result;
    auto d = displacements(run.result, static_cast<int>(mf.nodes.size()));
    ASSERT_EQ(d.size(), mf.nodes.size());
    for (int i = 0; i <= 2; ++i) EXPECT_EQ(d[id[3][i] - 1].v[1], vp) << "top node " << i;
    for (std::size_t n = 0; n < mf.nodes.size(); ++n)
        EXPECT_NEAR(d[n].v[1], vp * mf.nodes[n].second / H, 1e-14) << "node " << n + 1;
    // The equation list holds the prescribed values to all their digits.
    char expect[64];
    std::snprintf(expect, sizeof expect, "%30.20E\n", vp);
    std::size_t at = run.result.find("Using Initial displacement"), hits = 0;
    while ((at = run.result.find(expect, at + 1)) != std::string::npos) ++hits;
    EXPECT_EQ(hits, 3u);
    auto s = table(run.result, "  no   stress-x-      -y-        -xy-", 0, 6, 0, 5, 3, 12);
    const double M = constrained_modulus(e, nu);
    for (auto& r : s) EXPECT_NEAR(r.v[1], M * vp / H, 5e-5 * std::abs(M * vp / H));
}

}  // namespace
