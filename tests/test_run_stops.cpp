// How a run ends when it is stopped from outside, and what its files hold
// then: Ctrl-C (SIGINT) and SIGTERM end it at its next record with every
// buffered record written; a repeated output node keeps one history file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

}  // namespace

// A dynamic run of many short steps (an unloaded block: every step settles
// at once), each listed, is stopped once the console shows it well under
// way. It ends with 128 + the signal, its
// listing holds every step before the stop in order and ends with the
// message, which also goes to standard error.
TEST(RunStops, SignalEndsTheRunWithEveryFileWritten) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        TempDir dir;
        gen(dir, "--nx 3 --ny 2 --width 3 --height 2 --layers 10000,0.3,18,30,10 --analysis 5 "
                 "--steps 200000 --dt 0.0001 --output-every 1 --output-nodes 1");
        const std::string cmd = "cd '" + dir.path.string() +
                                "' && exec '" FEM2D_EXE "' </dev/null >stdout.txt 2>stderr.txt";
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Wait until the console shows 50 steps, however long the machine
        // takes; a run that ends before that has failed (a run that hangs is
        // ended by the test's time limit).
        int shown = 0, status = 0;
        bool ended = false;
        while (!ended) {
            const std::vector<int> s = step_lines(dir.read("stdout.txt"));
            if (!s.empty() && s.back() >= 50) {
                shown = s.back();
                break;
            }
            ended = waitpid(pid, &status, WNOHANG) == pid;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_FALSE(ended) << "the run ended before it got under way:\n" << dir.read("stderr.txt");
        ASSERT_EQ(kill(pid, sig), 0);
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

        // The step files are whole up to the last closed step: one AVS block
        // per step and the initial one, as many as "AVS2.inp" counts, and
        // one history row per step after the header.
        const int blocks = count_of(dir.read("AVS.inp"), "step");
        EXPECT_GE(blocks, shown);
        EXPECT_EQ(dir.read("AVS2.inp"), "# AVS\n" + std::string(12 - std::to_string(blocks).size(), ' ') +
                                            std::to_string(blocks) + "\ndata_geom\n");
        EXPECT_EQ(count_of(dir.read("file_node 001.dat"), "\n"), blocks);
    }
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
