// Parallel regions that would run on one thread are run as plain calls.
//
// CHOLMOD (as Debian builds it) opens an OpenMP parallel region around every
// small loop of its supernodal factorization, with an `if` clause that keeps
// all but the largest of them on one thread: about 177,000 regions per
// factorization of a 2e5-unknown plane mesh. GNU OpenMP starts and ends a
// team for each of them all the same, and ends it with a futex system call:
// a quarter of the time of a refactorization went there. The solver runs
// CHOLMOD with its regions serialised (direct_solver.cpp), so none of them
// ever gets a second thread.
//
// The compiler turns `#pragma omp parallel` into a call of GOMP_parallel
// (fn, data, threads, flags), threads = 1 when the `if` clause is false.
// This definition takes the place of the runtime's for the whole program
// (CHOLMOD's calls included): a region called outside every other region
// whose team would have one thread (threads = 1, or no active level left) is
// run by calling fn(data) directly; every other region goes to the runtime.
// Inside fn the OpenMP calls then see what a region of one thread shows to
// its code (thread 0 of 1 thread; worksharing loops run all their
// iterations on it); only omp_in_parallel() and omp_get_level() read 0
// instead of 1, and neither the solver nor CHOLMOD reads them. The work
// done and its order are those of a team of one thread, so the results are
// the same bits.
#include <dlfcn.h>
#include <omp.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

using ParallelFn = void (*)(void (*)(void*), void*, unsigned, unsigned);

ParallelFn runtime_parallel() {
    static std::atomic<ParallelFn> fn{nullptr};
    ParallelFn f = fn.load(std::memory_order_acquire);
    if (!f) {
        f = reinterpret_cast<ParallelFn>(dlsym(RTLD_NEXT, "GOMP_parallel"));
        if (!f) {
            std::fputs("internal error: the OpenMP runtime has no GOMP_parallel\n", stderr);
            std::abort();
        }
        fn.store(f, std::memory_order_release);
    }
    return f;
}

}  // namespace

namespace geo::sparse {

// Resolves the runtime's entry point ahead of the first region (the solver
// calls it before it enters CHOLMOD; it also links this file into every
// program that uses the solver).
void prepare_parallel_regions() { (void)runtime_parallel(); }

}  // namespace geo::sparse

extern "C" void GOMP_parallel(void (*fn)(void*), void* data, unsigned num_threads, unsigned flags) {
    if (omp_get_level() == 0 &&
        (num_threads == 1 || omp_get_max_active_levels() == 0 || omp_get_max_threads() == 1)) {
        fn(data);
        return;
    }
    runtime_parallel()(fn, data, num_threads, flags);
}
