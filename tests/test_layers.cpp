// The folders of src/ stand in layers, lowest first (README.md, Layout): a
// source includes headers of its own folder and of lower layers only, so
// that a folder can be read, built and tested without those above it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Folders of one layer do not include each other.
const std::vector<std::vector<std::string>> kLayers = {
    {"core"},     {"io"},    {"elements"}, {"model"},
    {"sparse"},   {"loads"}, {"material", "settle", "stepout"},
    {"elastic", "seepage", "static"},
    {"dynamic"},  {"app"},
};

std::map<std::string, int> layer_of() {
    std::map<std::string, int> layer;
    for (std::size_t i = 0; i < kLayers.size(); ++i)
        for (const std::string& f : kLayers[i]) layer[f] = static_cast<int>(i);
    return layer;
}

}  // namespace

TEST(Layers, EveryFolderHasItsLayer) {
    const auto layer = layer_of();
    const fs::path src = fs::path(GEO_SOURCE_DIR) / "src";
    for (const auto& e : fs::directory_iterator(src)) {
        if (!e.is_directory()) continue;
        const std::string folder = e.path().filename().string();
        EXPECT_TRUE(layer.count(folder)) << "src/" << folder << " has no place in the layers of tests/test_layers.cpp";
    }
}

TEST(Layers, NoFolderIncludesOneAboveOrBeside) {
    const auto layer = layer_of();
    const fs::path src = fs::path(GEO_SOURCE_DIR) / "src";
    const std::regex include(R"(^\s*#\s*include\s*"([A-Za-z0-9_]+)/)");
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(src)) {
        if (!e.is_regular_file()) continue;
        const std::string ext = e.path().extension().string();
        if (ext != ".cpp" && ext != ".hpp") continue;
        ++files;
        const std::string folder = fs::relative(e.path(), src).begin()->string();
        if (!layer.count(folder)) continue;  // reported by EveryFolderHasItsLayer
        std::ifstream in(e.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            std::smatch mt;
            if (!std::regex_search(line, mt, include)) continue;
            const std::string to = mt[1].str();
            if (to == folder) continue;
            const auto it = layer.find(to);
            const std::string where = fs::relative(e.path(), src).string() + ":" + std::to_string(n);
            ASSERT_NE(it, layer.end()) << where << " includes from src/" << to << ", which is no folder of src";
            EXPECT_LT(it->second, layer.at(folder))
                << where << ": " << folder << " includes " << to << ", which is not in a lower layer";
        }
    }
    EXPECT_GT(files, 100);  // the sources were found
}
