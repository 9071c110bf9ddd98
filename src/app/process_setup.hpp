// What the program checks and sets in its process before a run: the
// command line, which must be empty, and the three standard streams.
#pragma once
#include <string>

namespace geo {

// Empty for a command line without arguments; else the message that
// refuses it, with the usage line: the program reads its model from the
// working directory, and an argument ("fem2d mymodel.dat", "fem2d --help")
// would otherwise be ignored while the run replaced the folder's results.
std::string argument_refusal(int argc, const char* const* argv);

// A standard stream closed by the caller (`>&-`, `2>&-`, `<&-`) leaves its
// descriptor free, and the next file the run opens would take it: the
// console text or the messages would land in "result.d". Each closed one of
// descriptors 0, 1 and 2 is held by "/dev/null" opened for reading only, so
// that it stays what the caller made it: nothing can be written to it (a
// closed standard output still fails the console's writes, as the README
// promises) and reading it gives the end of input. False, with `reason` set,
// when such a descriptor cannot be held.
bool hold_closed_standard_streams(std::string& reason);

}  // namespace geo
