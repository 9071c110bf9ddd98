// The model generator: runs the built tool in a scratch directory and checks
// the structure and exact columns of the model file it writes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "test_util.hpp"

namespace {

using testutil::TempDir;

using testutil::lines_of;

int gen(const TempDir& dir, const std::string& args) {
    return testutil::run_in(dir, "'" GEO_TOOLS_DIR "/gen_model' " + args + " >gen.out 2>gen.err");
}

// 3 x 2 elements on a 6 x 4 ground, two layers, gravity, a pressure strip
// over the surface nodes at x = 2, 4, 6.
TEST(GenModel, WritesEveryBlockInItsColumns) {
    TempDir d;
    ASSERT_EQ(gen(d, "--nx 3 --ny 2 --width 6 --height 4 --layers 1000,0.3,18:5000,0.25,19,35,5"
                     " --gravity --surface-load 50 --load-from 2 --load-to 6"),
              0)
        << d.read("gen.err");
    const std::vector<std::string> L = lines_of(d.read("2dyouso.dat"));
    const int npm = 12, nem = 6, nmat = 2, nseg1 = 2;

    // header counts and the output-step list
    EXPECT_EQ(L.at(0), "   12    6   12    2    2    0");
    EXPECT_EQ(L.at(1), "    0    0");
    EXPECT_EQ(L.at(4), "    0         1");
    EXPECT_EQ(L.at(6), "E        1");
    // conditions: elastic, Drucker-Prager, gravity, distributed load
    EXPECT_EQ(L.at(7), "    1    1    1    1    0    0    0    0    0    0");
    EXPECT_EQ(L.at(8).find_first_not_of(" 0"), std::string::npos);
    EXPECT_EQ(L.at(10).substr(80, 5), "    2");  // Gauss points per direction

    // strength-down table: three kinds per material, "E" on material nmat, kind 3
    int k = 13;
    EXPECT_EQ(L.at(k + 3 * nmat - 1).substr(0, 9), "E    2  3");
    k += 3 * nmat;
    EXPECT_EQ(L.at(k), "  1  0  0  0  0  0  2  8  0  0  1  1  2");  // ipar(2) = 0 (AMD), ipar(12) = 1, ipar(13) = 2
    ++k;

    // materials from the surface down
    EXPECT_EQ(L.at(k), "     1     1000.00000        0.30000  30.00000  30.00000       10.00000  18.00000");
    EXPECT_EQ(L.at(k + 1).substr(0, 6), "E    2");
    k += nmat;

    // elements: counterclockwise from the bottom left, bottom row in layer 2
    EXPECT_EQ(L.at(k), "     1    1    2    6    5     2");
    EXPECT_EQ(L.at(k + nem - 1), "E    6    7    8   12   11     1");
    k += nem;

    // nodes row by row from the bottom
    EXPECT_EQ(L.at(k + 5), "     6        2.00000        2.00000");
    EXPECT_EQ(L.at(k + npm - 1), "E   12        6.00000        4.00000");
    k += npm;

    // constraints: the bottom fixed, the sides on rollers
    EXPECT_EQ(L.at(k), "     1    1    1");
    EXPECT_EQ(L.at(k + 4), "     5    1    0");
    EXPECT_EQ(L.at(k + 5), "     8    1    0");
    const int nbc = 4 + 2 * 2;  // one record per bottom node, two per row of side nodes
    EXPECT_EQ(L.at(k + nbc - 1), "E   12    1    0");
    k += nbc;

    // Load 1: two surface segments, then the intensity at their three nodes
    EXPECT_EQ(L.at(k), "    10   11");
    EXPECT_EQ(L.at(k + nseg1 - 1), "E   11   12");
    k += nseg1;
    EXPECT_EQ(L.at(k), "    10        0.00000      -50.00000");
    EXPECT_EQ(L.at(k + nseg1), "E   12        0.00000      -50.00000");
    EXPECT_EQ(static_cast<int>(L.size()), k + nseg1 + 1);
}

TEST(GenModel, PrescribedVelocityStripAndLayerRows) {
    TempDir d;
    ASSERT_EQ(gen(d, "--nx 4 --ny 3 --width 4 --height 3 --layers 1,0.2,1,30,10:2,0.2,1,30,10 --layer-rows 2,1"
                     " --prescribed-velocity -0.01 --vel-from 1 --vel-to 2 --analysis 3 --out m.dat"),
              0)
        << d.read("gen.err");
    const std::vector<std::string> L = lines_of(d.read("m.dat"));
    EXPECT_EQ(L.at(0), "   20   12   16    2    1    0");
    EXPECT_EQ(L.at(7).substr(0, 20), "    3    1    0    3");  // bearing capacity, velocity kind
    // two layers: the top two element rows are material 1, the bottom row 2
    const int first_el = 7 + 3 + 3 + 6 + 1 + 2;
    EXPECT_EQ(L.at(first_el).substr(26), "     2");
    EXPECT_EQ(L.at(first_el + 4).substr(26), "     1");
    EXPECT_EQ(L.at(first_el + 11).substr(26), "     1");
    EXPECT_EQ(L.end()[-1], "E   18        0.00000       -0.01000");
    EXPECT_EQ(L.end()[-3], "E   17   18");
}

// A large ground is written quickly and completely.
TEST(GenModel, LargestGroundThatFitsTheNumberFields) {
    TempDir d;
    ASSERT_EQ(gen(d, "--nx 315 --ny 315 --width 315 --height 315 --gravity"), 0) << d.read("gen.err");
    const std::vector<std::string> L = lines_of(d.read("2dyouso.dat"));
    const int npm = 316 * 316, nem = 315 * 315, nbc = 316 + 2 * 315;
    EXPECT_EQ(L.at(0), "9985699225 1262    1    0    0");
    EXPECT_EQ(static_cast<int>(L.size()), 7 + 3 + 3 + 3 + 1 + 1 + nem + npm + nbc);
    EXPECT_EQ(L.back(), "E99856    1    0");
}

// A seepage model: the header counts rain edges and steps, the seepage block
// follows the constraints (no loads), and the side files are written.
TEST(GenModel, SeepageModel) {
    TempDir d;
    ASSERT_EQ(gen(d, "--nx 4 --ny 3 --width 8 --height 6 --analysis 2 --layers 1000,0.3,18:2000,0.3,19"
                     " --soils 1e-5,1e-4,0.43,0.078,3.6,1.56:2e-6,1e-4,0.45,0.067,2,1.41 --water-table 3"
                     " --side-heads 4,2.5 --rain 2e-5 --steps 3 --dt 600"),
              0)
        << d.read("gen.err");
    const std::vector<std::string> L = lines_of(d.read("2dyouso.dat"));
    EXPECT_EQ(L.at(4), "    4         3");  // nbph, nstep
    EXPECT_EQ(L.at(6), "E        3");       // listed at the last step
    EXPECT_EQ(L.at(7).substr(0, 5), "    2");
    EXPECT_EQ(L.at(10).substr(50, 10), " 1.000E-04");  // Picard tolerance
    EXPECT_EQ(L.at(11).substr(0, 10), " 6.000E+02");   // time step
    const std::vector<std::string> block = {
        "    1    1    0    0    0    0    0    0    0    0",
        "   1.00000",
        "    1 1.000E-05 1.000E-04 0.000E+00 4.300E-01 7.800E-02 3.600E+00 1.560E+00",
        "E   2 2.000E-06 1.000E-04 0.000E+00 4.500E-01 6.700E-02 2.000E+00 1.410E+00",
        "     1        4.00000    0     0.000",  // left side below 4: nodes 1, 6, 11
        "     5        2.50000    0     0.000",  // right side below 2.5: nodes 5, 10
        "     6        2.00000    0     0.000",
        "    10        0.50000    0     0.000",
        "E   11        0.00000    0     0.000",
        "        3.00000     1",                // water table, heads 3 - y
        "    16   17",
        "    17   18",
        "    18   19",
        "E   19   20",
    };
    ASSERT_GE(L.size(), block.size());
    EXPECT_EQ(std::vector<std::string>(L.end() - static_cast<long>(block.size()), L.end()), block);
    EXPECT_EQ(d.read("in_rain.dat"), "        0.00002\n        0.00002\n        0.00002\n");
    EXPECT_TRUE(d.exists("inial_ph.dat"));
    EXPECT_TRUE(d.exists("time_ph.dat"));
}

// A seepage model of the defaults: an hour in 6 steps of 600 s, whose time
// step the listing echoes in full (3600 was starred in its F10.6 field); the
// run warns of nothing.
TEST(GenModel, SeepageDefaultsRunClean) {
    TempDir d;
    ASSERT_EQ(gen(d, "--nx 4 --ny 3 --analysis 2"), 0) << d.read("gen.err");
    const std::vector<std::string> L = lines_of(d.read("2dyouso.dat"));
    EXPECT_EQ(L.at(4), "    0         6");
    EXPECT_EQ(L.at(11).substr(0, 10), " 6.000E+02");
    const auto r = testutil::run_program(d);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(d.read("result.d").find("   Time change         600.000000\n"), std::string::npos);
}

// A dynamic model: time steps, the output-step list, the history lists and
// the parameters that let its iterations settle; the program runs it.
TEST(GenModel, WritesDynamicModels) {
    TempDir d;
    ASSERT_EQ(gen(d, "--nx 4 --ny 2 --width 8 --height 4 --layers 20000,0.3,18,30,10 --gravity --surface-load 20"
                     " --load-from 2 --load-to 6 --analysis -5 --steps 3 --dt 0.01 --output-every 2"
                     " --output-nodes 15,13 --output-elements 8 --force-dot 5"),
              0)
        << d.read("gen.err");
    const std::vector<std::string> L = lines_of(d.read("2dyouso.dat"));
    EXPECT_EQ(L.at(4), "    0         3");  // nbph, nstep
    EXPECT_EQ(L.at(5), "    2    1    0");  // nonode, noelem, nosd
    EXPECT_EQ(L.at(6), "         2");       // listed every second step and at the last
    EXPECT_EQ(L.at(7), "E        3");
    EXPECT_EQ(L.at(8).substr(0, 20), "   -5    1    1    1");
    EXPECT_EQ(L.at(11).substr(0, 20), "    0.1000  0.001000");  // kasoku, normsr
    EXPECT_EQ(L.at(12), "  0.010000    0.0250  5.000000    1.4000  0.100000  0.010000");
    EXPECT_EQ(L.at(14).substr(0, 9), "     1  1");  // strength-down table, then the lists
    EXPECT_EQ(L.at(17), "   15");
    EXPECT_EQ(L.at(18), "   13");
    EXPECT_EQ(L.at(19), "    8");
    EXPECT_EQ(L.at(20), "  1  0  0  0  0  0  2  8  0  0  1  1  2");

    ASSERT_EQ(testutil::run_in(d, "'" FEM2D_EXE "' >out.txt 2>err.txt"), 0) << d.read("err.txt");
    // Steps 2 and 3 are listed; the headers come only with a listed step 1.
    EXPECT_EQ(lines_of(d.read("file_node 015.dat")).size(), 2u);
    EXPECT_EQ(lines_of(d.read("POWER.d")).size(), 2u);
}

// Bad command lines stop with a message and a non-zero status, writing nothing.
TEST(GenModel, RejectsBadCommandLines) {
    const char* cases[] = {
        "--nx 0",
        "--nx 400 --ny 400",                      // node numbers beyond five columns
        "--width 1x",                             // malformed number
        "--layers 1000,0.5,18",                   // incompressible
        "--layers 1000,0.3",                      // too few fields
        "--ny 4 --layers 1,0.3,1:2,0.3,1 --layer-rows 1,2",  // rows do not add up
        "--surface-load 10",                      // no strip
        "--surface-load 10 --load-from 5 --load-to 5.1 --nx 4 --width 20",  // narrower than an element
        "--surface-load 10 --load-from 0 --load-to 30 --width 20",         // beyond the ground
        "--surface-load 10 --load-from 0 --load-to 1 --prescribed-velocity 1 --vel-from 0 --vel-to 1",
        "--analysis 2 --soils 1e-5,1e-4,0.4,0.1,1,1",   // van Genuchten n must exceed 1
        "--analysis 2 --soils 1e-5,1e-4,0.4,0.1,1",     // too few soil fields
        "--analysis 2 --steps 0",
        "--rain 1e-5",                                  // a seepage option without --analysis 2
        "--steps 3",                                    // time steps of an elastic model
        "--analysis 1 --output-every 2",                // a dynamic option in an elastic model
        "--analysis 5 --output-nodes 0",                // a node outside the model
        "--analysis -5 --dt 0",
        "--frobnicate 1",
    };
    for (const char* args : cases) {
        TempDir d;
        EXPECT_NE(gen(d, args), 0) << args;
        EXPECT_FALSE(d.exists("2dyouso.dat")) << args;
        EXPECT_NE(d.read("gen.err").find("gen_model"), std::string::npos) << args;
    }
}

}  // namespace

