#include "model/slot_records.hpp"

#include "io/user_warning.hpp"

namespace geo {

namespace {

// A record's text for the warning: as it stands in the file, without its
// trailing blanks, control bytes written visibly, cut after 100 characters.
std::string quoted(std::string_view text) {
    constexpr std::size_t kShown = 100;
    const std::size_t end = text.find_last_not_of(' ');
    text = end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
    const bool cut = text.size() > kShown;
    return "\"" + rec::printable(cut ? text.substr(0, kShown) : text) + (cut ? "...\"" : "\"");
}

}  // namespace

SlotRecords::SlotRecords(const rec::Unit& in, long slots)
    : in_(in), record_(static_cast<std::size_t>(slots > 0 ? slots : 0) + 1, 0) {}

void SlotRecords::warn(rec::Unit& listing, std::string_view list) const {
    if (repeats_ == 0) return;
    const std::string_view a = in_.record_text(earlier_), b = in_.record_text(later_);
    // The same values in both (the flag column aside): the repeat changes nothing.
    const bool same = quoted(a.substr(a.empty() ? 0 : 1)) == quoted(b.substr(b.empty() ? 0 : 1));
    std::string text = "\"" + rec::printable(in_.name()) + "\" (" + std::string(list) + "): " +
                       first_name_ + " is given twice, in record " + std::to_string(earlier_) + " " + quoted(a) +
                       " and in record " + std::to_string(later_) + " " + quoted(b) + "; the later record, " +
                       std::to_string(later_) + ", is used and the earlier one is not" +
                       (same ? " (the two records are the same)" : "");
    if (repeats_ > 1)
        text += " (" + std::to_string(repeats_ - 1) + " more record" + (repeats_ > 2 ? "s" : "") +
                " of this list repeat" + (repeats_ > 2 ? "" : "s") + " a number given before, the later "
                "record used each time)";
    warn_user(listing, text);
}

}  // namespace geo
