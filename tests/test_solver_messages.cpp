// What the solver layer tells the user about a singular or nearly singular
// system: a warning for a tiny pivot (naming the equation, its node and
// direction), and one line of explanation after a solver error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/stop.hpp"
#include "elastic_model_file.hpp"
#include "io/units.hpp"
#include "model/model.hpp"
#include "sparse/deformation_system.hpp"
#include "test_util.hpp"

using namespace geo;
using elastic_test::ModelFile;

namespace {

// Two nodes (1 and 2) with their x and y unknowns as equations 1..4, coupled
// pairwise in x and in y: K = [[a, -b], [-b, b]] per direction, whose second
// pivot is b - b^2/a (tiny when a is just above b).
struct TwoNodes {
    Model m;
    DeformationSystem s;
    TwoNodes() {
        m.c.npm = 2;
        m.c.njm = 1;
        m.c.derive();
        m.allocate();
        for (int k = 1; k <= 4; ++k) { m.nlr(k) = k; m.nld(k) = k; }
        m.lmj(1, 1, 1) = 1; m.lmj(1, 1, 2) = 2;
        m.lmj(1, 2, 1) = 3; m.lmj(1, 2, 2) = 4;
        m.ctl.ipar[12] = 1;
        m.ctl.ipar[13] = 2;
        BUILD_DEFORMATION_PATTERN(m, s);
    }
    // Direction d (1 = x, 2 = y) with the pivots a and b - b^2/a.
    void assemble(double ax, double bx, double ay, double by) {
        s.ad.resize(s.nnz);
        ADD_DEFORMATION_ENTRY(s, s.ad, 4, 1, 1, ax);
        ADD_DEFORMATION_ENTRY(s, s.ad, 4, 1, 3, -bx);
        ADD_DEFORMATION_ENTRY(s, s.ad, 4, 3, 3, bx);
        ADD_DEFORMATION_ENTRY(s, s.ad, 4, 2, 2, ay);
        ADD_DEFORMATION_ENTRY(s, s.ad, 4, 2, 4, -by);
        ADD_DEFORMATION_ENTRY(s, s.ad, 4, 4, 4, by);
    }
};

std::string solve_and_capture(TwoNodes& t, int& status) {
    rec::Units units;
    FArray1<double> rhs(4, 1.0);
    testing::internal::CaptureStdout();
    status = 0;
    try {
        SOLVE_DEFORMATION_SYSTEM(units, t.s, t.m.ctl, rhs);
    } catch (const RunStop& e) {
        status = e.status();
    }
    units.flush_all();
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(SolverMessages, TinyPivotWarningNamesEquationNodeAndDirection) {
    // The y pair's second pivot, b - b^2/a with a = b (1 + r), is about b r:
    // r = 1e-15 is under the threshold (1e-13 of the largest diagonal), r =
    // 1e-11 is above it. The result is kept either way.
    struct Case { double r; bool warned; };
    for (Case cs : {Case{1e-15, true}, Case{1e-11, false}}) {
        TwoNodes t;
        t.assemble(3.0, 1.0, 2.0 * (1.0 + cs.r), 2.0);
        int status = -1;
        const std::string out = solve_and_capture(t, status);
        EXPECT_EQ(status, 0);
        if (cs.warned) {
            EXPECT_NE(out.find(" Warning: tiny pivot at equation "), std::string::npos) << out;
            EXPECT_NE(out.find("(node 1, y)") == std::string::npos ? out.find("(node 2, y)") : 0,
                      std::string::npos) << out;
            EXPECT_NE(out.find("the model may be a mechanism: check the constraints"), std::string::npos) << out;
            EXPECT_EQ(out.find(", x)"), std::string::npos) << out;
        } else {
            EXPECT_EQ(out, "") << cs.r;
        }
    }
}

TEST(SolverMessages, SolverErrorKeepsItsMessageAndExplains) {
    // A negative pivot in x: the message and the code stand as they are; one
    // line follows that names the pivot's equation and node and says what a
    // singular stiffness usually means.
    TwoNodes t;
    t.assemble(1.0, 2.0, 3.0, 1.0);
    int status = -1;
    const std::string out = solve_and_capture(t, status);
    EXPECT_EQ(status, 1);
    ASSERT_EQ(out.rfind("pardiso error 2\n", 0), 0u) << out;
    const std::size_t l2 = out.find('\n') + 1, l3 = out.find('\n', l2) + 1;
    EXPECT_NE(out.substr(l2, l3 - l2).find(" -4\n"), std::string::npos);
    const std::string why = out.substr(l3);
    EXPECT_EQ(why.rfind(" The stiffness matrix is singular or not positive definite at equation ", 0), 0u)
        << why;
    EXPECT_NE(why.find(", x): the model may be a mechanism (missing constraints), hold a node outside every "
                       "element, or use a zero modulus.\n"),
              std::string::npos) << why;
}

TEST(SolverMessages, MechanismModelsWarnOrStopWithTheExplanation) {
    // Whole runs of two mechanisms: a block held at one node only (free to
    // rotate about it), and a fixed block with a third element that shares
    // only one corner with it (its other shared corner is a duplicated node,
    // so it turns about the one it shares). Round-off decides whether the zero pivot comes
    // out tiny and positive (a warning, the run goes on) or not positive (the
    // solver error and its explanation); either way the user is told.
    struct Case { const char* name; int kind; };
    for (Case cs : {Case{"held at one node", 0}, Case{"hinged element", 1}}) {
        ModelFile mf;
        mf.icon[1] = 1;
        mf.icon[3] = 1;  // gravity
        mf.mats.push_back({10000.0, 0.3});
        // 2 x 1 elements, nodes 1..6 (bottom 1 2 3, top 4 5 6).
        for (int j = 0; j <= 1; ++j)
            for (int i = 0; i <= 2; ++i) mf.nodes.push_back({double(i), double(j)});
        mf.elems.push_back({1, 2, 5, 4, 1});
        mf.elems.push_back({2, 3, 6, 5, 1});
        if (cs.kind == 0) {
            mf.cons.push_back({1, 1, 1});
        } else {
            // Element 3-7-8-9 right of the block; node 9 lies on node 6.
            mf.nodes.push_back({3.0, 0.0});
            mf.nodes.push_back({3.0, 1.0});
            mf.nodes.push_back({2.0, 1.0});
            mf.elems.push_back({3, 7, 8, 9, 1});
            for (int n : {1, 2, 3}) mf.cons.push_back({n, 1, 1});
        }
        testutil::TempDir dir;
        dir.write("2dyouso.dat", mf.render());
        const testutil::RunResult r = testutil::run_program(dir);
        const bool warned = r.out.find(" Warning: tiny pivot at equation ") != std::string::npos &&
                            r.out.find("the model may be a mechanism: check the constraints") != std::string::npos;
        const bool stopped = r.out.find("pardiso error 2\n") != std::string::npos &&
                             r.out.find("the model may be a mechanism (missing constraints)") != std::string::npos;
        EXPECT_TRUE(warned ? r.status == 0 : stopped && r.status == 1)
            << cs.name << ": status " << r.status << "\n" << r.out << r.err;
    }
}
