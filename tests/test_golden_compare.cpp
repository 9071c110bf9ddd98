// The comparison of whole-run outputs: the split of fixed-column lines into
// numbers and text, and which differences it accepts as rounding and which
// it refuses as a change of results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden_compare.hpp"

using golden::compare_outputs;
using golden::split_line;

TEST(GoldenCompare, SplitsFixedColumnLines) {
    struct Case {
        const char* line;
        std::vector<double> values;
        std::vector<bool> real;
        std::vector<int> digits;
    };
    const Case cases[] = {
        // abutting E fields: the sign starts the next number
        {"       7 0.3783995671866E-18-0.1671428571429E-02", {7, 0.3783995671866e-18, -0.1671428571429e-2},
         {false, true, true}, {1, 13, 13}},
        {"-0.13553E-19-0.27105E-19", {-0.13553e-19, -0.27105e-19}, {true, true}, {5, 5}},
        // positive E fields that abut: the exponent has two digits
        {"0.1234E+010.5678E+01", {1.234, 5.678}, {true, true}, {4, 4}},
        // no leading zero, a 1P field, a three-digit exponent without its letter
        {" -.1234E+01   5.29687275645337931479E-03 0.1234-100",
         {-1.234, 5.29687275645337931479e-3, 0.1234e-100}, {true, true, true}, {4, 21, 4}},
        // words: a hyphen before a letter is text, the point of a file name ends a real
        {" *STEP      35 Non-L1   2 Non-L2      4 up  0.6508739E-03  diff.(%) 4.32591E-03",
         {35, 1, 2, 2, 4, 0.6508739e-3, 4.32591e-3}, {false, false, false, false, false, true, true},
         {2, 1, 1, 1, 1, 7, 6}},
        // a sign before a digit belongs to the number, wherever it stands
        {"  D-1  U-2", {-1, -2}, {false, false}, {1, 1}},
        {"file_node 010.dat", {10}, {true}, {2}},
        // an F field before a negative integer is no exponent
        {"   12.345-100", {12.345, -100}, {true, false}, {5, 3}},
        // asterisks of a field too narrow, NaN and Shift-JIS text are text
        {"  ******   NaN \x8c\x76\x8e\x5a\x8e\x9e\x8a\xd4 =  0.0850000000", {0.085}, {true}, {9}},
        {"  0.000000000000000E+00", {0.0}, {true}, {15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const golden::SplitLine s = split_line(c.line);
        ASSERT_EQ(s.numbers.size(), c.values.size());
        ASSERT_EQ(s.text.size(), c.values.size() + 1);
        for (std::size_t k = 0; k < c.values.size(); ++k) {
            EXPECT_DOUBLE_EQ(s.numbers[k].value, c.values[k]) << k;
            EXPECT_EQ(s.numbers[k].real, c.real[k]) << k;
            EXPECT_EQ(s.numbers[k].digits, c.digits[k]) << k;
        }
    }
    // The text and the numbers put back together give the line.
    const std::string line = " * it. no   58 Safety factor  2.2534194E+00  diff.(%)  1.7972466E-01";
    const golden::SplitLine s = split_line(line);
    std::string joined;
    for (std::size_t k = 0; k < s.numbers.size(); ++k)
        joined += std::string(s.text[k]) + std::string(s.numbers[k].text);
    EXPECT_EQ(joined + std::string(s.text.back()), line);
    EXPECT_DOUBLE_EQ(s.numbers[1].unit, 1e-7);
    EXPECT_DOUBLE_EQ(s.numbers[2].unit, 1e-8);
}

// What rounding does is accepted; a change of a formula, a count or the
// text is not. Each case is a small output, stored and new.
TEST(GoldenCompare, AcceptsRoundingAndRefusesChanges) {
    struct Case {
        const char* name;
        const char* stored;
        const char* now;
        bool agree;
    };
    const Case cases[] = {
        {"last digit of a precise number", "  0.5021848121941E-05\n", "  0.5021848121942E-05\n", true},
        {"1e-9 of a precise number", "    0.529687275645338E-02\n", "    0.529687276145338E-02\n", true},
        {"1e-6 of a precise number", "    0.529687275645338E-02\n", "    0.529687805332614E-02\n", false},
        {"1e-5 of an iteration record",
         " *STEP  35 Non-L1  2 Non-L2  4 up  0.6508739E-03  diff.(%) 4.32591E-03\n",
         " *STEP  35 Non-L1  2 Non-L2  4 up  0.6508804E-03  diff.(%) 4.32595E-03\n", true},
        {"1e-3 of an iteration record", " * it. no   87 Load factor  1.1646880E+02  diff.(%)  8.7050341E-04\n",
         " * it. no   87 Load factor  1.1658527E+02  diff.(%)  8.7050341E-04\n", false},
        {"an iteration count", " * it. no   87 Load factor  1.1646880E+02\n",
         " * it. no   88 Load factor  1.1646880E+02\n", false},
        // a value at rounding level beside its neighbours is zero, its sign free
        {"sign flip below the floor", "   1  0.51148E-04-0.17049E-03-0.13553E-19\n",
         "   1  0.51148E-04-0.17049E-03 0.27105E-19\n", true},
        {"noise column of a table", "   7 0.3783995671866E-18-0.1671428571429E-02\n   8 0.1E-18-0.2E-02\n",
         "   7-0.4277560324718E-18-0.1671428571429E-02\n   8 0.1E-18-0.2E-02\n", true},
        {"a small value that is not noise", "   1  0.51148E-04-0.17049E-03-0.13553E-06\n",
         "   1  0.51148E-04-0.17049E-03 0.13553E-06\n", false},
        // the change of an iterate, small beside the largest one of its column
        {"small in its column", " up  0.1000000E+01\n up  0.1721364E-07\n",
         " up  0.1000000E+01\n up  0.1731364E-07\n", true},
        {"a residual alone at rounding level", " * step    3* it. no    2 Residual error  2.1503108E-16\n",
         " * step    3* it. no    2 Residual error  2.2893377E-17\n", true},
        {"a residual alone that changed", " * step    3* it. no    2 Residual error  2.1503108E-06\n",
         " * step    3* it. no    2 Residual error  2.2893377E-07\n", false},
        {"changed text", "   Safety factor\n             0.95580\n", "   Load factor\n             0.95580\n", false},
        {"a blank more inside the text", " diff.(%)  1.0E+00\n", " diff. (%) 1.0E+00\n", false},
        {"a number moved by a column", "  1.5000\n", " 1.5000 \n", false},
        {"stars where a number was", "  1234.567\n", "  ********\n", false},
        {"stars as they were", "  ********\n", "  ********\n", true},
        {"a line more", "  1.0\n", "  1.0\n  2.0\n", false},
        {"Shift-JIS text as it was", "  \x83\xd0" "11  0.1000E+01\n", "  \x83\xd0" "11  0.1001E+01\n", true},
        {"changed Shift-JIS text", "  \x83\xd0" "11  0.1000E+01\n", "  \x83\xd1" "11  0.1000E+01\n", false},
    };
    for (const Case& c : cases) {
        const golden::Comparison r = compare_outputs(c.stored, c.now);
        EXPECT_EQ(r.failure.empty(), c.agree) << c.name << ": " << r.failure;
    }
}

// A failure names the line, both values and the tolerance broken.
TEST(GoldenCompare, FailureNamesLineValuesAndTolerance) {
    const golden::Comparison r = compare_outputs("  x-vel\n    0.529687275645338E-02\n",
                                                 "  x-vel\n    0.529697275645338E-02\n");
    EXPECT_EQ(r.beyond, 1);
    EXPECT_NE(r.failure.find("line 2: stored 0.529687275645338E-02, now 0.529697275645338E-02"), std::string::npos)
        << r.failure;
    EXPECT_NE(r.failure.find("apart by 1.0E-07, beyond the tolerance 5.3E-10"), std::string::npos) << r.failure;

    const golden::Comparison t = compare_outputs(" * it. no   87\n", " * it. no   88\n");
    EXPECT_NE(t.failure.find("line 1: integer 87 stored, now 88"), std::string::npos) << t.failure;
}
