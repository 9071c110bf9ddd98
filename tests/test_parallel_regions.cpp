// Parallel regions of one thread run as plain calls (sparse/omp_regions.cpp);
// every other region must keep the team and the work split the OpenMP
// runtime gives it.
#include <gtest/gtest.h>

#include <omp.h>

#include <atomic>
#include <vector>

namespace {

// Runs a region of `threads` threads (if `on`) and records, per iteration of
// a worksharing loop of n iterations, how often it ran, and the team size.
struct RegionRun {
    std::vector<int> hits;
    int team = 0;
    int calls = 0;
};

RegionRun run_region(int threads, bool on, int n) {
    RegionRun r;
    r.hits.assign(static_cast<std::size_t>(n), 0);
    std::atomic<int> calls{0};
#pragma omp parallel num_threads(threads) if (on)
    {
        ++calls;
#pragma omp single
        r.team = omp_get_num_threads();
#pragma omp for schedule(static)
        for (int i = 0; i < n; ++i) ++r.hits[static_cast<std::size_t>(i)];
    }
    r.calls = calls.load();
    return r;
}

}  // namespace

TEST(ParallelRegions, TeamsOfOneRunOnceAndOthersKeepTheirTeam) {
    const RegionRun off = run_region(4, false, 100);
    EXPECT_EQ(off.calls, 1);
    EXPECT_EQ(off.team, 1);
    for (int h : off.hits) ASSERT_EQ(h, 1);

    const RegionRun three = run_region(3, true, 100);
    EXPECT_EQ(three.calls, 3);
    EXPECT_EQ(three.team, 3);
    for (int h : three.hits) ASSERT_EQ(h, 1);

    // Regions serialised as the solver serialises CHOLMOD's.
    const int saved = omp_get_max_active_levels();
    omp_set_max_active_levels(0);
    const RegionRun serial = run_region(4, true, 100);
    omp_set_max_active_levels(saved);
    EXPECT_EQ(serial.calls, 1);
    EXPECT_EQ(serial.team, 1);
    for (int h : serial.hits) ASSERT_EQ(h, 1);
}

TEST(ParallelRegions, InnerRegionOfATeamStaysWithTheRuntime) {
    // An inner region inside a team of two, with one active level allowed:
    // each outer thread runs its own inner team of one over all iterations.
    const int saved = omp_get_max_active_levels();
    omp_set_max_active_levels(1);
    std::vector<int> inner_team(2, -1), inner_hits(2, 0), levels(2, -1);
#pragma omp parallel num_threads(2)
    {
        const int t = omp_get_thread_num();
        int hits = 0;
#pragma omp parallel num_threads(2) reduction(+ : hits)
        {
            inner_team[static_cast<std::size_t>(t)] = omp_get_num_threads();
            levels[static_cast<std::size_t>(t)] = omp_get_level();
#pragma omp for schedule(static)
            for (int i = 0; i < 10; ++i) ++hits;
        }
        inner_hits[static_cast<std::size_t>(t)] = hits;
    }
    omp_set_max_active_levels(saved);
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(inner_team[static_cast<std::size_t>(t)], 1);
        EXPECT_EQ(levels[static_cast<std::size_t>(t)], 2);
        EXPECT_EQ(inner_hits[static_cast<std::size_t>(t)], 10);
    }
}
