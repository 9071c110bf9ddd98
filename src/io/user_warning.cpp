/*
 * Writes "warning: " and the text to standard error in printable form, and the same line to the
 * listing.
 */
#include "io/user_warning.hpp"

#include <cstdio>

namespace geo {

void warn_user(rec::Unit& listing, const std::string& text) {
    static const rec::Layout kLine("(1X,A)");
    const std::string line = "warning: " + text;
    std::fprintf(stderr, "%s\n", rec::printable(line).c_str());
    listing.write(kLine, {line});
}

}  // namespace geo
