// End-to-end runs of the program on small model files: the echo of the model
// header, conditions and parameters, the elapsed-time lines and the stops on
// bad input.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "test_util.hpp"

namespace {

std::string blank10() { return "    0    0    0    0    0    0    0    0    0    0\n"; }

// A one-element model under gravity. `head`, `steps`, `sd` and `tail` can be
// replaced to make the error cases.
struct ModelText {
    std::string head =
        "    4    1    3    1    0    0\n"
        "    0    0\n"
        "    0    0\n"
        "    0    0    0    0    0\n"
        "    0         2\n"
        "    2    0    5\n";
    std::string steps = "         1\nE        2\n";
    std::string conditions = "    1    1    1    0    0    0    0    0    0    0\n" + blank10() + blank10();
    std::string main_params =
        "       0.5   0.00001       0.5    0.0001 10000000.       0.1        30       1.5    2\n";
    std::string rest =
        "      0.01       1.0       0.0       1.4     0.001       0.1\n"
        "       0.5         3\n";
    std::string sd =
        "     1  3                 10.                  0.                  0.                  0.\n"
        "E    1  1                  15                  0.                  0.                  0.\n";
    std::string lists = "    1\n    3\n";
    std::string ipar = "  1  0  0  0  0  0  0  0  0  0  0  1  2\n";
    std::string continuum =
        "E    1     100000.            0.3       30.       30.            10.       18.\n"
        "E    1    1    2    3    4     1\n"
        "     1            0.             0.\n"
        "     2            1.             0.\n"
        "     3            1.             1.\n"
        "E    4            0.             1.\n"
        "     1    1    1\n"
        "E    2    0    1\n";
    std::string text() const { return head + steps + conditions + main_params + rest + sd + lists + ipar + continuum; }
};

std::string expected_echo() {
    std::string s;
    s += " ======================\n = OUTPUT STEP NUMBER =\n ======================\n";
    s += "         1\nE        2\n";
    s += "\n =====================\n = MODEL INFORMATION =\n =====================\n";
    s += "\n [Model data]\n   npm    4   nem    1   nbm    3\n";
    s += "\n [Analysis condition]\n";
    s += "   --1.Analysis--\n       Elastic analysis\n";
    s += "\n   --2.Field function--\n       Drucker-Prager\n";
    s += "\n   --3.Gravty--\n       Yes\n";
    s += "\n   --4.Force--\n       No\n";
    s += "\n   --5.Discontinuous line--\n       No\n";
    s += "\n   --6.Water--\n       No\n";
    s += "\n   --7.Edge resistance force--\n       No\n";
    s += "\n   --8.Beam--\n       No\n";
    s += "\n   --9.Beam force--\n       No\n";
    s += "\n   --10.Insertion interval of beam--\n        No\n";
    s += "\n   --11.Initial velocity input--\n        Using Elastic analysis result\n";
    s += "\n   --12.Earth quake--\n        No\n";
    s += "\n   --13.Input relationship of Force and Time--\n        No\n";
    s += "\n   --14.Strength down--\n        No\n";
    s += "\n   --15.Non-associated flow rule --\n        No\n";
    s += "\n\n   --16 ~ 30 is blank --\n";
    s += "\n   ----MAIN PARAMETER----\n";
    s += "   Kasoku coefficient    0.500000\n";
    s += "   Norm of strain rate   0.0000100000\n";
    s += "   Safety factor rate    0.500000\n";
    s += "   Norm of discon line   0.000100\n";
    s += "   Penalty                  10000000.0\n";
    s += "   Non-linear converge   0.100000\n";
    s += "   Inclination          30.00000\n";
    s += "   High order coe. n     1.500\n";
    s += "   Gauus point           2\n";
    s += "\n   ----Deformation information----\n";
    s += "   Time change           0.010000\n";
    s += "   End time               1.000\n";
    s += "   Force dot             0.000000\n";
    s += "   Wilson-shita          1.400\n";
    s += "   Coordinate converge   0.00100000\n";
    s += "   Allow dis max value    0.10000E+00\n";
    s += "\n   ----Segmentation of element information----\n";
    s += "   ElementRe (Node add)  0.50000000\n";
    s += "   Division times        3\n";
    s += "\n   ----STRENGTH DOWN PARAMETER----\n";
    s += "   -Material-      1\n";
    auto four = [](const char* a) {
        return std::string("     Coefficient a     ") + a + "\n" +
               "     Coefficient b             0.0000000000\n"
               "     Coefficient c             0.0000000000\n"
               "     Residual                  0.0000000000\n";
    };
    s += "   Angle shear resistance degrees\n" + four("        0.0000000015");  // "15" without a point
    s += "   Angle shear resistance degrees(potential)\n" + four("        0.0000000000");
    s += "   Cohesion\n" + four("       10.0000000000");
    s += "\n";
    s += "\n   ----Output node----\n       1    3\n";
    s += "\n   ----Pardiso parameter----\n";
    s += "       1    0    0    0    0    0    0    0    0    0\n";
    s += "       0    1    2\n";
    return s;
}

}  // namespace

