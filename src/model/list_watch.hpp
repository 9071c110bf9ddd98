// A list of the model file ends with the record that has "E" in column 1.
// When that "E" is lost, the list reads on into the block after it and the
// run stops later with a message that points elsewhere (a constraint record
// read as a node moves the node, and the element check then blames the
// element). A ListWatch follows a list as it is read for the signs of that:
// the file ending within the list, more records than the header count gives
// the list, a number out of the order the list kept so far, records that do
// not read as records of the list. The first sign leaves a note on the unit
// (rec::Unit::set_note) that the messages of the errors that follow carry,
// within the list and on the first record after it; the reading itself is
// unchanged, so no model that reads today is refused.
//
// A sign must show the records going on as another block, not one bad
// record within the list or a header count too small: a list given a probe
// (what a record's text makes of the list) looks one record ahead, and a
// record out of place followed by one that goes on with the list, or a
// record beyond the count whose number lies beyond it too (the list goes
// on numbering: the count may be too small), leave no note.
#pragma once
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "io/units.hpp"

namespace geo {

// What a record's text makes of a list: whether its fields read as numbers
// in the list's layout, whether it fits the list besides (its own number 1
// or more, its flags 0 or 1 ...), and the number it gives the list's order
// (0 in a list without numbers).
struct ListProbe {
    bool reads = false;
    bool fits = false;
    long number = 0;
};
using ListProber = std::function<ListProbe(std::string_view)>;

class ListWatch {
public:
    // `list` names the list ("node list"); `count`, when not negative, is
    // the number of records the header gives it and `count_name` names that
    // count ("npm"); `probe` reads a record's text as the list would.
    ListWatch(rec::Unit& in, std::string list, long count = -1, std::string count_name = {},
              ListProber probe = {});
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
    // Where the reader knows the block that follows the list: whether a
    // record's text reads as that block's first record. A record out of
    // place that reads so is taken for it, whatever follows.
    void next_block(std::function<bool(std::string_view)> reads) { next_block_ = std::move(reads); }

private:
    // The first sign, seen on record `at`: `detail`, after the count when
    // the record lies beyond it (the count alone when `detail` is empty).
    void sign(long at, const std::string& detail = {});
    std::string count_text(long at) const;
    // Whether the record after the one just read goes on with the list: it
    // fits the list and, in a list whose numbers rose up to the record just
    // read, rises above the number before that record. Without a probe
    // nothing is known: false.
    bool next_goes_on() const;
    // Whether the record just read starts another block: it reads as the
    // block the reader knows follows the list, or (a record that does not
    // fit the list) the record after it does not go on with the list either.
    bool misfit_starts_next_block() const;
    // The same for a record that fits but falls back in the list's order:
    // it reads as the next block, or the record after it fits the list
    // without rising above the numbers before (the numbers start again).
    // A record after it that does not fit tells for itself when read.
    bool fallback_starts_next_block() const;

    rec::Unit& in_;
    std::string list_;
    long count_;
    std::string count_name_;
    ListProber probe_;
    std::function<bool(std::string_view)> next_block_;
    long first_;  // the list's first record
    long records_ = 0;
    long rising_ = 0;  // records whose numbers rose one after the other from the first
    long last_ = 0;
    long before_ = 0;  // the last number before the record being read
    bool beyond_count_ = false;  // the record being read lies beyond the header count
    bool numbered_ = false;      // the list has given numbers (number())
    bool signed_ = false;
};

}  // namespace geo
