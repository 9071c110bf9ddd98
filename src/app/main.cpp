#include "app/run.hpp"

int main() { return geo::MAIN_PROGRAM(); }
