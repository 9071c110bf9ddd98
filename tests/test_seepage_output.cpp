// The seepage tables and history files byte for byte on a small model whose
// heads are known exactly, and the history files of long output lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "seepage_model_file.hpp"

namespace {

using seepage_test::Model;

// 30 columns of E30.15 for the values of the model below.
std::string e30(double v) {
    if (v == 0.0) return "         0.000000000000000E+00";
    if (v == 1.0) return "         0.100000000000000E+01";
    if (v == 2.0) return "         0.200000000000000E+01";
    if (v == 3.0) return "         0.300000000000000E+01";
    return "?";
}

const char* const kNodeHead =
    " STEP             PRESSURE HEAD                 GRAVITY HEAD                 HYDRAULIC HEAD\n";
const char* const kElemHead =
    " STEP                  Se                       PRESSURE HEAD                 GRAVITY HEAD                 "
    "HYDRAULIC HEAD                   FLOW VEL\n";
const char* const kNodeHistHead =
    " STEP             TIME      Node_No          PRESSURE HEAD                 GRAVITY HEAD                  "
    "HYDRAULIC HEAD\n";
const char* const kElemHistHead =
    " STEP          TIME         Node_No                SE                     PRESSURE HEAD                 "
    "GRAVITY HEAD                  HYDRAULIC HEAD                    FLOW VEL\n";

}  // namespace

// One element 1 x 2 with all four nodes held at the hydraulic head 3
// (h = 3 - y): pressure heads 3, 3, 1, 1, at the centre h = 2, y = 1, Se = 1
// and no flow. Two steps of 0.5, both listed; nodes 3 and 2 and element 1
// have history files.
TEST(SeepageOutput, TablesAndHistoriesByteExact) {
    Model m = Model::grid(1, 1, 1.0, 2.0);
    m.iseep = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    m.bounds = {{1, 3.0, 0, 0.0}, {2, 3.0, 0, 0.0}, {3, 1.0, 0, 0.0}, {4, 1.0, 0, 0.0}};
    m.nstep = 2;
    m.outstep = {1, 2};
    m.dtime = 0.5;
    m.outnode = {3, 2};
    m.outelem = {1};
    testutil::TempDir dir;
    m.write(dir);
    auto r = seepage_test::run(dir);
    ASSERT_EQ(r.status, 0) << r.err;

    std::string nodes = "NPM & NEM\n    4    1\n";
    std::string elems = nodes;
    std::string n3 = kNodeHistHead, n2 = kNodeHistHead, e1 = kElemHistHead;
    const char* times[2] = {"        0.5000000000", "        1.0000000000"};
    for (int step = 1; step <= 2; ++step) {
        const std::string head = "   NSTEP & TIME\n            " + std::to_string(step) + "  " + times[step - 1] + "\n";
        nodes += head + kNodeHead;
        nodes += "    1" + e30(3) + e30(0) + e30(3) + "\n";
        nodes += "    2" + e30(3) + e30(0) + e30(3) + "\n";
        nodes += "    3" + e30(1) + e30(2) + e30(3) + "\n";
        nodes += "    4" + e30(1) + e30(2) + e30(3) + "\n\n";
        elems += head + kElemHead;
        elems += "    1" + e30(1) + e30(2) + e30(1) + e30(3) + e30(0) + "\n\n";
        const std::string lead = "    " + std::to_string(step) + times[step - 1] + "   ";
        n3 += lead + "    3" + e30(1) + e30(2) + e30(3) + "\n";
        n2 += lead + "    2" + e30(3) + e30(0) + e30(3) + "\n";
        e1 += lead + "    1" + e30(1) + e30(2) + e30(1) + e30(3) + e30(0) + "\n";
    }
    EXPECT_EQ(dir.read("fort.17"), nodes);
    EXPECT_EQ(dir.read("fort.16"), elems);
    EXPECT_EQ(dir.read("file_node_Ph 003.dat"), n3);
    EXPECT_EQ(dir.read("file_node_Ph 002.dat"), n2);
    EXPECT_EQ(dir.read("file_element_Se & Ph 001.dat"), e1);
    // A seepage run does not write the water-level table; the file exists.
    EXPECT_TRUE(dir.exists("Water line.d"));
    EXPECT_EQ(dir.read("Water line.d"), "");
}

