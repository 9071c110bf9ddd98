#include "model/list_watch.hpp"

#include <utility>

namespace geo {

ListWatch::ListWatch(rec::Unit& in, std::string list, long count, std::string count_name)
    : in_(in), list_(std::move(list)), count_(count), count_name_(std::move(count_name)), first_(in.record_no() + 1) {}

void ListWatch::sign(long at, const std::string& what) {
    if (signed_) return;
    signed_ = true;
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

void ListWatch::next_record() {
    ++records_;
    // A list that has had all the records its header count gives it and
    // goes on: its last record may have lost its "E".
    if (count_ >= 0 && records_ > count_ && records_ > 1)
        sign(in_.record_no() + 1, "the " + list_ + " reached its count " + count_name_ + " = " +
                                      std::to_string(count_) + " at record " + std::to_string(in_.record_no()) +
                                      " and went on");
}

void ListWatch::number(long n, const char* item) {
    // A list whose numbers rose from its first record on (two records at
    // least) and then falls back below the last: the record may belong to
    // the next block. (The same number again is a repeat, not a new block.)
    const bool rose_so_far = rising_ == records_ - 1;
    if (rose_so_far && rising_ >= 2 && n < last_) {
        const std::string i(item);
        sign(in_.record_no(), "record " + std::to_string(in_.record_no()) + " of the " + list_ + " gives " + i + " " +
                                  std::to_string(n) + " after " + i + " " + std::to_string(last_) +
                                  ", out of the order the list kept so far");
    }
    if (rose_so_far && (rising_ == 0 || n > last_)) ++rising_;
    last_ = n;
}

void ListWatch::odd(const std::string& why) {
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
