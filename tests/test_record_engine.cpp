// Record engine: writing and reading fixed-column records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include <cmath>
#include <span>

#include "core/stop.hpp"
#include "io/table.hpp"
#include "io/units.hpp"
#include "test_util.hpp"

using geo::rec::Arg;
using geo::rec::Layout;
using geo::rec::Status;
using geo::rec::Units;

namespace {

std::string written(const char* layout, std::initializer_list<Arg> args) {
    testutil::TempDir dir;
    {
        Units u;
        u.open(1, (dir / "out.txt").string(), Status::Replace);
        u[1].write(Layout(layout), args);
    }
    return dir.read("out.txt");
}

struct WriteCase {
    const char* layout;
    std::vector<Arg> args;
    const char* expected;
};

}  // namespace

TEST(RecordEngineWrite, Descriptors) {
    const std::vector<WriteCase> cases = {
        {"(I5)", {42}, "   42\n"},
        {"(I5)", {-42}, "  -42\n"},
        {"(I3)", {12345}, "***\n"},
        {"(I4.3)", {7}, " 007\n"},
        {"(I5.0)", {0}, "     \n"},
        {"(I0)", {-123}, "-123\n"},
        {"(F10.6)", {0.5}, "  0.500000\n"},
        {"(F5.2)", {0.125}, " 0.12\n"},  // ties to even on the exact binary value
        {"(F3.0)", {2.5}, " 2.\n"},
        {"(F4.2)", {0.5}, "0.50\n"},
        {"(F4.2)", {-0.5}, "-.50\n"},    // no room for the zero
        {"(F6.3)", {-0.0001}, "-0.000\n"},
        {"(F10.3)", {1234567.0}, "**********\n"},
        {"(F16.1)", {1.0e7}, "      10000000.0\n"},
        {"(E12.5)", {1234.5}, " 0.12345E+04\n"},
        {"(E12.5)", {-1234.5}, "-0.12345E+04\n"},
        {"(E12.5)", {0.0}, " 0.00000E+00\n"},
        {"(E12.2)", {0.125}, "    0.12E+00\n"},
        {"(E9.2)", {1.0e150}, " 0.10+151\n"},
        {"(E12.5)", {1.0e-150}, " 0.10000-149\n"},
        {"(E8.2)", {1.5}, "0.15E+01\n"},
        {"(E7.2)", {1.5}, ".15E+01\n"},
        {"(E30.10)", {2.0}, "              0.2000000000E+01\n"},
        {"(1PE12.5)", {0.0}, " 0.00000E+00\n"},
        {"(1P,E15.7)", {-0.00123}, " -1.2300000E-03\n"},
        {"(1X,I5,1P,E30.20)", {3, 0.1}, "     3    1.00000000000000005551E-01\n"},
        {"(1P,E12.5,F8.3)", {1.5, 2.5}, " 1.50000E+00  25.000\n"},  // the scale factor multiplies F
        {"(A5)", {"ab"}, "   ab\n"},
        {"(A2)", {"abcd"}, "ab\n"},
        {"(A1,I9)", {"E", 7}, "E        7\n"},
        {"(A,5X,T3,'x',TL2,'y')", {"abcdefg"}, "ayxdefg\n"},  // T and TL move over written text
        {"(I5,'z',3X)", {1}, "    1z\n"},         // trailing blanks are not written
        {"(/,1X,'head')", {}, "\n head\n"},
        {"(3X,'npm',I5,'   nem',I5)", {10, 2}, "   npm   10   nem    2\n"},
    };
    for (const auto& c : cases) {
        testutil::TempDir dir;
        {
            Units u;
            u.open(1, (dir / "o").string(), Status::Replace);
            u[1].write(Layout(c.layout), std::span<const Arg>(c.args));
        }
        EXPECT_EQ(dir.read("o"), c.expected) << c.layout;
    }
}

TEST(RecordEngineWrite, RepeatsGroupsAndReversion) {
    EXPECT_EQ(written("(3I3)", {1, 2, 3, 4, 5, 6, 7}), "  1  2  3\n  4  5  6\n  7\n");
    // Reversion goes back to the last top-level group with its repeat count.
    EXPECT_EQ(written("('a',2(I2,'b'),'c')", {1, 2, 3, 4, 5}), "a 1b 2bc\n 3b 4bc\n 5b\n");
    // Arrays expand into the list; ten per line, the last line shorter.
    std::vector<int> v(13);
    for (int i = 0; i < 13; ++i) v[i] = i + 1;
    EXPECT_EQ(written("(3X,10I5)", {v}),
              "       1    2    3    4    5    6    7    8    9   10\n      11   12   13\n");
    EXPECT_EQ(written("(2(1X,F4.1))", {1.0, 2.0}), "  1.0  2.0\n");
}

