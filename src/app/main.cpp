/*
 * Exits with the status MAIN_PROGRAM returns for the command line.
 */
#include "app/run.hpp"

int main(int argc, char** argv) { return geo::MAIN_PROGRAM(argc, argv); }