namespace {

// A rigid-plastic model needs a load for its iteration to normalise: the
// generator refuses one without (status 2, nothing written, a message that
// names the remedy) and warns about a level ground under gravity alone,
// which has no collapse mechanism.
TEST(GenModel, RefusesRigidPlasticModelsWithoutLoad) {
    struct Case {
        const char* args;
        const char* words;
    };
    const Case refused[] = {
        {"--analysis 3", "--surface-load or --prescribed-velocity"},
        {"--analysis -3 --gravity", "multiplies Load 1"},
        {"--analysis 4", "--gravity"},
        {"--analysis -4 --slope 5,45,10", "nothing loads the ground"},
    };
    for (const Case& c : refused) {
        TempDir d;
        EXPECT_EQ(gen(d, c.args), 2) << c.args;
        EXPECT_FALSE(d.exists("2dyouso.dat")) << c.args;
        EXPECT_NE(d.read("gen.err").find(c.words), std::string::npos) << c.args << ": " << d.read("gen.err");
    }
    TempDir d;
    EXPECT_EQ(gen(d, "--analysis 4 --gravity"), 0);
    EXPECT_NE(d.read("gen.err").find("warning: a level ground under its own weight"), std::string::npos);
    EXPECT_TRUE(d.exists("2dyouso.dat"));
    TempDir s;
    EXPECT_EQ(gen(s, "--analysis 4 --gravity --slope 5,45,10"), 0);
    EXPECT_EQ(s.read("gen.err"), "");
}

// The deformation variants move the nodes by velocity x "Time change" in
// every step. With the old default ("Time change" 0.01 for every model) this
// footing turned an element over at t = 0.95; the generator's default steps
// keep it from that: its 25 steps run to the end and "POWER.d" holds a row
// per step.
TEST(GenModel, DeformationDefaultsRunToTheirEnd) {
    TempDir d;
    ASSERT_EQ(gen(d, "--nx 8 --ny 4 --width 4 --height 2 --layers 30000,0.3,0,0,20 --surface-load 1"
                     " --load-from 0 --load-to 1 --analysis -3"),
              0)
        << d.read("gen.err");
    const std::vector<std::string> L = lines_of(d.read("2dyouso.dat"));
    EXPECT_EQ(L.at(11).substr(0, 20), " 1.000E-02 2.450E-01");  // 0.5 m / 50 at a velocity of 1 / (1 kPa x 1 m)
    ASSERT_EQ(testutil::run_in(d, "'" FEM2D_EXE "' >out.txt 2>err.txt"), 0) << d.read("err.txt");
    EXPECT_EQ(lines_of(d.read("POWER.d")).size(), 26u);
    EXPECT_NE(d.read("AVS2.inp").find("26"), std::string::npos);

    // --steps and --dt set them.
    TempDir e;
    ASSERT_EQ(gen(e, "--nx 4 --ny 2 --width 4 --height 2 --layers 30000,0.3,0,0,20 --surface-load 1"
                     " --load-from 0 --load-to 1 --analysis -3 --steps 4 --dt 0.0123456"),
              0)
        << e.read("gen.err");
    EXPECT_EQ(lines_of(e.read("2dyouso.dat")).at(11).substr(0, 20), " 1.235E-02 4.322E-02");
}

// A dynamic model with ground water: water switched on, the seepage block
// after the loads and the three side files; the program runs it with one
// seepage step per time step.
TEST(GenModel, DynamicModelWithGroundWater) {
    TempDir d;
    ASSERT_EQ(gen(d, "--nx 4 --ny 2 --width 4 --height 2 --gravity --analysis -5 --water-table 1 --steps 2"
                     " --rain 0.00002"),
              0)
        << d.read("gen.err");
    const std::vector<std::string> L = lines_of(d.read("2dyouso.dat"));
    EXPECT_EQ(L.at(4), "    4         2");  // rain edges, steps
    EXPECT_EQ(L.at(7).substr(0, 30), "   -5    1    1    0    0    1");
    const std::vector<std::string> block = {
        "    0    1    0    0    0    0    0    0    0    0",
        "   1.00000",
        "E   1 1.000E-05 1.000E-04 0.000E+00 4.300E-01 7.800E-02 3.600E+00 1.560E+00",
        "        1.00000     1",
        "    11   12",
        "    12   13",
        "    13   14",
        "E   14   15",
    };
    EXPECT_EQ(std::vector<std::string>(L.end() - static_cast<long>(block.size()), L.end()), block);
    EXPECT_EQ(d.read("in_rain.dat"), "        0.00002\n        0.00002\n");
    ASSERT_EQ(testutil::run_in(d, "'" FEM2D_EXE "' >out.txt 2>err.txt"), 0) << d.read("err.txt");
    EXPECT_EQ(lines_of(d.read("Water line and time.d")).size(), 2u);
    for (const char* args : {"--analysis 5 --soils 1e-5,1e-4,0.43,0.078,3.6,1.56", "--analysis -5 --rain 0.1"}) {
        TempDir r;
        EXPECT_EQ(gen(r, args), 2) << args;
        EXPECT_NE(r.read("gen.err").find("--water-table"), std::string::npos) << args;
    }
}

// --help says what every option does.
TEST(GenModel, HelpExplainsEveryOption) {
    TempDir d;
    ASSERT_EQ(testutil::run_in(d, "'" GEO_TOOLS_DIR "/gen_model' --help >help.txt"), 0);
    const std::string help = d.read("help.txt");
    for (const char* opt : {"--nx", "--ny", "--width", "--height", "--layers", "--layer-rows", "--slope ",
                            "--slope-rows", "--gravity", "--surface-load", "--prescribed-velocity", "--analysis",
                            "--out", "--penalty", "--tolerance", "--steps", "--dt", "--water-table", "--soils",
                            "--side-heads", "--rain", "--end-time", "--output-every", "--output-nodes",
                            "--output-elements", "--force-dot", "--normsr", "--kasoku"}) {
        // each opens an entry of the list, alone or after another option
        const bool entry = help.find(std::string("\n  ") + opt) != std::string::npos ||
                           help.find(std::string(", ") + opt) != std::string::npos;
        EXPECT_TRUE(entry) << opt;
    }
}

}  // namespace

