// Rain infiltration and the moving water level against exact results: the
// steady infiltration profile of Darcy's law, ponding under rain the soil
// cannot take, drainage after a lowered water level; the rain limiter, the
// water-level heads and the tables past their ends.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "seepage/rain_water_line.hpp"
#include "seepage_harness.hpp"
#include "test_util.hpp"

using namespace geo;
using seepage_harness::Ground;
using seepage_harness::Soil;

namespace {

// van Genuchten-Mualem relative conductivity (the soil model's formula).
double kr(double h, double alf, double n) {
    if (h >= 0.0) return 1.0;
    const double m = 1.0 - 1.0 / n;
    const double se = std::pow(1.0 + std::pow(alf * -h, n), -m);
    const double t = 1.0 - std::pow(1.0 - std::pow(se, 1.0 / m), m);
    return std::sqrt(se) * t * t;
}

// The steady profile under a downward flux r (relative to ks) above a water
// table (h = 0 at y = 0): Darcy's law r = K(h) (dh/dy + 1) gives
// y(h) = integral from h to 0 of dh' / (1 - r / kr(h')). Tabulated from h = 0
// downwards with Simpson's rule on steps of 1e-4 until y passes ytop; the
// head at an elevation is then interpolated in the table.
struct SteadyProfile {
    std::vector<double> h, y;
    SteadyProfile(double r, double alf, double n, double ytop) {
        auto f = [&](double x) { return 1.0 / (1.0 - r / kr(x, alf, n)); };
        const double dh = 1e-4;
        h.push_back(0.0);
        y.push_back(0.0);
        while (y.back() < ytop) {
            const double a = h.back(), b = a - dh;
            y.push_back(y.back() + dh / 6.0 * (f(a) + 4.0 * f(0.5 * (a + b)) + f(b)));
            h.push_back(b);
        }
    }
    double head(double yy) const {
        std::size_t k = 1;
        while (y[k] < yy) ++k;
        const double t = (yy - y[k - 1]) / (y[k] - y[k - 1]);
        return h[k - 1] + t * (h[k] - h[k - 1]);
    }
};

}  // namespace

// A column above a water table under a constant rain r below the saturated
// conductivity reaches the steady profile of Darcy's law,
// y(h) = integral from h to 0 of dh / (1 - r / K(h)), and carries the rain
// rate through every horizontal section. The surface stays unsaturated, so
// all the rain infiltrates (the limiter acts only at ponded nodes).
TEST(SeepageRain, SteadyInfiltrationProfile) {
    const double ks = 1e-5, alf = 1.0, n = 2.0, rr = 0.2;  // rain = 0.2 ks
    Ground g(1, 40, 0.5, 2.0, Soil{ks, 1e-4, 0.4, 0.05, alf, n});
    g.fix(g.node(0, 0), 0.0);
    g.fix(g.node(1, 0), 0.0);
    for (int nd = 3; nd <= g.m.c.npm; ++nd) g.m.ph(nd) = -g.y(nd);
    g.m.p.nlconv = 1e-10;
    g.steps(60, 86400.0);
    g.rain_on_top(rr * ks);
    testutil::TempDir dir;
    g.run(dir.path);
    const SteadyProfile exact(rr, alf, n, 2.0);
    for (int j = 1; j <= 40; ++j) {
        const int nd = g.node(0, j);
        EXPECT_NEAR(g.rs.ph(nd), exact.head(g.y(nd)), 1e-3) << "y = " << g.y(nd);
        EXPECT_NEAR(g.rs.ph(nd), g.rs.ph(g.node(1, j)), 1e-12);
    }
    // Darcy flux at every element centre: straight down, at the rain rate.
    FArray1<double> se, he, seB, heB, ye;
    FArray2<double> v;
    CALC_ELEMENT_SE(g.m, g.rs.ph, g.rs.ph, seB, heB, se, he);
    rec::Units units;
    CALC_ELEMENT_VELOCITY(g.m, g.m.xy, g.rs.ph, he, se, v, units[isout]);
    for (int e = 1; e <= g.m.c.nem; ++e) {
        EXPECT_NEAR(v(e, 1), 0.0, 1e-15) << e;
        EXPECT_NEAR(v(e, 2), -rr * ks, 0.02 * rr * ks) << e;
    }
}

