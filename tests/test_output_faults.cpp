// Output that cannot be written as it should. Writes the system refuses (a
// full device through a link to /dev/full, a file-size limit with SIGXFSZ
// ignored) stop the run at the first refused write with status 1 and a
// message that names the file and the system's reason; the listing, when it
// is not the failed file, ends with the same message. A console that cannot
// be written does not stop the run: its files are written in full and the
// status is 1. Values too wide for their fields are reported once per file
// and quantity.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "test_util.hpp"

namespace {

using testutil::TempDir;

void gen(const TempDir& dir, const std::string& args) {
    ASSERT_EQ(testutil::run_in(dir, "'" GEO_TOOLS_DIR "/gen_model' " + args + " >gen.out 2>gen.err"), 0)
        << dir.read("gen.err");
}

const std::string kElapsed = "\x8C\x76\x8E\x5A\x8E\x9E\x8A\xD4";  // "計算時間" in Shift-JIS

const char* const kBearing = "--nx 12 --ny 6 --width 10 --height 5 --layers 30000,0.3,0,0,20 --surface-load 1 "
                             "--load-from 0 --load-to 1 --analysis 3 --tolerance 0.01";
const char* const kDynamic = "--nx 4 --ny 3 --width 8 --height 6 --layers 10000,0.3,18,30,10 --gravity --analysis 5 "
                             "--steps 4 --dt 0.01 --output-every 1 --output-nodes 1";
const char* const kSeepage = "--analysis 2 --nx 2 --ny 4 --width 0.2 --height 2 --layers 1000,0.3,18 "
                             "--soils 0.036,1e-4,0.43,0.078,3.6,1.56 --water-table 0.5 --side-heads 0.5,0.5 "
                             "--rain 0.0036 --steps 2 --dt 1";
const char* const kElastic = "--nx 12 --ny 6 --width 10 --height 5 --layers 30000,0.3,18 --gravity --analysis 1";

}  // namespace

