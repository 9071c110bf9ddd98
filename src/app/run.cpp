#include "app/run.hpp"
namespace geo { int MAIN__() { return 0; } }