TEST(RecordEngineWrite, ListDirectedAndShiftJis) {
    testutil::TempDir dir;
    {
        Units u;
        u.open(1, (dir / "o").string(), Status::Replace);
        u[1].list({-4});
        // The elapsed-time line: literals in Shift-JIS, widths counting bytes.
        u[1].write(Layout("(1X,'\x8C\x76\x8E\x5A\x8E\x9E\x8A\xD4 =',F20.10,3X,'\x5B\x95\x62\x5D')"), {1.5});
    }
    EXPECT_EQ(dir.read("o"), "          -4\n \x8C\x76\x8E\x5A\x8E\x9E\x8A\xD4 =        1.5000000000   \x5B\x95\x62\x5D\n");
}

TEST(RecordEngineWrite, UnopenedUnitGoesToDefaultFile) {
    testutil::TempDir dir;
    auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);
    {
        Units u;
        u[13].write(Layout("(1X,'seepage')"));
    }
    std::filesystem::current_path(cwd);
    EXPECT_EQ(dir.read("fort.13"), " seepage\n");
}

// A rewound file is rewritten in place: it keeps its old records until the
// new ones are written out, and holds only the new ones then (a file of a
// count is never empty on disk).
TEST(RecordEngineWrite, RewindStartsTheFileAnew) {
    testutil::TempDir dir;
    {
        Units u;
        u.open(10, (dir / "AVS2.inp").string(), Status::Replace);
        u[10].write(Layout("(A)"), {"# AVS"});
        u[10].write(Layout("(A)"), {"old"});
        u[10].rewind();
        u[10].write(Layout("(A)"), {"new"});
        EXPECT_EQ(dir.read("AVS2.inp"), "# AVS\nold\n");
        u[10].flush();
        EXPECT_EQ(dir.read("AVS2.inp"), "new\n");
        u[10].write(Layout("(A)"), {"and more"});
    }
    EXPECT_EQ(dir.read("AVS2.inp"), "new\nand more\n");
}

// A value that does not show in its field is reported once per file and
// field on standard error, with the record it is first in: the same record
// whether the rows are written one by one or as a table formatted in
// blocks on several threads. Asterisks are warnings; "NaN" and "Infinity"
// are lost results that the run's end reports.
TEST(RecordEngineWrite, ValuesThatDoNotShowAreReportedOncePerField) {
    testutil::TempDir dir;
    Units u;
    u.open(1, (dir / "out").string(), Status::Replace);
    static const Layout kHead("(A)");
    static const Layout kRow("(I5,1X,F8.3)");
    static const Layout kNamed("(I5,1X,F8.3)", {"node number", "x coordinate"});
    testing::internal::CaptureStderr();
    u[1].write(kHead, {"rows"});
    // Rows 1500 on do not fit F8.3; the table spans three blocks of rows.
    geo::rec::write_table(u[1], nullptr, 3000, [](long i, std::string& out, std::string&) {
        geo::rec::format_records(out, kRow, {i, i < 1500 ? 1.0 : 123456.0});
    });
    u[1].write(kRow, {3001, 1.0e6});                // the same field: counted
    u[1].write(kNamed, {3002, -1.0e6});             // another layout: its own report, by name
    testing::internal::CaptureStdout();
    u.console().write(kRow, {1, 1.0e9});            // the console is not a result file
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "    1 ********\n");
    const std::string stars = testing::internal::GetCapturedStderr();
    EXPECT_EQ(u.non_finite_summary(), "");
    const auto lines = testutil::lines_of(stars);
    ASSERT_EQ(lines.size(), 2u) << stars;
    EXPECT_NE(lines[0].find("/out\", record 1501, columns 7-14: the value 123456 is too wide for its field "
                            "F8.3 and is written as asterisks (record layout (I5,1X,F8.3))"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("record 3003, columns 7-14: the x coordinate, -1000000, is too wide"), std::string::npos)
        << lines[1];

    testing::internal::CaptureStderr();
    static const Layout kReal("(E12.5)");
    u[1].write(kReal, {std::nan("")});
    u[1].write(kReal, {HUGE_VAL});
    const std::string nan = testing::internal::GetCapturedStderr();
    EXPECT_NE(nan.find("record 3004, columns 1-12: the value is not a finite number and is written as \"NaN\""),
              std::string::npos)
        << nan;
    EXPECT_EQ(testutil::lines_of(nan).size(), 1u) << nan;
    const std::string summary = u.non_finite_summary();
    EXPECT_NE(summary.find("the run wrote 2 values that are not finite numbers"), std::string::npos) << summary;
    EXPECT_NE(summary.find("/out\" value (columns 1-12): 2 values"), std::string::npos) << summary;
    u.close_all();
    const auto file = testutil::lines_of(dir.read("out"));
    ASSERT_EQ(file.size(), 3005u);
    EXPECT_EQ(file[1500], " 1500 ********");
}

