// Field formatting of the record engine: integers, fixed-point and exponent
// forms into a caller's buffer, right-aligned in their width, asterisks when
// a value does not fit. Each returns whether the value shows as a number:
// false for a field of asterisks and for "NaN" or "Infinity".
#pragma once
#include <string>

namespace geo::rec {

bool format_int(std::string& out, long long v, int w, int m);
bool format_fixed(std::string& out, double v, int w, int d, int scale);
bool format_exp(std::string& out, double v, int w, int d, int scale);

}  // namespace geo::rec
