// Finite deformation runs whose trial geometry turns an element over (the
// time step is cut by ten and the step repeated, with its records in
// "result.d" and "False update.prof" and the step count and output list
// grown by one step), the output list after cuts, and strain softening
// along the accumulated strain of a uniformly compressed element.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "dynamic/step_count.hpp"
#include "dynamic_block_file.hpp"
#include "test_util.hpp"

namespace {

using dynamic_test::Block;
using testutil::lines_of;

// A block file with what the common block does not write: moved nodes, a
// strength-down table of material 1 and the strength-down output list.
struct CutBlock {
    Block b;
    std::vector<std::pair<int, std::pair<double, double>>> moved;  // node, (x, y)
    double sd[3][4] = {};  // per column (friction angle, potential angle, cohesion): a, b, c, residual
    bool has_sd = false;
    std::vector<int> outsd;

    std::string render() const {
        auto ls = lines_of(b.render());
        char buf[256];
        if (!outsd.empty()) {
            std::snprintf(buf, sizeof buf, "%5d%5d%5d", (int)b.outnode.size(), (int)b.outelem.size(),
                          (int)outsd.size());
            ls[5] = buf;
        }
        // The material record and the element and node records after it.
        std::size_t mat = 0;
        for (std::size_t k = 0; k < ls.size(); ++k)
            if (ls[k].rfind("E    1", 0) == 0 && ls[k].size() == 81) mat = k;
        for (const auto& [n, xy] : moved) {
            std::string& l = ls[mat + static_cast<std::size_t>(b.nem() + n)];
            std::snprintf(buf, sizeof buf, "%c%5d%15.8E%15.8E", l[0], n, xy.first, xy.second);
            l = buf;
        }
        for (std::size_t k = 0; k < ls.size() && has_sd; ++k)
            for (int j = 1; j <= 3; ++j) {
                std::snprintf(buf, sizeof buf, "%5d%3d", 1, j);
                if (ls[k].size() == 89 && ls[k].compare(1, 8, buf) == 0) {
                    const double* v = sd[j - 1];
                    std::snprintf(buf, sizeof buf, "%c%5d%3d%20.10f%20.10f%20.10f%20.10f", ls[k][0], 1, j, v[0], v[1],
                                  v[2], v[3]);
                    ls[k] = buf;
                }
            }
        std::string s;
        for (const auto& l : ls) {
            if (l == "  1  2  0  0  0  0  2  8  0  0  1  1  2")
                for (int e : outsd) {
                    std::snprintf(buf, sizeof buf, "%5d", e);
                    s += std::string(buf) + "\n";
                }
            s += l + "\n";
        }
        return s;
    }
};

struct CutRun {
    testutil::TempDir dir;
    testutil::RunResult r;
    std::string result;
};
void run(CutRun& run, const CutBlock& cb) {
    run.dir.write("2dyouso.dat", cb.render());
    if (cb.b.icon[11] == 1) run.dir.write("initial-vel.dat", cb.b.rest());
    run.r = testutil::run_program(run.dir);
    run.result = run.dir.read("result.d");
}

int count_prefix(const std::string& s, const std::string& prefix) {
    int n = 0;
    for (const auto& l : lines_of(s)) n += l.rfind(prefix, 0) == 0;
    return n;
}

// The numbers of a record.
std::vector<double> numbers(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> v;
    double x;
    while (in >> x) v.push_back(x);
    return v;
}

// The records that follow the first record equal to `head`.
std::vector<std::string> after(const std::string& text, const std::string& head, std::size_t count) {
    const auto ls = lines_of(text);
    for (std::size_t k = 0; k < ls.size(); ++k)
        if (ls[k] == head) {
            std::vector<std::string> out;
            for (std::size_t j = k + 1; j < ls.size() && out.size() < count; ++j) out.push_back(ls[j]);
            return out;
        }
    return {};
}

void expect_numbers(const std::string& line, const std::vector<double>& want, double tol, const std::string& what) {
    const auto v = numbers(line);
    ASSERT_EQ(v.size(), want.size()) << what << ": " << line;
    for (std::size_t k = 0; k < v.size(); ++k)
        EXPECT_NEAR(v[k], want[k], tol * (1.0 + std::abs(want[k]))) << what << " value " << k + 1 << ": " << line;
}

}  // namespace

