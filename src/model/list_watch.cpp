#include "model/list_watch.hpp"

#include <utility>

namespace geo {

ListWatch::ListWatch(rec::Unit& in, std::string list, long count, std::string count_name, ListProber probe)
    : in_(in),
      list_(std::move(list)),
      count_(count),
      count_name_(std::move(count_name)),
      probe_(std::move(probe)),
      first_(in.record_no() + 1) {}

std::string ListWatch::count_text(long at) const {
    return "the " + list_ + " reached its count " + count_name_ + " = " + std::to_string(count_) + " at record " +
           std::to_string(at - 1) + " and went on";
}

void ListWatch::sign(long at, const std::string& detail) {
    if (signed_) return;
    signed_ = true;
    const std::string what = !beyond_count_ ? detail
                             : detail.empty() ? count_text(at)
                                              : count_text(at) + " (" + detail + ")";
    // A list that shows a sign and starts where the note of a list before
    // it still holds: that list ran on, and this one only reads what it
    // left, so the earlier note stays and reaches over this list too.
    if (!in_.note_for(first_).empty()) {
        in_.extend_note(first_);
        return;
    }
    const long before = at - 1;
    in_.set_note(what + ": if record " + std::to_string(before) + " is the last of the " + list_ +
                     ", the \"E\" in column 1 that ends the list is missing there, and the records after it "
                     "were read into the list",
                 at);
}

bool ListWatch::next_goes_on() const {
    if (!probe_ || !in_.has_record_ahead(1)) return false;
    const ListProbe p = probe_(in_.record_ahead(1));
    const bool rose = rising_ >= records_ - 1 && rising_ >= 2;
    return p.fits && (!rose || p.number > before_);
}

bool ListWatch::misfit_starts_next_block() const {
    if (next_block_ && next_block_(in_.last_record())) return true;
    return !next_goes_on();
}

bool ListWatch::fallback_starts_next_block() const {
    if (next_block_ && next_block_(in_.last_record())) return true;
    if (!probe_) return true;
    if (!in_.has_record_ahead(1)) return false;
    const ListProbe p = probe_(in_.record_ahead(1));
    return p.fits && p.number <= before_;
}

void ListWatch::next_record() {
    ++records_;
    before_ = last_;
    const long at = in_.record_no() + 1;
    beyond_count_ = count_ >= 0 && records_ > count_ && records_ > 1;
    // The file ends within the list: its last record has no "E".
    if (!in_.has_record_ahead(1)) {
        sign(at, "the file ends within the " + list_ + " after record " + std::to_string(at - 1));
        return;
    }
    // A record whose fields do not read in the list's layout (the reader
    // stops on it) followed by one that does not fit the list either, or
    // by the end of the file: another block.
    if (probe_ && !probe_(in_.record_ahead(1)).reads &&
        (!in_.has_record_ahead(2) || !probe_(in_.record_ahead(2)).fits))
        sign(at, "record " + std::to_string(at) + " does not read as a record of the " + list_ +
                     (in_.has_record_ahead(2) ? ", nor does the record after it" : ""));
    // A list that has had all the records its header count gives it and
    // goes on: its last record may have lost its "E". A list with numbers
    // of its own decides with the number of the record (number()).
    if (beyond_count_ && !(probe_ && numbered_))
        sign(at);
}

void ListWatch::number(long n, const char* item) {
    const std::string i(item);
    // Beyond the count: a record whose number lies beyond the count too and
    // that ends the list, or is followed by records that go on with it,
    // shows a list longer than its header count (the count may be too
    // small); one within the count starts again, as the next block does.
    const bool ends = !in_.last_record().empty() && in_.last_record()[0] == 'E';
    if (beyond_count_ && probe_ && (n <= count_ || (!ends && misfit_starts_next_block())))
        sign(in_.record_no());
    beyond_count_ = false;
    numbered_ = true;
    // No list numbers from 0: a blank or shifted number field, or the next
    // block, unless the record after it goes on with the list.
    if (n < 1 && probe_ && misfit_starts_next_block())
        sign(in_.record_no(), "record " + std::to_string(in_.record_no()) + " of the " + list_ + " gives " + i + " " +
                                  std::to_string(n));
    // A list whose numbers rose from its first record on (two records at
    // least; one where the record after can be looked at) and then falls
    // back below the last: the record may belong to the next block, unless
    // the record after it goes on with the list (this one alone is out of
    // place). (The same number again is a repeat, not a new block.)
    const bool rose_so_far = rising_ == records_ - 1;
    if (rose_so_far && rising_ >= (probe_ ? 1 : 2) && n < last_ && fallback_starts_next_block())
        sign(in_.record_no(), "record " + std::to_string(in_.record_no()) + " of the " + list_ + " gives " + i + " " +
                                  std::to_string(n) + " after " + i + " " + std::to_string(last_) +
                                  ", out of the order the list kept so far");
    if (rose_so_far && (rising_ == 0 || n > last_)) ++rising_;
    last_ = n;
}

void ListWatch::odd(const std::string& why) {
    if (!misfit_starts_next_block()) return;
    sign(in_.record_no(), "record " + std::to_string(in_.record_no()) + " of the " + list_ + " " + why);
}

void ListWatch::flags(std::initializer_list<int> f) {
    bool fits = true;
    for (int v : f) fits = fits && (v == 0 || v == 1);
    if (fits || signed_) return;
    std::string text = "has the flags";
    std::size_t k = 0;
    for (int v : f) text += (k++ == 0 ? " " : k == f.size() ? " and " : ", ") + std::to_string(v);
    odd(text + ", where a flag is 0 or 1");
}

void ListWatch::end() {
    if (signed_) in_.close_note(in_.record_no() + 1);
}

}  // namespace geo
