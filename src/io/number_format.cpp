#include "io/number_format.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace geo::rec {

namespace {

bool stars(std::string& out, int w) {
    out.append(static_cast<std::size_t>(w), '*');
    return false;
}

// Right-aligned in w columns; false (asterisks) when it does not fit.
bool right(std::string& out, const char* s, std::size_t n, int w) {
    if (static_cast<int>(n) > w) return stars(out, w);
    out.append(static_cast<std::size_t>(w) - n, ' ');
    out.append(s, n);
    return true;
}

// "NaN" or "Infinity" (as far as the width allows) for a value that is not
// finite; false for a finite value, which the caller formats.
bool special(std::string& out, double v, int w) {
    if (std::isnan(v)) {
        if (w < 3) stars(out, w); else right(out, "NaN", 3, w);
        return true;
    }
    if (std::isinf(v)) {
        const char* s = v > 0 ? (w >= 8 ? "Infinity" : "Inf") : (w >= 9 ? "-Infinity" : "-Inf");
        right(out, s, std::strlen(s), w);
        return true;
    }
    return false;
}

}  // namespace

bool format_int(std::string& out, long long v, int w, int m) {
    char buf[48];
    char* p = buf + sizeof buf;
    unsigned long long a = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    int nd = 0;
    if (!(a == 0 && m == 0)) {
        do { *--p = static_cast<char>('0' + a % 10); a /= 10; ++nd; } while (a);
    }
    if (m > 0 && m <= 30) while (nd < m) { *--p = '0'; ++nd; }
    if (v < 0) *--p = '-';
    std::size_t n = static_cast<std::size_t>(buf + sizeof buf - p);
    if (w == 0) { out.append(p, n); return true; }
    return right(out, p, n, w);
}

bool format_fixed(std::string& out, double v, int w, int d, int scale) {
    if (special(out, v, w)) return false;
    if (scale != 0) v *= std::pow(10.0, scale);
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf - 2, v, std::chars_format::fixed, d);
    if (r.ec != std::errc()) return stars(out, w);
    char* end = r.ptr;
    if (d == 0) *end++ = '.';
    char* s = buf;
    std::size_t n = static_cast<std::size_t>(end - s);
    if (static_cast<int>(n) > w) {
        // The zero before the point is optional: drop it when there is no room.
        if (s[0] == '0' && n > 1 && s[1] == '.') { ++s; --n; }
        else if (s[0] == '-' && n > 2 && s[1] == '0' && s[2] == '.') { s[1] = '-'; ++s; --n; }
    }
    return right(out, s, n, w);
}

bool format_exp(std::string& out, double v, int w, int d, int scale) {
    if (special(out, v, w)) return false;
    // Significant digits: d with no scale factor (0.ddd), d+1 with 1P (d.ddd).
    int sig = scale > 0 ? d + 1 : d;
    if (sig < 1) sig = 1;
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific, sig - 1);
    if (r.ec != std::errc()) return stars(out, w);
    *r.ptr = '\0';  // to_chars does not terminate; the exponent is parsed below
    const char* p = buf;
    bool neg = false;
    if (*p == '-') { neg = true; ++p; }
    char digits[48];
    int nd = 0;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.') digits[nd++] = *p;
    // value = d0.d1d2... x 10^exp10; the exponent as to_chars writes it: e, sign, digits
    int exp10 = 0;
    const char* q = p + 1;
    const bool eneg = *q == '-';
    if (*q == '-' || *q == '+') ++q;
    for (; q < r.ptr; ++q) exp10 = exp10 * 10 + (*q - '0');
    if (eneg) exp10 = -exp10;
    bool zero = (v == 0.0);
    int shown;  // exponent as written
    char mant[64];
    int mn = 0;
    if (scale > 0) {
        int k = scale;  // k digits before the point
        // digits before the point: the first k digits (only k = 1 occurs in practice)
        for (int i = 0; i < k && i < nd; ++i) mant[mn++] = digits[i];
        mant[mn++] = '.';
        for (int i = k; i < nd; ++i) mant[mn++] = digits[i];
        shown = zero ? 0 : exp10 - (k - 1);
    } else {
        mant[mn++] = '0';
        mant[mn++] = '.';
        for (int i = 0; i < nd; ++i) mant[mn++] = digits[i];
        shown = zero ? 0 : exp10 + 1;
    }
    char ex[8];
    int en = 0;
    int ae = shown < 0 ? -shown : shown;
    if (ae <= 99) {
        ex[en++] = 'E';
        ex[en++] = shown < 0 ? '-' : '+';
        ex[en++] = static_cast<char>('0' + ae / 10);
        ex[en++] = static_cast<char>('0' + ae % 10);
    } else if (ae <= 999) {
        ex[en++] = shown < 0 ? '-' : '+';
        ex[en++] = static_cast<char>('0' + ae / 100);
        ex[en++] = static_cast<char>('0' + (ae / 10) % 10);
        ex[en++] = static_cast<char>('0' + ae % 10);
    } else {
        return stars(out, w);
    }
    char res[160];
    int rn = 0;
    if (neg) res[rn++] = '-';
    const char* ms = mant;
    int msn = mn;
    int total = rn + msn + en;
    if (total > w && scale <= 0 && ms[0] == '0') { ++ms; --msn; total--; }
    std::memcpy(res + rn, ms, static_cast<std::size_t>(msn));
    rn += msn;
    std::memcpy(res + rn, ex, static_cast<std::size_t>(en));
    rn += en;
    return right(out, res, static_cast<std::size_t>(rn), w);
}

}  // namespace geo::rec
