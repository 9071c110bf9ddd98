// Stopping a run on SIGINT (Ctrl-C) or SIGTERM without losing its output.
//
// A signal handler may do almost nothing safely: the listing and the other
// files sit in buffers that the main thread is changing, and neither the C++
// streams nor malloc may be used from a handler. So the handler only records
// the signal in a flag; the run looks at the flag at its safe points and
// stops there by throwing RunStop with the status 128 + signal, which
// unwinds to the main program, which flushes every unit as on any other
// stop. The safe points lie between the records that make up one step of
// the output (so a step block of "AVS.inp" or the three records of
// "AVS2.inp" are never cut): the iteration and pass lines of the long
// analyses (rec::Unit::checkpoint), the end of every solve and every record
// read from an input file. A run busy in one long factorization reaches its
// next safe point when that ends; the handler is reset by its first call, so
// a second Ctrl-C ends the process at once, without the buffered output (the
// user's choice; "AVS.inp" and "AVS2.inp" are written out at every step, so
// the count on disk always names whole blocks).
//
// SIGPIPE is ignored: a console whose reader has gone (`fem2d | head`, a
// pager that was quit) fails its writes with EPIPE instead of killing the
// process with its result files cut; the console then takes no more records
// and the run goes on (io/units.hpp).
#pragma once

namespace geo {

// Installs the handler for SIGINT and SIGTERM and ignores SIGPIPE.
void install_interrupt_handlers();
// Gives the two signals their default action again (the process ends at
// once): for the pause at the end of a run, when everything is written.
void restore_default_signals();
// Stops the run (RunStop, status 128 + signal) when a signal has arrived
// since the last call. Cheap enough for every record read.
void check_interrupt();
// Whether a stop has been requested and not yet taken (by check_interrupt).
bool stop_requested();

}  // namespace geo
