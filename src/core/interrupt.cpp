#include "core/interrupt.hpp"

#include <unistd.h>

#include <csignal>
#include <string>

#include "core/stop.hpp"

namespace geo {

namespace {

// The one piece of process-wide state of the program: a signal handler can
// reach nothing else. Written by the handler, read and cleared by the run.
volatile std::sig_atomic_t g_pending_signal = 0;

extern "C" void on_stop_signal(int sig) {
    g_pending_signal = sig;
    static const char kNote[] =
        "\nstop requested: the run ends at its next iteration, step or solve, with every file written "
        "(press Ctrl-C again to end at once)\n";
    // write(2) is async-signal-safe; its result cannot be acted on here.
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, kNote, sizeof kNote - 1);
}

void set_handler(int sig, void (*handler)(int), int flags) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}

}  // namespace

void install_interrupt_handlers() {
    // SA_RESETHAND: the second signal takes the default action (ends the
    // process at once). SA_RESTART: a read or write in progress is
    // restarted where the system does that; a write to a pipe that waits
    // for its reader may still fail with EINTR, which the console handles
    // (io/units.hpp). SIGPIPE ignored: see above.
    for (int sig : {SIGINT, SIGTERM}) set_handler(sig, on_stop_signal, SA_RESETHAND | SA_RESTART);
    set_handler(SIGPIPE, SIG_IGN, 0);
}

void restore_default_signals() {
    for (int sig : {SIGINT, SIGTERM}) set_handler(sig, SIG_DFL, 0);
}

bool stop_requested() { return g_pending_signal != 0; }

void check_interrupt() {
    const int sig = g_pending_signal;
    if (sig == 0) return;
    g_pending_signal = 0;  // the stop is thrown once; the writes of the stop itself go through
    const char* name = sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "a signal";
    throw RunStop("the run was stopped by signal " + std::to_string(sig) + " (" + name +
                      "); the output files hold what was written up to the stop",
                  128 + sig);
}

}  // namespace geo
