#pragma once
namespace geo {
// The program's entry: runs the model "2dyouso.dat" of the working directory
// and returns the exit status. The command line must hold no argument (argc
// 1): any argument is refused with status 2 before anything is read or
// written. (Not MAIN__: names with a double underscore belong to the
// compiler and its library.)
int MAIN_PROGRAM(int argc, const char* const* argv);
}
