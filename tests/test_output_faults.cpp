// Output that cannot be written as it should. Writes the system refuses (a
// full device through a link to /dev/full, a file-size limit with SIGXFSZ
// ignored) stop the run at the first refused write with status 1 and a
// message that names the file and the system's reason; the listing, when it
// is not the failed file, ends with the same message. Values too wide for
// their fields are reported once per file and quantity.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The console is part of the output (iteration lines, step listings): a
// standard output that cannot be written stops the run as a file does, and
// the listing says why.
TEST(WriteFailures, ConsoleOnAFullDevice) {
    TempDir dir;
    gen(dir, kBearing);
    const int rc = testutil::run_in(dir, "'" FEM2D_EXE "' >/dev/full 2>stderr.txt");
    EXPECT_EQ(rc, 1);
    const std::string msg = "cannot write to the console (standard output): No space left on device";
    EXPECT_EQ(dir.read("stderr.txt"), msg + "\n");
    const auto listing = testutil::lines_of(dir.read("result.d"));
    ASSERT_FALSE(listing.empty());
    EXPECT_EQ(listing.back(), msg);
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