// Rain twice the saturated conductivity: the surface ponds. The limiter gives
// the ponded surface nodes the flux the soil takes and the switch holds them
// at head 0; the column fills up and carries, at the end, the saturated
// conductivity under a unit gradient (head 0 at the surface and at the water
// table).
TEST(SeepageRain, RainAboveTheConductivityPondsTheSurface) {
    const double ks = 1e-5;
    Ground g(1, 20, 0.5, 1.0, Soil{ks, 1e-4, 0.4, 0.05, 1.0, 2.0});
    g.fix(g.node(0, 0), 0.0);
    g.fix(g.node(1, 0), 0.0);
    for (int nd = 3; nd <= g.m.c.npm; ++nd) g.m.ph(nd) = -g.y(nd);
    g.m.p.nlconv = 1e-10;
    g.steps(40, 86400.0);
    g.rain_on_top(2.0 * ks);
    testutil::TempDir dir;
    g.run(dir.path);
    for (int i = 0; i <= 1; ++i) EXPECT_EQ(g.rs.ph(g.node(i, 20)), 0.0);
    for (int nd = 1; nd <= g.m.c.npm; ++nd) EXPECT_NEAR(g.rs.ph(nd), 0.0, 1e-12) << nd;
    FArray1<double> se, he, seB, heB;
    FArray2<double> v;
    CALC_ELEMENT_SE(g.m, g.rs.ph, g.rs.ph, seB, heB, se, he);
    rec::Units units;
    CALC_ELEMENT_VELOCITY(g.m, g.m.xy, g.rs.ph, he, se, v, units[isout]);
    for (int e = 1; e <= g.m.c.nem; ++e) EXPECT_NEAR(v(e, 2), -ks, 1e-9 * ks) << e;
    // The ponded set of prescribed nodes returns every step: its solver
    // analysis is kept, not redone.
    EXPECT_LE(g.times.analyses, 3);
}

namespace {

// Water content of the soil model at pressure head h (storage Ss h above 0).
double theta(const Soil& s, double h) {
    const double se = h > 0.0 ? 1.0 : std::pow(std::pow(s.Alf * -h, s.n) + 1.0, -(1.0 - 1.0 / s.n));
    return s.SIr + (s.SIs - s.SIr) * se + (h > 0.0 ? s.Ss * h : 0.0);
}

// Water held by a one-element-wide column per unit width, from the heads of
// its left edge (linear between nodes), integrated finely enough that the
// sum is exact to far below the tolerances here.
double column_water(const Ground& g, const Soil& soil, const std::vector<double>& h) {
    double w = 0.0;
    for (int j = 0; j < g.ny; ++j) {
        const double h0 = h[g.node(0, j)], h1 = h[g.node(0, j + 1)];
        const double dy = g.y(g.node(0, j + 1)) - g.y(g.node(0, j));
        const int k = 400;
        for (int p = 0; p < k; ++p) w += theta(soil, h0 + (p + 0.5) / k * (h1 - h0)) * dy / k;
    }
    return w;
}

// The heads of every step listed in the node table "fort.17" (index: node).
std::vector<std::vector<double>> node_table_heads(const std::string& table) {
    std::vector<std::vector<double>> steps;
    for (const std::string& line : testutil::lines_of(table)) {
        if (line == "   NSTEP & TIME") steps.emplace_back(1, 0.0);
        else if (!steps.empty() && line.size() == 95) steps.back().push_back(std::stod(line.substr(5, 30)));
    }
    return steps;
}

// A dry column (h = -2 m, no boundary head, no flow at the bottom) under a
// steady rain, every step listed; returns the water stored after each step
// over the rain that has fallen by then, and the surface head of each step.
struct Storage {
    std::vector<double> ratio, top;
};
Storage dry_column_under_rain(double rain_over_ks, double dt, int nstep) {
    const Soil soil{1e-5, 1e-4, 0.4, 0.05, 1.0, 2.0};
    Ground g(1, 20, 0.1, 1.0, soil);
    g.m.ph.fill(-2.0);
    g.m.p.nlconv = 1e-8;
    g.steps(nstep, dt);
    for (int k = 1; k <= nstep; ++k) g.m.outstep(k) = k;
    g.rain_on_top(rain_over_ks * soil.ks);
    std::vector<double> h0(g.m.c.npm + 1, -2.0);
    testutil::TempDir dir;
    g.run(dir.path);
    const auto steps = node_table_heads(dir.read("fort.17"));
    EXPECT_EQ(static_cast<int>(steps.size()), nstep);
    Storage out;
    const double before = column_water(g, soil, h0);
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const double rain = rain_over_ks * soil.ks * dt * static_cast<double>(k + 1);
        out.ratio.push_back((column_water(g, soil, steps[k]) - before) / rain);
        out.top.push_back(steps[k][g.node(0, 20)]);
    }
    return out;
}

}  // namespace

