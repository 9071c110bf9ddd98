// Comparison of a stored whole-run output with a new one, as numerical codes
// compare their outputs across machines: the text between the numbers must be
// the same, and each number must agree with the stored one within a tolerance
// that the processor's rounding cannot exceed.
//
// Why a tolerance: the BLAS picks its kernels by processor, and kernels of
// different generations round the last bits differently. A well-conditioned
// result (a displacement, a velocity) then differs in its 12th digit; an
// iteration that settles slowly carries that rounding into its factor and its
// stresses a little further; and a change between two iterates (the "up" and
// "diff.(%)" of the iteration records) or a value that is zero beside its
// neighbours (1e-19 beside 1e-4) keeps only rounding. tests/golden/README.md
// gives the deviations each kernel family produced and the margins.
//
// The rules, for a stored number a and a new number b:
//   - integers (counts, node, step and iteration numbers) are equal;
//   - reals agree when |a - b| <= u + max(r |a|, f S, z), with
//       u  one unit in the last printed digit (two prints of nearly the same
//          value may round to neighbouring last digits),
//       r  1e-7 for a number shown to 10 or more significant digits (the
//          solution as computed: displacements, velocities, histories, the
//          restart list), 1e-4 for fewer digits (summaries and iteration
//          records, whose last digits carry the rounding of the iteration),
//       S  the largest magnitude on the same line and in the same column of
//          its table (the lines of the same layout between two lines without
//          a real number), in the stored output,
//       f  1e-8: a value smaller than that beside its neighbours is zero, and
//          its sign is free,
//       z  1e-13: the floor of a value that has no neighbours (the residual
//          of an iteration with nothing left to change);
//   - the text around the numbers is the same, except for the blanks that
//     pad a right-aligned number (a sign or a leading zero comes or goes),
//     and each number ends in the same column.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace golden {

// A number as printed.
struct Number {
    bool real = false;       // a point or an exponent: a real; else an integer
    std::string_view text;   // as printed, sign included
    std::size_t end = 0;     // column just after its last character
    double value = 0.0;
    double unit = 1.0;       // one unit in the last printed digit
    int digits = 0;          // significant digits shown (leading zeros aside)
};

// A line split into numbers and the text around them: text[k] comes before
// numbers[k], text.back() after the last number.
struct SplitLine {
    std::vector<std::string_view> text;
    std::vector<Number> numbers;
};

// Splits a line of fixed-column output. A number is an optional sign, digits
// with an optional point (or a point and digits), and for a real an optional
// exponent "E+dd" (or, past 99, "+ddd" without the letter after a mantissa of
// one digit at most before the point, as E fields write it). The sign
// belongs to the number, so numbers that abut split where the next sign
// starts ("-0.13553E-19-0.27105E-19"). Everything else is text: letters,
// blanks, asterisks of a field too narrow, and Shift-JIS bytes (the second
// byte of a Shift-JIS character is never a digit, a sign or a point).
SplitLine split_line(std::string_view line);

struct Tolerance {
    double precise = 1e-7;    // relative, numbers shown to precise_digits or more
    int precise_digits = 10;
    double coarse = 1e-4;     // relative, numbers shown to fewer digits
    double floor = 1e-8;      // times the largest magnitude of the line and column
    double zero = 1e-13;      // absolute
};

// One number pair, where it is and how far apart.
struct Deviation {
    int line = 0;
    std::string stored, now;
    double off = 0.0;         // |a - b|
    double tolerance = 0.0;
};

struct Comparison {
    std::string failure;      // the first difference beyond tolerance; empty when the outputs agree
    int numbers = 0;          // real numbers compared
    int printed_apart = 0;    // of those, printed differently
    int beyond = 0;           // of those, beyond their tolerance
    Deviation worst;          // the largest share of its tolerance
    // What rounding produced, for choosing the tolerances (print rounding
    // removed): the largest relative deviation of the numbers of at least
    // 1e-3 S (shown to 10 digits or more, and fewer); the largest deviation
    // as a share of S of the smaller ones; the largest deviation of a number
    // that only the absolute floor can take.
    double precise_rel = 0.0, coarse_rel = 0.0, floor_share = 0.0, zero_off = 0.0;
};

// Compares two outputs line by line (the elapsed-time line is the caller's to
// mask). `failure` names the line, both values and the tolerance broken.
Comparison compare_outputs(std::string_view stored, std::string_view now, const Tolerance& tol = {});

}  // namespace golden
