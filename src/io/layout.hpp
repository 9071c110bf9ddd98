// Compiled record layouts in the fixed-column notation the program's files use:
//   Iw Iw.m I0 Fw.d Ew.d kP Aw A nX Tn TLn TRn / 'text' "text", repeat counts on
//   descriptors and parenthesised groups, reversion to the last top-level group.
// A Layout is compiled once (keep it `static const` next to the code that
// writes the record) and then drives both writing and reading. A layout may
// name the quantities it writes, one name per data item in the order of the
// layout (a repeated group counts once per repetition; "10I5" is one item of
// ten values of one quantity); a value that does not show in its field
// (asterisks, "NaN") is reported by that name.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace geo::rec {

struct Item {
    enum Kind : unsigned char { I, F, E, A, X, T, TL, TR, Slash, Text, P, GroupBegin, GroupEnd };
    Item(Kind k = I) : kind(k) {}  // NOLINT
    Kind kind;
    int w = 0;       // width (A: 0 = the value's own length)
    int d = 0;       // decimals / minimum digits (I: -1 = no minimum given)
    int rep = 1;     // repeat count (for groups: on GroupBegin)
    int match = -1;  // GroupBegin <-> GroupEnd index
    int field = -1;  // data items: their position among the layout's data items
    std::string text;
    bool is_data() const { return kind == I || kind == F || kind == E || kind == A; }
};

class Layout {
public:
    Layout(std::string_view text);  // NOLINT(google-explicit-constructor): layouts read best inline
    Layout(const char* text) : Layout(std::string_view(text)) {}
    Layout(std::string_view text, std::initializer_list<const char*> names);
    const std::vector<Item>& items() const { return items_; }
    // The name of data item k (Item::field), or null when the layout does
    // not name it.
    const char* field_name(int k) const {
        return k >= 0 && static_cast<std::size_t>(k) < names_.size() ? names_[static_cast<std::size_t>(k)] : nullptr;
    }
    int reversion_point() const { return revert_; }
    const std::string& text() const { return text_; }
    bool has_data() const { return has_data_; }
private:
    std::vector<Item> items_;
    int revert_ = 0;
    bool has_data_ = false;
    std::string text_;
    std::vector<const char*> names_;  // string literals
};

}  // namespace geo::rec