// A unit whose file refused a write keeps that failure: the run stops at
// once (status 1), later writes and flushes stop it again, and the stop
// path reports a failure only once.
TEST(RecordEngineWrite, AFailedWriteIsKeptAndReportedOnce) {
    testutil::TempDir dir;
    testutil::fs::create_symlink("/dev/full", dir / "full");
    static const Layout kText("(A)");
    const std::string msg = "\" (unit 3): No space left on device";
    {
        Units u;
        u.open(3, (dir / "full").string(), Status::Unknown);
        u.open(4, (dir / "ok").string(), Status::Replace);
        u[3].write(kText, {"lost"});
        u[4].write(kText, {"kept"});
        try {
            u.flush_all();
            FAIL() << "a write to a full device succeeded";
        } catch (const geo::RunStop& s) {
            EXPECT_EQ(s.status(), 1);
            EXPECT_NE(std::string(s.what()).find(msg), std::string::npos) << s.what();
        }
        EXPECT_TRUE(u[3].failed());
        EXPECT_THROW(u[3].write(kText, {"more"}), geo::RunStop);
        EXPECT_THROW(u[3].flush(), geo::RunStop);
        // Reported already: the stop path closes the rest and has nothing to add.
        EXPECT_EQ(u.close_after_stop(), std::vector<std::string>{});
        EXPECT_EQ(dir.read("ok"), "kept\n");
    }
    {
        // A failure that no write has reported yet (a held console-like
        // unit writes out when released, without throwing) comes back from
        // the stop path.
        Units u;
        u.open(3, (dir / "full").string(), Status::Unknown);
        u[3].write(kText, {"lost"});
        const std::vector<std::string> failures = u.close_after_stop();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_NE(failures[0].find(msg), std::string::npos) << failures[0];
    }
}

TEST(RecordEngineRead, FieldsByColumns) {
    testutil::TempDir dir;
    dir.write("in",
              "   10    3\n"                          // I5,I5
              "  1 5     15.       15\n"              // I5 with a blank inside, F10.0, F10.0 (point / no point)
              "E                  15\n"              // A1 flag, F20.10 without a point
              "  2.5E+01 -1.5D-1  3.0-2\n"           // exponents: E, D and a bare sign
              "   7\r\n"                                 // short record, Windows line end
              "         1         2         3  4\n");  // characters after the last field ignored
    Units u;
    u.open(5, (dir / "in").string(), Status::Old);
    int a = -1, b = -1;
    u[5].read(Layout("(2I5)"), {a, b});
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 3);
    int c = 0;
    double x = 0, y = 0;
    u[5].read(Layout("(I5,2F10.0)"), {c, x, y});
    EXPECT_EQ(c, 15);
    EXPECT_DOUBLE_EQ(x, 15.0);
    EXPECT_DOUBLE_EQ(y, 15.0);
    char flag = ' ';
    double z = 0;
    u[5].read(Layout("(A1,F20.10)"), {flag, z});
    EXPECT_EQ(flag, 'E');
    EXPECT_DOUBLE_EQ(z, 15e-10);
    double e1 = 0, e2 = 0, e3 = 0;
    u[5].read(Layout("(F9.0,F8.0,F7.0)"), {e1, e2, e3});
    EXPECT_DOUBLE_EQ(e1, 25.0);
    EXPECT_DOUBLE_EQ(e2, -0.15);
    EXPECT_DOUBLE_EQ(e3, 0.03);
    int p = -1, q = -1;
    double r = -1;
    u[5].read(Layout("(I4,I5,F10.0)"), {p, q, r});
    EXPECT_EQ(p, 7);
    EXPECT_EQ(q, 0);
    EXPECT_EQ(r, 0.0);
    int v[3] = {0, 0, 0};
    u[5].read(Layout("(3I10)"), {std::span<int>(v)});
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[2], 3);
    EXPECT_EQ(u[5].record_no(), 6);
}

