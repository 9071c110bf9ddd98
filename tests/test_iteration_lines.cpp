// The values of the console's iteration lines are checked before they are
// printed: a factor or change that is not finite stops the run (status 1)
// with a message naming the value and the iteration, instead of a line with
// "NaN" and a run that goes on to a normal end.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/stop.hpp"
#include "dynamic/dynamic_analysis.hpp"
#include "model/model.hpp"
#include "static/static_analysis.hpp"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The message of the stop, or "" when the check passes.
template <class Check>
std::string stop_of(Check&& check) {
    try {
        check();
    } catch (const geo::RunStop& s) {
        EXPECT_EQ(s.status(), 1) << s.what();
        return s.what();
    }
    return "";
}

}  // namespace

TEST(IterationLines, StaticFactorAndChange) {
    struct Case {
        int icon1;
        double factor, change;
        const char* words;  // "" when the line may be printed
    };
    const std::vector<Case> cases = {
        {3, 1.25, 3.5, ""},
        {4, 0.0, 0.0, ""},
        // A factor that has fallen to 0 in two iterations: 0/0 percent.
        {3, 0.0, kNaN,
         "the change in percent of the load factor is not a finite number (not a number) in static iteration 7 "
         "(the load factor is 0): the factor has fallen to 0"},
        {4, 0.0, kInf, "the change in percent of the safety factor is not a finite number (infinite)"},
        {3, kNaN, 0.0, "the load factor is not a finite number (not a number) of static iteration 7"},
    };
    for (const Case& c : cases) {
        geo::Model m;
        m.ctl.icon[1] = c.icon1;
        const std::string msg = stop_of([&] { geo::check_iteration_line(m, c.factor, c.change, 7); });
        if (*c.words == 0) EXPECT_EQ(msg, "") << c.factor << " " << c.change;
        else EXPECT_NE(msg.find(c.words), std::string::npos) << msg;
    }
}

TEST(IterationLines, DynamicUpAndDiff) {
    struct Case {
        double up, diff;
        const char* words;
    };
    const std::vector<Case> cases = {
        {1.0e-3, 12.5, ""},
        {0.0, 0.0, ""},
        {2.0, kInf, "the change \"diff.(%)\" of the line \" *STEP\" is not a finite number (infinite) in dynamic "
                    "step 4, Non-L1 2, Non-L2 9"},
        {kNaN, kNaN, "the value \"up\" of the line \" *STEP\" is not a finite number (not a number)"},
    };
    for (const Case& c : cases) {
        geo::DynamicState st;
        st.istep = 4;
        st.nonl1 = 2;
        st.nonl2 = 9;
        st.up = c.up;
        st.diff = c.diff;
        const std::string msg = stop_of([&] { geo::check_step_line(st); });
        if (*c.words == 0) EXPECT_EQ(msg, "") << c.up << " " << c.diff;
        else EXPECT_NE(msg.find(c.words), std::string::npos) << msg;
    }
}