// A first listed step after step 1: no history file is created and the
// tables carry no "NPM & NEM" record; every entry of the output lists writes
// its rows to its own unit's default file, a repeated entry included (nodes
// 7, 7, 23: "fort.1301", "fort.1302", "fort.1303").
TEST(SeepageOutput, FirstListedStepAfterStepOne) {
    Model m = Model::grid(4, 5, 4.0, 5.0);
    m.iseep = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    m.bounds = {{1, 3.0, 0, 0.0}, {2, 3.0, 0, 0.0}};
    m.nstep = 3;
    m.outstep = {2, 3};
    m.outnode = {7, 7, 23};
    m.outelem = {4, 4};
    testutil::TempDir dir;
    m.write(dir);
    auto r = seepage_test::run(dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(dir.exists("file_node_Ph 007.dat"));
    EXPECT_FALSE(dir.exists("file_element_Se & Ph 004.dat"));
    const std::pair<const char*, const char*> files[] = {
        {"fort.1301", "    7"}, {"fort.1302", "    7"}, {"fort.1303", "   23"}, {"fort.1401", "    4"}, {"fort.1402", "    4"}};
    for (const auto& [f, number] : files) {
        const std::vector<std::string> rows = testutil::lines_of(dir.read(f));
        ASSERT_EQ(rows.size(), 2u) << f;
        EXPECT_EQ(rows[0].substr(0, 5), "    2") << f;
        EXPECT_EQ(rows[1].substr(0, 5), "    3") << f;
        EXPECT_EQ(rows[0].substr(28, 5), number) << f;
    }
    EXPECT_EQ(dir.read("fort.1301"), dir.read("fort.1302"));
    EXPECT_EQ(dir.read("fort.17").rfind("   NSTEP & TIME\n            2", 0), 0u);
    EXPECT_EQ(dir.read("fort.16").rfind("   NSTEP & TIME\n            2", 0), 0u);

    // Step 1 listed: the named files, one per node or element.
    m.outstep = {1, 3};
    testutil::TempDir dir1;
    m.write(dir1);
    r = seepage_test::run(dir1);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testutil::lines_of(dir1.read("file_node_Ph 007.dat")).size(), 3u);
    EXPECT_EQ(testutil::lines_of(dir1.read("file_node_Ph 023.dat")).size(), 3u);
    EXPECT_EQ(testutil::lines_of(dir1.read("file_element_Se & Ph 004.dat")).size(), 3u);
    for (const char* f : {"fort.1301", "fort.1302", "fort.1303", "fort.1401", "fort.1402"})
        EXPECT_FALSE(dir1.exists(f)) << f;
}

// More than a hundred listed nodes, a node listed twice and a five-digit
// node number: one file per node, each with its own rows only.
TEST(SeepageOutput, LongListsRepeatedEntriesAndLargeNumbers) {
    Model m = Model::grid(101, 99, 101.0, 99.0);  // 10200 nodes
    m.iseep = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    m.bounds = {{1, 50.0, 0, 0.0}};
    m.wline_c = 50.0;
    m.outstep = {1};
    for (int k = 1; k <= 101; ++k) m.outnode.push_back(k);
    m.outnode.push_back(10001);
    m.outnode.push_back(10001);
    m.outelem = {7, 7};
    testutil::TempDir dir;
    m.write(dir);
    auto r = seepage_test::run(dir);
    ASSERT_EQ(r.status, 0) << r.err;
    for (int k : {1, 100, 101}) {
        char name[64];
        std::snprintf(name, sizeof name, "file_node_Ph %03d.dat", k);
        const std::string f = dir.read(name);
        EXPECT_EQ(f.rfind(kNodeHistHead, 0), 0u) << name;
        const std::string row = f.substr(std::string(kNodeHistHead).size());
        EXPECT_EQ(row.substr(28, 5), seepage_test::fmt("%5d", k)) << name;
        EXPECT_EQ(std::count(f.begin(), f.end(), '\n'), 2) << name;
    }
    const std::string big = dir.read("file_node_Ph10001.dat");
    EXPECT_EQ(std::count(big.begin(), big.end(), '\n'), 2) << big;
    EXPECT_EQ(big.substr(std::string(kNodeHistHead).size() + 28, 5), "10001");
    const std::string el = dir.read("file_element_Se & Ph 007.dat");
    EXPECT_EQ(std::count(el.begin(), el.end(), '\n'), 2) << el;
    EXPECT_FALSE(dir.exists("file_node_Ph****.dat"));
}

// A boundary head of 1E+300 keeps the heads finite but makes the speed of
// the flow overflow: the run stops (status 1) naming the quantity, the step
// and the head that causes it, and no Infinity reaches the tables.
TEST(SeepageOutput, ValueThatIsNotFiniteStopsBeforeTheTables) {
    Model m = Model::grid(1, 1, 1.0, 2.0);
    m.iseep = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    m.bounds = {{1, 1e300, 0, 0.0}, {2, 0.0, 0, 0.0}};
    m.outnode = {3};
    testutil::TempDir dir;
    m.write(dir);
    auto r = seepage_test::run(dir);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Seepage flow, step 1: the flow velocity of element 1 is infinite"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("\nMost likely cause: the pressure head 1E+300 at node 1, which can only come from the "
                         "input: a boundary head (seepage boundary list)"),
              std::string::npos)
        << r.err;
    for (const char* f : {"fort.16", "fort.17", "file_node_Ph 003.dat"}) {
        EXPECT_EQ(dir.read(f).find("Inf"), std::string::npos) << f;
        EXPECT_EQ(dir.read(f).find("NSTEP"), std::string::npos) << f;
    }
}