// The output list after a cut follows the steps by value and stays
// ascending: entries below the cut step stay, the cut step is listed, the
// entries from it on move one step on; each step is listed once.
TEST(DynamicCuts, OutputListAfterACut) {
    struct Case {
        std::vector<int> old;
        int istep;
        std::vector<int> want;
    };
    const Case cases[] = {
        {{2, 4, 6, 0, 0}, 3, {2, 3, 5, 7, 0, 0}},
        {{2, 4, 6, 0, 0}, 4, {2, 4, 5, 7, 0, 0}},
        {{2, 4, 6, 0, 0}, 1, {1, 3, 5, 7, 0, 0}},
        {{2, 4, 6, 0, 0}, 7, {2, 4, 6, 7, 0, 0}},  // a cut past the list is listed too
        {{1, 2, 3, 4}, 2, {1, 2, 3, 4, 5}},        // every step stays listed
        {{1, 2, 3, 4}, 4, {1, 2, 3, 4, 5}},
        {{1, 2, 3, 4}, 5, {1, 2, 3, 4, 5}},
        {{0, 0, 0}, 1, {0, 1, 0, 0}},  // a list that lists nothing keeps its 0 in front
        {{0, 2, 4}, 3, {0, 2, 3, 5}},
        {{5}, 5, {5, 6}},
        {{}, 1, {0}},
    };
    for (const Case& c : cases) {
        const int nstepa = static_cast<int>(c.old.size());
        EXPECT_EQ(geo::output_steps_after_cut(c.old, nstepa, c.istep), c.want) << "cut at " << c.istep;
    }
    // Every step cut, from the list 2, 4, 6: each cut step takes the place
    // the listing position points at, so every step is listed, once.
    std::vector<int> list = {2, 4, 6, 0, 0};
    std::size_t kout = 0;
    for (int s = 1; s <= 5; ++s) {
        list = geo::output_steps_after_cut(list, static_cast<int>(list.size()), s);
        ASSERT_LT(kout, list.size());
        EXPECT_EQ(list[kout], s) << "step " << s;
        ++kout;
    }
    EXPECT_EQ(list, (std::vector<int>{1, 2, 3, 4, 5, 7, 9, 11, 0, 0}));
}

// A unit square of density 2 (nodes 1, 2 held, top nodes 3, 4 free) with
// no strength and no gravity, pressed down on its top by a distributed load
// of 2 (1 per top node), theta = 1: K = 0, so every solve gives M a = F, and
// the consistent mass of the two top nodes (2/9, 1/9 / 1/9, 2/9) gives
// a = -3 at both.
CutBlock pressed_square(double dtime, double etime) {
    CutBlock cb;
    Block& b = cb.b;
    b.nx = b.ny = 1;
    b.icon[1] = 5;
    b.icon[3] = 0;
    b.icon[4] = 1;
    b.c = 0.0;
    b.penalty = 0.0;
    b.wtheta = 1.0;
    b.dtime = dtime;
    b.etime = etime;
    b.nlconv = 1e-6;
    b.cconv = 1e-6;
    b.cons = {{1, 1, 1}, {2, 1, 1}};
    b.segs1 = {{3, 4}};
    b.vals1 = {{3, 0.0, -2.0}, {4, 0.0, -2.0}};
    b.outnode = {3};
    return cb;
}