// Rain at 28 % of the saturated conductivity on a dry column: the soil takes
// all of it, so the column must store the rain that has fallen. In the first
// iteration of a step the surface, seen through the dry soil's conductivity,
// overshoots to a positive head and the switch holds it at 0; the held head
// then draws water into the dry soil below, and a surface that stays held
// stores about twice the rain of the step. Held surface nodes that draw more
// than their rain go back to it. What is left is the error of the storage
// term in head form (within a per cent here; a few per cent on coarser steps).
TEST(SeepageRain, DryColumnStoresTheRainThatFell) {
    const Storage hour = dry_column_under_rain(0.28, 3600.0, 4);
    ASSERT_EQ(hour.ratio.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(hour.ratio[k], 1.0, 0.07) << "after step " << k + 1 << " of 1 h";
        EXPECT_LT(hour.top[k], 0.0) << "after step " << k + 1 << " of 1 h";
    }
    EXPECT_NEAR(hour.ratio[3], 1.0, 0.025);
    const Storage quarter = dry_column_under_rain(0.28, 900.0, 16);
    for (std::size_t k = 0; k < quarter.ratio.size(); ++k)
        EXPECT_NEAR(quarter.ratio[k], 1.0, 0.01) << "after step " << k + 1 << " of 0.25 h";
}

// Rain at three times the saturated conductivity on the same dry column
// ponds: the surface ends every step held at head 0, and the column takes
// in what the soil conducts, less than the rain.
TEST(SeepageRain, DryColumnUnderHeavyRainPonds) {
    const Storage s = dry_column_under_rain(3.0, 3600.0, 3);
    ASSERT_EQ(s.ratio.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(s.top[k], 0.0) << k + 1;
        EXPECT_LT(s.ratio[k], 1.0) << k + 1;
        EXPECT_GT(s.ratio[k], 0.2) << k + 1;
    }
}

// The water level, measured from the reference node of kind 5 at the bottom,
// is lowered from 1.5 to 0.5 over ten days and then held: the column drains
// towards the new hydrostatic profile h = 0.5 - y.
TEST(SeepageRain, LoweredWaterLevelDrainsTheColumn) {
    Ground g(1, 20, 0.5, 2.0, Soil{1e-5, 1e-4, 0.4, 0.05, 2.0, 2.0});
    g.fix(g.node(0, 0), 0.0, 5);
    g.fix(g.node(1, 0), 0.0, 1);
    for (int nd = 1; nd <= g.m.c.npm; ++nd) g.m.ph(nd) = 1.5 - g.y(nd);
    g.m.ctl.iseep[4] = 1;
    g.m.p.nlconv = 1e-10;
    g.steps(60, 86400.0);
    for (int k = 1; k <= 60; ++k) g.s.wline(k) = k <= 10 ? 1.5 - 0.1 * k : 0.5;
    testutil::TempDir dir;
    g.run(dir.path);
    for (int nd = 1; nd <= g.m.c.npm; ++nd) EXPECT_NEAR(g.rs.ph(nd), 0.5 - g.y(nd), 0.01) << nd;
    EXPECT_EQ(g.rs.ph(g.node(0, 0)), 0.5);
}

