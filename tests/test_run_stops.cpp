// How a run ends when it is stopped from outside, and what its files hold
// then: Ctrl-C (SIGINT) and SIGTERM end it at its next record with every
// buffered record written, also while the console waits for its reader; a
// run ended at once leaves "AVS2.inp" naming whole blocks; a second run in
// the folder refuses; a repeated output node keeps one history file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "test_util.hpp"

namespace {

using testutil::TempDir;

void gen(const TempDir& dir, const std::string& args) {
    ASSERT_EQ(testutil::run_in(dir, "'" GEO_TOOLS_DIR "/gen_model' " + args + " >gen.out 2>gen.err"), 0)
        << dir.read("gen.err");
}

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// The step numbers of the pass-end lines " *STEP      12 Non-L1 ..." of a
// text, in order.
std::vector<int> step_lines(const std::string& text) {
    std::vector<int> steps;
    for (const std::string& l : testutil::lines_of(text))
        if (l.rfind(" *STEP", 0) == 0) steps.push_back(std::stoi(l.substr(6, 8)));
    return steps;
}

// A dynamic run of many short steps (an unloaded block: every step settles
// at once), each listed, that runs far longer than any test waits.
void gen_long_run(const TempDir& dir) {
    gen(dir, "--nx 3 --ny 2 --width 3 --height 2 --layers 10000,0.3,18,30,10 --analysis 5 "
             "--steps 200000 --dt 0.0001 --output-every 1 --output-nodes 1");
}

// Starts the program in `dir` with standard input at its end, standard
// error to "stderr.txt" and standard output to "stdout.txt", or to the
// descriptor `out` when one is given.
pid_t start_run(const TempDir& dir, int out = -1) {
    const std::string cwd = dir.path.string();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(125);
        const int in = open("/dev/null", O_RDONLY);
        const int o = out >= 0 ? out : open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(124);
        execl(FEM2D_EXE, FEM2D_EXE, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Waits until the console ("stdout.txt") shows step `n` or a later one,
// however long the machine takes, and returns the step shown; 0 when the run
// ended before (a run that hangs is ended by the test's time limit).
int wait_for_step(const TempDir& dir, pid_t pid, int n) {
    for (;;) {
        const std::vector<int> s = step_lines(dir.read("stdout.txt"));
        if (!s.empty() && s.back() >= n) return s.back();
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The state letter of a process ("R" running, "S" waiting in a system call).
char process_state(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(f, stat);
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

// The step files of a stopped run are whole up to its last closed step: one
// AVS block per step and the initial one, as many as "AVS2.inp" counts, at
// least `shown`, and one history row per step after the header.
void expect_step_files_whole(const TempDir& dir, int shown) {
    const int blocks = count_of(dir.read("AVS.inp"), "step");
    EXPECT_GE(blocks, shown);
    EXPECT_EQ(dir.read("AVS2.inp"), "# AVS\n" + std::string(12 - std::to_string(blocks).size(), ' ') +
                                        std::to_string(blocks) + "\ndata_geom\n");
    EXPECT_EQ(count_of(dir.read("file_node 001.dat"), "\n"), blocks);
}

}  // namespace

// The run of gen_long_run is stopped once the console shows it well under
// way. It ends with 128 + the signal, its listing holds every step before
// the stop in order and ends with the message, which also goes to standard
// error.
TEST(RunStops, SignalEndsTheRunWithEveryFileWritten) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        TempDir dir;
        gen_long_run(dir);
        const pid_t pid = start_run(dir);
        ASSERT_GE(pid, 0);
        const int shown = wait_for_step(dir, pid, 50);
        ASSERT_GT(shown, 0) << "the run ended before it got under way:\n" << dir.read("stderr.txt");
        ASSERT_EQ(kill(pid, sig), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + sig);

        const std::string err = dir.read("stderr.txt");
        const std::string stop = std::string("the run was stopped by signal ") + std::to_string(sig) + " (" +
                                 (sig == SIGINT ? "SIGINT" : "SIGTERM") + ")";
        EXPECT_NE(err.find(stop), std::string::npos) << err;

        // Every step up to the one shown is in the listing, in order, and
        // the message ends it.
        const std::string listing = dir.read("result.d");
        const std::vector<int> steps = step_lines(listing);
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.front(), 1);
        for (std::size_t k = 1; k < steps.size(); ++k) EXPECT_LE(steps[k] - steps[k - 1], 1) << k;
        EXPECT_GE(steps.back(), shown - 1);
        const std::vector<std::string> lines = testutil::lines_of(listing);
        EXPECT_EQ(lines.back().rfind(stop, 0), 0u) << lines.back();
        expect_step_files_whole(dir, shown);
    }
}

// A SIGTERM that comes while the console waits for a reader that does not
// read (`fem2d </dev/null | (sleep 3; cat)`: the pipe is full and the write
// waits) ends the run as an interrupt, with its own status and message, not
// as a console that cannot be written ("Interrupted system call"). The pipe
// is emptied while the run ends, so that a write that goes on ends too.
TEST(RunStops, SigtermWhileTheConsoleWaitsForItsReader) {
    TempDir dir;
    gen_long_run(dir);
    int pipe_fds[2];
    ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
    const pid_t pid = start_run(dir, pipe_fds[1]);
    ASSERT_GE(pid, 0);
    close(pipe_fds[1]);
    const int capacity = fcntl(pipe_fds[0], F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    int status = 0;
    for (;;) {
        int queued = 0;
        ASSERT_EQ(ioctl(pipe_fds[0], FIONREAD, &queued), 0);
        if (queued > capacity - 4096 && process_state(pid) == 'S') break;
        ASSERT_NE(waitpid(pid, &status, WNOHANG), pid) << "the run ended before it filled the pipe";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_EQ(fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK), 0);
    std::vector<char> buf(1 << 16);
    while (waitpid(pid, &status, WNOHANG) != pid) {
        while (read(pipe_fds[0], buf.data(), buf.size()) > 0) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    close(pipe_fds[0]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 143);
    const std::string err = dir.read("stderr.txt");
    EXPECT_NE(err.find("the run was stopped by signal 15 (SIGTERM)"), std::string::npos) << err;
    EXPECT_EQ(err.find("cannot write"), std::string::npos) << err;
    expect_step_files_whole(dir, 1);
}

// A run ended at once (a second Ctrl-C, or a kill) leaves "AVS2.inp"
// counting blocks that are whole in "AVS.inp": the count is written out
// after every block, in place, never emptied first.
TEST(RunStops, EndAtOnceLeavesTheAvsCountNamingWholeBlocks) {
    TempDir dir;
    gen_long_run(dir);
    const pid_t pid = start_run(dir);
    ASSERT_GE(pid, 0);
    const int shown = wait_for_step(dir, pid, 50);
    ASSERT_GT(shown, 0) << dir.read("stderr.txt");
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));

    const std::vector<std::string> count = testutil::lines_of(dir.read("AVS2.inp"));
    ASSERT_EQ(count.size(), 3u) << dir.read("AVS2.inp");
    EXPECT_EQ(count[0], "# AVS");
    EXPECT_EQ(count[2], "data_geom");
    const int blocks = std::stoi(count[1]);
    EXPECT_GE(blocks, shown);  // the console shows a step's passes once the step before is closed

    // The header, then per block "step", its number, 12 nodes, 6 elements,
    // "node,", 12 node values, "element,", 6 element value records: 40.
    std::string avs = dir.read("AVS.inp");
    avs.resize(avs.rfind('\n') + 1);  // whole records only
    const std::vector<std::string> lines = testutil::lines_of(avs);
    constexpr std::size_t kBlock = 40;
    ASSERT_GE(lines.size(), 1 + kBlock * static_cast<std::size_t>(blocks));
    for (int b = 1; b <= blocks; ++b) {
        const std::size_t at = 1 + kBlock * static_cast<std::size_t>(b - 1);
        ASSERT_EQ(lines[at], "step") << b;
        ASSERT_EQ(std::stoi(lines[at + 1]), b);
    }
    EXPECT_EQ(lines[kBlock * static_cast<std::size_t>(blocks)].substr(0, 5), "    6");  // the last element record
}

// Two runs in one folder would write the same files (every history row
// twice). The second refuses at once, before it reads or writes anything,
// naming the folder and the process of the run that holds it; the first
// run's files stay whole.
TEST(RunStops, SecondRunInTheFolderRefuses) {
    TempDir dir;
    gen_long_run(dir);
    const pid_t pid = start_run(dir);
    ASSERT_GE(pid, 0);
    const int shown = wait_for_step(dir, pid, 20);
    ASSERT_GT(shown, 0) << dir.read("stderr.txt");

    EXPECT_EQ(testutil::run_in(dir, "'" FEM2D_EXE "' >second.out 2>second.err"), 1);
    EXPECT_EQ(dir.read("second.out"), "");
    const std::string err = dir.read("second.err");
    const std::string folder = testutil::fs::canonical(dir.path).string();
    EXPECT_EQ(err.rfind("the folder " + folder + " is in use by another run (process " + std::to_string(pid) + ")", 0),
              0u)
        << err;
    EXPECT_NE(err.find("before reading or writing anything"), std::string::npos) << err;

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 143);
    const std::vector<int> steps = step_lines(dir.read("result.d"));
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), 1);
    for (std::size_t k = 1; k < steps.size(); ++k) EXPECT_LE(steps[k] - steps[k - 1], 1) << k;
    expect_step_files_whole(dir, shown);
    EXPECT_FALSE(dir.exists(".fem2d.lock"));
}

