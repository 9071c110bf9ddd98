// The set-up every whole-analysis benchmark shares: enter the folder that
// holds "2dyouso.dat", read and prepare the model as the main program does,
// and run the elastic analysis that opens every run, timing both.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app/setup.hpp"
#include "bench_clock.hpp"
#include "core/fp_mode.hpp"
#include "elastic/elastic.hpp"
#include "model/header_counts.hpp"

namespace bench {

struct BenchModel {
    geo::rec::Units units;
    geo::Model m;
    geo::RunState rs;
    geo::LoadTables loads;
    geo::DeformationSystem sys;
    double setup = 0.0, elastic = 0.0;  // seconds
};

// Checks the command line (one folder), enters the folder and sets the
// model up; exits with status 2 on a bad command line or folder. Input
// errors of the model stop with RunStop, as in the program.
// Without run_elastic the elastic analysis is left to the caller.
inline void open_model(int argc, char** argv, BenchModel& b, bool run_elastic = true) {
    using namespace geo;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER (holding 2dyouso.dat)\n", argv[0]);
        std::exit(2);
    }
    if (chdir(argv[1]) != 0) {
        std::fprintf(stderr, "%s: cannot enter %s\n", argv[0], argv[1]);
        std::exit(2);
    }
    enable_flush_to_zero();
    b.units.open(inp, "2dyouso.dat", rec::Status::Old);
    b.units.open(iout, "result.d", rec::Status::Unknown);
    READ_HEADER(b.m, b.units[inp]);
    check_header_counts(b.m.c);
    b.m.c.derive();
    b.m.allocate();
    READ_OUTPUT_STEPS(b.m, b.units);
    double t0 = now();
    PREPARE_MODEL(b.m, b.rs, b.loads, b.sys, b.units);
    b.setup = now() - t0;
    if (!run_elastic) return;
    t0 = now();
    RUN_ELASTIC_ANALYSIS(b.m, b.rs, b.sys, b.loads, b.units);
    b.elastic = now() - t0;
}

}  // namespace bench
