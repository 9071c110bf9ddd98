// The fixed point of one step of a deformation analysis (icon(1) = -3 or
// -4), on the geometry that the run's own earlier steps left: the model in
// the given folder runs its first STEP - 1 steps as the file says (its
// weights, its "Non-linear converge"), then step STEP alone at the
// tolerance TOL (percent), from where the earlier steps left the velocities
// and element states. A step's fixed point depends on the geometry of the
// steps before it, so a run at a tighter tolerance throughout does not
// give it: its earlier steps end elsewhere. Prints the value the step's
// row of "POWER.d" would hold (the load factor, safety factor or loading
// magnitude) with all its digits.
//
// Usage: bench_step_reference FOLDER STEP TOL
// The folder is written into (result.d and the step files): use a copy.
// Models with ground water are refused (their set-up reads the model file
// on, once).
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "bench_model.hpp"
#include "core/stop.hpp"
#include "static/static_analysis.hpp"

using namespace geo;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FOLDER STEP TOL\n", argv[0]);
        return 2;
    }
    const int step = std::atoi(argv[2]);
    const double tol = std::atof(argv[3]);
    if (step < 1 || !(tol > 0.0)) {
        std::fprintf(stderr, "%s: STEP must be 1 or more and TOL above 0\n", argv[0]);
        return 2;
    }
    bench::BenchModel b;
    try {
        char* open_args[] = {argv[0], argv[1]};
        bench::open_model(2, open_args, b);
        Model& m = b.m;
        if (!m.ctl.deformation_steps() || m.ctl.ground_water()) {
            std::fprintf(stderr, "%s: the model must be a deformation analysis without ground water\n", argv[0]);
            return 2;
        }
        const double dt = m.p.dtime;
        // The loop goes on while the time is at most "End time": k steps
        // end once k dt has passed it.
        if (step > 1) {
            m.p.etime = (step - 1.5) * dt;
            RUN_STATIC_ANALYSIS(m, b.rs, b.sys, b.loads, b.units);
        }
        m.p.etime = 0.5 * dt;
        m.p.nlconv = tol;
        const double value = RUN_STATIC_ANALYSIS(m, b.rs, b.sys, b.loads, b.units);
        b.units.flush_all();
        std::printf("step %d fixed point %.10e\n", step, value);
    } catch (const RunStop& s) {
        std::fprintf(stderr, "bench_step_reference: stopped (%d): %s\n", s.status(), s.what());
        return s.status() == 0 ? 1 : s.status();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_step_reference: %s\n", e.what());
        return 3;
    }
    return 0;
}
