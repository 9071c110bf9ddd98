// The main program: the run sequence from the model file to the elapsed time.
#include "app/run.hpp"

#include <omp.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "app/folder_lock.hpp"
#include "app/process_setup.hpp"
#include "app/setup.hpp"
#include "core/fp_mode.hpp"
#include "core/interrupt.hpp"
#include "core/stop.hpp"
#include "dynamic/dynamic_analysis.hpp"
#include "dynamic/dynamic_water.hpp"
#include "elastic/elastic.hpp"
#include "io/units.hpp"
#include "loads/loads.hpp"
#include "model/header_counts.hpp"
#include "model/input_checks.hpp"
#include "model/model.hpp"
#include "model/run_state.hpp"
#include "seepage/seepage.hpp"
#include "sparse/deformation_system.hpp"
#include "static/static_analysis.hpp"

namespace geo {

namespace {

using rec::Layout;

// Local time of day in seconds since midnight, with the milliseconds.
double seconds_of_day() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm lt{};
    localtime_r(&t, &lt);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return lt.tm_hour * 3600.0 + lt.tm_min * 60.0 + lt.tm_sec + static_cast<double>(ms) / 1000.0;
}

// A message with every control byte but the line end written visibly, so
// that nothing copied from an input file can drive the terminal. (The
// readers escape the input text they quote; this is the last guard.)
std::string console_safe(const char* msg) {
    std::string out;
    for (const char* p = msg; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '\n' || (c >= 0x20 && c != 0x7F)) out.push_back(*p);
        else out += rec::printable(std::string_view(p, 1));
    }
    return out;
}

void write_elapsed(rec::Unit& u, double seconds) {
    static const Layout kEmpty("()");
    // "計算時間 =" and "[秒]" in Shift-JIS.
    static const Layout kTime("(1X,'\x8C\x76\x8E\x5A\x8E\x9E\x8A\xD4 =',F20.10,3X,'\x5B\x95\x62\x5D')");
    u.write(kEmpty);
    u.write(kTime, {seconds});
}

// Waits for the Enter key at a terminal, after one prompt line (on standard
// error, where it shows even when the console output goes to a file), so
// that a finished run does not look hung. Standard input that is not a
// terminal is never read: in a batch loop (`ls -d run* | while read d; do
// (cd "$d" && fem2d); done`) it holds the loop's next lines, and a pipe
// that stays open (`sleep 8 | fem2d`) would hold the run.
void pause_for_enter() {
    if (!isatty(STDIN_FILENO)) return;
    std::fputs("Press Enter to finish.\n", stderr);
    int ch;
    while ((ch = std::getchar()) != EOF && ch != '\n') {
    }
}

// A console that could not be written (io/units.hpp) ends a finished run
// with status 1: the line that says why, else empty.
std::string lost_console_note(const rec::Unit& console) {
    if (!console.failed()) return {};
    return console.failure() + "; the run went on without the console, and every result file is complete";
}

// Hands the run to the static or the dynamic analysis (each starts its
// load or safety factor at 1.0); a dynamic analysis with ground water gets
// the seepage input (`water`).
void SELECT_NONLINEAR_ANALYSIS(const Model& m, RunState& rs, DeformationSystem& sys, LoadTables& loads,
                               rec::Units& units, DynamicWater* water) {
    if (!m.ctl.dynamic()) RUN_STATIC_ANALYSIS(m, rs, sys, loads, units);
    else RUN_DYNAMIC_ANALYSIS(m, rs, sys, loads, units, water);
}

