// Mutated model files: each row takes a small model that runs, changes it the
// way a careless edit or a damaged file would, runs the program on it and
// checks the exit status and the message. Bad input must stop with status 2
// (1 where the model's own message block stops the run) and a message that
// names the file, the record and what is wrong; it must never crash.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "elastic_model_file.hpp"
#include "test_util.hpp"

namespace {

using elastic_test::ModelFile;

// A: two elements side by side under gravity and a distributed load on top;
// a second material that no element uses (it may hold anything).
ModelFile block() {
    ModelFile mf;
    mf.icon[1] = 1;
    mf.icon[2] = 1;
    mf.icon[3] = 1;
    mf.mats = {{10000.0, 0.3}, {0.0, 0.7}};
    mf.nodes = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
    mf.elems = {{1, 2, 5, 4, 1}, {2, 3, 6, 5, 1}};
    mf.cons = {{1, 1, 1}, {2, 0, 1}, {3, 0, 1}};
    mf.icon[4] = 1;
    mf.segs1 = {{4, 5}, {5, 6}};
    mf.vals1 = {{4, 0.0, -10.0}, {5, 0.0, -10.0}, {6, 0.0, -10.0}};
    return mf;
}

// B: a beam-only cantilever of two beams with a tip load.
ModelFile cantilever() {
    ModelFile mf;
    mf.icon[1] = 1;
    mf.icon[8] = 1;
    mf.icon[9] = 1;
    mf.bmats = {{2.0e8, 0.1}};
    mf.bnodes = {{0, 0}, {1, 0}, {2, 0}};
    mf.bcons = {{1, 1, 1}, {0, 0, 0}, {0, 0, 0}};
    mf.beams = {{1, 2, 1}, {2, 3, 1}};
    mf.bloads = {{3, 0.0, -1.0, 0.0}};
    return mf;
}

// C: two blocks, the upper one resting on the lower through a joint element
// and two edge-resistance pairs.
ModelFile jointed() {
    ModelFile mf;
    mf.icon[1] = 1;
    mf.icon[2] = 1;
    mf.mats = {{10000.0, 0.3}};
    mf.nodes = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 1}, {1, 1}, {1, 2}, {0, 2}};
    mf.elems = {{1, 2, 3, 4, 1}, {5, 6, 7, 8, 1}};
    mf.cons = {{1, 1, 1}, {2, 1, 1}, {5, 1, 0}, {6, 1, 0}, {7, 1, 0}, {8, 1, 0}};
    mf.icon[5] = 1;
    mf.joints = {{4, 3, 5, 6}};
    mf.icon[7] = 1;
    mf.ties = {{4, 5}, {3, 6}};
    mf.icon[4] = 1;
    mf.segs1 = {{8, 7}};
    mf.vals1 = {{8, 0.0, -10.0}, {7, 0.0, -10.0}};
    return mf;
}

// D: the block as a bearing capacity analysis (rigid-plastic, Drucker-Prager
// with phi = 30, c = 10 and a unit weight of 18 in every material).
ModelFile static_block() {
    ModelFile mf = block();
    mf.icon[1] = 3;
    return mf;
}

// E: the same as a bearing capacity deformation analysis.
ModelFile static_steps() {
    ModelFile mf = block();
    mf.icon[1] = -3;
    return mf;
}

// F: the jointed blocks as a bearing capacity analysis.
ModelFile static_jointed() {
    ModelFile mf = jointed();
    mf.icon[1] = 3;
    mf.icon[2] = 1;
    return mf;
}

// Blocks of a rendered model file, in file order.
enum Block {
    Header, Conditions, MainParams, Materials, Elements, Nodes, Constraints, BeamMats, Beams, BeamNodes,
    BeamCons, JointMats, Joints, EdgeMats, Pairs, LoadSegs, LoadVals
};

// The rendered file as records, with the first record of every block.
struct File {
    std::vector<std::string> recs;
    int first[LoadVals + 1] = {};

    explicit File(const ModelFile& mf) {
        const std::string text = mf.render();
        std::size_t p = 0;
        while (p < text.size()) {
            const std::size_t e = text.find('\n', p);
            recs.push_back(text.substr(p, e - p));
            p = e + 1;
        }
        const int nmat = static_cast<int>(mf.mats.size());
        int r = 1;
        auto block = [&](Block b, std::size_t n) {
            first[b] = r;
            r += static_cast<int>(n);
        };
        block(Header, 6);
        r += 1;  // output-step list
        block(Conditions, 3);
        block(MainParams, 1);
        r += 2 + 3 * nmat + 1;  // deformation, segmentation, strength down, solver parameters
        if (mf.icon[8] != 1) {
            block(Materials, mf.mats.size());
            block(Elements, mf.elems.size());
            block(Nodes, mf.nodes.size());
            block(Constraints, mf.cons.size());
        }
        if (mf.icon[8] != 0) {
            block(BeamMats, mf.bmats.size());
            block(Beams, mf.beams.size());
            block(BeamNodes, mf.bnodes.size());
            block(BeamCons, mf.bcons.size());
        }
        if (mf.icon[5] != 0) {
            block(JointMats, 1);
            block(Joints, mf.joints.size());
        }
        if (mf.icon[7] != 0) {
            block(EdgeMats, 1);
            block(Pairs, mf.ties.size());
        }
        if (mf.icon[4] != 0) {
            block(LoadSegs, mf.segs1.size());
            block(LoadVals, mf.vals1.size());
        }
    }
    // Record k (1-based) of block b.
    std::string& at(Block b, int k = 1) { return recs[static_cast<std::size_t>(first[b] + k - 2)]; }
    // Overwrites columns [col, col + text.size()) of record k of block b.
    void put(Block b, int k, int col, const std::string& text) {
        std::string& r = at(b, k);
        if (r.size() < col - 1 + text.size()) r.resize(col - 1 + text.size(), ' ');
        r.replace(static_cast<std::size_t>(col - 1), text.size(), text);
    }
    // Inserts a record that becomes record number `at`; the blocks from
    // there on move down.
    void insert_at(int at, const std::string& rec) {
        recs.insert(recs.begin() + (at - 1), rec);
        for (int& r : first)
            if (r >= at) ++r;
    }
    // Inserts a record after record k (>= 1) of block b.
    void insert_after(Block b, int k, const std::string& rec) { insert_at(first[b] + k, rec); }
    // Appends a record to the E-list that ends with record `last` of block b:
    // the old last record loses its "E", the new one carries it.
    void append(Block b, int last, const std::string& rec) {
        at(b, last)[0] = ' ';
        insert_after(b, last, "E" + rec.substr(1));
    }
    std::string text() const {
        std::string s;
        for (const auto& r : recs) s += r + "\n";
        return s;
    }
};

struct Case {
    std::string name;
    ModelFile (*base)();
    std::function<void(File&)> edit;
    int status;
    std::vector<std::string> words;  // all must appear on standard error
};