// The rain limiter: only a ponded node (hf >= 0) whose share reaches what the
// soil takes is limited (to the balance q, its head set to 0); the equality
// cases of the limiter; unponded nodes take their whole share.
TEST(SeepageRain, LimiterCases) {
    Ground g(2, 1, 2.0, 1.0, Soil{1e-5, 1e-4, 0.4, 0.05, 1.0, 2.0});
    g.steps(1, 1.0);
    g.rain_on_top(1.0);  // edges 4-5, 5-6 of length 1: shares -0.5, -1.0, -0.5
    FArray1<double> r(6);
    CALC_RAIN_FLUX(g.m, g.m.xy, 1.0, r);
    EXPECT_EQ(r(4), -0.5);
    EXPECT_EQ(r(5), -1.0);
    EXPECT_EQ(r(6), -0.5);
    EXPECT_EQ(r(1), 0.0);
    struct Case {
        double rain, hf, q;
        double R;
        bool zeroed;
    };
    // Node 4 takes the share r = -0.5 rain.
    const Case cases[] = {
        {1.0, 0.0, -0.75, -0.5, false},   // ponded, share below the inflow the soil takes: R = r
        {1.0, 0.0, -0.5, -0.5, true},     // ponded, r = q exactly: R = q, head 0
        {1.0, 0.2, -0.25, -0.25, true},   // ponded, more rain than the soil takes: R = q, head 0
        {1.0, 0.0, 0.3, -0.5, false},     // ponded outflow node: the rain goes in
        {-1.0, 0.0, 0.3, 0.3, true},      // evaporation (r = +0.5) beyond the outflow q: R = q
        {-1.0, 0.0, 0.5, 0.5, false},     // r = q >= 0: not beyond, R = r
        {1.0, -0.1, -0.25, -0.5, false},  // unsaturated: the whole share
    };
    for (const Case& c : cases) {
        FArray1<double> q(6, 0.0), hf(6, -1.0), R(6, 0.0);
        FArray2<double> hb(6, 4, 0.0);
        hb(4, 1) = 7.0;
        q(4) = c.q;
        hf(4) = c.hf;
        LIMIT_RAIN_FLUX(g.m, g.m.xy, c.rain, q, hf, hb, R);
        EXPECT_EQ(R(4), c.R) << c.rain << " " << c.hf << " " << c.q;
        EXPECT_EQ(hb(4, 1), c.zeroed ? 0.0 : 7.0) << c.rain << " " << c.hf << " " << c.q;
        EXPECT_EQ(R(5), -c.rain);  // unponded (hf = -1): its share
        EXPECT_EQ(R(1), 0.0);   // no rain share: untouched
    }
}

