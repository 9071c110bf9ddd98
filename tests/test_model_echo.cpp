// The whole input echo of a model with every structural block: continuum,
// beams with beam loads, a joint element, edge-resistance pairs, a boundary
// load and gravity. The reference listing was checked line by line against
// the record layouts of each block; any change to a heading, a field width or
// the order of the blocks shows up here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_util.hpp"

namespace {

std::string slurp(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

}  // namespace

TEST(ModelEcho, BeamsJointsPairsAndLoadsAreEchoedByteForByte) {
    const std::filesystem::path data = std::filesystem::path(GEO_SOURCE_DIR) / "tests/data/structures";
    testutil::TempDir dir;
    dir.write("2dyouso.dat", slurp(data / "2dyouso.dat"));
    auto r = testutil::run_program(dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string expected = slurp(data / "echo.golden");
    const std::string result = dir.read("result.d");
    ASSERT_GT(expected.size(), 1000u);
    ASSERT_GE(result.size(), expected.size());
    EXPECT_EQ(result.substr(0, expected.size()), expected);
    EXPECT_EQ(result.compare(expected.size(), 9, " results\n"), 0);
}