TEST(RecordEngineRead, ScaleFactorAppliesOnlyWithoutExponent) {
    testutil::TempDir dir;
    // The velocity-list layout: the second value has no exponent, so 1P divides it by ten.
    dir.write("in", "     1    1.00000000000000000000E-01\n     2                          2.5\n");
    Units u;
    u.open(6, (dir / "in").string(), Status::Old);
    int n = 0;
    double v = 0;
    u[6].read(Layout("(1X,I5,1P,E30.20)"), {n, v});
    EXPECT_DOUBLE_EQ(v, 0.1);
    u[6].read(Layout("(1X,I5,1P,E30.20)"), {n, v});
    EXPECT_DOUBLE_EQ(v, 0.25);
}

TEST(RecordEngineRead, ErrorsNameFileRecordAndColumns) {
    testutil::TempDir dir;
    dir.write("2dyouso.dat", "    1   x2\n");
    Units u;
    u.open(5, (dir / "2dyouso.dat").string(), Status::Old);
    u[5].set_context("the header");
    int a = 0, b = 0;
    try {
        u[5].read(Layout("(2I5)"), {a, b});
        FAIL() << "malformed number accepted";
    } catch (const geo::RunStop& s) {
        EXPECT_NE(s.status(), 0);
        std::string m = s.what();
        EXPECT_NE(m.find("2dyouso.dat\", record 1, columns 6-10"), std::string::npos) << m;
        EXPECT_NE(m.find("\"   x2\""), std::string::npos) << m;
        EXPECT_NE(m.find("I5"), std::string::npos) << m;
    }
    try {
        u[5].read(Layout("(2I5)"), {a, b});
        FAIL() << "end of file not reported";
    } catch (const geo::RunStop& s) {
        std::string m = s.what();
        EXPECT_NE(m.find("end of file"), std::string::npos) << m;
        EXPECT_NE(m.find("the header"), std::string::npos) << m;
    }
    EXPECT_THROW(u.open(6, (dir / "missing.dat").string(), Status::Old), geo::RunStop);
}

// A file opened in part (the model file until its header counts give its
// bound): its first records read from the first part; the bound then loads
// the rest, whose records read on in order, or refuses a file larger than
// it without reading more.
TEST(RecordEngineRead, FileReadInPartUntilItsBound) {
    testutil::TempDir dir;
    std::string text;
    const int records = 300000;  // 11 bytes each: 3.3 MB, beyond the first part of 1 MiB
    for (int k = 1; k <= records; ++k) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%10d\n", k);
        text += buf;
    }
    dir.write("in", text);
    for (const bool fits : {true, false}) {
        Units u;
        u.open(5, (dir / "in").string(), Status::Old, geo::rec::InputLimit{.bytes = 0, .why = {}, .later = true});
        int v = 0;
        u[5].read(Layout("(I10)"), {v});
        EXPECT_EQ(v, 1);
        const std::uint64_t bound = fits ? text.size() : text.size() - 1;
        if (!fits) {
            try {
                u[5].limit_input({bound, "its counts give it 299999 records"});
                FAIL() << "a file beyond its bound was read";
            } catch (const geo::RunStop& s) {
                EXPECT_EQ(s.status(), 2);
                EXPECT_NE(std::string(s.what()).find("is too large: it holds 3.1 MiB, while its counts give it 299999 "
                                                     "records, at most 3.1 MiB with room for notes"),
                          std::string::npos)
                    << s.what();
            }
            continue;
        }
        u[5].limit_input({bound, "its counts give it 300000 records"});
        for (int k = 2; k <= records; ++k) u[5].read(Layout("(I10)"), {v});
        EXPECT_EQ(v, records);
        EXPECT_EQ(u[5].unread_records(), 0);
    }
}

