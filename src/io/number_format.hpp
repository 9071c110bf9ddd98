// Field formatting of the record engine: integers, fixed-point and exponent
// forms into a caller's buffer, right-aligned in their width, asterisks when
// a value does not fit.
#pragma once
#include <string>

namespace geo::rec {

void format_int(std::string& out, long long v, int w, int m);
void format_fixed(std::string& out, double v, int w, int d, int scale);
void format_exp(std::string& out, double v, int w, int d, int scale);

}  // namespace geo::rec
