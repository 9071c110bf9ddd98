#pragma once
namespace geo {
// The program's entry: runs the model "2dyouso.dat" of the working directory
// and returns the exit status.
int MAIN__();
}
