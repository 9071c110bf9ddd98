// The questions the analyses ask of the analysis conditions, for the values
// where the sign matters: the analysis (the deformation variants), the
// force kind (velocities or accelerations prescribed) and the strength-down
// kind (strain softening at accumulated or at zero strain).
#include <gtest/gtest.h>

#include "model/model.hpp"

using geo::Controls;

namespace {

// Default-constructs Controls and sets only the icon entry at index word, so each case varies the
// word under test and leaves every other word at its default.
Controls with(int word, int value) {
    Controls c;
    c.icon[static_cast<std::size_t>(word)] = value;
    return c;
}

}  // namespace

// Each row pairs an icon(1) value with its expected answers; the static and rigid-plastic answers
// are derived from the row rather than listed.
TEST(Controls, AnalysisKinds) {
    struct Case {
        int icon1;
        bool elastic_only, seepage, bearing, slope, steps, dynamic, finite, infinitesimal;
    };
    // A negative 3 or 4 keeps the same analysis and adds deformation steps; 5 and -5 are both
    // dynamic, but 5 is finite deformation and -5 infinitesimal.
    const Case cases[] = {
        {1, true, false, false, false, false, false, false, false},
        {2, false, true, false, false, false, false, false, false},
        {3, false, false, true, false, false, false, false, false},
        {-3, false, false, true, false, true, false, false, false},
        {4, false, false, false, true, false, false, false, false},
        {-4, false, false, false, true, true, false, false, false},
        {5, false, false, false, false, false, true, true, false},
        {-5, false, false, false, false, false, true, false, true},
    };
    for (const Case& k : cases) {
        // Tags every failure with the icon value, since one loop checks all rows.
        SCOPED_TRACE(k.icon1);
        const Controls c = with(1, k.icon1);
        EXPECT_EQ(c.elastic_only(), k.elastic_only);
        EXPECT_EQ(c.seepage_flow(), k.seepage);
        EXPECT_EQ(c.bearing_capacity(), k.bearing);
        EXPECT_EQ(c.slope_stability(), k.slope);
        EXPECT_EQ(c.static_analysis(), k.bearing || k.slope);
        EXPECT_EQ(c.deformation_steps(), k.steps);
        EXPECT_EQ(c.dynamic(), k.dynamic);
        EXPECT_EQ(c.finite_deformation(), k.finite);
        EXPECT_EQ(c.infinitesimal_deformation(), k.infinitesimal);
        // Rigid-plastic must be true for bearing, slope and both dynamic values; for example, -5
        // gets it through dynamic alone.
        EXPECT_EQ(c.rigid_plastic(), k.bearing || k.slope || k.dynamic);
    }
}

// The static analyses prescribe velocities for 3, 4, -3 and -4 alike; the
// dynamic analysis runs only 3 and 4, whose -3 and -4 would be
// accelerations.
TEST(Controls, ForceKinds) {
    struct Case {
        int icon4;
        bool loads, motion, velocities, accelerations;
    };
    // Only 0 has no loads; only ±3 and ±4 prescribe motion, and the sign chooses velocities
    // (positive) or accelerations (negative).
    const Case cases[] = {
        {0, false, false, false, false}, {1, true, false, false, false}, {-1, true, false, false, false},
        {2, true, false, false, false},  {-2, true, false, false, false}, {3, true, true, true, false},
        {-3, true, true, false, true},   {4, true, true, true, false},   {-4, true, true, false, true},
        {5, true, false, false, false},  {6, true, false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.icon4);
        const Controls c = with(4, k.icon4);
        EXPECT_EQ(c.has_loads(), k.loads);
        EXPECT_EQ(c.prescribed_motion(), k.motion);
        EXPECT_EQ(c.prescribed_velocities(), k.velocities);
        EXPECT_EQ(c.prescribed_accelerations(), k.accelerations);
    }
}

TEST(Controls, StrengthDownKinds) {
    struct Case {
        int icon14;
        bool down, softening, zero_strain, linear;
    };
    // 1 and -1 both soften, and -1 softens at zero strain; 2 is the linear kind, which is not
    // softening; 0 turns strength-down off.
    const Case cases[] = {
        {0, false, false, false, false},
        {1, true, true, false, false},
        {-1, true, true, true, false},
        {2, true, false, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.icon14);
        const Controls c = with(14, k.icon14);
        // Strength-down must be true for every nonzero value in the table.
        EXPECT_EQ(c.strength_down(), k.down);
        EXPECT_EQ(c.strain_softening(), k.softening);
        EXPECT_EQ(c.softening_at_zero_strain(), k.zero_strain);
        EXPECT_EQ(c.linear_strength_down(), k.linear);
    }
}