// Runs a case's model in dir and checks its exit status and the words its
// message must hold.
testutil::RunResult run_case(const Case& c, testutil::TempDir& dir) {
    File f(c.base());
    c.edit(f);
    dir.write("2dyouso.dat", f.text());
    const auto r = testutil::run_program(dir);
    EXPECT_EQ(r.status, c.status) << r.err;
    for (const auto& w : c.words) EXPECT_NE(r.err.find(w), std::string::npos) << "missing: " << w << "\n" << r.err;
    return r;
}

}  // namespace

TEST(BadInput, MutatedModelsStopWithTheirMessage) {
    const std::vector<Case> cases = {
        // The three models as they are.
        {"block as it is (an unused material holds E = 0, poi = 0.7)", block, [](File&) {}, 0, {}},
        {"cantilever as it is", cantilever, [](File&) {}, 0, {}},
        {"jointed blocks as they are", jointed, [](File&) {}, 0, {}},

        // Negative counts.
        {"negative nbnode", block, [](File& f) { f.put(Header, 4, 1, "   -3"); }, 2,
         {"\"2dyouso.dat\", record 4 (header counts)", "nbnode (columns 1-5) is -3", "cannot be negative"}},
        {"negative nbm", block, [](File& f) { f.put(Header, 1, 11, "   -3"); }, 2,
         {"record 1 (header counts)", "nbm (columns 11-15) is -3"}},
        {"negative nem", block, [](File& f) { f.put(Header, 1, 6, "-9999"); }, 2, {"record 1", "nem (columns 6-10)"}},
        {"negative nonode", block, [](File& f) { f.put(Header, 6, 1, "   -1"); }, 2, {"record 6", "nonode"}},
        {"negative nstep", block, [](File& f) { f.put(Header, 5, 6, "        -1"); }, 2, {"record 5", "nstep"}},
        {"negative ndm with joints", jointed, [](File& f) { f.put(Header, 2, 1, "-9999"); }, 2,
         {"record 2 (header counts)", "ndm (columns 1-5) is -9999", "discontinuous lines"}},
        {"negative njm with edge resistance", jointed, [](File& f) { f.put(Header, 3, 1, "-9999"); }, 2,
         {"record 3 (header counts)", "njm"}},
        {"negative nbeam with beams", cantilever, [](File& f) { f.put(Header, 4, 6, "-9999"); }, 2,
         {"record 4 (header counts)", "nbeam (columns 6-10)", "beams"}},
        {"negative nseg1 with loads", block, [](File& f) { f.put(Header, 1, 21, "   -1"); }, 2, {"nseg1"}},
        // Counts of lists the model does not have: a negative count means
        // nothing either (0 is the count of an absent list).
        {"negative nseg2 without Load 2", block, [](File& f) { f.put(Header, 1, 26, "   -5"); }, 2,
         {"record 1 (header counts): nseg2 (columns 26-30) is -5; a count cannot be negative (write 0 for a list "
          "the model does not have)"}},
        {"negative ndm without joints", block, [](File& f) { f.put(Header, 2, 1, "   -1"); }, 2,
         {"record 2 (header counts): ndm (columns 1-5) is -1; a count cannot be negative"}},
        {"negative njmat without edge resistance", block, [](File& f) { f.put(Header, 3, 6, "-9999"); }, 2,
         {"record 3 (header counts): njmat (columns 6-10) is -9999"}},
        {"negative nbmat without beams", block, [](File& f) { f.put(Header, 4, 16, "   -1"); }, 2,
         {"record 4 (header counts): nbmat (columns 16-20) is -1"}},
        {"negative nbph without seepage", block, [](File& f) { f.put(Header, 5, 1, "  -10"); }, 2,
         {"record 5 (header counts): nbph (columns 1-5) is -10"}},
        {"negative nosd without strength down", block, [](File& f) { f.put(Header, 6, 11, "   -1"); }, 2,
         {"record 6 (header counts): nosd (columns 11-15) is -1"}},

        // Values that overflow to infinity.
        {"coordinate 1e999", block, [](File& f) { f.put(Nodes, 2, 7, "          1e999"); }, 2,
         {"record " + std::to_string(File(block()).first[Nodes] + 1) + ", columns 7-21", "\"          1e999\"",
          "node list", "infinite"}},
        {"Young's modulus 1e999", block, [](File& f) { f.put(Materials, 1, 7, "          1e999"); }, 2,
         {"columns 7-21", "material list", "infinite"}},
        {"load value -1e999", block, [](File& f) { f.put(LoadVals, 2, 22, "         -1e999"); }, 2,
         {"columns 22-36", "node-value list", "infinite"}},
        {"penalty 1e999", block, [](File& f) { f.put(MainParams, 1, 41, "     1e999"); }, 2,
         {"columns 41-50", "MAIN PARAMETER", "infinite"}},
        // Coordinates and loads whose squares, summed over a model's
        // equations, would overflow are refused at their own record.
        {"coordinates near 1e300", block,
         [](File& f) {
             f.put(Nodes, 2, 7, "         1.e300");
             f.put(Nodes, 5, 7, "         1.e300");
             f.put(Nodes, 5, 22, "         1.e300");
         },
         2,
         {"record " + std::to_string(File(block()).first[Nodes] + 1) + " (node list): the x coordinate (columns "
          "7-21) is 1e+300; a coordinate or load must lie within +-1e150"}},
        {"y coordinate -2e150 in a model with joints", jointed, [](File& f) { f.put(Nodes, 7, 22, "        -2.e150"); },
         2,
         {"record " + std::to_string(File(jointed()).first[Nodes] + 6) + " (node list): the y coordinate (columns "
          "22-36) is -2e+150"}},
        {"beam node coordinate 1e200", cantilever, [](File& f) { f.put(BeamNodes, 3, 7, "         1.e200"); }, 2,
         {"(beam node list): the x coordinate (columns 7-21) is 1e+200"}},
        {"load value 1e300", block, [](File& f) { f.put(LoadVals, 2, 22, "         1.e300"); }, 2,
         {"record " + std::to_string(File(block()).first[LoadVals] + 1) + " (Load 1 node-value list): the y value "
          "(columns 22-36) is 1e+300"}},
        {"beam moment -1e160", cantilever, [](File& f) { f.recs.back().replace(36, 15, "        -1.e160"); }, 2,
         {"(beam-load node list): the moment M (columns 37-51) is -1e+160"}},
        {"load value 1e150 in an elastic run", block, [](File& f) { f.put(LoadVals, 2, 22, "         1.e150"); }, 0,
         {}},
        {"beam diameter near 1e100", cantilever, [](File& f) { f.put(BeamMats, 1, 17, "  1.0E+100"); }, 2,
         {"beam material list", "too large"}},

        // Materials in use.
        {"Poisson's ratio -1", block, [](File& f) { f.put(Materials, 1, 22, "       -1.00000"); }, 2,
         {"record " + std::to_string(File(block()).first[Materials]) + " (material list)", "material 1",
          "Poisson's ratio -1", "-1 < poi < 0.5"}},
        {"Poisson's ratio 0.5", block, [](File& f) { f.put(Materials, 1, 22, "        0.50000"); }, 2,
         {"Poisson's ratio 0.5"}},
        {"Young's modulus 0", block, [](File& f) { f.put(Materials, 1, 7, "        0.00000"); }, 2,
         {"material 1 is used by element 1", "Young's modulus 0", "E must be positive"}},
        {"Young's modulus -5", block, [](File& f) { f.put(Materials, 1, 7, "       -5.00000"); }, 2,
         {"Young's modulus -5"}},
        {"element material without a record", block, [](File& f) { f.put(Materials, 1, 2, "    2"); }, 2,
         {"(element list)", "element 1 uses material 1, which has no record"}},
        {"beam modulus 0", cantilever, [](File& f) { f.put(BeamMats, 1, 7, " 0.000E+00"); }, 2,
         {"(beam material list)", "beam material 1 is used by beam 1", "Young's modulus 0"}},
        {"beam diameter -0.1", cantilever, [](File& f) { f.put(BeamMats, 1, 17, "-1.000E-01"); }, 2,
         {"diameter -0.1", "d must be positive"}},
        {"beam material without a record", cantilever,
         [](File& f) {
             f.put(Header, 4, 16, "    2");
             f.put(BeamMats, 1, 2, "    2");
         },
         2, {"(beam list)", "beam 1 uses beam material 1, which has no record"}},
        {"joint material without a record", jointed,
         [](File& f) {
             f.put(Header, 2, 6, "    2");
             f.put(JointMats, 1, 2, "    2");
         },
         2, {"(discontinuous-line element list)", "material 1, which has no record"}},
        {"edge-resistance material without a record", jointed,
         [](File& f) {
             f.put(Header, 3, 6, "    2");
             f.put(EdgeMats, 1, 2, "    2");
         },
         2, {"(edge-resistance pair list)", "material 1, which has no record"}},

        // Nodes that nothing holds.
        {"free node outside every element", block,
         [](File& f) {
             f.put(Header, 1, 1, "    7");
             f.append(Nodes, 6, "E    7        5.00000        5.00000");
         },
         2, {"node 7 has a free x direction", "belongs to no element, beam, joint element or edge-resistance pair"}},
        {"fully constrained node outside every element", block,
         [](File& f) {
             f.put(Header, 1, 1, "    7");
             f.put(Header, 1, 11, "    6");
             f.append(Nodes, 6, "E    7        5.00000        5.00000");
             f.append(Constraints, 3, "E    7    1    1");
         },
         0, {}},
        {"beam node with a free rotation outside every beam", cantilever,
         [](File& f) {
             f.put(Header, 4, 1, "    4");
             f.put(Header, 4, 11, "    5");
             f.append(BeamNodes, 3, "E    4        5.00000        5.00000");
             f.append(BeamCons, 3, "E    4    1    1    0");
         },
         2, {"beam node 4 has a free rotation direction"}},

        // Output lists name nodes and elements of the model (they stand just
        // before the solver parameter record).
        {"output node outside the nodes", block,
         [](File& f) {
             f.put(Header, 6, 1, "    1");
             f.insert_at(f.first[Materials] - 1, "    9");
         },
         2, {"(output-node list)", "output node is 9, outside 1..6 (npm)"}},
        {"output element 0", block,
         [](File& f) {
             f.put(Header, 6, 6, "    1");
             f.insert_at(f.first[Materials] - 1, "    0");
         },
         2, {"(output-element list)", "output element is 0, outside 1..2 (nem)"}},

        // Node and element records: every number once at least, repeats overwrite.
        {"node without a record", block, [](File& f) { f.put(Nodes, 6, 2, "    5"); }, 2,
         {"(node list)", "the list ends without node 6", "needs a record"}},
        {"repeated node record", block, [](File& f) { f.append(Nodes, 6, "E    1        0.00000        0.00000"); },
         0, {"(node list): node 1 is given twice", "(the two records are the same)"}},
        {"repeated element record", block, [](File& f) { f.append(Elements, 2, "E    1    1    2    5    4     1"); },
         0, {"(element list): element 1 is given twice"}},
        {"element list longer than twice nem", block,
         [](File& f) {
             f.insert_after(Elements, 1, "     1    1    2    5    4     1");
             f.insert_after(Elements, 1, "     1    1    2    5    4     1");
             f.insert_after(Elements, 1, "     1    1    2    5    4     1");
         },
         2, {"(element list)", "more than 2 x nem = 4 records", "\"E\" in column 1"}},
        {"element list without its E record", block, [](File& f) { f.at(Elements, 2)[0] = ' '; }, 2,
         {"2dyouso.dat", "element list"}},

        // Tabs.
        {"tab in a material record", block, [](File& f) { f.at(Materials, 1).replace(10, 6, "\t"); }, 2,
         {"record " + std::to_string(File(block()).first[Materials]) + ", column 11", "tab character",
          "material list"}},
        {"tab in a node record", block, [](File& f) { f.at(Nodes, 3).replace(0, 1, "\t"); }, 2,
         {", column 1: a tab", "node list"}},
        {"tab after the last field", block, [](File& f) { f.at(Nodes, 3) += "\tcomment"; }, 0, {}},

        // Text after the last block is not read; a list cut short by an early
        // "E" leaves records there, and their number is told.
        {"early E on a load value", block, [](File& f) { f.at(LoadVals, 2)[0] = 'E'; }, 0,
         {"warning: \"2dyouso.dat\": 1 record after record " + std::to_string(File(block()).first[LoadVals] + 1) +
              ", the end of the last block this run reads, was not read"}},
        {"blank records after the last block", block, [](File& f) { f.recs.insert(f.recs.end(), {"", "   "}); }, 0,
         {}},

        // Loads.
        {"zero-length load segment", block, [](File& f) { f.put(LoadSegs, 1, 7, "    4"); }, 2,
         {"record " + std::to_string(File(block()).first[LoadSegs]) + ": Load 1 segment from node 4 to node 4",
          "has zero length"}},
        {"force kind 7", block, [](File& f) { f.put(Conditions, 1, 16, "    7"); }, 2,
         {"record " + std::to_string(File(block()).first[Conditions]) + " (analysis conditions)",
          "icon(4) (force kind, columns 16-20) is 7"}},
        {"force kind 99", block, [](File& f) { f.put(Conditions, 1, 16, "   99"); }, 2, {"icon(4)", "is 99"}},
        {"body force on a material no element has", block,
         [](File& f) {
             f.put(Conditions, 1, 16, "    5");
             f.recs.resize(static_cast<std::size_t>(f.first[LoadSegs] - 1));
             f.recs.push_back("     2        0.00000      -10.00000");
         },
         2, {"body-force record selects material 2", "no element has that material"}},
        {"body force on material 1", block,
         [](File& f) {
             f.put(Header, 1, 21, "    5");
             f.put(Conditions, 1, 16, "    5");
             f.recs.resize(static_cast<std::size_t>(f.first[LoadSegs] - 1));
             f.recs.push_back("     1        0.00000      -10.00000");
         },
         0, {}},
        {"body force on a list of no element", block,
         [](File& f) {
             f.put(Conditions, 1, 16, "    5");
             f.recs.resize(static_cast<std::size_t>(f.first[LoadSegs] - 1));
             f.recs.push_back("     0        0.00000      -10.00000");
             f.recs.push_back("     0");
             f.recs.push_back("     0");
         },
         2, {"body-force element list names no element"}},

        // Step count.
        {"nstep 2147483647 in an elastic run", block, [](File& f) { f.put(Header, 5, 6, "2147483647"); }, 0, {}},

        // Beam counts without beams (the equations they add held nothing).
        {"nbnode without beams in a static run", static_block, [](File& f) { f.put(Header, 4, 1, "    2"); }, 2,
         {"record 4 (header counts): nbnode (columns 1-5) is 2", "no beams (icon(8) = 0)"}},
        {"nbbm without beams", block, [](File& f) { f.put(Header, 4, 11, "    1"); }, 2, {"nbbm (columns 11-15) is 1"}},

        // Iteration parameters, each with its admissible range.
        {"static block as it is", static_block, [](File&) {}, 0, {}},
        {"Non-linear converge 0", static_block, [](File& f) { f.put(MainParams, 1, 51, "       0.0"); }, 2,
         {"record " + std::to_string(File(block()).first[MainParams]) + " (MAIN PARAMETER)",
          "\"Non-linear converge\" (columns 51-60) is 0", "must be above 0"}},
        {"Non-linear converge -1", static_block, [](File& f) { f.put(MainParams, 1, 51, "      -1.0"); }, 2,
         {"\"Non-linear converge\" (columns 51-60) is -1"}},
        {"Safety factor rate 0", static_block, [](File& f) { f.put(MainParams, 1, 21, "       0.0"); }, 2,
         {"\"Safety factor rate\" (columns 21-30) is 0", "0 < value <= 1"}},
        {"Safety factor rate 1e300", static_block, [](File& f) { f.put(MainParams, 1, 21, "     1e300"); }, 2,
         {"\"Safety factor rate\" (columns 21-30) is 1e+300", "0 < value <= 1"}},
        {"Safety factor rate 1", static_block, [](File& f) { f.put(MainParams, 1, 21, "       1.0"); }, 0, {}},
        {"Kasoku coefficient 0", static_block, [](File& f) { f.put(MainParams, 1, 1, "       0.0"); }, 2,
         {"\"Kasoku coefficient\" (columns 1-10) is 0", "0 < value <= 1"}},
        {"Kasoku coefficient 1.5", static_block, [](File& f) { f.put(MainParams, 1, 1, "       1.5"); }, 2,
         {"\"Kasoku coefficient\" (columns 1-10) is 1.5"}},
        {"Penalty 0", static_block, [](File& f) { f.put(MainParams, 1, 41, "       0.0"); }, 2,
         {"\"Penalty\" (columns 41-50) is 0", "must be above 0"}},
        {"Penalty -1", static_block, [](File& f) { f.put(MainParams, 1, 41, "      -1.0"); }, 2,
         {"\"Penalty\" (columns 41-50) is -1"}},
        {"End time out of reach", static_steps, [](File& f) { f.put(MainParams, 2, 11, "     1e300"); }, 2,
         {"(Deformation information)", "\"End time\" (columns 11-20) is 1e+300", "below 2147483647"}},
        // An elastic run reads none of them; the echo of the "End time" too
        // wide for its field is a warning.
        {"iteration parameters of an elastic run", block,
         [](File& f) {
             f.put(MainParams, 1, 1, "       0.0");
             f.put(MainParams, 1, 21, "      -5.0");
             f.put(MainParams, 1, 41, "       0.0");
             f.put(MainParams, 1, 51, "       0.0");
             f.put(MainParams, 2, 11, "     1e300");
         },
         0,
         {"warning: \"result.d\", record ", "the echo of \"End time\", 1e+300, is too wide for its field F10.3 and "
                                              "is written as asterisks"}},

        // Control words without a meaning.
        {"icon(2) 0 in a static run", static_block, [](File& f) { f.put(Conditions, 1, 6, "    0"); }, 2,
         {"(analysis conditions)", "icon(2) (yield function, columns 6-10) is 0",
          "1 (Drucker-Prager) or 2 (High order)"}},
        {"icon(14) 3 in a static run", static_block, [](File& f) { f.put(Conditions, 2, 16, "    3"); }, 2,
         {"record " + std::to_string(File(block()).first[Conditions] + 1),
          "icon(14) (strength down, columns 16-20) is 3"}},
        {"icon(15) 2 in a static run", static_block, [](File& f) { f.put(Conditions, 2, 21, "    2"); }, 2,
         {"icon(15) (non-associated flow rule, columns 21-25) is 2"}},
        {"icon(3) 99999", block, [](File& f) { f.put(Conditions, 1, 11, "99999"); }, 2,
         {"icon(3) (gravity, columns 11-15) is 99999", "0 (No) or 1 (Yes)"}},
        {"icon(11) 99999", block, [](File& f) { f.put(Conditions, 2, 1, "99999"); }, 2,
         {"icon(11) (initial velocity input, columns 1-5) is 99999"}},
        {"icon(8) 3", block, [](File& f) { f.put(Conditions, 1, 36, "    3"); }, 2,
         {"icon(8) (beam, columns 36-40) is 3"}},
        {"icon(2) 0 in an elastic run", block, [](File& f) { f.put(Conditions, 1, 6, "    0"); }, 0, {}},
        {"negative output step", block, [](File& f) { f.recs[6] = "E       -5"; }, 2,
         {"record 7 (output-step list)", "output step -5 (columns 2-10) is negative"}},

        // Strengths and weights of the materials in use.
        {"friction angle 90", static_block, [](File& f) { f.put(Materials, 1, 37, "  90.00000"); }, 2,
         {"record " + std::to_string(File(block()).first[Materials]) + " (material list)",
          "material 1 (used by element 1) has the friction angle 90 (columns 37-46)", "0 <= angle < 90 degrees"}},
        {"friction angle -5", static_block, [](File& f) { f.put(Materials, 1, 37, "  -5.00000"); }, 2,
         {"friction angle -5"}},
        {"dilatancy angle 120", static_block, [](File& f) { f.put(Materials, 1, 47, " 120.00000"); }, 2,
         {"dilatancy angle 120 (columns 47-56)"}},
        {"cohesion -1", static_block, [](File& f) { f.put(Materials, 1, 57, "       -1.00000"); }, 2,
         {"cohesion -1 (columns 57-71)", "0 or above"}},
        // A cohesion of 0 is valid, but this frictional block has no mean
        // stress where the load acts: the matrix is singular, and the message
        // names the likely input.
        {"cohesion 0 in a frictional soil", static_block, [](File& f) { f.put(Materials, 1, 57, "        0.00000"); },
         1, {"pardiso error 2 (code -4) in the static analysis, iteration 1", "singular", "Likely input",
             "a cohesionless soil where the mean stress is 0", "\"Penalty\" (100000)"}},
        {"unit weight -1 under gravity", block, [](File& f) { f.put(Materials, 1, 72, "  -1.00000"); }, 2,
         {"unit weight -1 (columns 72-81)"}},
        {"strengths out of range in an elastic run", block,
         [](File& f) {
             f.put(Materials, 1, 37, " 120.00000");
             f.put(Materials, 1, 57, "       -1.00000");
         },
         0, {}},
        {"out of range in a material no element uses", static_block,
         [](File& f) { f.put(Materials, 2, 37, " 120.00000"); }, 0, {}},
        {"joint friction angle 95", static_jointed, [](File& f) { f.put(JointMats, 1, 7, "  95.00000"); }, 2,
         {"(discontinuous-line material list)", "joint material 1 (used by discontinuous-line element 1)",
          "friction angle phifd 95"}},
        {"edge-resistance cohesion -2", static_jointed, [](File& f) { f.put(EdgeMats, 1, 7, "       -2.00000"); },
         2, {"(edge-resistance material list)", "has the cohesion -2"}},

        // Messages.
        {"beam-only model with elements", cantilever, [](File& f) { f.put(Header, 1, 6, "    1"); }, 2,
         {"record 1 (header counts)", "nem (columns 6-10) is 1", "beam-only model (icon(8) = 1) has no continuum"}},
        {"beam-only model with constraints", cantilever, [](File& f) { f.put(Header, 1, 11, "    2"); }, 2,
         {"nbm (columns 11-15) is 2", "beam-only"}},
        {"control and binary bytes in a field", block,
         [](File& f) { f.at(Materials, 1).replace(8, 4, std::string("\x01\x1b[31m\xff", 7)); }, 2,
         {"\\x01\\x1B[31m\\xFF", "is not a valid number for F15.5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::TempDir dir;
        const auto r = run_case(c, dir);
        if (c.status == 0 && c.words.empty()) {
            EXPECT_EQ(r.err, "");
        }
        if (c.status == 2) {
            EXPECT_NE(r.err.find("2dyouso.dat"), std::string::npos) << r.err;
            // Nothing from the input reaches the terminal raw.
            for (char ch : r.err) {
                const auto u = static_cast<unsigned char>(ch);
                EXPECT_TRUE(u == '\n' || (u >= 0x20 && u < 0x7F)) << "raw byte " << int(u) << " in: " << r.err;
            }
        }
        if (c.status != 0) {
            // The message also ends the listing.
            const auto err = testutil::lines_of(r.err), listing = testutil::lines_of(dir.read("result.d"));
            ASSERT_FALSE(err.empty());
            ASSERT_FALSE(listing.empty());
            EXPECT_EQ(listing.back(), err.back());
        }
    }
}

// A step count whose per-step tables cannot fit: a dynamic analysis with
// water and earthquake keeps 48 bytes per step, 103 GB for 2^31 - 1 steps.
TEST(BadInput, StepCountBeyondMemoryIsRejected) {
    const double memory = static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGE_SIZE));
    if (memory > 150e9) GTEST_SKIP() << "this machine could hold the tables";
    File f(block());
    f.put(Header, 5, 6, "2147483647");
    f.put(Conditions, 1, 1, "    5");
    f.put(Conditions, 1, 26, "    1");
    f.put(Conditions, 2, 6, "    1");
    testutil::TempDir dir;
    dir.write("2dyouso.dat", f.text());
    const auto r = testutil::run_program(dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("record 5 (header counts): nstep (columns 6-15) is 2147483647"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("would need 103.1 GB"), std::string::npos) << r.err;
}

// A number given twice in a list that names its own slots: the later record
// is used, as the format allows, and the first repeat of each list is told
// once, on standard error and in "result.d", with both records.
TEST(BadInput, NumberGivenTwiceIsToldOncePerList) {
    const File b(block()), c(cantilever()), j(jointed());
    auto rec = [](const File& f, Block k, int n) { return std::to_string(f.first[k] + n - 1); };
    const int sd = b.first[MainParams] + 3;  // the first strength-down row
    struct Repeat {
        Case c;
        std::size_t warnings;  // one per list with a repeat
    };
    const std::vector<Repeat> cases = {
        // Node 5 moved by a second record: the element shapes stay sound.
        {{"node 5 again", block, [](File& f) { f.append(Nodes, 6, "E    5        1.00000        1.10000"); }, 0,
         {"warning: \"2dyouso.dat\" (node list): node 5 is given twice, in record " + rec(b, Nodes, 5) +
          " \"     5        1.00000        1.00000\" and in record " + rec(b, Nodes, 7) +
          " \"E    5        1.00000        1.10000\"; the later record, " + rec(b, Nodes, 7) +
          ", is used and the earlier one is not\n"}}, 1},
        // Two repeats in one list: one warning, which counts the other.
        {{"elements 1 and 2 again", block,
         [](File& f) {
             f.append(Elements, 2, "E    1    1    2    5    4     1");
             f.append(Elements, 3, "E    2    2    3    6    5     1");
         },
         0,
         {"(element list): element 1 is given twice", "(the two records are the same) (1 more record of this list "
          "repeats a number given before, the later record used each time)"}}, 1},
        {{"material 2 again", block,
         [](File& f) { f.append(Materials, 2, "E    2    20000.00000        0.30000  30.00000  30.00000       10.00000  18.00000"); },
         0, {"(material list): material 2 is given twice, in record " + rec(b, Materials, 2)}}, 1},
        {{"strength-down row again", block,
         [sd](File& f) { f.insert_at(sd + 1, f.recs[static_cast<std::size_t>(sd - 1)]); }, 0,
         {"(strength-down table): the row of material 1 and kind 1 is given twice, in record " +
          std::to_string(sd) + " ", "and in record " + std::to_string(sd + 1) + " "}}, 1},
        {{"beam material again", cantilever,
         [](File& f) { f.append(BeamMats, 1, "E    1 2.000E+08 1.000E-01 1.000E+03 1.000E+03 0.000E+00"); }, 0,
         {"(beam material list): beam material 1 is given twice, in record " + rec(c, BeamMats, 1)}}, 1},
        {{"joint and edge-resistance materials again", jointed,
         [](File& f) {
             f.append(JointMats, 1, "E    1  30.00000  30.00000        1.00000       18.00000");
             f.append(EdgeMats, 1, "E    1        5.00000");
         },
         0,
         {"(discontinuous-line material list): material 1 is given twice, in record " + rec(j, JointMats, 1),
          "(edge-resistance material list): material 1 is given twice"}}, 2},
    };
    for (const Repeat& cs : cases) {
        SCOPED_TRACE(cs.c.name);
        testutil::TempDir dir;
        const auto r = run_case(cs.c, dir);
        // Each warning also stands in the listing, as a line of its own
        // (after the blank that starts the listing's records).
        const std::string listing = dir.read("result.d");
        std::size_t from = 0, n = 0;
        while ((from = r.err.find("warning: ", from)) != std::string::npos) {
            const std::size_t end = r.err.find('\n', from);
            EXPECT_NE(listing.find("\n " + r.err.substr(from, end - from) + "\n"), std::string::npos);
            from = end;
            ++n;
        }
        EXPECT_EQ(n, cs.warnings) << r.err;
    }
}

// Every element as given has four distinct corners (a triangle three) that
// run counterclockwise, each angle below 180 degrees. The check at the
// centre stops a clockwise or folded element with its block in "result.d"
// (status 1); the corners are checked besides, as bad input (status 2),
// and every message names the element, its corners and what is wrong.
TEST(BadInput, ElementCornersAreChecked) {
    const std::string elem1 = "\"2dyouso.dat\", record " + std::to_string(File(block()).first[Elements]) +
                              " (element list): element 1, corners ";
    const std::string needs = "; an element needs four distinct corners (a triangle three) that run "
                              "counterclockwise, each with an angle below 180 degrees";
    const std::vector<Case> cases = {
        {"a corner given twice (1 2 5 5)", block, [](File& f) { f.put(Elements, 1, 22, "    5"); }, 2,
         {elem1 + "1 at (0, 0), 2 at (1, 0), 5 at (1, 1), 5 at (1, 1): node 5 is given twice, as corners 3 and 4 "
                  "(only a triangle repeats a node: its node 4 is node 1, or 0)" + needs}},
        {"two corners at one point", block, [](File& f) { f.put(Nodes, 4, 22, "        0.00000"); }, 2,
         {elem1, "corner 1 (node 1) and corner 4 (node 4) lie at the same point (0, 0)"}},
        {"three corners on a line", block,
         [](File& f) {
             f.put(Nodes, 4, 7, "        0.50000");
             f.put(Nodes, 4, 22, "        0.50000");
         },
         2, {elem1, "corners 3, 4 and 1 (nodes 5, 4, 1) lie on one straight line, so the element has no angle at "
                    "corner 4 (node 4)"}},
        {"mildly concave", block,
         [](File& f) {
             f.put(Nodes, 4, 7, "        0.60000");
             f.put(Nodes, 4, 22, "        0.55000");
         },
         2, {elem1, "the element is not convex: its angle at corner 4 (node 4) is more than 180 degrees"}},
        {"clockwise", block, [](File& f) { f.put(Elements, 1, 7, "    1    4    5    2"); }, 1,
         {"element 1: the Jacobian determinant is not positive; its corners run clockwise; they must run "
          "counterclockwise"}},
        {"sound", block, [](File&) {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::TempDir dir;
        run_case(c, dir);
        EXPECT_EQ(dir.read("result.d").find("too small(chjacob)") != std::string::npos, c.status == 1);
    }
}

// An input file is a regular file no larger than its model can need: a link
// to a device that never ends, a named pipe or a file of gigabytes is
// refused at once with its name; notes after the data stay allowed.
TEST(BadInput, InputFilesAreRegularAndBounded) {
    struct Setup {
        const char* name;
        std::function<void(testutil::TempDir&)> make;
        int status;
        std::string words;
    };
    const std::string model = File(block()).text();
    const std::vector<Setup> setups = {
        {"a link to /dev/zero",
         [](testutil::TempDir& d) { testutil::fs::create_symlink("/dev/zero", d / "2dyouso.dat"); }, 2,
         "cannot open \"2dyouso.dat\" (unit 5) in "},
        {"a named pipe", [](testutil::TempDir& d) { ASSERT_EQ(mkfifo((d / "2dyouso.dat").c_str(), 0600), 0); }, 2,
         ": it is a named pipe (FIFO), not a regular file"},
        {"a sparse file of 64 GiB after the model",
         [&model](testutil::TempDir& d) {
             d.write("2dyouso.dat", model);
             testutil::fs::resize_file(d / "2dyouso.dat", std::uintmax_t{64} << 30);
         },
         2, "\"2dyouso.dat\" is too large: it holds 64.0 GiB, while the header counts of the model give it at most"},
        {"two MiB of notes after the data",
         [&model](testutil::TempDir& d) {
             std::string notes;
             for (int k = 0; k < 32768; ++k) notes += "a note of sixty-four characters after the last block ........\n";
             d.write("2dyouso.dat", model + notes);
         },
         0, "32768 records after record"},
    };
    for (const Setup& s : setups) {
        SCOPED_TRACE(s.name);
        testutil::TempDir dir;
        s.make(dir);
        const auto r = testutil::run_program(dir);
        EXPECT_EQ(r.status, s.status) << r.err;
        EXPECT_NE(r.err.find(s.words), std::string::npos) << r.err;
    }
}

TEST(BadInput, ModelFileThatIsADirectory) {
    testutil::TempDir dir;
    testutil::fs::create_directory(dir / "2dyouso.dat");
    const auto r = testutil::run_program(dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("\"2dyouso.dat\""), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("is a directory"), std::string::npos) << r.err;
}

namespace {

// G: the block as a dynamic finite deformation analysis (100 steps of 0.01).
ModelFile dynamic_block() {
    ModelFile mf = block();
    mf.icon[1] = 5;
    return mf;
}

// The output files of a run in `dir` that hold "NaN" or "Infinity".
std::vector<std::string> files_with_non_finite(const testutil::TempDir& dir) {
    std::vector<std::string> bad;
    const std::regex word("\\b(NaN|-?Inf(inity)?)\\b");
    for (const auto& e : testutil::fs::directory_iterator(dir.path)) {
        const std::string name = e.path().filename().string();
        if (name == "2dyouso.dat") continue;
        if (std::regex_search(dir.read(name), word)) bad.push_back(name);
    }
    return bad;
}

}  // namespace

// Values the arithmetic cannot carry stop the run where they are formed,
// naming the quantity, where the run stands and the likely input; no output
// file receives a NaN or an infinity.
TEST(BadInput, NonFiniteValuesStopTheRun) {
    const std::vector<Case> cases = {
        {"dynamic block as it is", dynamic_block, [](File&) {}, 0, {}},
        {"cohesion 1e300 under prescribed velocities", static_block,
         [](File& f) {
             f.put(Conditions, 1, 16, "    3");
             f.put(Materials, 1, 57, "          1e300");
         },
         1,
         {"of element 1 is not a finite number", "in the static result of iteration", "too large for the arithmetic"}},
        {"Young's modulus 1e300 in a dynamic run", dynamic_block,
         [](File& f) { f.put(Materials, 1, 7, "          1e300"); }, 1,
         {"\"AVS.inp\"", "block 2", "is not a finite number"}},
        {"Time change 1e300 in a dynamic run", dynamic_block, [](File& f) { f.put(MainParams, 2, 1, "     1e300"); },
         1,
         {"the trial displacement of node", "is not a finite number", "in dynamic step 1", "\"Time change\" (1e+300)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::TempDir dir;
        const auto r = run_case(c, dir);
        EXPECT_EQ(files_with_non_finite(dir), std::vector<std::string>{});
    }
}

// Values that no analysis can use, each refused where the analysis reads it
// with the record, the columns and the values it may take; the same values
// in a run that does not read them stay unread.
TEST(BadInput, ValuesNoAnalysisCanUse) {
    const int main = File(block()).first[MainParams], def = main + 1, cond = File(block()).first[Conditions];
    const int solver = File(block()).first[Materials] - 1;
    const std::string at_main = "\"2dyouso.dat\", record " + std::to_string(main) + " (MAIN PARAMETER): ";
    const std::string at_def = "\"2dyouso.dat\", record " + std::to_string(def) + " (Deformation information): ";
    auto edit_def = [](int col, const char* v) { return [=](File& f) { f.put(MainParams, 2, col, v); }; };
    std::vector<Case> cases = {
        // Material counts above the records given.
        {"nmat one above the material records", block, [](File& f) { f.put(Header, 1, 16, "    3"); }, 2,
         {"record " + std::to_string(File(block()).first[Materials] + 1) + " (material list): the list ends "
          "without material 3; the header gives nmat (record 1, columns 16-20) = 3, and every material from 1 to "
          "that count needs a record"}},
        {"njmat 99999 with one record", jointed, [](File& f) { f.put(Header, 3, 6, "99999"); }, 2,
         {"(edge-resistance material list): the list ends without material 2; the header gives njmat (record 3, "
          "columns 6-10) = 99999"}},
        {"ndmat 2 with one record", jointed, [](File& f) { f.put(Header, 2, 6, "    2"); }, 2,
         {"(discontinuous-line material list): the list ends without material 2; the header gives ndmat"}},
        {"nbmat 2 with one record", cantilever, [](File& f) { f.put(Header, 4, 16, "    2"); }, 2,
         {"(beam material list): the list ends without material 2; the header gives nbmat"}},
        // Constraint flags are 0 or 1 (the count of 1-flags still matches).
        {"beam rotation flag 5", cantilever,
         [](File& f) {
             f.put(Header, 4, 11, "    2");
             f.put(BeamCons, 1, 17, "    5");
         },
         2,
         {"record " + std::to_string(File(cantilever()).first[BeamCons]) + " (beam-node constraint list): the "
          "rotation flag (columns 17-21) is 5; it must be 0 (free) or 1 (constrained)"}},
        // Deformation parameters of the analyses that step through time.
        {"End time -1 in a deformation analysis", static_steps, edit_def(11, "      -1.0"), 2,
         {at_def + "\"End time\" (columns 11-20) is -1; it must be 0 or above"}},
        {"End time -1 in a dynamic analysis", dynamic_block, edit_def(11, "      -1.0"), 2,
         {at_def + "\"End time\" (columns 11-20) is -1; it must be 0 or above"}},
        {"Wilson-shita 0.5", dynamic_block, edit_def(31, "       0.5"), 2,
         {at_def + "\"Wilson-shita\" (columns 31-40) is 0.5; it must be 1 or above"}},
        {"Wilson-shita 1", dynamic_block, edit_def(31, "       1.0"), 0, {}},
        {"Coordinate converge 0", dynamic_block, edit_def(41, "       0.0"), 2,
         {at_def + "\"Coordinate converge\" (columns 41-50) is 0; it must be above 0"}},
        {"Time change 0 in a dynamic analysis", dynamic_block, edit_def(1, "       0.0"), 2,
         {at_def + "\"Time change\" (columns 1-10) is 0; it must be above 0"}},
        // The inclination scales gravity.
        {"Inclination 90", block, [](File& f) { f.put(MainParams, 1, 61, "      90.0"); }, 2,
         {at_main + "\"Inclination\" (columns 61-70) is 90; with gravity (icon(3) = 1) it must lie in -90 < angle "
                    "< 90 degrees"}},
        {"Inclination 1000", block, [](File& f) { f.put(MainParams, 1, 61, "    1000.0"); }, 2,
         {"\"Inclination\" (columns 61-70) is 1000"}},
        {"Inclination -90", block, [](File& f) { f.put(MainParams, 1, 61, "     -90.0"); }, 2,
         {"\"Inclination\" (columns 61-70) is -90"}},
        {"Inclination 30", block, [](File& f) { f.put(MainParams, 1, 61, "      30.0"); }, 0, {}},
        // The solver's ordering, read when the record's words are used.
        {"ordering 999", block, [=](File& f) { f.recs[static_cast<std::size_t>(solver - 1)].replace(3, 3, "999"); }, 2,
         {"\"2dyouso.dat\", record " + std::to_string(solver) + " (solver parameters): ipar(2) (columns 4-6) is 999; "
          "the fill-reducing ordering must be 0 (minimum degree), 2 or 3 (nested dissection)"}},
        {"ordering 999 with the default words", block,
         [=](File& f) { f.recs[static_cast<std::size_t>(solver - 1)].replace(0, 6, "  0999"); }, 0, {}},
        // The checks made once the model is read name the record too.
        {"Norm of strain rate 0 in a static run", static_block, [](File& f) { f.put(MainParams, 1, 11, "       0.0"); },
         2, {at_main + "\"Norm of strain rate\" (columns 11-20) is 0; it must be above 0"}},
        {"icon(6) 2 in a static run", static_block, [](File& f) { f.put(Conditions, 1, 26, "    2"); }, 2,
         {"\"2dyouso.dat\", record " + std::to_string(cond) + " (analysis conditions): icon(6) (water, columns "
          "26-30) is 2; it must be 0 (dry) or 1 (ground water)"}},
        {"icon(1) 0", block, [](File& f) { f.put(Conditions, 1, 1, "    0"); }, 2,
         {"\"2dyouso.dat\", record " + std::to_string(cond) + " (analysis conditions): icon(1) (analysis, columns "
          "1-5) is 0; it names no analysis"}},
        // Values the run does not read.
        {"deformation values of an elastic run", block,
         [](File& f) {
             f.put(MainParams, 2, 11, "      -1.0");
             f.put(MainParams, 2, 31, "       0.5");
             f.put(MainParams, 2, 41, "       0.0");
         },
         0, {}},
        {"End time -1 in a bearing capacity analysis", static_block, edit_def(11, "      -1.0"), 0, {}},
        {"Inclination 90 without gravity", block,
         [](File& f) {
             f.put(Conditions, 1, 11, "    0");
             f.put(MainParams, 1, 61, "      90.0");
         },
         0, {}},
    };
    const int bc = File(block()).first[Constraints] + 1;
    for (const char* v : {"   -1", "    2", "    3", "    5", "99999"})
        cases.push_back({"velocity constraint x flag " + std::string(v), block,
                         [=](File& f) { f.put(Constraints, 2, 7, v); }, 2,
                         {"\"2dyouso.dat\", record " + std::to_string(bc) + " (velocity constraint list): the x flag "
                          "(columns 7-11) is " + std::to_string(std::stoi(v)) + "; it must be 0 (free) or 1 "
                          "(constrained)"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::TempDir dir;
        const auto r = run_case(c, dir);
        if (c.status == 0) {
            EXPECT_EQ(r.err, "");
        }
    }
}

// A list whose last record has lost its "E" reads on into the block after
// it. Where the records stop looking like the list (more records than the
// header count gives it, a number out of order, fix flags other than 0 and
// 1) or the element check fails right after such a node list, the message
// adds that the "E" may be missing and names the record; a message about a
// list that kept to its count carries no such remark.
TEST(BadInput, ListRunningOnSaysItsEMayBeMissing) {
    struct RunOn {
        const char* name;
        ModelFile (*base)();
        std::function<void(File&)> edit;
        int status;
        std::string hint;  // empty: no remark
    };
    const std::string missing = ", the \"E\" in column 1 that ends the list is missing there";
    File b(block()), c(cantilever());
    auto last_of = [](const File& f, Block k, int n) { return std::to_string(f.first[k] + n - 1); };
    const std::vector<RunOn> cases = {
        // The nodes take the constraints, the constraints the load segments,
        // whose second node reads as a fix flag (refused).
        {"node list", block, [](File& f) { f.at(Nodes, 6)[0] = ' '; }, 2,
         "the node list reached its count npm = 6 at record " + last_of(b, Nodes, 6) + " and went on: if record " +
             last_of(b, Nodes, 6) + " is the last of the node list" + missing},
        {"element list", block, [](File& f) { f.at(Elements, 2)[0] = ' '; }, 2,
         "the element list reached its count nem = 2 at record " + last_of(b, Elements, 2)},
        {"material list", block, [](File& f) { f.at(Materials, 2)[0] = ' '; }, 2,
         "the material list reached its count nmat = 2 at record " + last_of(b, Materials, 2)},
        // The constraints take the load segments, whose second node reads as a flag.
        {"velocity constraint list", block, [](File& f) { f.at(Constraints, 3)[0] = ' '; }, 2,
         "record " + std::to_string(b.first[LoadSegs]) + " of the velocity constraint list has the flags 5 and 0, "
         "where a flag is 0 or 1: if record " + last_of(b, Constraints, 3) + " is the last of the velocity "
         "constraint list" + missing},
        {"Load 1 segment list", block, [](File& f) { f.at(LoadSegs, 2)[0] = ' '; }, 2,
         "the Load 1 segment list reached its count nseg1 = 2 at record " + last_of(b, LoadSegs, 2)},
        {"output-step list", block, [](File& f) { f.recs[6][0] = ' '; }, 2,
         "the output-step list reached its count nstep = 1 at record 7"},
        {"strength-down table", block, [&b](File& f) { f.recs[b.first[MainParams] + 7][0] = ' '; }, 2,
         "the strength-down table reached its count 3 nmat = 6 at record " +
             std::to_string(b.first[MainParams] + 8)},
        {"beam node list", cantilever, [](File& f) { f.at(BeamNodes, 3)[0] = ' '; }, 2,
         "the beam node list reached its count nbnode = 3 at record " + last_of(c, BeamNodes, 3)},
        // Nodes in order that fall back: the record may belong to the next block.
        {"node list short of its count", block,
         [](File& f) {
             f.put(Header, 1, 1, "    7");
             f.at(Nodes, 6)[0] = ' ';
         },
         2,
         "record " + std::to_string(b.first[Constraints]) + " of the node list gives node 1 after node 6, out of "
         "the order the list kept so far: if record " + last_of(b, Nodes, 6) + " is the last of the node list" +
             missing},

        // The last list of the file: the file ends within it.
        {"velocity constraint list at the end of the file", block,
         [](File& f) {
             f.put(Conditions, 1, 16, "    0");
             f.recs.resize(static_cast<std::size_t>(f.first[LoadSegs] - 1));
             f.at(Constraints, 3)[0] = ' ';
         },
         2,
         "the file ends within the velocity constraint list after record " + last_of(b, Constraints, 3) +
             ": if record " + last_of(b, Constraints, 3) + " is the last of the velocity constraint list" + missing},
        {"beam-load node list at the end of the file", cantilever, [](File& f) { f.recs.back()[0] = ' '; }, 2,
         "the file ends within the beam-load node list after record " + std::to_string(c.recs.size())},
        // A strength-down table short of its count reads the solver record
        // as a row of kind 0, and the material record after it too.
        {"strength-down table short of its count", block,
         [&b](File& f) {
             f.recs.erase(f.recs.begin() + b.first[MainParams] + 6);
             f.recs[static_cast<std::size_t>(b.first[MainParams] + 6)][0] = ' ';
         },
         2,
         "record " + std::to_string(b.first[MainParams] + 8) + " of the strength-down table gives kind 0, where "
         "the kind is 1, 2 or 3: if record " + std::to_string(b.first[MainParams] + 7) +
             " is the last of the strength-down table" + missing},

        // Lists that kept to their count: no remark.
        {"block as it is", block, [](File&) {}, 0, ""},
        {"repeated node record", block, [](File& f) { f.append(Nodes, 6, "E    1        0.00000        0.00000"); },
         0, ""},
        {"node without a record", block, [](File& f) { f.put(Nodes, 6, 2, "    5"); }, 2, ""},
        {"inverted element", block,
         [](File& f) {
             f.put(Nodes, 4, 7, "        3.00000");
         },
         1, ""},
        {"load node outside the model", block, [](File& f) { f.put(LoadVals, 3, 2, "    9"); }, 2, ""},
        // Records that go on like the list: one out of place, or more than a
        // header count too small gives the list.
        {"header with one material too few", block, [](File& f) { f.put(Header, 1, 16, "    1"); }, 2, ""},
        {"a node record shifted one column right", block, [](File& f) { f.at(Nodes, 3) = " " + f.at(Nodes, 3); },
         2, ""},
        {"a typo in a node record", block, [](File& f) { f.at(Nodes, 3)[12] = 'x'; }, 2, ""},
        {"header with one node too few", block, [](File& f) { f.put(Header, 1, 1, "    5"); }, 2, ""},
    };
    for (const RunOn& cs : cases) {
        SCOPED_TRACE(cs.name);
        File f(cs.base());
        cs.edit(f);
        testutil::TempDir dir;
        dir.write("2dyouso.dat", f.text());
        const auto r = testutil::run_program(dir);
        EXPECT_EQ(r.status, cs.status) << r.err;
        if (cs.hint.empty()) EXPECT_EQ(r.err.find("that ends the list is missing"), std::string::npos) << r.err;
        else EXPECT_NE(r.err.find(cs.hint), std::string::npos) << "missing: " << cs.hint << "\n" << r.err;
    }
}

// A deformation analysis stopped before its first step (a singular matrix
// in iteration 1): its step files hold the initial configuration alone, and
// agree: one block in "fort.8", "AVS2.inp" counting it, an empty profile
// file "fort.9" (no file of an earlier run left in their place).
TEST(BadInput, StopBeforeTheFirstStepLeavesTheInitialBlockCounted) {
    testutil::TempDir dir;
    dir.write("fort.9", "a profile of an earlier run\n");
    dir.write("AVS2.inp", "# AVS\n          12\ndata_geom\n");
    File f(static_steps());
    f.put(Materials, 1, 57, "        0.00000");  // cohesionless, and no mean stress where the load acts
    dir.write("2dyouso.dat", f.text());
    const auto r = testutil::run_program(dir);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("iteration 1"), std::string::npos) << r.err;
    const std::string avs = dir.read("fort.8");
    const std::size_t block = avs.find("\nstep\n         1\n");
    EXPECT_NE(block, std::string::npos) << avs;
    EXPECT_EQ(avs.find("\nstep\n", block + 1), std::string::npos) << "one block only";
    EXPECT_EQ(dir.read("AVS2.inp"), "# AVS\n           1\ndata_geom\n");
    EXPECT_TRUE(dir.exists("fort.9"));
    EXPECT_EQ(dir.read("fort.9"), "");
}