// dt = 2: the first pass gives a = -3, so the second pass's trial update
// moves the top down by a dt^2 / 6 = 2 and turns the square over (its top at
// y = -1, centre determinant -0.25). The gradient of the trial increment is
// taken on the trial geometry (v,y = -2 / -1 = 2), so det F = 3 and the
// trial density rho0 / det F = 2/3. The step is cut to dt = 0.2 and
// repeated: "GOTO 100" with nstep 10 + 1, and "False update.prof" holds the
// inverted trial geometry at time - dt = -2 and the trial geometry after the
// cut (top at 1 - 0.02) at time + dt = 0.2. The repeated step settles where
// the trial mass balances the load: on the trial height 1 + d the gradient
// v,y = d / (1 + d) gives det F = (1 + 2 d) / (1 + d), the trial density
// 2 (1 + d) / (1 + 2 d) and the element mass 2 (1 + d)^2 / (1 + 2 d), a
// sixth of it at each top node, so a = -3 (1 + 2 d) / (1 + d)^2 with
// d = a dt^2 / 6, i.e. d (1 + d)^2 + 0.02 (1 + 2 d) = 0. The listing shows
// the committed density rho0 / det F = 2 / (1 + d) of the old geometry's
// gradient: the element's mass 2 kept.
TEST(DynamicCuts, InvertedElementCutsAndRepeatsTheStep) {
    CutBlock cb = pressed_square(2.0, 0.1);
    CutRun r;
    run(r, cb);
    ASSERT_EQ(r.r.status, 0) << r.r.err << r.result;
    const double tol = 1e-6;

    // The first attempt: its first pass, the trial update of the second
    // pass with the jacobtf block of the centre and the inversion block, the
    // repeat record; then the repeated attempt and the listing.
    const auto ls = lines_of(r.result);
    std::vector<std::string> events;
    for (const auto& l : ls) {
        if (l == " Convergence calculation") events.push_back("pass");
        if (l == "          volume of this element is too small(jacobtf)") events.push_back("jacobtf");
        if (l == "   falseupdate to row.lt.0") events.push_back("inverted");
        if (l.rfind("GOTO 100", 0) == 0) events.push_back(l);
        if (l == "step") events.push_back("step");
    }
    const std::vector<std::string> expected = {"pass", "jacobtf", "inverted", "GOTO 100        11  0.2000000E+00",
                                               "pass", "step"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(count_prefix(r.result, " *STEP       1 Non-L1   1 "), 2);  // one first pass per attempt

    const auto block = after(r.result, "   falseupdate to row.lt.0", 6);
    ASSERT_EQ(block.size(), 6u);
    expect_numbers(block[0], {1, 1, 2.0, 2.0, -0.25}, tol, "step, element, dt, rho0, centre determinant");
    // det F, rho, then the gradient row by row: u,x, u,y, v,x, v,y.
    expect_numbers(block[1], {1, 3.0, 2.0 / 3.0, 0.0, 0.0, 0.0, 2.0}, tol, "det F, rho, gradient");
    const double corners[4][2] = {{0, 0}, {1, 0}, {1, -1}, {0, -1}};
    for (int k = 1; k <= 4; ++k)
        expect_numbers(block[static_cast<std::size_t>(k + 1)], {double(k), corners[k - 1][0], corners[k - 1][1]},
                       tol, "trial corner");
    // The console gets the block with a shorter second record.
    const auto con = after(r.r.out, "   falseupdate to row.lt.0", 2);
    ASSERT_EQ(con.size(), 2u);
    EXPECT_EQ(con[0], "    1    1  0.2000000E+01");

    EXPECT_EQ(r.dir.read("False update.prof"),
              "                      -2.00000\n"
              "    4\n"
              "0         0.00000         0.00000\n"
              "0         1.00000         0.00000\n"
              "0         0.00000        -1.00000\n"
              "0         1.00000        -1.00000\n"
              "                       0.20000\n"
              "    4\n"
              "0         0.00000         0.00000\n"
              "0         1.00000         0.00000\n"
              "0         0.00000         0.98000\n"
              "0         1.00000         0.98000\n");

    // The repeated step, closed with the cut time step.
    double d = -0.02;
    for (int k = 0; k < 50; ++k)
        d -= (d * (1.0 + d) * (1.0 + d) + 0.02 * (1.0 + 2.0 * d)) / ((1.0 + d) * (1.0 + 3.0 * d) + 0.04);
    const double a = -3.0 * (1.0 + 2.0 * d) / ((1.0 + d) * (1.0 + d));
    const auto listing = after(r.result, "step", 11);
    ASSERT_EQ(listing.size(), 11u);
    EXPECT_EQ(listing[1], " dt = .20000E+00");
    expect_numbers(listing[8], {3, 0.0, d}, 1e-9, "displacement of node 3");
    const auto rho = after(r.result, "          -\x83\xCF- ", 1);
    ASSERT_EQ(rho.size(), 1u);
    expect_numbers(rho[0], {1, 2.0 / (1.0 + d)}, 2e-5, "density");
    const auto rows = lines_of(r.dir.read("file_node 003.dat"));
    ASSERT_EQ(rows.size(), 2u);
    expect_numbers(rows[1], {3, 0.2, 0, 0, 0, a, 0.2 * a / 2.0, d}, 1e-8, "node history");
    EXPECT_EQ(r.dir.read("AVS2.inp"), "# AVS\n           2\ndata_geom\n");
}

// The square compressed by a prescribed velocity of 1 on its top (force
// kind 3) with theta = 1 and dt = 1.5: the trial update at the start of the
// first step already moves the top by 1.5, to y = -0.5, and the square
// turns over (centre determinant -0.125; on the trial geometry v,y =
// -1.5 / -0.5 = 3, so det F = 4 and the trial density 2 / 4). The step is
// cut to 0.15 at once; its first pass runs with the cut step, the second
// pass's trial update finds the step still cut and the step is repeated:
// "False update.prof" holds the inverted geometry at -1.5 and the cut trial
// geometry (top at 0.85) at 0.15 twice, once per call. The repeated step
// moves the top by exactly 0.15 and the density becomes 2 / (1 - 0.15).
TEST(DynamicCuts, PrescribedVelocityTurnsTheSquareOver) {
    CutBlock cb = pressed_square(1.5, 0.1);
    Block& b = cb.b;
    b.icon[4] = 3;
    b.vals1 = {{3, 0.0, -1.0}, {4, 0.0, -1.0}};
    CutRun r;
    run(r, cb);
    ASSERT_EQ(r.r.status, 0) << r.r.err << r.result;

    std::vector<std::string> events;
    for (const auto& l : lines_of(r.result)) {
        if (l == " Convergence calculation") events.push_back("pass");
        if (l == "   falseupdate to row.lt.0") events.push_back("inverted");
        if (l.rfind("GOTO 100", 0) == 0) events.push_back(l);
        if (l == "step") events.push_back("step");
    }
    const std::vector<std::string> expected = {"inverted", "pass", "GOTO 100        11  0.1500000E+00", "pass",
                                               "step"};
    EXPECT_EQ(events, expected);
    const auto block = after(r.result, "   falseupdate to row.lt.0", 6);
    ASSERT_EQ(block.size(), 6u);
    EXPECT_EQ(block[0], "    1    1  0.1500000E+01  0.2000000E+01 -0.1250000E+00");
    expect_numbers(block[1], {1, 4.0, 0.5, 0.0, 0.0, 0.0, 3.0}, 1e-12, "det F, rho, gradient");
    EXPECT_EQ(block[4], "    3  0.1000000E+01 -0.5000000E+00");

    const std::string cut_block = "                       0.15000\n"
                                  "    4\n"
                                  "0         0.00000         0.00000\n"
                                  "0         1.00000         0.00000\n"
                                  "0         0.00000         0.85000\n"
                                  "0         1.00000         0.85000\n";
    EXPECT_EQ(r.dir.read("False update.prof"), "                      -1.50000\n"
                                                "    4\n"
                                                "0         0.00000         0.00000\n"
                                                "0         1.00000         0.00000\n"
                                                "0         0.00000        -0.50000\n"
                                                "0         1.00000        -0.50000\n" +
                                                    cut_block + cut_block);

    const auto listing = after(r.result, "step", 11);
    ASSERT_EQ(listing.size(), 11u);
    EXPECT_EQ(listing[1], " dt = .15000E+00");
    expect_numbers(listing[8], {3, 0.0, -0.15}, 1e-12, "displacement of node 3");
    const auto rho = after(r.result, "          -\x83\xCF- ", 1);
    ASSERT_EQ(rho.size(), 1u);
    EXPECT_EQ(rho[0], "         1 0.23529E+01");
    const auto rows = lines_of(r.dir.read("file_node 003.dat"));
    ASSERT_EQ(rows.size(), 2u);
    expect_numbers(rows[1], {3, 0.15, 0, 0, 0, 0, -1.0, -0.15}, 1e-12, "node history");
}

// The steps of "result.d" listings, in order.
std::vector<int> listed_steps(const std::string& result) {
    const auto ls = lines_of(result);
    std::vector<int> steps;
    for (std::size_t k = 0; k + 1 < ls.size(); ++k)
        if (ls[k] == "step") steps.push_back(std::atoi(ls[k + 1].c_str()));
    return steps;
}

// A lighter load (a = -1.2 once the trial mass has settled) with dt = 1:
// step 1 compresses the square to 0.8 and passes; step 2 starts at
// v = -0.6, a = -1.2, whose trial increment -0.6 - 0.4 turns it over, and
// so does the faster step 3. Steps 2 and 3 are cut to 0.1 and repeated, so
// the run takes two steps more than planned and the output list moves
// along by value: each cut step is listed, the later entries move one step
// on, and no step is listed twice.
TEST(DynamicCuts, OutputListFollowsTheCuts) {
    struct Case {
        std::vector<int> outsteps;
        std::vector<int> listed;
    };
    const Case cases[] = {
        {{1, 2, 3}, {1, 2, 3}},  // every step stays listed
        {{1, 3}, {1, 2, 3}},     // 3 moves to 4 (cut at 2), then to 5 (cut at 3)
        {{2, 3}, {2, 3}},        // 3 moves to 4, then to 5
        {{4, 5}, {2, 3}},        // only the cut steps
    };
    for (const Case& c : cases) {
        CutBlock cb = pressed_square(1.0, 1.15);  // steps end at 1.0, 1.1, 1.2
        cb.b.vals1 = {{3, 0.0, -0.48}, {4, 0.0, -0.48}};
        cb.b.nlconv = cb.b.cconv = 1e-3;
        cb.b.outsteps = c.outsteps;
        CutRun r;
        run(r, cb);
        ASSERT_EQ(r.r.status, 0) << r.r.err << r.result;
        std::vector<std::string> gotos, inverted;
        const auto ls = lines_of(r.result);
        for (std::size_t k = 0; k + 1 < ls.size(); ++k) {
            if (ls[k].rfind("GOTO 100", 0) == 0) gotos.push_back(ls[k]);
            if (ls[k] == "   falseupdate to row.lt.0") inverted.push_back(ls[k + 1].substr(0, 10));
        }
        EXPECT_EQ(gotos, (std::vector<std::string>{"GOTO 100        11  0.1000000E+00",
                                                   "GOTO 100        12  0.1000000E+00"}));
        // The inversions: element 1 at the first trial update of steps 2 and 3.
        EXPECT_EQ(inverted, (std::vector<std::string>{"    2    1", "    3    1"}));
        EXPECT_EQ(listed_steps(r.result), c.listed);
        EXPECT_EQ(lines_of(r.dir.read("file_node 003.dat")).size(), c.listed.size() + (c.listed[0] == 1));
    }
}


// A dart: the unit square with its corner node 1 moved in to (t, t),
// t0 = 0.45 (still convex: t = 0.5 puts node 1 on the diagonal). Its
// Jacobian is linear in xi and eta: (1 - t)/4 at the centre, (1 - t - g t)/4
// at (-g, -g), (1 - 2t)/4 at node 1. Node 1 alone is free, pulled by (1, 1)
// against its consistent mass 2 (2 - 3t)/18 = 1.3/18: a = 9 / (2 - 3 t0),
// and with theta = 1 and dt = 0.25 the second trial update moves it by
// a dt^2 / 6 = 0.1442 to t = 0.5942. There the Jacobian at the outer points
// of the three-point rule (g = 0.7746) is negative, while the centre, det F
// and the fixed 2 x 2 points (g = 0.5774) stay positive: the mass and
// element matrices of ngauss = 3 would stop the run in jacob there, so the
// trial check cuts the step (to dt = 0.025) and the run goes on.
TEST(DynamicCuts, TrialCheckCoversTheGaussPoints) {
    CutBlock cb;
    Block& b = cb.b;
    const double t0 = 0.45, dt = 0.25;
    b.nx = b.ny = 1;
    b.icon[1] = 5;
    b.icon[3] = 0;
    b.icon[4] = -1;
    b.ngauss = 3;
    b.c = 0.0;
    b.penalty = 0.0;
    b.wtheta = 1.0;
    b.dtime = dt;
    b.etime = 0.01;
    b.nlconv = b.cconv = 1e-6;
    b.cons = {{2, 1, 1}, {3, 1, 1}, {4, 1, 1}};
    b.segs1 = {{1, 2}};
    b.vals1 = {{1, 1.0, 1.0}, {2, 0.0, 0.0}};
    b.segs2 = {{1, 2}};
    b.vals2 = {{1, 0.0, 0.0}, {2, 0.0, 0.0}};
    b.outnode = {1};
    cb.moved = {{1, {t0, t0}}};
    CutRun r;
    run(r, cb);
    ASSERT_EQ(r.r.status, 0) << r.r.err << r.result;
    EXPECT_EQ(r.result.find("too small(jacob)"), std::string::npos);
    const double tol = 1e-6, move = 9.0 / (2.0 - 3.0 * t0) * dt * dt / 6.0, t = t0 + move;
    const double g3 = 0.774596669241483;

    // One jacobtf block, for the outer point (-g, -g) of the rule.
    EXPECT_EQ(count_prefix(r.result, "          volume of this element is too small(jacobtf)"), 1);
    const auto jb = after(r.result, "          volume of this element is too small(jacobtf)", 1);
    ASSERT_EQ(jb.size(), 1u);
    expect_numbers(jb[0].substr(11), {(1.0 - t - g3 * t) / 4.0, dt}, tol, "determinant at the outer point");

    // The centre is sound; the gradient of the increment (`move` at node 1)
    // on the trial geometry is -move / (2 (1 - t)) in every component.
    const auto block = after(r.result, "   falseupdate to row.lt.0", 3);
    ASSERT_EQ(block.size(), 3u);
    expect_numbers(block[0], {1, 1, dt, 2.0, (1.0 - t) / 4.0}, tol, "step, element, dt, rho0, centre determinant");
    const double g = -move / (2.0 * (1.0 - t));
    expect_numbers(block[1], {1, 1.0 + 2.0 * g, 2.0 / (1.0 + 2.0 * g), g, g, g, g}, tol, "det F, rho, gradient");
    expect_numbers(block[2], {1, t, t}, tol, "node 1");
    EXPECT_EQ(count_prefix(r.result, "GOTO 100        11  0.2500000E-01"), 1);
    EXPECT_EQ(listed_steps(r.result), std::vector<int>{1});
}

// The square pressed at the prescribed velocity 1 with dt = 1.5 (as above)
// turns over in the full-length trial update of every step, so every step
// is cut to 0.15 and repeated: the run takes five steps where one was
// planned. With the output list 2, 4, 6 each cut step is listed, once: its
// step listing, its history row and its "POWER.d" row.
TEST(DynamicCuts, EveryStepCutIsListedOnce) {
    CutBlock cb = pressed_square(1.5, 0.7);
    Block& b = cb.b;
    b.icon[4] = 3;
    b.vals1 = {{3, 0.0, -1.0}, {4, 0.0, -1.0}};
    b.outsteps = {2, 4, 6};
    CutRun r;
    run(r, cb);
    ASSERT_EQ(r.r.status, 0) << r.r.err << r.result;
    EXPECT_EQ(count_prefix(r.result, "GOTO 100"), 5);
    EXPECT_EQ(listed_steps(r.result), (std::vector<int>{1, 2, 3, 4, 5}));
    const auto nodes = lines_of(r.dir.read("file_node 003.dat"));
    const auto power = lines_of(r.dir.read("POWER.d"));
    ASSERT_EQ(nodes.size(), 6u);  // the header (step 1 is listed) and five rows
    ASSERT_EQ(power.size(), 6u);
    for (std::size_t k = 1; k <= 5; ++k) {
        EXPECT_NEAR(numbers(nodes[k])[1], 0.15 * static_cast<double>(k), 1e-12) << nodes[k];
        EXPECT_NEAR(numbers(nodes[k])[7], -0.15 * static_cast<double>(k), 1e-12) << nodes[k];
        EXPECT_NEAR(numbers(power[k])[0], 0.15 * static_cast<double>(k), 1e-12) << power[k];
    }
}

// The densities of the step listings.
std::vector<double> listed_densities(const std::string& result) {
    std::vector<double> rho;
    const auto ls = lines_of(result);
    for (std::size_t k = 0; k + 1 < ls.size(); ++k)
        if (ls[k] == "          -\x83\xCF- ") rho.push_back(numbers(ls[k + 1])[1]);
    return rho;
}

// The unit square of density 2 (its top moved at the prescribed velocity 1
// with its sides free, no strength) compressed by 10 % in one step of 0.1
// has the density 2 / 0.9 = 2.22: the element keeps its mass 2. Stretched
// by 10 % it has 2 / 1.1, and over three steps the density follows the
// height h, 2 / h, at every step.
TEST(DynamicCuts, DensityKeepsTheMass) {
    for (const double v : {-1.0, 1.0}) {
        CutBlock cb = pressed_square(0.1, 0.25);  // three steps
        Block& b = cb.b;
        b.icon[4] = 3;
        b.vals1 = {{3, 0.0, v}, {4, 0.0, v}};
        b.outsteps = {1, 2, 3};
        CutRun r;
        run(r, cb);
        ASSERT_EQ(r.r.status, 0) << r.r.err << r.result;
        EXPECT_EQ(r.result.find("GOTO 100"), std::string::npos);
        const auto rho = listed_densities(r.result);
        ASSERT_EQ(rho.size(), 3u) << v;
        for (std::size_t k = 1; k <= 3; ++k) {
            const double h = 1.0 + 0.1 * v * static_cast<double>(k);
            EXPECT_NEAR(rho[k - 1], 2.0 / h, 5e-5) << v << " step " << k;  // E12.5
        }
        if (v < 0.0) {
            const auto listing = after(r.result, "          -\x83\xCF- ", 1);
            ASSERT_EQ(listing.size(), 1u);
            EXPECT_EQ(listing[0], "         1 0.22222E+01");
        }
    }
}

// With theta = 0.5 the step close would move the nodes eight times as far
// as the trial update (the end-of-step acceleration twice the Wilson one,
// over twice the time), so the pressed square with dt = 1.2 passed the
// trial check and was turned over by the close. Theta below 1 puts the
// Wilson point inside the step, outside the Wilson-theta method, and is
// refused with the record and columns; with theta >= 1 the trial geometry
// reaches at least as far as the close, and the close's own turn-over check
// stays as the guard behind it.
TEST(DynamicCuts, WilsonThetaBelowOneIsRefused) {
    CutBlock cb = pressed_square(1.2, 0.1);
    cb.b.wtheta = 0.5;
    CutRun r;
    run(r, cb);
    EXPECT_EQ(r.r.status, 2) << r.r.err;
    EXPECT_NE(r.r.err.find("(Deformation information): \"Wilson-shita\" (columns 31-40) is 0.5; it must be 1 or "
                           "above"),
              std::string::npos)
        << r.r.err;
    EXPECT_EQ(r.result.find("GOTO 100"), std::string::npos);
}

// Strain softening on a unit square held at its sides (x fixed at every
// node, y at the bottom) and pressed down by a distributed load of 2, with
// no penalty: the only strain is v,y, the same everywhere, and the square
// resists with the yield stress k / g (g = sqrt(3 alpha^2 + 0.5)) of its
// current strengths. Friction angles soften from 25 degrees to 20 and the
// cohesion from 0.75 to 0.5 along v = a / (1 + b exp(-c eps)) + r
// (a = -10, b = 1, c = 5, r = 30 and a = -0.5, b = 1, c = 5, r = 1). Each
// step adds |v,y| of its increment on the geometry of the step start to the
// element's strain, and the strength-down history shows that strain with
// the friction angle (radians) and cohesion of the law at it.
TEST(DynamicCuts, StrainSofteningFollowsTheLaw) {
    struct Case {
        int icon1, icon14;
    };
    const double ra = 0.017453292516666667;
    auto law = [](double a, double b, double c, double r, double eps) { return a / (1.0 + b * std::exp(-c * eps)) + r; };
    for (const Case& c : {Case{5, 1}, Case{-5, 1}, Case{5, -1}}) {
        CutBlock cb;
        Block& b = cb.b;
        b.nx = b.ny = 1;
        b.icon[1] = c.icon1;
        b.icon[3] = 0;
        b.icon[4] = 1;
        b.icon[14] = c.icon14;
        b.penalty = 0.0;
        b.wtheta = 1.0;
        b.dtime = 0.1;
        b.etime = 0.35;  // four steps
        b.nlconv = b.cconv = 1e-6;
        b.outsteps = {1, 2, 3, 4};
        b.cons = {{1, 1, 1}, {2, 1, 1}, {3, 1, 0}, {4, 1, 0}};
        b.segs1 = {{3, 4}};
        b.vals1 = {{3, 0.0, -2.0}, {4, 0.0, -2.0}};
        b.outnode = {3};
        cb.has_sd = true;
        const double table[3][4] = {{-10.0, 1.0, 5.0, 30.0}, {-10.0, 1.0, 5.0, 30.0}, {-0.5, 1.0, 5.0, 1.0}};
        for (int j = 0; j < 3; ++j)
            for (int q = 0; q < 4; ++q) cb.sd[j][q] = table[j][q];
        cb.outsd = {1};
        CutRun r;
        run(r, cb);
        const std::string what = "icon(1) = " + std::to_string(c.icon1) + ", icon(14) = " + std::to_string(c.icon14);
        ASSERT_EQ(r.r.status, 0) << what << r.r.err << r.result;

        const auto node = lines_of(r.dir.read("file_node 003.dat"));
        const auto sd = lines_of(r.dir.read("file_strength down 001.dat"));
        ASSERT_EQ(node.size(), 5u) << what;
        ASSERT_EQ(sd.size(), 5u) << what;
        EXPECT_NE(sd[0].find("fai"), std::string::npos);
        double d = 0.0, eps = 0.0;
        for (std::size_t k = 1; k <= 4; ++k) {
            const auto nv = numbers(node[k]), sv = numbers(sd[k]);
            ASSERT_EQ(nv.size(), 8u);
            ASSERT_EQ(sv.size(), 17u);
            // The gradient of the increment on the geometry of the step
            // start (which stays the model's in the infinitesimal analysis).
            const double h = c.icon1 == 5 ? 1.0 + d : 1.0;
            eps += std::abs(nv[7] - d) / h;
            d = nv[7];
            EXPECT_NEAR(sv[14], eps, 1e-9 * (1.0 + eps)) << what << " step " << k;
            EXPECT_NEAR(sv[15], law(-10.0, 1.0, 5.0, 30.0, sv[14]) * ra, 1e-10) << what << " step " << k;
            EXPECT_NEAR(sv[16], law(-0.5, 1.0, 5.0, 1.0, sv[14]), 1e-10) << what << " step " << k;
        }
        EXPECT_GT(eps, 0.05) << what;  // the material has softened noticeably

        if (c.icon1 == -5) {
            // The first step pushes against the strengths of the law at zero
            // strain, set before the first assembly: M a = F - k / g per
            // unit width, M = 1/3 per top node (half the width each).
            const double t = std::tan(25.0 * ra), s = std::sqrt(12.0 * t * t + 9.0);
            const double alpha = t / s, k = 3.0 * 0.75 / s, g = std::sqrt(3.0 * alpha * alpha + 0.5);
            EXPECT_NEAR(numbers(node[1])[5], 3.0 * (-1.0 + k / (2.0 * g)), 1e-6) << what;
        }
    }
}

// An element that turns over whatever the time step: a dart (node 1 of the
// square at (0.4, 0.4) of its size s) so small, s = 3e-10, that its
// Jacobian, s^2 (1 - t - g t) / 4 = 8.3e-21 at the fixed 2 x 2 point
// (-g, -g), is at or below the threshold of jacob, 1e-20, already at the
// start, although its corners are sound and its centre, 1.35e-20, passes
// the model check: the cuts stop at 1e-12 "Time change" with a message
// naming the step and the element, instead of dividing forever. (A dart
// folded at its corners is refused with the model.)
TEST(DynamicCuts, InversionAtEveryTimeStepStops) {
    CutBlock cb;
    Block& b = cb.b;
    b.nx = b.ny = 1;
    b.icon[1] = 5;
    b.icon[3] = 0;
    b.icon[11] = 1;  // at rest: no load
    b.ngauss = 1;
    b.cons = {{2, 1, 1}, {3, 1, 1}, {4, 1, 1}};
    const double size = 3e-10;
    cb.moved = {{1, {0.4 * size, 0.4 * size}}, {2, {size, 0.0}}, {3, {0.0, size}}, {4, {size, size}}};
    CutRun r;
    run(r, cb);
    EXPECT_EQ(r.r.status, 1) << r.r.err << r.result;
    const std::string msg = "Dynamic analysis, step 1: element 1 still turns over in the trial geometry although the "
                            "time step has been cut to";
    EXPECT_NE(r.r.err.find(msg), std::string::npos) << r.r.err;
    EXPECT_EQ(count_prefix(r.result, msg), 1) << "the stop message once in the listing";
    EXPECT_GE(count_prefix(r.result, "   falseupdate to row.lt.0"), 12);
    EXPECT_LE(count_prefix(r.result, "   falseupdate to row.lt.0"), 13);
    // Stopped before its first step: the step files hold the initial
    // configuration alone, and agree.
    EXPECT_EQ(count_prefix(r.dir.read("AVS.inp"), "step"), 1);
    EXPECT_EQ(r.dir.read("AVS2.inp"), "# AVS\n           1\ndata_geom\n");
    EXPECT_TRUE(r.dir.exists("Coordinates_xy.prof"));
    EXPECT_EQ(r.dir.read("Coordinates_xy.prof"), "");
}

// Motion far too fast for "Allow dis max value": the pressed square (no
// stiffness, so M a = F) under a load or an earthquake a billion times too
// large moves its top by about 1e7 in a step of 0.1, and every step is cut
// to 1e-4 of "Time change" and more. The run cannot reach "End time" at that
// pace: it stops after 100 cuts per planned step (0.25 / 0.1 plans 3
// steps), or, in a run planned long, once 1000 consecutive cut steps have
// advanced the time by no more than 10 "Time change"s - naming the step, the
// time, what cut the steps and the input that drives the motion.
TEST(DynamicCuts, CrawlingRunStopsAtTheCutBound) {
    struct Case {
        const char* name;
        bool quake;
        double etime;
        int cuts;
        std::string why;
        const char* input;  // the likely input the message names
    };
    const Case cases[] = {
        {"load in the wrong units", false, 0.25, 301,
         "the time step has been cut 301 times in this run, more than 100 times the 3 steps that \"End time\" "
         "(0.25) / \"Time change\" (0.1) plans; the run stops here instead of crawling on to \"End time\" (0.25)",
         "the load values of the model and \"Force dot\" (0)"},
        {"earthquake table in the wrong units", true, 0.25, 301, "the time step has been cut 301 times in this run",
         "\"kh.dat\" and \"kv.dat\" (accelerations in the model's"},
        {"load in the wrong units, a long run", false, 1000.0, 1000,
         "the last 1000 steps were all cut and together advanced the time by ",
         "the load values of the model and \"Force dot\" (0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CutBlock cb = pressed_square(0.1, c.etime);
        Block& b = cb.b;
        b.icon[1] = -5;
        if (c.quake) {
            b.icon[4] = 0;
            b.icon[12] = 1;
        } else {
            b.vals1 = {{3, 0.0, -2e9}, {4, 0.0, -2e9}};
        }
        CutRun r;
        std::string kh;
        for (int i = 0; i < b.nstep; ++i) kh += "     1000000000.0000\n";
        r.dir.write("kh.dat", kh);
        r.dir.write("kv.dat", std::string(static_cast<std::size_t>(b.nstep), '\n'));
        run(r, cb);
        EXPECT_EQ(r.r.status, 1) << r.r.err;
        for (const std::string& w : std::vector<std::string>{
                 "Dynamic analysis, step " + std::to_string(c.cuts) + ", time ", c.why,
                 "The last cut: the displacement increment of node ", "reached \"Allow dis max value\" (100)",
                 std::string("Likely input: ") + (c.quake ? "the earthquake tables " : "") + c.input})
            EXPECT_NE(r.r.err.find(w), std::string::npos) << "missing: " << w << "\n" << r.r.err;
        EXPECT_EQ(count_prefix(r.result, "GOTO 100"), c.cuts);
        const auto listing = lines_of(r.result), err = lines_of(r.r.err);
        ASSERT_FALSE(err.empty());
        EXPECT_EQ(listing.back(), err.back());
    }
}