namespace {

// The generator speaks the user's words: what it wrote in nodes, elements
// and constraints, an option it does not know as unknown (with a value or
// without), and a layer without its strength refused where the analysis
// uses the strength. The elastic and seepage analyses take the short form.
TEST(GenModel, MessagesSayWhatTheyMean) {
    TempDir w;
    ASSERT_EQ(gen(w, "--nx 30 --ny 12 --width 30 --height 12 --layers 5000,0.35,17,20,15:20000,0.3,19,32,2:"
                     "80000,0.25,20,38,10 --layer-rows 3,4,5 --surface-load 100 --load-from 14 --load-to 16"),
              0);
    EXPECT_EQ(w.read("gen.out"),
              "gen_model: wrote 2dyouso.dat: 403 nodes, 360 elements, 3 materials, 55 constrained nodes with 86 "
              "fixed directions, loaded surface nodes 387 to 389 (x 14 to 16)\n");

    struct Case {
        const char* args;
        const char* message;  // empty: accepted
    };
    const Case cases[] = {
        {"--foo", "gen_model: unknown option --foo\n"},
        {"--foo 1", "gen_model: unknown option --foo\n"},
        {"--nx", "gen_model: option --nx needs a value\n"},
        {"--analysis 4 --gravity --slope 5,45,10 --layers 20000,0.3,18,30,10:1000,0.3,18",
         "gen_model: --layers: layer 2 gives E,poi,gamma only; the rigid-plastic analysis --analysis 4 needs its "
         "strength too: E,poi,gamma,phi,c\n"},
        {"--analysis -5 --layers 1000,0.3,18", "the rigid-plastic analysis --analysis -5 needs its strength"},
        {"--analysis 1 --layers 1000,0.3,18", ""},
        {"--analysis 2 --layers 1000,0.3,18", ""},
        {"--analysis 4 --gravity --slope 5,45,10", ""},  // the default layer has its strength
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        TempDir d;
        const int status = gen(d, c.args);
        if (*c.message == '\0') {
            EXPECT_EQ(status, 0) << d.read("gen.err");
            continue;
        }
        EXPECT_EQ(status, 2);
        EXPECT_NE(d.read("gen.err").find(c.message), std::string::npos) << d.read("gen.err");
        EXPECT_FALSE(d.exists("2dyouso.dat"));
    }
}

}  // namespace
