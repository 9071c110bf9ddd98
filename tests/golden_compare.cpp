#include "golden_compare.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace golden {

namespace {

bool digit_at(std::string_view s, std::size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }
bool sign_at(std::string_view s, std::size_t i) { return i < s.size() && (s[i] == '+' || s[i] == '-'); }

// A number starts at a digit, at a point before a digit, or at a sign before
// either.
bool number_starts(std::string_view s, std::size_t i) {
    if (sign_at(s, i)) ++i;
    return digit_at(s, i) || (i < s.size() && s[i] == '.' && digit_at(s, i + 1));
}

// Reads the number that starts at `i`; returns the column after it.
std::size_t read_number(std::string_view s, std::size_t i, Number& n) {
    const std::size_t start = i;
    if (sign_at(s, i)) ++i;
    int digits = 0, decimals = 0;
    bool leading = true;  // still in the zeros before the first nonzero digit
    auto take_digits = [&](bool fraction) {
        while (digit_at(s, i)) {
            if (s[i] != '0') leading = false;
            if (!leading) ++digits;
            if (fraction) ++decimals;
            ++i;
        }
    };
    take_digits(false);
    const std::size_t before_point = i - start - (sign_at(s, start) ? 1 : 0);
    const bool point = i < s.size() && s[i] == '.';
    if (point) {
        ++i;
        take_digits(true);
    }
    if (leading) digits = decimals;  // a printed zero: the precision of its field
    std::string text(s.substr(start, i - start));
    int exponent = 0;
    if (point && i < s.size() && s[i] == 'E' && sign_at(s, i + 1) && digit_at(s, i + 2) && digit_at(s, i + 3)) {
        exponent = std::atoi(std::string(s.substr(i + 1, 3)).c_str());
        text += s.substr(i, 4);
        i += 4;
    } else if (point && before_point <= 1 && sign_at(s, i) && digit_at(s, i + 1) && digit_at(s, i + 2) &&
               digit_at(s, i + 3) && !digit_at(s, i + 4)) {
        // Past 99 the exponent of an E field (one digit at most before the
        // point) is written without its letter: 0.1234-100.
        exponent = std::atoi(std::string(s.substr(i, 4)).c_str());
        text += 'E';
        text += s.substr(i, 4);
        i += 4;
    }
    n.real = point;
    n.text = s.substr(start, i - start);
    n.end = i;
    n.value = std::strtod(text.c_str(), nullptr);
    n.unit = std::pow(10.0, exponent - decimals);
    n.digits = digits;
    return i;
}

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

std::string_view without_trailing_blanks(std::string_view t) {
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return t;
}

// Same layout: the same text (blanks aside) and the same kinds of numbers.
std::string layout_key(const SplitLine& l) {
    std::string key;
    for (std::size_t k = 0; k < l.text.size(); ++k) {
        for (char c : l.text[k])
            if (c != ' ') key += c;
        if (k < l.numbers.size()) key += l.numbers[k].real ? '\x01' : '\x02';
    }
    return key;
}

// S of every number of the stored output: the largest magnitude of its line
// and of its column among the lines of the same layout in its table (a run
// of lines that each hold a real number).
std::vector<std::vector<double>> scales_of(const std::vector<SplitLine>& lines) {
    std::vector<std::vector<double>> s(lines.size());
    auto has_real = [&](std::size_t i) {
        return std::any_of(lines[i].numbers.begin(), lines[i].numbers.end(), [](const Number& n) { return n.real; });
    };
    std::size_t i = 0;
    while (i < lines.size()) {
        std::size_t j = i;
        while (j < lines.size() && has_real(j)) ++j;
        std::map<std::string, std::vector<double>> column;
        std::vector<std::string> keys;
        for (std::size_t k = i; k < j; ++k) {
            keys.push_back(layout_key(lines[k]));
            std::vector<double>& c = column[keys.back()];
            c.resize(lines[k].numbers.size(), 0.0);
            for (std::size_t m = 0; m < c.size(); ++m)
                if (lines[k].numbers[m].real) c[m] = std::max(c[m], std::abs(lines[k].numbers[m].value));
        }
        for (std::size_t k = i; k < j; ++k) {
            double row = 0.0;
            for (const Number& n : lines[k].numbers)
                if (n.real) row = std::max(row, std::abs(n.value));
            const std::vector<double>& c = column[keys[k - i]];
            for (double cm : c) s[k].push_back(std::max(row, cm));
        }
        i = std::max(j, i + 1);
    }
    return s;
}

std::string sci(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1E", v);
    return b;
}

std::string text_differs(int line, std::string_view a, std::string_view b) {
    return "line " + std::to_string(line) + ": the text differs\n  stored: " + std::string(a) +
           "\n  now:    " + std::string(b);
}

// Same text and same columns: the pieces of text agree but for the blanks
// that pad the number after them, and each number ends where it did.
bool same_layout(const SplitLine& a, const SplitLine& b) {
    if (a.numbers.size() != b.numbers.size()) return false;
    for (std::size_t k = 0; k < a.numbers.size(); ++k)
        if (a.numbers[k].real != b.numbers[k].real || a.numbers[k].end != b.numbers[k].end ||
            without_trailing_blanks(a.text[k]) != without_trailing_blanks(b.text[k]))
            return false;
    return a.text.back() == b.text.back();
}

}  // namespace

