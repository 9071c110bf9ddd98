// Whole runs against stored outputs: every file a run writes (the console
// and standard error included) must keep its text, and every number must
// agree with the stored one within a tolerance that the processor's rounding
// cannot exceed (golden_compare.hpp), the elapsed-time line aside. A small
// set of models covers every analysis and the paths that are easy to disturb
// when the code is reorganised (beams, joints, edge resistance, ground water,
// deformation steps, time-step cuts, strain softening, earthquake input,
// rain). tests/golden/README.md says how the models were made, how to store
// new outputs after an intended change of results, how to compare byte for
// byte (GEO_GOLDEN_EXACT=1) and how to print the deviations
// (GEO_GOLDEN_REPORT=1).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "golden_compare.hpp"
#include "test_util.hpp"

namespace fs = std::filesystem;
using testutil::TempDir;

namespace {

const fs::path kGolden = fs::path(GEO_SOURCE_DIR) / "tests" / "golden";

// The files a run reads; everything else in the run folder is output.
const std::set<std::string> kInputs = {"2dyouso.dat", "in_rain.dat", "inial_ph.dat", "time_ph.dat",
                                       "kh.dat",      "kv.dat",      "initial-vel.dat"};

std::vector<std::string> case_names() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(kGolden, ec))
        if (e.is_directory()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::set<std::string> files_in(const fs::path& dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file()) names.insert(e.path().filename().string());
    return names;
}

std::string read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The elapsed-time line ("計算時間 =" in Shift-JIS, then the seconds) is the
// one line that differs from run to run.
std::string masked(const std::string& text) {
    static const std::string label = "\x8c\x76\x8e\x5a\x8e\x9e\x8a\xd4";
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        out += line.find(label) != std::string::npos ? std::string("<elapsed time>") : line;
        if (end < text.size()) out += '\n';
        at = end + 1;
    }
    return out;
}

// "line N: expected ... / got ..." for the first line that differs.
std::string first_difference(const std::string& want, const std::string& got) {
    const auto a = testutil::lines_of(want), b = testutil::lines_of(got);
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string x = i < a.size() ? a[i] : "<end of file>";
        const std::string y = i < b.size() ? b[i] : "<end of file>";
        if (x != y) return "line " + std::to_string(i + 1) + ":\n  stored: " + x + "\n  now:    " + y;
    }
    return "line ends differ";
}

bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v && std::string(v) != "0";
}

// The tolerance of a run: the processor's rounding (golden_compare.hpp),
// or what the run's folder sets in a file "tolerance", one term per line
// ("precise 2e-3"; terms precise, coarse, floor, zero). A run solved by the
// accelerated rigid-plastic iteration on frictional ground sets twice its
// settling tolerance there: the extrapolation's path depends on the
// rounding, and each processor's run ends within that tolerance of the same
// fixed point, not in the same last digits (tests/golden/README.md).
golden::Tolerance tolerance_of(const fs::path& folder, std::string& error) {
    golden::Tolerance tol;
    std::ifstream f(folder / "tolerance");
    if (!f.is_open()) return tol;
    std::string term;
    double value = 0.0;
    while (f >> term >> value) {
        if (term == "precise") tol.precise = value;
        else if (term == "coarse") tol.coarse = value;
        else if (term == "floor") tol.floor = value;
        else if (term == "zero") tol.zero = value;
        else error = "unknown term \"" + term + "\" in " + (folder / "tolerance").string();
    }
    if (!f.eof()) error = "unreadable " + (folder / "tolerance").string();
    return tol;
}

// One line per file whose numbers print differently: what the processor's
// rounding produced against the stored output.
void report(const std::string& run, const std::string& file, const golden::Comparison& c) {
    if (c.printed_apart == 0) return;
    const double share = c.worst.tolerance > 0.0 ? c.worst.off / c.worst.tolerance : 0.0;
    std::printf("[deviations] %s/%s: %d of %d numbers printed apart; worst %.2g of its tolerance at line %d "
                "(%s / %s); relative: %.1E (10 digits or more), %.1E (fewer); below 1e-3 of the line and column "
                "magnitude: %.1E of it; alone: %.1E\n",
                run.c_str(), file.c_str(), c.printed_apart, c.numbers, share, c.worst.line, c.worst.stored.c_str(),
                c.worst.now.c_str(), c.precise_rel, c.coarse_rel, c.floor_share, c.zero_off);
}

class GoldenRun : public testing::TestWithParam<std::string> {};

TEST_P(GoldenRun, OutputsAreUnchanged) {
    const fs::path src = kGolden / GetParam();
    const fs::path expected = src / "expected";
    TempDir dir;
    for (const std::string& f : files_in(src)) {
        if (f == "README.md" || f == "tolerance") continue;
        ASSERT_TRUE(kInputs.count(f)) << "an input file the test does not know: " << f;
        fs::copy_file(src / f, dir.path / f);
    }
    const testutil::RunResult r = testutil::run_program(dir);
    ASSERT_EQ(r.status, 0) << r.err;

    std::set<std::string> outputs;
    for (const std::string& f : files_in(dir.path))
        if (!kInputs.count(f)) outputs.insert(f);

    if (std::getenv("GEO_GOLDEN_UPDATE")) {
        fs::remove_all(expected);
        fs::create_directories(expected);
        for (const std::string& f : outputs) fs::copy_file(dir.path / f, expected / f);
        GTEST_SKIP() << "stored the outputs of " << GetParam();
    }

    EXPECT_EQ(outputs, files_in(expected)) << "the set of files the run writes";
    const bool exact = env_set("GEO_GOLDEN_EXACT");
    std::string tolerance_error;
    const golden::Tolerance tolerance = tolerance_of(src, tolerance_error);
    ASSERT_TRUE(tolerance_error.empty()) << tolerance_error;
    for (const std::string& f : outputs) {
        if (!fs::exists(expected / f)) continue;
        const std::string want = masked(read_file(expected / f));
        const std::string got = masked(dir.read(f));
        if (exact) {
            EXPECT_TRUE(want == got) << GetParam() << ": \"" << f << "\" differs at " << first_difference(want, got);
            continue;
        }
        const golden::Comparison c = golden::compare_outputs(want, got, tolerance);
        if (env_set("GEO_GOLDEN_REPORT")) report(GetParam(), f, c);
        const std::string count =
            c.beyond > 1 ? std::to_string(c.beyond) + " numbers beyond tolerance, the first at " : "";
        EXPECT_TRUE(c.failure.empty()) << GetParam() << ": \"" << f << "\" " << count << c.failure;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, GoldenRun, testing::ValuesIn(case_names()),
                         [](const testing::TestParamInfo<std::string>& p) {
                             std::string n = p.param;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

}  // namespace