TEST(MainRun, EchoOfHeaderConditionsAndParametersIsByteExact) {
    testutil::TempDir dir;
    dir.write("2dyouso.dat", ModelText{}.text());
    auto r = testutil::run_program(dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string result = dir.read("result.d");
    std::string expect = expected_echo();
    ASSERT_GE(result.size(), expect.size());
    EXPECT_EQ(result.substr(0, expect.size()), expect);
    // The "15" without a point reads as 15e-10, as it always did, and says so.
    EXPECT_EQ(r.err,
              "warning: \"2dyouso.dat\", record 16 (the strength-down table), columns 10-29: \"                  15\" "
              "has no decimal point, so the F20.10 field takes its last 10 digits as decimals and reads 1.5e-09 "
              "(with a decimal point it would read 15); reported once for these columns of this kind of record\n");

    // The elapsed time closes both the console and the listing, each after an
    // empty record, with the Shift-JIS literals: 1X, literal, F20.10, 3X, literal.
    auto ends_with_elapsed = [](const std::string& text) {
        const std::string head = "\n \x8C\x76\x8E\x5A\x8E\x9E\x8A\xD4 =";
        const std::string tail = "   \x5B\x95\x62\x5D\n";
        const std::size_t n = head.size() + 20 + tail.size();
        if (text.size() < n) return false;
        // the empty record before the line
        if (text.size() > n && text[text.size() - n - 1] != '\n') return false;
        std::string end = text.substr(text.size() - n);
        if (end.compare(0, head.size(), head) != 0 || end.compare(end.size() - tail.size(), tail.size(), tail) != 0)
            return false;
        std::string field = end.substr(head.size(), 20);
        return std::regex_match(field, std::regex(" *[0-9]+\\.[0-9]{10}"));
    };
    EXPECT_TRUE(ends_with_elapsed(result));
    EXPECT_TRUE(ends_with_elapsed(r.out)) << r.out;
}

TEST(MainRun, StrengthDownWarningWhenLastRecordIsNotTheLastMaterial) {
    ModelText m;
    m.head = "    4    1    3    2    0    0\n    0    0\n    0    0\n    0    0    0    0    0\n"
             "    0         2\n    2    0    5\n";
    m.sd = "     2  1                 30.                  0.                  0.                  0.\n"
           "E    1  1                 30.                  0.                  0.                  0.\n";
    m.continuum.replace(0, 1, " ");
    m.continuum.insert(m.continuum.find("E    1    1"),
                       "E    2     100000.            0.3       30.       30.            10.       18.\n");
    testutil::TempDir dir;
    dir.write("2dyouso.dat", m.text());
    auto r = testutil::run_program(dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Strain soft parameter is not correct\n"), std::string::npos);
    EXPECT_NE(dir.read("result.d").find("\nStrain soft parameter is not correct\n"), std::string::npos);
}

TEST(MainRun, BadInputStopsWithAClearMessage) {
    struct Case {
        const char* name;
        void (*edit)(ModelText&);
        std::vector<std::string> words;  // all must appear on standard error
    };
    const std::vector<Case> cases = {
        {"malformed header", [](ModelText& m) { m.head.replace(5, 5, "   x1"); },
         {"2dyouso.dat", "record 1", "columns 6-10", "x1"}},
        {"end of file in the parameters",
         [](ModelText& m) { m.rest.clear(); m.sd.clear(); m.lists.clear(); m.ipar.clear(); m.continuum.clear(); },
         {"end of file", "Deformation information"}},
        {"strength-down material out of range",
         [](ModelText& m) { m.sd.replace(m.sd.find("E    1  1"), 9, "E    7  1"); },
         {"record 16", "material 7"}},
        {"strength-down kind out of range",
         [](ModelText& m) { m.sd.replace(m.sd.find("E    1  1"), 9, "E    1  4"); },
         {"kind 4"}},
        {"more output steps than nstep", [](ModelText& m) { m.steps = "         1\n         2\nE        3\n"; },
         {"output-step list", "nstep = 2"}},
        {"output steps not ascending", [](ModelText& m) { m.steps = "         2\nE        2\n"; },
         {"ascending"}},
        {"Gauss points", [](ModelText& m) { m.main_params.replace(80, 5, "    4"); }, {"Gauus point", "1, 2 or 3"}},
        {"line ends of a carriage return alone",
         [](ModelText& m) {
             for (std::string* t : {&m.head, &m.steps, &m.conditions, &m.main_params, &m.rest, &m.sd, &m.lists,
                                    &m.ipar, &m.continuum})
                 for (char& ch : *t)
                     if (ch == '\n') ch = '\r';
         },
         {"after record 1", "the file ends its lines with a carriage return (CR) alone", "LF or CR LF"}},
    };
    for (const auto& c : cases) {
        ModelText m;
        c.edit(m);
        testutil::TempDir dir;
        dir.write("2dyouso.dat", m.text());
        auto r = testutil::run_program(dir);
        EXPECT_NE(r.status, 0) << c.name;
        for (const auto& w : c.words) EXPECT_NE(r.err.find(w), std::string::npos) << c.name << ": " << r.err;
        // A stopped run writes no elapsed time.
        EXPECT_EQ(r.out.find("\x8C\x76\x8E\x5A"), std::string::npos) << c.name;
    }
}

// Output-step entries that no step reaches are warned about; the run goes
// on as the model asks, and the list is echoed as read.
TEST(MainRun, UnreachableOutputStepsAreWarned) {
    struct Case {
        const char* name;
        const char* steps;
        const char* warning;  // its line of standard error, or a part of it
    };
    const std::vector<Case> cases = {
        {"a list of 0", "E        0\n",
         "warning: \"2dyouso.dat\", record 7 (output-step list): output step 0 (columns 2-10; a blank field reads as "
         "0): time steps are numbered from 1 and the list is taken in order, so no step of this run is listed (no "
         "step listing, history row or step table of a listed step is written)\n"},
        {"a blank entry", "E\n", "record 7 (output-step list): output step 0 (columns 2-10; a blank field"},
        {"an entry beyond nstep", "         1\nE        5\n",
         "warning: \"2dyouso.dat\", record 8 (output-step list): output step 5 (columns 2-10) lies beyond the last "
         "time step, nstep = 2 (header record 5), and will not be listed\n"},
        {"two entries beyond nstep", "         3\nE        4\n",
         "record 7 (output-step list): output step 3 (columns 2-10) and the 1 after it lie beyond the last time "
         "step, nstep = 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelText m;
        m.steps = c.steps;
        testutil::TempDir dir;
        dir.write("2dyouso.dat", m.text());
        const auto r = testutil::run_program(dir);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
        int lines = 0;  // one warning on the list
        for (const std::string& l : testutil::lines_of(r.err)) lines += l.find("(output-step list)") != std::string::npos;
        EXPECT_EQ(lines, 1) << r.err;
        const std::string echo = " = OUTPUT STEP NUMBER =\n ======================\n";
        const std::string listing = dir.read("result.d");
        const std::size_t at = listing.find(echo);
        ASSERT_NE(at, std::string::npos);
        const std::string as_read = std::string(c.steps) == "E\n" ? "E        0\n" : c.steps;
        EXPECT_EQ(listing.substr(at + echo.size(), as_read.size()), as_read);
    }
}

// The program reads its model from the working directory: an argument (a
// model file meant to be read, a help option) is refused before anything is
// read or written, with a usage line, and the folder stays as it was.
TEST(MainRun, ArgumentsAreRefusedBeforeAnythingIsReadOrWritten) {
    struct Case {
        const char* args;   // as the shell gets them
        const char* given;  // as the message quotes them
    };
    const std::vector<Case> cases = {
        {"mymodel.dat", "\"mymodel.dat\""},
        {"--help", "\"--help\""},
        {"'' -v", "\"\" \"-v\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        testutil::TempDir dir;
        dir.write("2dyouso.dat", ModelText().text());
        const int rc = testutil::run_in(dir, "'" FEM2D_EXE "' " + std::string(c.args) + " >out.txt 2>err.txt");
        EXPECT_EQ(rc, 2);
        EXPECT_EQ(dir.read("out.txt"), "");
        const auto err = testutil::lines_of(dir.read("err.txt"));
        ASSERT_EQ(err.size(), 2u) << dir.read("err.txt");
        EXPECT_EQ(err[0], "fem2d takes no arguments (given: " + std::string(c.given) +
                              "); nothing was read or written");
        EXPECT_EQ(err[1].rfind("usage: fem2d ", 0), 0u) << err[1];
        for (const char* w : {"\"2dyouso.dat\"", "folder", "README.md", "docs/model-file.md"})
            EXPECT_NE(err[1].find(w), std::string::npos) << w;
        std::vector<std::string> files;
        for (const auto& e : testutil::fs::directory_iterator(dir.path)) files.push_back(e.path().filename());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{"2dyouso.dat", "err.txt", "out.txt"}));
    }
}

// Standard input that is not a terminal is never read: in a batch loop
// (`ls -d run* | while read d; do (cd "$d" && fem2d); done`) it holds the
// loop's next lines, and a pipe that stays open (`sleep 8 | fem2d`) must not
// hold the run. The run ends with the pipe still open and its line unread.
TEST(MainRun, InputThatIsNotATerminalIsNeverRead) {
    testutil::TempDir dir;
    dir.write("2dyouso.dat", ModelText().text());
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    const std::string next = "run2\n";
    ASSERT_EQ(write(in[1], next.data(), next.size()), static_cast<ssize_t>(next.size()));
    const std::string out = (dir / "stdout.txt").string(), err = (dir / "stderr.txt").string();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(dir.path.c_str()) != 0) _exit(125);
        dup2(in[0], STDIN_FILENO);
        close(in[0]);
        close(in[1]);
        if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(124);
        execl(FEM2D_EXE, FEM2D_EXE, static_cast<char*>(nullptr));
        _exit(126);
    }
    // The write end stays open here until the run has ended.
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << dir.read("stderr.txt");
    EXPECT_NE(dir.read("stdout.txt").find("\x8C\x76\x8E\x5A"), std::string::npos);  // it ran to its end
    ASSERT_EQ(fcntl(in[0], F_SETFL, O_NONBLOCK), 0);
    char left[16] = {};
    EXPECT_EQ(read(in[0], left, sizeof left), static_cast<ssize_t>(next.size()));
    EXPECT_EQ(std::string(left), next);
    close(in[0]);
    close(in[1]);
}