// Fields that read as numbers but cannot be used, and tabs among fixed
// columns, are rejected by the reader with file, record and column.
TEST(RecordEngineRead, OverflowAndTabsAreRejected) {
    struct Case {
        const char* record;
        const char* layout;
        bool real;
        const char* expect;  // empty: accepted
    };
    const Case cases[] = {
        {"     1e999", "(F10.0)", true, "columns 1-10: \"     1e999\""},
        {"   -1.0D400", "(E11.3)", true, "infinite"},
        {"    1e-400", "(F10.0)", true, ""},           // underflow reads as 0
        {"      1e30", "(F10.0)", false, "columns 1-10"},  // a real field into an integer
        {"  \t  12", "(I6)", false, "column 3: a tab character"},
        {"12\t", "(I2)", false, ""},                  // after the last field: ignored
        {"E\t 12", "(A1,I4)", false, "column 2: a tab"},
        {"\tfree text", "(A)", false, ""},            // text is taken as it stands
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        testutil::TempDir dir;
        dir.write("in", std::string(c.record) + "\n");
        Units u;
        u.open(5, (dir / "in").string(), Status::Old);
        double x = -1;
        int i = -1;
        char flag = ' ';
        std::string text;
        try {
            const std::string lay = c.layout;
            if (lay == "(A1,I4)") u[5].read(Layout(c.layout), {flag, i});
            else if (lay == "(A)") u[5].read(Layout(c.layout), {text});
            else if (c.real) u[5].read(Layout(c.layout), {x});
            else u[5].read(Layout(c.layout), {i});
            EXPECT_STREQ(c.expect, "") << "accepted";
        } catch (const geo::RunStop& s) {
            EXPECT_EQ(s.status(), 2);
            EXPECT_NE(std::string(c.expect), "") << s.what();
            EXPECT_NE(std::string(s.what()).find(c.expect), std::string::npos) << s.what();
            EXPECT_NE(std::string(s.what()).find("/in\", record 1"), std::string::npos) << s.what();
        }
    }
}

TEST(RecordEngineRead, PrintableEscapesControlAndBinaryBytes) {
    EXPECT_EQ(geo::rec::printable(std::string("a\tb\r\x01\x1b\x7f\xff z", 10)), "a\\tb\\r\\x01\\x1B\\x7F\\xFF z");
}

// A real without a decimal point in a field with decimals reads its last d
// digits as decimals, as stored files rely on; where that changes the value
// one warning per kind of record and columns goes to standard error, with
// the file, record, title, columns, text and the value read.
TEST(RecordEngineRead, ImpliedDecimalsAreReadAndReportedOncePerField) {
    struct Case {
        const char* field;  // an F15.5 field
        double value;
        bool warned;
    };
    const Case cases[] = {
        {"          20000", 0.2, true},      // the forgotten point: E = 20000 reads 0.2
        {"          2E+04", 0.2, true},      // an exponent does not make up for the point
        {"      20000.000", 20000.0, false},
        {"        2.0E+04", 20000.0, false},
        {"              0", 0.0, false},     // zero stays zero
        {"          00000", 0.0, false},
        {"               ", 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        testutil::TempDir dir;
        dir.write("2dyouso.dat", std::string("     1") + c.field + "\n");
        Units u;
        u.open(5, (dir / "2dyouso.dat").string(), Status::Old);
        u[5].set_context("the material list");
        int m = 0;
        double e = -1.0;
        testing::internal::CaptureStderr();
        u[5].read(Layout("(I6,F15.5)"), {m, e});
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_DOUBLE_EQ(e, c.value);
        if (!c.warned) {
            EXPECT_EQ(err, "");
            continue;
        }
        EXPECT_NE(err.find("warning: \"" + (dir / "2dyouso.dat").string() +
                           "\", record 1 (the material list), columns 7-21: \"" + c.field + "\""),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find("F15.5 field takes its last 5 digits as decimals and reads 0.2 "
                           "(with a decimal point it would read 20000)"),
                  std::string::npos)
            << err;
    }

    // Once per kind of record (its title and layout) and columns: three
    // records of one list with the same slip in two fields give two lines,
    // the same slip in another list one more.
    testutil::TempDir dir;
    dir.write("in", "      1     2\n      3     4\n      5     6\n      7    8.\n");
    Units u;
    u.open(5, (dir / "in").string(), Status::Old);
    double a = 0, b = 0;
    testing::internal::CaptureStderr();
    u[5].set_context("the node list");
    for (int r = 0; r < 3; ++r) u[5].read(Layout("(2F7.1)"), {a, b});
    u[5].set_context("the beam node list");
    u[5].read(Layout("(2F7.1)"), {a, b});
    const auto lines = testutil::lines_of(testing::internal::GetCapturedStderr());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("record 1 (the node list), columns 1-7"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("record 1 (the node list), columns 8-14"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("record 4 (the beam node list), columns 1-7"), std::string::npos) << lines[2];
    EXPECT_DOUBLE_EQ(a, 0.7);
    EXPECT_DOUBLE_EQ(b, 8.0);
}