// The lock belongs to the process that holds it: a lock file left by a run
// that was killed is only a file, and the next run goes ahead (and removes
// it at its end).
TEST(RunStops, LockFileLeftByAKilledRunDoesNotBlock) {
    TempDir dir;
    gen(dir, "--nx 4 --ny 3 --width 8 --height 6 --layers 10000,0.3,18,30,10 --gravity --analysis 5 --steps 4 "
             "--dt 0.01 --output-every 1");
    dir.write(".fem2d.lock", "");
    const auto r = testutil::run_program(dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(dir.exists(".fem2d.lock"));
}

// An output node or element listed twice keeps one history file with one
// record per step: the same file as when it is listed once.
TEST(RunStops, RepeatedOutputEntryKeepsOneFile) {
    const std::string model = "--nx 4 --ny 3 --width 8 --height 6 --layers 10000,0.3,18,30,10 --gravity "
                              "--analysis 5 --steps 4 --dt 0.01 --output-every 1 ";
    TempDir once, twice;
    gen(once, model + "--output-nodes 5 --output-elements 2");
    gen(twice, model + "--output-nodes 5,5 --output-elements 2,3,2");
    for (const TempDir* d : {&once, &twice}) ASSERT_EQ(testutil::run_program(*d).status, 0);
    for (const char* f : {"file_node 005.dat", "file_element 002.dat"}) {
        const std::string a = once.read(f);
        EXPECT_EQ(count_of(a, "\n"), 5) << f;  // the header and four steps
        EXPECT_EQ(twice.read(f), a) << f;
    }
}