TEST(MainRun, MissingModelFileNamesFileAndDirectory) {
    testutil::TempDir dir;
    auto r = testutil::run_program(dir);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("2dyouso.dat"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(dir.path.filename().string()), std::string::npos) << r.err;
}

namespace {

// Runs the program in `dir` with standard input on a terminal (a pseudo
// terminal whose other end this process holds) and output to files; sends
// `keys` once the run is waiting. Returns the exit status. It waits for the
// run however long the machine takes; a run that does not end is ended by
// the test's time limit.
int run_at_terminal(const testutil::TempDir& dir, const std::string& keys) {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return -2;
    const std::string out = (dir / "stdout.txt").string(), err = (dir / "stderr.txt").string();
    const pid_t pid = fork();
    if (pid == 0) {
        close(master);
        if (chdir(dir.path.c_str()) != 0) _exit(125);
        dup2(slave, STDIN_FILENO);
        freopen(out.c_str(), "w", stdout);
        freopen(err.c_str(), "w", stderr);
        execl(FEM2D_EXE, FEM2D_EXE, static_cast<char*>(nullptr));
        _exit(126);
    }
    close(slave);
    // The prompt comes after the elapsed time: wait for it (or for the end
    // of a run that writes none), then press Enter.
    int status = 0;
    bool ended = false;
    while (!ended && dir.read("stderr.txt").find('\n') == std::string::npos) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) usleep(100000);
    }
    if (!ended) {
        if (!keys.empty() && write(master, keys.data(), keys.size()) < 0) return -3;
        waitpid(pid, &status, 0);
    }
    close(master);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// At a terminal the finished run says that it waits for the Enter key and
// ends when it comes; with standard input at its end it ends at once and
// writes no prompt (the other runs of the suite).
TEST(MainRun, PausePromptsAtATerminalOnly) {
    testutil::TempDir dir;
    // With its decimal point, the strength-down value raises no warning on
    // standard error: the prompt is all there is.
    ModelText m;
    m.sd.replace(m.sd.find("  15 "), 5, " 15. ");
    dir.write("2dyouso.dat", m.text());
    EXPECT_EQ(run_at_terminal(dir, "\n"), 0);
    EXPECT_EQ(dir.read("stderr.txt"), "Press Enter to finish.\n");
    EXPECT_NE(dir.read("stdout.txt").find("\x8C\x76\x8E\x5A"), std::string::npos);

    auto r = testutil::run_program(dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}