// Heads from the water level, with the reference node of kind 5 at y = 0:
// kinds 1 and 5 clamp at 0, kind 2 releases the node (its angle stays),
// other kinds keep their head; the second level is the next step's (the
// same step at the last one); the first step copies the heads into ph.
TEST(SeepageRain, WaterLineHeads) {
    Ground g(1, 4, 1.0, 4.0, Soil{1e-5, 1e-4, 0.4, 0.05, 1.0, 2.0});
    g.fix(1, 0.0, 5);
    g.fix(2, 0.0, 1);
    g.fix(3, 0.0, 1);   // y = 1
    g.fix(5, 0.0, 2);   // y = 2
    g.s.hb0(5, 4) = 30.0;
    g.fix(6, 9.0, 0);   // y = 2, a head of its own
    g.fix(7, 0.0, 1);   // y = 3
    g.steps(3, 10.0);
    g.s.wline(1) = 2.5;
    g.s.wline(2) = 1.5;
    g.s.wline(3) = 0.5;
    rec::Units units;
    FArray2<double> second(g.m.c.npm, 2);
    FArray1<double> hc(g.m.c.npm, -1.0), hp = hc, hf = hc;
    g.m.ph.fill(-1.0);
    SeepagePass pass;
    pass.dtime = pass.dtime_in = 10.0;
    pass.istep = 1;
    g.s.hb = g.s.hb0;
    UPDATE_WATER_LINE_HEADS(g.m, g.m.xy, g.m.c.nstep, g.s, second, pass, 1, g.m.ph, hc, hp, hf, units);
    const double head1[] = {2.5, 2.5, 1.5, 0.0, 0.5, 9.0, 0.0}, next1[] = {1.5, 1.5, 0.5, 0.0, 0.0, 9.0, 0.0};
    for (int i : {1, 2, 3, 5, 6, 7}) {
        EXPECT_EQ(g.s.hb(i, 1), head1[i - 1]) << i;
        EXPECT_EQ(second(i, 1), next1[i - 1]) << i;
        EXPECT_EQ(g.m.ph(i), head1[i - 1]) << i;
        EXPECT_EQ(hc(i), head1[i - 1]);
    }
    EXPECT_EQ(second(5, 2), 0.0);  // kind 2 above the next level: free at the next step
    EXPECT_EQ(g.s.hb(7, 2), 7.0);  // kind 1 above the level: clamped, still prescribed
    EXPECT_EQ(g.m.ph(4), -1.0);
    EXPECT_EQ(hc(4), -1.0);

    // The last step: the second level repeats this step's; kind 2 above the
    // level is released for the step.
    pass.istep = 3;
    g.s.hb = g.s.hb0;
    UPDATE_WATER_LINE_HEADS(g.m, g.m.xy, g.m.c.nstep, g.s, second, pass, 1, g.m.ph, hc, hp, hf, units);
    EXPECT_EQ(g.s.hb(1, 1), 0.5);
    EXPECT_EQ(second(1, 1), 0.5);
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(g.s.hb(5, c), 0.0);
    EXPECT_EQ(g.s.hb(5, 4), 30.0);

    // A step cut to half its length (the dynamic analysis has raised nstep
    // by one): the level at its end is interpolated, later levels move on.
    g.m.c.nstep = 4;
    pass.istep = 2;
    pass.dtime = 5.0;
    g.s.hb = g.s.hb0;
    UPDATE_WATER_LINE_HEADS(g.m, g.m.xy, g.m.c.nstep, g.s, second, pass, 1, g.m.ph, hc, hp, hf, units);
    ASSERT_EQ(g.s.wline.size(), 4);
    EXPECT_EQ(g.s.wline(1), 2.5);
    EXPECT_EQ(g.s.wline(2), 2.0);
    EXPECT_EQ(g.s.wline(3), 1.5);
    EXPECT_EQ(g.s.wline(4), 0.5);
    EXPECT_EQ(g.s.hb(1, 1), 2.0);
    EXPECT_EQ(second(1, 1), 1.5);
}

// A step past the rain and water-level tables (a dynamic analysis that cut
// steps) takes no rain and the last level, with one warning each.
TEST(SeepageRain, StepsPastTheTables) {
    Ground g(1, 2, 1.0, 2.0, Soil{1e-5, 1e-4, 0.4, 0.05, 1.0, 2.0});
    g.fix(1, 0.0, 5);
    g.steps(2, 10.0);
    g.rain_on_top(3e-6);
    g.s.wline(1) = 1.0;
    g.s.wline(2) = 0.75;
    testutil::TempDir dir;
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);
    {
        rec::Units units;
        EXPECT_EQ(rain_of_step(g.m, g.s, 2, units), 3e-6);
        EXPECT_EQ(rain_of_step(g.m, g.s, 3, units), 0.0);
        EXPECT_EQ(rain_of_step(g.m, g.s, 4, units), 0.0);
        g.m.c.nstep = 4;
        FArray2<double> second(g.m.c.npm, 2);
        FArray1<double> hc(g.m.c.npm), hp(g.m.c.npm), hf(g.m.c.npm);
        SeepagePass pass;
        pass.dtime = pass.dtime_in = 10.0;
        for (int step : {3, 4}) {
            pass.istep = step;
            g.s.hb = g.s.hb0;
            UPDATE_WATER_LINE_HEADS(g.m, g.m.xy, g.m.c.nstep, g.s, second, pass, 1, g.m.ph, hc, hp, hf, units);
            EXPECT_EQ(g.s.hb(1, 1), 0.75);
            EXPECT_EQ(second(1, 1), 0.75);
        }
        seepage_harness::QuietConsole quiet;
        units.flush_all();
    }
    std::filesystem::current_path(cwd);
    const std::string listing = dir.read("fort.13");
    EXPECT_EQ(listing,
              " Warning: time step 3 is past the rain table (2 strengths); no rain from here on\n"
              " Warning: time step 3 is past the water-level table (2 levels); the last level holds from here on\n");
}