int run(rec::Units& units, FolderLock& lock) {
    // Subnormal results and inputs become zero.
    enable_flush_to_zero();
    (void)omp_get_thread_num();

    // Only the first part of the model file is taken until its header counts
    // say how large the file can be.
    units.open(inp, "2dyouso.dat", rec::Status::Old, rec::InputLimit{.bytes = 0, .why = {}, .later = true});
    units.open(iout, "result.d", rec::Status::Unknown);

    Model m;
    READ_HEADER(m, units[inp]);
    check_header_counts(m.c);
    units[inp].limit_input(model_file_limit(m.c));
    m.c.derive();
    m.allocate();

    const double t0 = seconds_of_day();
    READ_OUTPUT_STEPS(m, units);

    // The model as read; after the set-up only the seepage input is still
    // read into it. What the analyses change lives in the run state.
    LoadTables loads;
    DeformationSystem sys;
    RunState rs;
    PREPARE_MODEL(m, rs, loads, sys, units);

    // A static analysis with ground water reads the Uw & Se block at its
    // start, the seepage and dynamic analyses with water the seepage block
    // below; every other run has read its last block.
    const bool static_water = m.ctl.static_analysis() && m.ctl.ground_water();
    if (!static_water && !m.ctl.reads_seepage_input()) warn_unread_records(units[inp]);

    RUN_ELASTIC_ANALYSIS(m, rs, sys, loads, units);

    // What follows the elastic analysis depends on the analysis type.
    if (!m.ctl.elastic_only()) {
        const bool seepage_input = m.ctl.reads_seepage_input();
        SeepageSystem seepage_sys;
        SeepageState seepage;
        if (seepage_input) {
            static const Layout kText("(A)");
            units.console().write(kText, {"seepagedata read"});
            READ_SEEPAGE_DATA(m, seepage, units);
            rs.start_heads(m);
            warn_unread_records(units[inp]);
            BUILD_SEEPAGE_PATTERN(m, seepage_sys);
        }
        if (m.ctl.seepage_flow()) {
            SeepagePass pass;
            pass.istep = 1;
            pass.last_step = rs.nstep;
            pass.kout = 1;
            pass.dtime = pass.dtime_in = m.p.dtime;
            pass.kasoku = m.p.kasoku;
            pass.wtheta = m.p.wtheta;
            RUN_SEEPAGE_FLOW(m, rs, rs.xy, seepage, seepage_sys, pass, units);
        } else {
            DynamicWater water{seepage, seepage_sys};
            SELECT_NONLINEAR_ANALYSIS(m, rs, sys, loads, units, seepage_input ? &water : nullptr);
        }
    }

    // A result file with values that are not finite numbers is not a normal
    // end, though every file is complete otherwise.
    if (const std::string lost = units.non_finite_summary(); !lost.empty()) throw RunStop(lost, 1);
    // Every result on disk before the elapsed time says that the run ended.
    units.flush_all();

    double t1 = seconds_of_day();
    if (t1 < t0) t1 += 86400.0;
    write_elapsed(units.console(), t1 - t0);
    write_elapsed(units[iout], t1 - t0);
    const std::string lost = lost_console_note(units.console());
    if (!lost.empty()) {
        static const Layout kText("(A)");
        units[iout].write(kText, {lost});
    }
    units.close_all();
    // Every file is written: the folder is free for the next run, also while
    // this one waits for the Enter key.
    lock.release();
    if (!lost.empty()) {
        std::fprintf(stderr, "%s\n", lost.c_str());
        return 1;
    }
    // Everything is written: a Ctrl-C at the pause simply ends the process.
    restore_default_signals();
    pause_for_enter();
    return 0;
}

}  // namespace

// The message of a stop also ends the listing, so that "result.d" tells why
// the run ended (nothing is written when the run stopped before it opened
// the listing, or when the listing is the file that cannot be written).
void write_stop_message(rec::Units& units, const std::string& message) {
    if (message.empty() || !units.is_open(iout) || units[iout].failed()) return;
    static const Layout kText("(A)");
    try {
        units[iout].write(kText, {console_safe(message.c_str())});
    } catch (const RunStop&) {
        // The listing cannot be written: the message still goes to stderr.
    }
}

namespace {

// The stop path: the message ends the listing, every file is written out
// and closed as far as the system lets it (without throwing), and standard
// error gets the message first, then every file that could not be written
// on the way. Returns `status`.
int stop_run(rec::Units& units, const std::string& message, int status) {
    write_stop_message(units, message);
    const std::vector<std::string> also = units.close_after_stop();
    if (!message.empty()) std::fprintf(stderr, "%s\n", console_safe(message.c_str()).c_str());
    for (const std::string& m : also) std::fprintf(stderr, "%s\n", console_safe(m.c_str()).c_str());
    return status;
}

}  // namespace

int MAIN_PROGRAM(int argc, const char* const* argv) {
    if (const std::string refusal = argument_refusal(argc, argv); !refusal.empty()) {
        std::fprintf(stderr, "%s\n", refusal.c_str());
        return 2;
    }
    if (std::string reason; !hold_closed_standard_streams(reason)) {
        std::fprintf(stderr, "%s\n", reason.c_str());
        return 1;
    }
    // The lock outlives the units: it is let go only after the stop path
    // has written out every file.
    FolderLock lock;
    rec::Units units;
    int status = 0;
    install_interrupt_handlers();
    try {
        lock.acquire();
        status = run(units, lock);
    } catch (const RunStop& s) {
        status = stop_run(units, s.what(), s.status());
    } catch (const std::bad_alloc&) {
        status = stop_run(units, "not enough memory for this model", 3);
    } catch (const std::exception& e) {
        status = stop_run(units, std::string("internal error: ") + e.what(), 3);
    }
    return status;
}

}  // namespace geo
