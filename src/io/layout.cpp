/*
 * Compiles a record layout text into a flat list of Items that both writing and reading walk from
 * start to end. The constructor trims blanks, drops one pair of parentheses that encloses the
 * whole text, and runs the recursive Parser, which marks each group with GroupBegin and GroupEnd
 * items. flatten then copies each group's contents rep times, recording in revert_ where the last
 * top-level group starts in the flat list. Last, each data item gets its position among the data
 * items, which field_name uses as an index.
 */
#include "io/layout.hpp"

#include <cctype>
#include <stdexcept>

namespace geo::rec {

namespace {

// Parses the layout text into a nested item list, then flattens group
// repeats so that writing and reading walk a plain sequence.
class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    // A nested call (in_group true) returns after consuming its own ')'; the top-level call
    // rejects a ')' and returns at the end of the text, while a group still open there fails.
    std::vector<Item> parse_list(bool in_group) {
        std::vector<Item> out;
        while (true) {
            skip_sep();
            if (at_end()) {
                if (in_group) fail("missing ')'");
                return out;
            }
            char c = s_[i_];
            if (c == ')') {
                if (!in_group) fail("unbalanced ')'");
                ++i_;
                return out;
            }
            parse_item(out);
        }
    }

private:
    bool at_end() const { return i_ >= s_.size(); }
    void skip_sep() {
        while (!at_end() && (s_[i_] == ' ' || s_[i_] == ',')) ++i_;
    }
    [[noreturn]] void fail(const char* what) const {
        throw std::logic_error("record layout \"" + std::string(s_) + "\": " + what);
    }
    bool digit() const { return !at_end() && std::isdigit(static_cast<unsigned char>(s_[i_])); }
    // With no digit at the cursor it reads nothing and returns 0, so "F10." compiles with d = 0.
    int number() {
        int v = 0;
        while (digit()) v = v * 10 + (s_[i_++] - '0');
        return v;
    }
    static char up(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

    void parse_item(std::vector<Item>& out) {
        // -1 means no count was written: "3I5" repeats three times, a bare "X" skips one column,
        // "2P" sets scale 2 and a bare "P" sets 0.
        int count = -1;
        if (digit()) count = number();
        if (at_end()) fail("count without descriptor");
        char c = up(s_[i_]);
        if (c == 'P') {  // scale factor kP, may be followed directly by a descriptor
            ++i_;
            Item it{Item::P};
            it.w = count < 0 ? 0 : count;
            out.push_back(it);
            return;
        }
        int rep = count < 0 ? 1 : count;
        if (c == '(') {
            ++i_;
            // The nested call consumes everything up to and including the matching ')'.
            auto inner = Parser::sub(*this);
            Item b{Item::GroupBegin};
            b.rep = rep;
            out.push_back(b);
            out.insert(out.end(), inner.begin(), inner.end());
            out.push_back(Item{Item::GroupEnd});
            return;
        }
        if (c == '\'' || c == '"') {
            char q = s_[i_++];
            std::string text;
            while (true) {
                if (at_end()) fail("unterminated text");
                if (s_[i_] == q) {
                    // A doubled quote inside the text stands for one quote: 'it''s' gives it's.
                    if (i_ + 1 < s_.size() && s_[i_ + 1] == q) { text += q; i_ += 2; continue; }
                    ++i_;
                    break;
                }
                text += s_[i_++];
            }
            // A repeated text becomes rep separate Text items, for example 2'ab' gives two items.
            for (int r = 0; r < rep; ++r) {
                Item it{Item::Text};
                it.text = text;
                out.push_back(it);
            }
            return;
        }
        if (c == '/') {
            ++i_;
            for (int r = 0; r < rep; ++r) out.push_back(Item{Item::Slash});
            return;
        }
        // The letter is consumed here, so each case below reads what follows it.
        ++i_;
        Item it{Item::I};
        switch (c) {
        case 'X':
            it.kind = Item::X;
            it.w = count < 0 ? 1 : count;
            out.push_back(it);
            return;
        case 'T': {
            it.kind = Item::T;
            if (!at_end() && up(s_[i_]) == 'L') { it.kind = Item::TL; ++i_; }
            else if (!at_end() && up(s_[i_]) == 'R') { it.kind = Item::TR; ++i_; }
            if (!digit()) fail("T needs a column");
            it.w = number();
            out.push_back(it);
            return;
        }
        case 'I':
            it.kind = Item::I;
            if (!digit()) fail("I needs a width");
            it.w = number();
            it.d = -1;
            if (!at_end() && s_[i_] == '.') { ++i_; it.d = number(); }
            break;
        case 'F':
        case 'E':
        case 'D':
            // D compiles exactly like E.
            it.kind = c == 'F' ? Item::F : Item::E;
            if (!digit()) fail("F/E need a width");
            it.w = number();
            if (at_end() || s_[i_] != '.') fail("F/E need decimals");
            ++i_;
            it.d = number();
            // An E followed by a digit is an exponent width. Its value is read and dropped, so
            // "E12.4E3" compiles like "E12.4".
            if (!at_end() && up(s_[i_]) == 'E' && i_ + 1 < s_.size() &&
                std::isdigit(static_cast<unsigned char>(s_[i_ + 1]))) {
                ++i_;
                number();  // exponent width: only two- and three-digit exponents occur
            }
            break;
        case 'A':
            it.kind = Item::A;
            // A bare A has width 0, which takes the value's own length.
            it.w = digit() ? number() : 0;
            break;
        default:
            fail("unknown descriptor");
        }
        // Data items keep their count in rep rather than being copied, so "10I5" stays one item
        // with one field number.
        it.rep = rep;
        out.push_back(it);
    }

    static std::vector<Item> sub(Parser& p) { return p.parse_list(true); }

    std::string_view s_;
    std::size_t i_ = 0;
};

// Expands groups (with their repeat counts) into a flat sequence. Returns the
// index where the last top-level group starts (the reversion point).
void flatten(const std::vector<Item>& in, std::size_t& k, std::size_t end, std::vector<Item>& out,
             int depth, int& revert) {
    while (k < end) {
        const Item& it = in[k];
        if (it.kind == Item::GroupBegin) {
            // find the matching end
            std::size_t j = k + 1;
            // The level counter skips inner groups: for "2(I5,3(F8.2))" the outer group ends at
            // the second GroupEnd.
            int level = 1;
            for (; j < end; ++j) {
                if (in[j].kind == Item::GroupBegin) ++level;
                if (in[j].kind == Item::GroupEnd && --level == 0) break;
            }
            // Only top-level groups move the reversion point, and the last one wins. For
            // "I5,2(F10.2)" the flat list is I5, F10.2, F10.2 and revert_ is 1. A layout without
            // groups keeps 0.
            if (depth == 0) revert = static_cast<int>(out.size());
            for (int r = 0; r < it.rep; ++r) {
                std::size_t kk = k + 1;
                // Inner groups must not move the reversion point, so their reports go to a
                // throwaway variable.
                int dummy = 0;
                flatten(in, kk, j, out, depth + 1, dummy);
            }
            k = j + 1;
            continue;
        }
        out.push_back(it);
        ++k;
    }
}

}  // namespace

Layout::Layout(std::string_view text) : text_(text) {
    std::string_view s = text;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    // An outer pair of parentheses belongs to the notation, not to a group.
    bool outer = false;
    // Quotes are skipped so that a ')' inside text does not count. For "(I5),(F8.2)" the first
    // group closes before the last character, so outer stays false and both groups are parsed.
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
        int level = 0;
        outer = true;
        bool quote = false;
        char q = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            char c = s[i];
            if (quote) { if (c == q) quote = false; continue; }
            if (c == '\'' || c == '"') { quote = true; q = c; continue; }
            if (c == '(') ++level;
            if (c == ')' && --level == 0 && i + 1 != s.size()) { outer = false; break; }
        }
    }
    if (outer) s = s.substr(1, s.size() - 2);
    Parser p(s);
    std::vector<Item> nested = p.parse_list(false);
    std::size_t k = 0;
    flatten(nested, k, nested.size(), items_, 0, revert_);
    // Numbering runs over the flattened list, so each repetition of a group gets its own field
    // numbers and its own name.
    int field = 0;
    for (Item& it : items_)
        if (it.is_data()) {
            has_data_ = true;
            it.field = field++;
        }
}

// Only the pointers are kept, so the names must live at least as long as the layout.
Layout::Layout(std::string_view text, std::initializer_list<const char*> names) : Layout(text) {
    names_.assign(names.begin(), names.end());
}

}  // namespace geo::rec
