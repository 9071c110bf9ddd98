// A list of the model file whose records name their own slot (a material,
// element or node number, a strength-down row of a material and kind): a
// later record for a number replaces the earlier one, as the file format
// allows. A number given twice is often an edit gone wrong (a line copied
// and its number not changed, a one-digit slip), and the earlier record is
// then lost without a trace: the model runs with a hole where it stood. So
// the first repeat of each list is reported once, on standard error and in
// the listing, naming the number, both records and the one that is used.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "io/units.hpp"

namespace geo {

class SlotRecords {
public:
    // Slots 1..`slots` of a list read from `in`.
    SlotRecords(const rec::Unit& in, long slots);

    // The record just read fills `slot`; `name()` names the slot for the
    // warning ("element 2"), asked only on the list's first repeat.
    template <class Name>
    void fill(long slot, Name&& name) {
        long& last = record_[static_cast<std::size_t>(slot)];
        if (last != 0) {
            if (repeats_++ == 0) {
                first_name_ = name();
                earlier_ = last;
                later_ = in_.record_no();
            }
        }
        last = in_.record_no();
    }

    // The last record of each slot (index 1..slots), 0 where none.
    const std::vector<long>& records() const { return record_; }

    // After the list: the warning, when a number was given twice, on
    // standard error and as a record of `listing`.
    void warn(rec::Unit& listing, std::string_view list) const;

private:
    const rec::Unit& in_;
    std::vector<long> record_;
    long repeats_ = 0;
    std::string first_name_;
    long earlier_ = 0, later_ = 0;
};

}  // namespace geo
