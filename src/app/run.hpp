#pragma once
namespace geo {
// The program's entry: runs the model "2dyouso.dat" of the working directory
// and returns the exit status. (Not MAIN__: names with a double underscore
// belong to the compiler and its library.)
int MAIN_PROGRAM();
}
