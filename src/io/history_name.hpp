// Names of the per-node and per-element history files: a prefix, the number
// as I4.3 (a blank before a three-digit number: "file_node 007.dat") and
// ".dat". A number that does not fit I4.3 (10000 and above) is written with
// all its digits instead of asterisks, so that no two entries share a file.
#pragma once
#include <string>
#include <string_view>

#include "io/number_format.hpp"

namespace geo::rec {

inline std::string history_file_name(std::string_view prefix, long number) {
    std::string field;
    format_int(field, number, 4, 3);
    if (field.find('*') != std::string::npos) {
        field.clear();
        format_int(field, number, 0, -1);
    }
    return std::string(prefix) + field + ".dat";
}

}  // namespace geo::rec
