// Warnings about a result the user may not have meant: the run goes on as
// the model asks and ends with its usual status, but the numbers it writes
// are doubtful (a "Penalty" too weak for the model, output that stops short
// of the run, an input table that runs out). Each goes to standard error,
// where the program's input warnings go, and into the listing "result.d"
// beside the results it concerns, so that a listing read later still says
// so.
#pragma once
#include <string>

#include "io/units.hpp"

namespace geo {

// One warning: "warning: <text>" on standard error and, after a blank, in
// the listing unit `listing`.
void warn_user(rec::Unit& listing, const std::string& text);

}  // namespace geo
