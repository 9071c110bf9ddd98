// A list of the model file ends with the record that has "E" in column 1.
// When that "E" is lost, the list reads on into the block after it and the
// run stops later with a message that points elsewhere (a constraint record
// read as a node moves the node, and the element check then blames the
// element). A ListWatch follows a list as it is read for the signs of that:
// more records than the header count gives the list, a number out of the
// order the list kept so far, a record that does not fit the list. The
// first sign leaves a note on the unit (rec::Unit::set_note) that the
// messages of the errors that follow carry, within the list and on the
// first record after it; the reading itself is unchanged, so no model that
// reads today is refused.
#pragma once
#include <initializer_list>
#include <string>

#include "io/units.hpp"

namespace geo {

class ListWatch {
public:
    // `list` names the list ("node list"); `count`, when not negative, is
    // the number of records the header gives it and `count_name` names that
    // count ("npm").
    ListWatch(rec::Unit& in, std::string list, long count = -1, std::string count_name = {});
    ListWatch(const ListWatch&) = delete;
    ListWatch& operator=(const ListWatch&) = delete;

    // Before each record of the list is read.
    void next_record();
    // The number the record just read gives to its `item` ("node",
    // "element", "material" ...), for the order of the list.
    void number(long n, const char* item);
    // The record just read does not fit the list: `why` says how.
    void odd(const std::string& why);
    // The fix flags of a constraint record, each 0 or 1 in a record that
    // belongs to the list.
    void flags(std::initializer_list<int> f);
    // After the record that ends the list: the note reaches one record on,
    // to the first record of the block the next reader takes for its own.
    void end();

private:
    // The first sign, seen on record `at`.
    void sign(long at, const std::string& what);

    rec::Unit& in_;
    std::string list_;
    long count_;
    std::string count_name_;
    long first_;  // the list's first record
    long records_ = 0;
    long rising_ = 0;  // records whose numbers rose one after the other from the first
    long last_ = 0;
    bool signed_ = false;
};

}  // namespace geo