// Each kind of output file on a full device (a link to /dev/full): the
// listing (checked at every iteration line), the AVS data file and a history
// file of a dynamic run, the seepage element table (a unit written without
// being opened); the run stops with status 1. A file that cannot be created
// (a folder of its name) stops it as before with status 2, and the message
// now gives the system's reason.
TEST(WriteFailures, OutputThatCannotBeWrittenStopsNamingFileAndReason) {
    struct Case {
        const char* model;
        const char* file;
        bool folder;          // a folder of the file's name, else a link to /dev/full
        int status;
        const char* message;  // the first line of standard error
    };
    const std::vector<Case> cases = {
        {kBearing, "result.d", false, 1, "cannot write \"result.d\" (unit 11): No space left on device"},
        {kDynamic, "AVS.inp", false, 1, "cannot write \"AVS.inp\" (unit 8): No space left on device"},
        {kDynamic, "file_node 001.dat", false, 1, "cannot write \"file_node 001.dat\": No space left on device"},
        {kSeepage, "fort.16", false, 1, "cannot write \"fort.16\" (unit 16): No space left on device"},
        {kBearing, "result.d", true, 2, "cannot create \"result.d\" (unit 11): Is a directory"},
        {kDynamic, "AVS.inp", true, 2, "cannot create \"AVS.inp\" (unit 8): Is a directory"},
        {kDynamic, "file_node 001.dat", true, 2, "cannot create \"file_node 001.dat\": Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TempDir dir;
        gen(dir, c.model);
        if (c.folder) testutil::fs::create_directory(dir / c.file);
        else testutil::fs::create_symlink("/dev/full", dir / c.file);
        const auto r = testutil::run_program(dir);
        EXPECT_EQ(r.status, c.status) << r.err;
        const auto err = testutil::lines_of(r.err);
        ASSERT_FALSE(err.empty());
        EXPECT_EQ(err.front(), c.message) << r.err;
        EXPECT_EQ(r.out.find(kElapsed), std::string::npos) << "a stopped run writes no elapsed time";
        if (std::string(c.file) != "result.d") {
            const auto listing = testutil::lines_of(dir.read("result.d"));
            ASSERT_FALSE(listing.empty());
            EXPECT_EQ(listing.back(), c.message);
        }
    }
}

namespace {

// Every file of a run in `dir` but the console copies, by name; "result.d"
// without its elapsed-time lines (a Shift-JIS text) and, when `note` is
// given, with that line taken off its end.
std::map<std::string, std::string> result_files(const TempDir& dir, const std::string& note = "") {
    std::map<std::string, std::string> files;
    for (const auto& e : testutil::fs::directory_iterator(dir.path)) {
        const std::string name = e.path().filename();
        if (name == "stdout.txt" || name == "stderr.txt" || name == "status.txt" || name == "head.txt") continue;
        files[name] = dir.read(name);
    }
    std::string listing;
    for (const std::string& l : testutil::lines_of(files["result.d"]))
        if (l.find(kElapsed) == std::string::npos) listing += l + "\n";
    if (!note.empty()) {
        const std::string last = note + "\n";
        EXPECT_GE(listing.size(), last.size());
        EXPECT_EQ(listing.substr(listing.size() - last.size()), last) << "the listing ends with the note";
        listing.resize(listing.size() - last.size());
    }
    files["result.d"] = listing;
    return files;
}

}  // namespace

// The console is progress and copies of the listing, not results: a console
// that cannot be written (a pipe closed by its reader, `fem2d | head -3` or
// a pager that was quit; a closed standard output; a full device) never cuts
// a result file and never takes a result file's place. The run goes on
// without it, writes every file as a run with a working console does, says
// so on standard error (at once and at its end) and at the end of the
// listing, and ends with status 1. A closed standard error or input changes
// nothing: their text (here the warning of a coordinate too wide for its
// field) is lost, never written into a result file.
TEST(ConsoleFaults, AConsoleThatCannotBeWrittenNeverCutsOrTakesAResultFile) {
    const std::string model = "--nx 3 --ny 2 --width 40000 --height 2 --layers 10000,0.3,18,30,10 --analysis 5 "
                              "--steps 1000 --dt 0.0001 --output-every 1 --output-nodes 1 --output-elements 2";
    TempDir ref;
    gen(ref, model);
    const auto r = testutil::run_program(ref);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_GT(r.out.size(), 200000u) << "the console must outgrow a pipe's buffer";
    ASSERT_NE(r.err.find("too wide for its field"), std::string::npos) << r.err;
    const auto want = result_files(ref);

    struct Case {
        const char* run;     // the shell's command with its redirections; FEM stands for the program
        int status;
        const char* reason;  // why the console cannot be written, or null
    };
    const std::vector<Case> cases = {
        {"(FEM </dev/null 2>stderr.txt; echo $? >status.txt) | head -3 >head.txt", 1, "Broken pipe"},
        {"FEM </dev/null >&- 2>stderr.txt; echo $? >status.txt", 1, "Bad file descriptor"},
        {"FEM </dev/null >/dev/full 2>stderr.txt; echo $? >status.txt", 1, "No space left on device"},
        {"FEM </dev/null >stdout.txt 2>&-; echo $? >status.txt", 0, nullptr},
        {"FEM <&- >stdout.txt 2>stderr.txt; echo $? >status.txt", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run);
        TempDir dir;
        gen(dir, model);
        std::string cmd = c.run;
        cmd.replace(cmd.find("FEM"), 3, "'" FEM2D_EXE "'");
        ASSERT_EQ(std::system(("cd '" + dir.path.string() + "' && " + cmd).c_str()), 0);
        EXPECT_EQ(dir.read("status.txt"), std::to_string(c.status) + "\n") << dir.read("stderr.txt");
        std::string note;
        if (c.reason) {
            const std::string failed = "cannot write to the console (standard output): " + std::string(c.reason);
            note = failed + "; the run went on without the console, and every result file is complete";
            const std::string err = dir.read("stderr.txt");
            EXPECT_NE(err.find(failed + "; the run goes on without the console and writes its result files in "
                                        "full\n"),
                      std::string::npos)
                << err;
            const auto lines = testutil::lines_of(err);
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), note);
        }
        const auto got = result_files(dir, note);
        EXPECT_EQ(got.size(), want.size());
        for (const auto& [name, text] : want) {
            const auto it = got.find(name);
            ASSERT_NE(it, got.end()) << name;
            EXPECT_TRUE(it->second == text) << name << " differs from that of a run with a working console";
        }
        if (dir.exists("head.txt")) {
            EXPECT_EQ(dir.read("head.txt"), "VARNOK Start\nVARNOK End\nDynamic Analysis Start\n");
        }
    }
}

// Under a file-size limit, with SIGXFSZ ignored so that the write fails
// instead of killing the process: the listing is cut at the limit and the
// run stops with the system's "File too large".
TEST(WriteFailures, FileSizeLimitStopsTheRun) {
    TempDir dir;
    gen(dir, kElastic);
    constexpr rlim_t kLimit = 16384;  // the listing of this model is about 31 KB
    const std::string cmd = "cd '" + dir.path.string() + "' && exec '" FEM2D_EXE "' </dev/null >/dev/null 2>stderr.txt";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const rlimit lim{kLimit, kLimit};
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(126);
        signal(SIGXFSZ, SIG_IGN);  // kept across exec
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(dir.read("stderr.txt"), "cannot write \"result.d\" (unit 11): File too large\n");
    EXPECT_EQ(testutil::fs::file_size(dir / "result.d"), kLimit);
}

// A ground 40 km wide: its node x coordinates from 10,000 on do not fit the
// F10.5 fields of "AVS.inp". Each block writes them as asterisks; standard
// error says so once, naming the file, the first record and the quantity;
// the run's other results stand, and its status is that of a normal end.
TEST(FieldsOfStars, ReportedOncePerFileAndQuantity) {
    TempDir dir;
    gen(dir, "--nx 2 --ny 1 --width 40000 --height 5 --layers 10000,0.3,18,30,10 --analysis 5 --steps 4 --dt 0.01 "
             "--output-every 1");
    const auto r = testutil::run_program(dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "warning: \"AVS.inp\", record 5, columns 7-16: the x coordinate of the node, 20000, is too wide "
                     "for its field F10.5 and is written as asterisks; later values of this field that do not show "
                     "are counted, not listed\n");
    const std::string avs = dir.read("AVS.inp");
    EXPECT_NE(avs.find("\n    2 ********** "), std::string::npos);
    EXPECT_NE(r.out.find(kElapsed), std::string::npos);
}
