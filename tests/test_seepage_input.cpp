// The seepage block and its side files: the echo on the seepage listing
// ("fort.13") byte for byte, and the stops on bad seepage input.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "seepage_model_file.hpp"

namespace {

using seepage_test::Model;

// Two elements side by side (nodes 1-3 at y = 0, 4-6 at y = 1), two soils,
// every option of the block that reads something from the model file.
Model every_option() {
    Model m = Model::grid(2, 1, 2.0, 1.0);
    m.mats[0] = {0.001, 0.0001, 0.0, 0.4, 0.1, 0.05, 2.0};
    m.mats.push_back({0.0025, 0.0, 0.00001, 0.35, 0.05, 1.5, 1.6});
    m.elems[1][4] = 2;
    m.iseep = {0, 1, 1, 0, 1, 1, 0, 0, 0, 0, 0};
    m.omega = 0.5;
    m.bounds = {{1, 0.5, 5, 0.0}, {3, 0.25, 1, 90.0}, {2, -1.5, 2, 0.0}};
    m.wline_c = 0.75;
    m.wline_mode = 1;
    m.rain_edges = {{4, 5}, {5, 6}};
    m.nstep = 3;
    m.outstep = {1, 2, 3};
    m.rain = {0.001, 0.002, 0.0};
    m.levels = {1.0, 0.9, 0.8};
    return m;
}

const char* const kOptions =
    "   ********************\n"
    "   *** seepage data ***\n"
    "   ********************\n";

std::string option(int k, const char* title, const char* text) {
    std::string s = "\n   " + std::to_string(k) + ". " + title + "\n";
    if (text) s += std::string("        ") + text + "\n";
    return s;
}

const char* const kMaterialHead =
    "  omega =       0.50000\n"
    "\n"
    "\n"
    "   Material Conditions\n"
    "   ------------------\n"
    "   No       ks           Ss         Sink          SIs          SIr          Alf           n\n"
    "    1  0.10000E-02  0.10000E-03  0.00000E+00  0.40000E+00  0.10000E+00  0.50000E-01  0.20000E+01\n"
    "E   2  0.25000E-02  0.00000E+00  0.10000E-04  0.35000E+00  0.50000E-01  0.15000E+01  0.16000E+01\n";

TEST(SeepageInput, EchoOfEveryOptionIsByteExact) {
    testutil::TempDir dir;
    every_option().write(dir);
    auto r = seepage_test::run(dir);
    EXPECT_NE(r.out.find("seepagedata read\n     4    5\nE    5    6\n"), std::string::npos) << r.out;
    // The seepage input follows the elastic analysis, which needs no load in
    // a seepage run: its velocity field is not used.
    EXPECT_NE(dir.read("result.d").find("initial velocity"), std::string::npos);

    std::string want = kOptions;
    want += option(1, "Boundary pressure head", ">> Consider");
    want += option(2, "Rain", ">> Consider");
    want += option(3, "Initial Pressure", ">> Calculation");
    want += option(4, "Change pressure head", ">> Consider");
    want += option(5, "Calculate force by pressure head", ">> Consider");
    want += option(6, "Change free surface", ">> Do not consider");
    want += "\n   ----Other parameter----\n";
    want += kMaterialHead;
    want +=
        "\n"
        "   Boundary pressure head\n"
        "   ----------------------\n"
        "     1        0.50000    5     0.000\n"
        "     3        0.25000    1    90.000\n"
        "E    2       -1.50000    2     0.000\n"
        "\n"
        "   Other pressure head\n"
        "   -------------------\n"
        "   Water line coordinate        0.75000\n"
        "\n"
        "   Initial pressure is changing against coordinate in element\n"
        "   Pressure head\n"
        "     1        0.75000\n"
        "     2        0.75000\n"
        "     3        0.75000\n"
        "     4       -0.25000\n"
        "     5       -0.25000\n"
        "     6       -0.25000\n"
        "\n"
        "   Initial pressure head\n"
        "   ---------------------\n"
        "     1        0.50000\n"
        "     2       -1.50000\n"
        "     3        0.25000\n"
        "     4       -0.25000\n"
        "     5       -0.25000\n"
        "     6       -0.25000\n"
        "\n"
        "   Rain surface constructure node number\n"
        "   -------------------------------------\n"
        "     4    5\n"
        "E    5    6\n"
        "\n"
        "   Rain strength\n"
        "   ------------\n"
        "     1        0.00100\n"
        "     2        0.00200\n"
        "E    3        0.00000\n";
    // The iteration lines of the analysis follow the echo.
    EXPECT_EQ(dir.read("fort.13").substr(0, want.size()), want);
}

// Initial heads from "inial_ph.dat", rain surface with the free-surface
// switch (the rain strengths are then not read), an option word of 2.
TEST(SeepageInput, EchoOfFileHeadsAndFreeSurface) {
    testutil::TempDir dir;
    Model m = every_option();
    m.iseep = {0, 0, 1, 1, 0, 2, 1, 0, 0, 0, 0};
    m.init_heads = {-1.0, -2.0, -3.0, -4.0, -5.0, -6.25};
    m.rain.clear();  // "in_rain.dat" exists but is empty: it is not read
    m.write(dir);
    auto r = seepage_test::run(dir);
    std::string want = kOptions;
    want += option(1, "Boundary pressure head", ">> Do not consider");
    want += option(2, "Rain", ">> Consider");
    want += option(3, "Initial Pressure", ">> Input");
    want += option(4, "Change pressure head", ">> Do not consider");
    want += option(5, "Calculate force by pressure head", nullptr);
    want += option(6, "Change free surface", ">> Consider");
    want += "\n   ----Other parameter----\n";
    want += kMaterialHead;
    want +=
        "\n"
        "   Other pressure head\n"
        "   -------------------\n"
        "\n"
        "   Initial pressure head\n"
        "   ---------------------\n"
        "     1       -1.00000\n"
        "     2       -2.00000\n"
        "     3       -3.00000\n"
        "     4       -4.00000\n"
        "     5       -5.00000\n"
        "     6       -6.25000\n"
        "\n"
        "   Rain surface constructure node number\n"
        "   -------------------------------------\n"
        "     4    5\n"
        "E    5    6\n";
    // The iteration lines of the analysis follow the echo.
    EXPECT_EQ(dir.read("fort.13").substr(0, want.size()), want);
}

// Water-line mode 0 (constant head); a mode that is neither 0 nor 1 is
// refused (BadInputStopsWithAClearMessage).
TEST(SeepageInput, WaterLineModes) {
    for (int mode : {0}) {
        testutil::TempDir dir;
        Model m = every_option();
        m.iseep = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        m.wline_mode = mode;
        m.bounds = {{2, 3.5, 0, 0.0}};
        m.write(dir);
        auto r = seepage_test::run(dir);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string f = dir.read("fort.13");
        const std::string v = mode == 0 ? "        0.75000" : "        0.00000";
        std::string want = "   Water line coordinate        0.75000\n";
        if (mode == 0) want += "\n   Initial pressure is constant in element\n";
        // Mode 0 overwrites every head; the prescribed head comes back afterwards.
        want += "   Pressure head\n     1" + v + "\n     2" + (mode == 0 ? v : "        3.50000") + "\n     3" + v +
                "\n";
        EXPECT_NE(f.find(want), std::string::npos) << mode << "\n" << f;
        EXPECT_NE(f.find("   Initial pressure head\n   ---------------------\n     1" + v +
                         "\n     2        3.50000\n"),
                  std::string::npos)
            << f;
    }
}

struct BadCase {
    const char* name;
    void (*edit)(Model&);
    const char* from;  // text of "2dyouso.dat" to replace (nullptr: none)
    const char* to;
    std::vector<const char*> message;
};

TEST(SeepageInput, BadInputStopsWithAClearMessage) {
    const BadCase cases[] = {
        {"material number", nullptr, "E   2   0.00250", "E   3   0.00250",
         {"(seepage material list): material number is 3, outside 1..2 (nmat)"}},
        {"boundary node", [](Model& m) { m.bounds[1] = {99, 0.0, 1, 0.0}; }, nullptr, nullptr,
         {"(seepage boundary list): node number is 99, outside 1..6 (npm)"}},
        {"rain-surface node", [](Model& m) { m.rain_edges[1] = {5, 7}; }, nullptr, nullptr,
         {"(rain-surface list): second node is 7, outside 1..6 (npm)"}},
        {"fewer rain edges", [](Model& m) { m.nbph = 3; }, nullptr, nullptr,
         {"(rain-surface list): the list ends after 2 records, but the header gives nbph = 3"}},
        {"more rain edges", [](Model& m) { m.nbph = 1; }, nullptr, nullptr,
         {"(rain-surface list): the list holds more than nbph = 1 records"}},
        {"material without record", [](Model& m) { m.seepage_mats = {1}; }, nullptr, nullptr,
         {"material 2 is used by element 2 but has no record in the seepage material list"}},
        {"n = 1", [](Model& m) { m.mats[1].n = 1.0; }, nullptr, nullptr,
         {"(seepage material list): seepage material 2 (used by element 2) has n = 1; the van Genuchten n "
          "must be greater than 1"}},
        {"Alf < 0", [](Model& m) { m.mats[0].Alf = -0.5; }, nullptr, nullptr,
         {"\"2dyouso.dat\", record ", " (seepage material list): seepage material 1 (used by element 1) has "
          "Alf = -0.5; the van Genuchten alpha must be 0 or more"}},
        {"SIr < SIs", [](Model& m) { m.mats[0].SIr = 0.45; }, nullptr, nullptr,
         {"has SIs = 0.4 and SIr = 0.45; the saturated water content must not be below the residual one "
          "(0 <= SIr <= SIs <= 1)"}},
        {"SIr < 0", [](Model& m) { m.mats[1].SIr = -0.05; }, nullptr, nullptr,
         {"seepage material 2 (used by element 2) has SIr = -0.05; the residual water content must lie in "
          "0..SIs"}},
        {"SIs > 1", [](Model& m) { m.mats[1].SIs = 1.2; }, nullptr, nullptr,
         {"seepage material 2 (used by element 2) has SIs = 1.2; the saturated water content must lie in "
          "SIr..1"}},
        {"omega = 0", [](Model& m) { m.omega = 0.0; }, nullptr, nullptr,
         {"(the seepage weight omega): omega = 0; the weight of the new time level must lie in (0, 1]"}},
        {"omega > 1", [](Model& m) { m.omega = 1.5; }, nullptr, nullptr,
         {"(the seepage weight omega): omega = 1.5; the weight of the new time level must lie in (0, 1]"}},
        {"Kasoku coefficient 0", [](Model& m) { m.kasoku = 0.0; }, nullptr, nullptr,
         {"\"Kasoku coefficient\" (columns 1-10) is 0; it must lie in 0 < value <= 1 (the weight of the new heads"}},
        {"time step 0", [](Model& m) { m.dtime = 0.0; }, nullptr, nullptr,
         {" (Deformation information): \"Time change\" (columns 1-10) is 0; the seepage analysis needs a positive "
          "time step"}},
        {"no reference node", [](Model& m) { m.bounds[0] = {1, 0.5, 1, 0.0}; }, nullptr, nullptr,
         {" (seepage options): \"Change pressure head\" (iseep(4), columns 16-20) is 1", "holds none"}},
        // Options and the water-line mode are switches of 0 and 1.
        {"option 1 = 99999", [](Model& m) { m.iseep[1] = 99999; }, nullptr, nullptr,
         {" (seepage options): iseep(1) (\"Boundary pressure head\", columns 1-5) is 99999; it must be 0 (Do not "
          "consider) or 1 (Consider)"}},
        {"option 3 = 2", [](Model& m) { m.iseep[3] = 2; }, nullptr, nullptr,
         {"iseep(3) (\"Initial Pressure\", columns 11-15) is 2; it must be 1 (initial pressure heads from "
          "\"inial_ph.dat\") or 0 (from the water-line record)"}},
        {"option 6 = -1", [](Model& m) { m.iseep[6] = -1; }, nullptr, nullptr,
         {"iseep(6) (\"Change free surface\", columns 26-30) is -1"}},
        {"water-line mode 2",
         [](Model& m) {
             m.iseep[3] = 0;
             m.wline_mode = 2;
         },
         nullptr, nullptr,
         {" (water-line record): the mode (columns 16-21) is 2; it must be 0 (the initial pressure head c at every "
          "node) or 1 (a water table at the elevation c: the head c - y)"}},
        // The water-line record after a boundary list that lost its "E"
        // reads as a record of node 0: the message says the "E" may be
        // missing.
        {"boundary list without its E", nullptr, "E    2       -1.50000", "     2       -1.50000",
         {"(seepage boundary list): node number is 0, outside 1..6 (npm)", "of the seepage boundary list gives "
          "node 0: if record ", " is the last of the seepage boundary list, the \"E\" in column 1 that ends the "
          "list is missing there"}},
        {"short rain file", [](Model& m) { m.rain.pop_back(); }, nullptr, nullptr,
         {"\"in_rain.dat\": unexpected end of file after record 2 while reading the rain strengths"}},
        {"short level file", [](Model& m) { m.levels = {1.0}; }, nullptr, nullptr,
         {"\"time_ph.dat\": unexpected end of file after record 1 while reading the water levels"}},
        {"short head file",
         [](Model& m) {
             m.iseep[3] = 1;
             m.init_heads = {1, 2, 3, 4, 5};
         },
         nullptr, nullptr,
         {"\"inial_ph.dat\": unexpected end of file after record 5 while reading the initial pressure heads"}},
    };
    for (const BadCase& c : cases) {
        testutil::TempDir dir;
        Model m = every_option();
        if (c.edit) c.edit(m);
        m.write(dir);
        if (c.from) {
            std::string t = dir.read("2dyouso.dat");
            std::size_t p = t.find(c.from);
            ASSERT_NE(p, std::string::npos) << c.name;
            t.replace(p, std::string(c.from).size(), c.to);
            dir.write("2dyouso.dat", t);
        }
        auto r = seepage_test::run(dir);
        EXPECT_EQ(r.status, 2) << c.name << "\n" << r.err;
        for (const char* msg : c.message) EXPECT_NE(r.err.find(msg), std::string::npos) << c.name << "\n" << r.err;
        EXPECT_EQ(dir.read("stdout.txt").find("Seepage Flow Start"), std::string::npos) << c.name;
    }
}

TEST(SeepageInput, MissingSideFileIsNamed) {
    for (const char* f : {"in_rain.dat", "inial_ph.dat", "time_ph.dat"}) {
        testutil::TempDir dir;
        Model m = every_option();
        m.iseep = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // no option reads a side file
        m.write(dir);
        std::filesystem::remove(dir / f);
        auto r = seepage_test::run(dir);
        EXPECT_EQ(r.status, 2) << f;
        EXPECT_NE(r.err.find(std::string("cannot open \"") + f + "\""), std::string::npos) << r.err;
    }
}

// The side files are regular files no larger than their records can need,
// also those the options leave unread: a link to /dev/zero, a named pipe or
// a file of gigabytes is refused at once, naming it.
TEST(SeepageInput, SideFilesAreRegularAndBounded) {
    struct Case {
        const char* file;
        std::function<void(const testutil::TempDir&, const std::string&)> make;
        const char* message;
    };
    const Case cases[] = {
        {"time_ph.dat",
         [](const testutil::TempDir& d, const std::string& f) { testutil::fs::create_symlink("/dev/zero", d / f); },
         ": it is a character device (like /dev/zero, /dev/urandom or /dev/null), not a regular file"},
        {"inial_ph.dat",
         [](const testutil::TempDir& d, const std::string& f) { ASSERT_EQ(mkfifo((d / f).c_str(), 0600), 0); },
         ": it is a named pipe (FIFO), not a regular file"},
        {"in_rain.dat",
         [](const testutil::TempDir& d, const std::string& f) {
             d.write(f, "");
             testutil::fs::resize_file(d / f, std::uintmax_t{64} << 30);
         },
         " is too large: it holds 64.0 GiB, while nstep = 3 gives it 3 records, at most 16.0 MiB with room for "
         "notes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testutil::TempDir dir;
        Model m = every_option();
        m.iseep[4] = 0;  // the water levels are not read
        m.write(dir);
        std::filesystem::remove(dir / c.file);
        c.make(dir, c.file);
        auto r = seepage_test::run(dir);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(std::string("\"") + c.file + "\""), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// A soil or a boundary node given twice: the later record is used (the
// head of node 1 is 0.75, not 0.5), and each list's repeat is told on
// standard error and in "result.d".
TEST(SeepageInput, RepeatedRecordsAreToldAndTheLaterIsUsed) {
    testutil::TempDir dir;
    Model m = every_option();
    m.bounds.insert(m.bounds.begin() + 1, {1, 0.75, 5, 0.0});
    m.write(dir);
    std::string t = dir.read("2dyouso.dat");
    const std::size_t second = t.find("\nE   2   0.00250");  // the last seepage soil record
    ASSERT_NE(second, std::string::npos);
    const std::size_t soil = t.rfind('\n', second - 1) + 1;  // the soil record before it
    t.insert(second + 1, t.substr(soil, second + 1 - soil));
    dir.write("2dyouso.dat", t);
    auto r = seepage_test::run(dir);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string result = dir.read("result.d");
    for (const char* w : {"warning: \"2dyouso.dat\" (seepage material list): material 1 is given twice",
                          "warning: \"2dyouso.dat\" (seepage boundary list): node 1 is given twice"}) {
        EXPECT_NE(r.err.find(w), std::string::npos) << r.err;
        EXPECT_NE(result.find(w), std::string::npos);
    }
    const std::string listing = dir.read("fort.13");
    const std::size_t initial = listing.find("   Initial pressure head");
    ASSERT_NE(initial, std::string::npos);
    EXPECT_NE(listing.find("     1        0.75000\n", initial), std::string::npos);
}

// Checks apply to the materials that elements use: an unused material may
// keep an unusable soil.
TEST(SeepageInput, UnusedMaterialIsNotChecked) {
    testutil::TempDir dir;
    Model m = every_option();
    m.iseep = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    m.mats.push_back({0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0});
    m.write(dir);
    auto r = seepage_test::run(dir);
    EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace

namespace {

// Columns of the records of a seepage table ("fort.16" or "fort.17"): the
// value in field `field` (0-based, 30 columns after the 5-column number) of
// every record of the last step.
std::vector<double> last_step_column(const std::string& table, int field) {
    std::vector<double> out;
    for (const std::string& line : testutil::lines_of(table)) {
        if (line == "   NSTEP & TIME") out.clear();
        else if ((line.size() == 95 || line.size() == 155) && std::isdigit(static_cast<unsigned char>(line[4])))
            out.push_back(std::stod(line.substr(5 + 30 * field, 30)));
    }
    return out;
}

}  // namespace

// Two soils without capacity run: Alf = 0 (Se = 1 at every head, so the
// conductivity is ks throughout) and SIs = SIr (no water to give up). A
// column between a head of 0 at the bottom and -1 at the top in the first
// soil carries steady flow with the pressure head linear in the elevation;
// both give finite tables.
TEST(SeepageInput, SoilsWithoutCapacityRun) {
    for (int soil = 0; soil < 2; ++soil) {
        testutil::TempDir dir;
        Model m = Model::grid(1, 4, 1.0, 4.0);
        m.mats[0] = soil == 0 ? seepage_test::SoilMat{1e-3, 0.0, 0.0, 0.4, 0.1, 0.0, 2.0}
                              : seepage_test::SoilMat{1e-3, 0.0, 0.0, 0.3, 0.3, 1.0, 2.0};
        m.iseep = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        m.bounds = {{1, 0.0, 0, 0.0}, {2, 0.0, 0, 0.0}, {9, -1.0, 0, 0.0}, {10, -1.0, 0, 0.0}};
        m.wline_c = -2.0;
        m.wline_mode = 0;
        m.nstep = 2;
        m.outstep = {1, 2};
        m.write(dir);
        auto r = seepage_test::run(dir);
        ASSERT_EQ(r.status, 0) << soil << "\n" << r.err;
        for (const char* f : {"fort.16", "fort.17"}) {
            const std::string t = dir.read(f);
            EXPECT_EQ(t.find("NaN"), std::string::npos) << soil << " " << f;
            EXPECT_EQ(t.find("Inf"), std::string::npos) << soil << " " << f;
        }
        const std::vector<double> h = last_step_column(dir.read("fort.17"), 0);
        ASSERT_EQ(h.size(), 10u);
        if (soil == 0) {
            for (int k = 0; k < 10; ++k) EXPECT_NEAR(h[k], -0.25 * (k / 2), 1e-12) << k + 1;
            for (double se : last_step_column(dir.read("fort.16"), 0)) EXPECT_EQ(se, 1.0);
        }
    }
}