SplitLine split_line(std::string_view line) {
    SplitLine out;
    std::size_t text_start = 0, i = 0;
    while (i < line.size()) {
        if (!number_starts(line, i)) {
            ++i;
            continue;
        }
        out.text.push_back(line.substr(text_start, i - text_start));
        Number n;
        i = read_number(line, i, n);
        out.numbers.push_back(n);
        text_start = i;
    }
    out.text.push_back(line.substr(text_start));
    return out;
}

Comparison compare_outputs(std::string_view stored, std::string_view now, const Tolerance& tol) {
    Comparison c;
    const std::vector<std::string_view> la = lines_of(stored), lb = lines_of(now);
    std::vector<SplitLine> a, b;
    for (std::string_view l : la) a.push_back(split_line(l));
    for (std::string_view l : lb) b.push_back(split_line(l));
    const std::vector<std::vector<double>> scale = scales_of(a);

    double worst_share = 0.0;
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int line = static_cast<int>(i) + 1;
        if (la[i] == lb[i]) {
            for (const Number& x : a[i].numbers) c.numbers += x.real;
            continue;
        }
        if (!same_layout(a[i], b[i])) {
            if (c.failure.empty()) c.failure = text_differs(line, la[i], lb[i]);
            return c;
        }
        for (std::size_t k = 0; k < a[i].numbers.size(); ++k) {
            const Number& x = a[i].numbers[k];
            const Number& y = b[i].numbers[k];
            if (!x.real) {
                if (x.text != y.text) {
                    if (c.failure.empty())
                        c.failure = "line " + std::to_string(line) + ": integer " + std::string(x.text) +
                                    " stored, now " + std::string(y.text) + "\n  stored: " + std::string(la[i]) +
                                    "\n  now:    " + std::string(lb[i]);
                    return c;
                }
                continue;
            }
            ++c.numbers;
            if (x.text == y.text) continue;
            ++c.printed_apart;
            const double off = std::abs(x.value - y.value);
            const double unit = std::max(x.unit, y.unit);
            const double mag = std::max(std::abs(x.value), std::abs(y.value));
            const double r = x.digits >= tol.precise_digits ? tol.precise : tol.coarse;
            const double s = scale[i][k];
            const double t = unit + std::max({r * mag, tol.floor * s, tol.zero});

            // What rounding produced (print rounding removed): relative to
            // the value for a number of some size in its line and column,
            // relative to S for a smaller one, and as it is for one that only
            // the absolute floor takes.
            const double past_print = std::max(0.0, off - unit);
            if (past_print > r * mag && past_print > tol.floor * s) {
                c.zero_off = std::max(c.zero_off, past_print);
            } else if (mag >= 1e-3 * s) {
                double& rel = x.digits >= tol.precise_digits ? c.precise_rel : c.coarse_rel;
                if (mag > 0.0) rel = std::max(rel, past_print / mag);
            } else {
                c.floor_share = std::max(c.floor_share, past_print / s);
            }
            if (off / t > worst_share) {
                worst_share = off / t;
                c.worst = {line, std::string(x.text), std::string(y.text), off, t};
            }
            if (off <= t) continue;
            ++c.beyond;
            if (c.failure.empty())
                c.failure = "line " + std::to_string(line) + ": stored " + std::string(x.text) + ", now " +
                            std::string(y.text) + ": apart by " + sci(off) + ", beyond the tolerance " + sci(t) +
                            " (one unit of the last digit " + sci(unit) + " + the largest of " + sci(r) +
                            " of the value, " + sci(tol.floor) + " of " + sci(s) +
                            ", the largest magnitude of its line and column, and " + sci(tol.zero) + ")";
        }
    }
    if (a.size() != b.size() && c.failure.empty()) {
        const std::string_view x = n < la.size() ? la[n] : "<end of file>";
        const std::string_view y = n < lb.size() ? lb[n] : "<end of file>";
        c.failure = "the stored output has " + std::to_string(a.size()) + " lines, the new one " +
                    std::to_string(b.size()) + "; " + text_differs(static_cast<int>(n) + 1, x, y);
    }
    return c;
}

}  // namespace golden
