// Step output files of the deformation analyses, byte for byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <stdexcept>
#include <vector>

#include <omp.h>

#include "io/history_name.hpp"
#include "io/table.hpp"
#include "io/units.hpp"
#include "stepout/step_files.hpp"
#include "test_util.hpp"

using geo::FArray2;
using geo::rec::Status;
using geo::rec::Units;
namespace so = geo::stepout;

namespace {

// Runs `body` with the working directory in a fresh scratch directory, so
// that files named by the writers (and default "fort.N" files) land there.
struct InDir {
    // Members are built in declaration order, so `old` is taken before the constructor body moves
    // into `dir.path`; the destructor body runs before the members are destroyed, so the previous
    // directory is current again while `dir` still exists.
    testutil::TempDir dir;
    std::filesystem::path old = std::filesystem::current_path();
    InDir() { std::filesystem::current_path(dir.path); }
    ~InDir() { std::filesystem::current_path(old); }
};

// One quadrilateral, nodes 1 2 3 4, material 2.
FArray2<int> one_element() {
    // One row with five columns: columns 1 to 4 are node numbers and column 5 is the material,
    // which is the last field of the connectivity line "    1     1     2     3     4     2"
    // expected below.
    FArray2<int> ie(1, 5);
    for (int k = 1; k <= 4; ++k) ie(1, k) = k;
    ie(1, 5) = 2;
    return ie;
}

// x,y pairs for nodes 1 to 4, giving (0,0), (2.5,0), (2.5,-1.25) and (0,-1.25); eight values for
// four nodes is the length a node count of 4 requires, since seven are refused.
const std::vector<double> kSquare = {0.0, 0.0, 2.5, 0.0, 2.5, -1.25, 0.0, -1.25};

}  // namespace

TEST(StepFilesAvs, HeaderInitialBlockAndStepBlock) {
    InDir d;
    const auto ie = one_element();
    {
        // Each Units lives in an inner scope, so its destruction ends the writes before the file
        // is read; nothing is opened on kAvsUnit, so its records land in fort.8.
        Units u;
        // The header line carries the node count 4 and the element count 1 ("    4       1").
        so::write_avs_header(u[so::kAvsUnit], 4, 1);
        // The initial block is labelled step 1, with zero node values and its ten element values
        // printed in fixed form (zeros10).
        so::write_avs_initial_block(u[so::kAvsUnit], kSquare, 4, 1, ie);
        std::vector<double> node_values = {0.0, 0.0, 0.5, 0.0, 0.5, -0.125, 0.0, -0.125};
        std::vector<double> elem(10, 0.0);
        elem[0] = 1.5;
        elem[1] = -2.25;
        elem[2] = 1.0e-3;
        // The brace list gives step 2, the coordinates, two node values per node and ten element
        // values per element; this block prints element values in E form, so 1.5 shows as
        // 0.1500000E+01.
        so::write_avs_block(u[so::kAvsUnit], {2, kSquare, node_values, elem}, 4, 1, ie);
    }
    const std::string zeros10 =
        "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000"
        "    0.00000";
    // The coordinate and connectivity lines are repeated unchanged in every block.
    const std::string geometry =
        "    1    0.00000    0.00000\n"
        "    2    2.50000    0.00000\n"
        "    3    2.50000   -1.25000\n"
        "    4    0.00000   -1.25000\n"
        "    1     1     2     3     4     2\n";
    const std::string expected =
        "    4       1\n"
        "step\n"
        "         1\n" + geometry +
        " node,\n"
        "    1    0.00000    0.00000\n"
        "    2    0.00000    0.00000\n"
        "    3    0.00000    0.00000\n"
        "    4    0.00000    0.00000\n"
        " element,\n"
        "    1" + zeros10 + "\n"
        "step\n"
        "         2\n" + geometry +
        " node,\n"
        "    1    0.00000    0.00000\n"
        "    2    0.50000    0.00000\n"
        "    3    0.50000   -0.12500\n"
        "    4    0.00000   -0.12500\n"
        " element,\n"
        "    1   0.1500000E+01  -0.2250000E+01   0.1000000E-02   0.0000000E+00   0.0000000E+00   0.0000000E+00"
        "   0.0000000E+00   0.0000000E+00   0.0000000E+00   0.0000000E+00\n";
    EXPECT_EQ(d.dir.read("fort.8"), expected);
}

TEST(StepFilesAvs, WideValuesShowAsterisksInTheirFieldOnly) {
    InDir d;
    const auto ie = one_element();
    {
        Units u;
        std::vector<double> xy = kSquare;
        // 100000.0 in F10.5 needs six digits, a point and five decimals, twelve characters in a
        // field of ten.
        xy[2] = 100000.0;  // x of node 2 does not fit F10.5
        std::vector<double> nv(8, 0.0);
        nv[3] = -12345.0;  // fits F10.5 only without decimals: asterisks
        std::vector<double> ev(10, 0.0);
        so::write_avs_block(u[so::kAvsUnit], {3, xy, nv, ev}, 4, 1, ie);
    }
    const std::string s = d.dir.read("fort.8");
    // Node 2 is the second line of each table; the other field on the same line keeps its normal
    // text. In the second table nv[3] is node 2's second value (index 2*1+1).
    EXPECT_NE(s.find("\n    2 **********    0.00000\n"), std::string::npos) << s;
    EXPECT_NE(s.find("\n    2    0.00000 **********\n"), std::string::npos) << s;
}

TEST(StepFilesAvs, TablesShorterThanTheCountsAreRefused) {
    InDir d;
    const auto ie = one_element();
    Units u;
    // Seven values is one short of two per node for four nodes; nine is one short of ten per
    // element.
    std::vector<double> short_values(7, 0.0), ev(10, 0.0), short_ev(9, 0.0);
    EXPECT_THROW(so::write_avs_block(u[so::kAvsUnit], {2, kSquare, short_values, ev}, 4, 1, ie), std::logic_error);
    std::vector<double> nv(8, 0.0);
    EXPECT_THROW(so::write_avs_block(u[so::kAvsUnit], {2, kSquare, nv, short_ev}, 4, 1, ie), std::logic_error);
    EXPECT_THROW(so::write_avs_block(u[so::kAvsUnit], {2, short_values, nv, ev}, 4, 1, ie), std::logic_error);
    // An element count of 2 against an element table of one row is refused as well.
    EXPECT_THROW(so::write_avs_initial_block(u[so::kAvsUnit], kSquare, 4, 2, ie), std::logic_error);
    // The profile writer needs 2*4 = 8 values for a count of 4 and gets seven.
    EXPECT_THROW(so::write_profile_block(u[so::kProfileUnit], 0.0, short_values, 4), std::logic_error);
}

TEST(StepFilesAvs, CountFileHoldsOnlyTheLatestCount) {
    InDir d;
    // A longer file from an earlier run must not leave a tail behind.
    d.dir.write("AVS2.inp", "# AVS\n        1234\ndata_geom\nold tail of an earlier run\n");
    {
        Units u;
        // The count is right-aligned in a field of twelve characters, between the fixed first and
        // third lines.
        so::rewrite_avs_count(so::avs_count_unit(u), 2);
        u.flush_all();
        EXPECT_EQ(d.dir.read("AVS2.inp"), "# AVS\n           2\ndata_geom\n");
        // Ten more rewrites still leave a single count line, not appended blocks.
        for (int k = 3; k <= 12; ++k) so::rewrite_avs_count(so::avs_count_unit(u), k);
        u.flush_all();
        EXPECT_EQ(d.dir.read("AVS2.inp"), "# AVS\n          12\ndata_geom\n");
    }
    // The file keeps its last count after Units is destroyed.
    EXPECT_EQ(d.dir.read("AVS2.inp"), "# AVS\n          12\ndata_geom\n");
}

TEST(StepFilesProfile, BlockPerStep) {
    InDir d;
    {
        Units u;
        // A count of 2 writes only the first two pairs of kSquare, after the step value 0.5 and
        // the count.
        so::write_profile_block(u[so::kProfileUnit], 0.5, kSquare, 2);
        // 1.0e12 does not fit its field, which fills with asterisks while -3.0 on the same line
        // prints normally.
        so::write_profile_block(u[so::kProfileUnit], 1.0, std::vector<double>{0.0, 0.0, 1.0e12, -3.0}, 2);
    }
    EXPECT_EQ(d.dir.read("fort.9"),
              "                       0.50000\n"
              "    2\n"
              "0         0.00000         0.00000\n"
              "0         2.50000         0.00000\n"
              "                       1.00000\n"
              "    2\n"
              "0         0.00000         0.00000\n"
              "0 ***************        -3.00000\n");
}

TEST(StepFilesPower, EveryWriterAndForceKind) {
    // The values checked: 1 and -2 give NodeLoad, -3 and 4 LoadingMagnitude, and 0, 5 and 6 None,
    // so for these the sign does not decide the kind.
    EXPECT_EQ(so::dynamic_power_kind(1), so::PowerKind::NodeLoad);
    EXPECT_EQ(so::dynamic_power_kind(-2), so::PowerKind::NodeLoad);
    EXPECT_EQ(so::dynamic_power_kind(-3), so::PowerKind::LoadingMagnitude);
    EXPECT_EQ(so::dynamic_power_kind(4), so::PowerKind::LoadingMagnitude);
    EXPECT_EQ(so::dynamic_power_kind(0), so::PowerKind::None);
    EXPECT_EQ(so::dynamic_power_kind(5), so::PowerKind::None);
    EXPECT_EQ(so::dynamic_power_kind(6), so::PowerKind::None);

    InDir d;
    {
        Units u;
        // The static writer connects at every call: the rows accumulate.
        for (int k = 1; k <= 3; ++k) {
            // power_unit is fetched on every pass but yields one stream on POWER.d, and only the
            // first pass writes the header.
            geo::rec::Unit& p = so::power_unit(u);
            if (k == 1) so::write_power_header(p, so::PowerKind::StepFactor);
            so::write_power_factor_row(p, k, 1.25 * k);
        }
        // Each kind gets its own file on its own unit so each header can be compared alone.
        u.open(30, "load.txt", Status::Replace);
        so::write_power_header(u[30], so::PowerKind::NodeLoad);
        so::write_power_load_row(u[30], 0.01, -1.5, 2.0e3);
        u.open(31, "magnitude.txt", Status::Replace);
        so::write_power_header(u[31], so::PowerKind::LoadingMagnitude);
        so::write_power_magnitude_row(u[31], 0.25, -37.5);
        u.open(32, "none.txt", Status::Replace);
        // The None kind writes no header, so none.txt exists but is empty.
        so::write_power_header(u[32], so::PowerKind::None);
    }
    EXPECT_EQ(d.dir.read("POWER.d"),
              "   NSTEP     Factor\n"
              "         1  0.1250000E+01\n"
              "         2  0.2500000E+01\n"
              "         3  0.3750000E+01\n");
    EXPECT_EQ(d.dir.read("load.txt"),
              "           dt                x-load              y-load\n"
              "    0.1000000000E-01   -0.1500000000E+01    0.2000000000E+04\n");
    EXPECT_EQ(d.dir.read("magnitude.txt"),
              "          dt          Uniformly distributed\n"
              "    0.2500000000E+00   -0.3750000000E+02\n");
    EXPECT_EQ(d.dir.read("none.txt"), "");
}

TEST(StepFilesWaterLine, RowLayout) {
    InDir d;
    {
        Units u;
        // A row is the step in five characters and then three E values with fifteen digits each.
        so::write_water_line_row(u[so::kWaterLineUnit], 3, 0.1, 0.3, 2.5);
        // 123456 has six digits, so the step field becomes five asterisks while the values print
        // normally.
        so::write_water_line_row(u[so::kWaterLineUnit], 123456, 0.01, 1.0, -0.5);
    }
    EXPECT_EQ(d.dir.read("fort.21"),
              "    3         0.100000000000000E+00         0.300000000000000E+00         0.250000000000000E+01\n"
              "*****         0.100000000000000E-01         0.100000000000000E+01        -0.500000000000000E+00\n");
}

TEST(StepFilesHistory, NamesWidenOnlyWhenTheNumberDoesNotFit) {
    // The number takes at least four characters with at least three digits, so 12 becomes " 012"
    // and 7 " 007"; from 1234 on, the digits fill the width, and 10000 or 99999 widen the name to
    // five.
    EXPECT_EQ(geo::rec::history_file_name("file_node", 12), "file_node 012.dat");
    EXPECT_EQ(geo::rec::history_file_name("file_node", 7), "file_node 007.dat");
    EXPECT_EQ(geo::rec::history_file_name("file_node", 1234), "file_node1234.dat");
    EXPECT_EQ(geo::rec::history_file_name("file_element", 9999), "file_element9999.dat");
    EXPECT_EQ(geo::rec::history_file_name("file_element", 10000), "file_element10000.dat");
    EXPECT_EQ(geo::rec::history_file_name("file_strength down", 99999), "file_strength down99999.dat");
}

TEST(StepFilesHistory, HeadersAndRowsByteForByte) {
    InDir d;
    // An old file of the same name is replaced.
    d.dir.write("file_node 012.dat", "stale\n");
    {
        Units u;
        so::HistoryFiles h;
        const std::vector<int> nodes = {12}, elements = {10001}, sd = {3};
        // One node (12), one element (10001) and one strength-down entry (3); the first argument
        // of each later write is the 1-based position in these lists, not the node or element
        // number.
        h.open(u, nodes, elements, sd);
        h.write_node_header(1);
        so::NodeHistoryValues nv;
        nv.accel[0] = 1.5;
        nv.vel[0] = -0.25;
        nv.distotal[0] = 1.0e-3;
        h.write_node_row(1, 12, 0.02, nv);
        h.write_element_header(1);
        so::ElementHistoryValues ev;
        ev.f = -1.0;
        ev.i1 = 3.0;
        ev.j2 = 0.5;
        ev.stress[0] = 1.0;
        ev.stress[1] = 0.75;
        ev.stress[2] = 1.25;
        ev.stress[3] = -0.5;
        ev.strain[0] = 2.0e-3;
        ev.strain[2] = -1.0e-3;
        ev.strain[3] = 4.0e-3;
        ev.ev = 1.0e-3;
        h.write_element_row(1, 10001, 0.02, ev);
        h.write_strength_down_header(1);
        // The three extra values are appended after the element values, under the column names e,
        // fai and c.
        h.write_strength_down_row(1, 3, 1.5, ev, {0.125, 0.5, 10.0});
        // Position 2 lies beyond the single listed node and is refused.
        EXPECT_THROW(h.write_node_row(2, 13, 0.0, nv), std::logic_error);
    }
    EXPECT_EQ(d.dir.read("file_node 012.dat"),
              "node        dt               x-accel              x-vel            x-distotal              "
              "y-accel              y-vel            y-distotal\n"
              "   12    0.2000000E-01      0.1500000000E+01   -0.2500000000E+00    0.1000000000E-02"
              "      0.0000000000E+00    0.0000000000E+00    0.0000000000E+00\n");
    // The byte pairs are spliced into the element header as written; the strength-down header is
    // this same line plus three more names.
    const std::string sigma = "\x83\xD0", eps = "\x83\xC3";
    const std::string element_head = "element   dt                  f(" + sigma + ")                I1                  J2" +
                                     "                 " + sigma + "11               " + sigma + "22                " +
                                     sigma + "33                 " + sigma + "12                " + eps +
                                     "1                 " + eps + "2                 " + eps + "3                 " +
                                     eps + "12                 " + eps + "v";
    const std::string values =
        "   -0.1000000000E+01    0.3000000000E+01    0.5000000000E+00    0.1000000000E+01    0.7500000000E+00"
        "    0.1250000000E+01   -0.5000000000E+00    0.2000000000E-02    0.0000000000E+00   -0.1000000000E-02"
        "    0.4000000000E-02    0.1000000000E-02";
    // The element number takes seven characters and the time is printed as 0.200E-01, with fewer
    // digits than in the node file.
    EXPECT_EQ(d.dir.read("file_element10001.dat"), element_head + "\n" + "  10001 0.200E-01   " + values + "\n");
    // The strength-down row starts with entry 3 and puts 1.5 where the element row has its time.
    EXPECT_EQ(d.dir.read("file_strength down 003.dat"),
              element_head + "                 e                 fai                 c\n" + "      3 0.150E+01   " +
                  values + "    0.1250000000E+00    0.5000000000E+00    0.1000000000E+02\n");
}

// One stream per file: more listed entries than the process may hold open
// files, no shared unit numbers between the families.
TEST(StepFilesHistory, ManyFilesBeyondTheOpenFileLimit) {
    InDir d;
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    // With at most 64 descriptors, the 300 history files opened below cannot all be open at once
    // as descriptors.
    low.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> nodes, elements;
    for (int k = 1; k <= 150; ++k) nodes.push_back(k);
    for (int k = 1; k <= 150; ++k) elements.push_back(k);
    {
        Units u;
        so::HistoryFiles h;
        // The empty list opens no strength-down files.
        h.open(u, nodes, elements, {});
        for (int step = 1; step <= 3; ++step)
            for (int k = 1; k <= 150; ++k) {
                so::NodeHistoryValues nv;
                // vel[1] = k makes each node's row distinct, so node 101's file must contain
                // 0.1010000000E+03.
                nv.vel[1] = k;
                h.write_node_row(k, nodes[k - 1], step, nv);
                h.write_element_row(k, elements[k - 1], step, {});
            }
        h.flush();
    }
    // The limit is restored only after the Units scope, so the closing of all files also runs
    // under the low limit.
    setrlimit(RLIMIT_NOFILE, &old);
    // Node 101 and element 1 would have shared unit 1101.
    const std::string n101 = d.dir.read("file_node 101.dat");
    // No header is written here, so three steps give exactly three lines.
    EXPECT_EQ(std::count(n101.begin(), n101.end(), '\n'), 3);
    EXPECT_EQ(n101.substr(0, 5), "  101");
    EXPECT_NE(n101.find("0.1010000000E+03"), std::string::npos);
    const std::string e1 = d.dir.read("file_element 001.dat");
    EXPECT_EQ(std::count(e1.begin(), e1.end(), '\n'), 3);
    EXPECT_EQ(e1.substr(0, 7), "      1");
}

TEST(StepFilesUnits, ConnectKeepsAConnectedFileAndItsPosition) {
    InDir d;
    d.dir.write("POWER.d", "from an earlier run\n");
    {
        Units u;
        // The first connect starts POWER.d afresh, as the earlier text is gone; the second, to the
        // same file on the same unit, keeps the stream and its position, so "two" follows "one".
        u.connect(12, "POWER.d", Status::Unknown).write(geo::rec::Layout("(A)"), {"one"});
        u.connect(12, "POWER.d", Status::Unknown).write(geo::rec::Layout("(A)"), {"two"});
        // Another file on the same unit replaces the connection.
        u.connect(12, "other.d", Status::Unknown).write(geo::rec::Layout("(A)"), {"three"});
    }
    EXPECT_EQ(d.dir.read("POWER.d"), "one\ntwo\n");
    EXPECT_EQ(d.dir.read("other.d"), "three\n");
}

// Long tables are formatted in parallel blocks: the bytes are those of
// writing the rows one by one, whatever the number of threads.
TEST(StepFilesUnits, ParallelTableWritesTheRowsInOrder) {
    InDir d;
    // Seven-digit integer, then two E15.7 fields.
    const geo::rec::Layout row("(I7,2E15.7)");
    const long n = 10000;  // several blocks and groups
    const int threads_before = omp_get_max_threads();
    {
        Units u;
        // fort.40 is the reference, written one row at a time without write_table.
        for (long i = 1; i <= n; ++i) u[40].write(row, {i, 0.001 * i, -1.0 / i});
        for (int threads : {1, 3, 8}) {
            omp_set_num_threads(threads);
            const int unit = 40 + threads;
            // The callback fills both strings for row i, one for the first unit and one for the
            // second, so fort.4x and fort.6x must both equal the reference.
            geo::rec::write_table(u[unit], &u[60 + threads], n, [&](long i, std::string& a, std::string& b) {
                geo::rec::format_records(a, row, {i, 0.001 * i, -1.0 / i});
                geo::rec::format_records(b, row, {i, 0.001 * i, -1.0 / i});
            });
        }
        // A failing row reaches the caller as its exception.
        EXPECT_THROW(geo::rec::write_table(u[50], nullptr, n,
                                           [&](long i, std::string& a, std::string&) {
                                               if (i == 5000) throw std::logic_error("row 5000");
                                               geo::rec::format_records(a, row, {i, 1.0, 1.0});
                                           }),
                     std::logic_error);
    }
    // The thread count is restored so later tests run with the original setting.
    omp_set_num_threads(threads_before);
    const std::string want = d.dir.read("fort.40");
    // One line per row, exactly n.
    ASSERT_EQ(std::count(want.begin(), want.end(), '\n'), n);
    for (int threads : {1, 3, 8}) {
        EXPECT_EQ(d.dir.read("fort." + std::to_string(40 + threads)), want) << threads;
        EXPECT_EQ(d.dir.read("fort." + std::to_string(60 + threads)), want) << threads;
    }
}

// A held console collects its records and writes them, in order, when the
// hold ends.
TEST(StepFilesUnits, HeldConsoleWritesOnRelease) {
    InDir d;
    std::FILE* f = std::fopen("console.txt", "wb");
    ASSERT_NE(f, nullptr);
    {
        Units u;
        // The console now writes to the descriptor of console.txt.
        u.console().attach(fileno(f));
        const geo::rec::Layout l("(I3)");
        u.console().write(l, {1});
        {
            geo::rec::HoldFlush hold(u.console());
            u.console().write(l, {2});
            u.console().write(l, {3});
            std::fflush(f);
            // While the hold lasts, only the record written before it is in the file.
            EXPECT_EQ(d.dir.read("console.txt"), "  1\n");
        }
        std::fflush(f);
        EXPECT_EQ(d.dir.read("console.txt"), "  1\n  2\n  3\n");
        // The console is moved back to standard output before f is closed, so it never keeps a
        // closed descriptor.
        u.console().attach(STDOUT_FILENO);
    }
    std::fclose(f);
}

namespace {

std::atomic<int> g_signals{0};
// The handler only counts; the test needs exactly one delivery.
extern "C" void count_signal(int) { ++g_signals; }

// The state letter of a thread of this process ('S': waiting in a system
// call).
char thread_state(pid_t tid) {
    std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string stat;
    std::getline(f, stat);
    // The state letter follows the last ')', since the thread name in parentheses can hold spaces
    // or ')'; it sits two characters after it, past the space, and '?' comes back when the file
    // cannot be read or is too short.
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

}  // namespace

// A signal that is not a stop request, coming while the console's write
// waits for a full pipe, fails that write with EINTR (the handler does not
// ask for restarts): the write goes on where it was, and the reader gets
// every byte once.
TEST(StepFilesUnits, ConsoleWriteGoesOnAfterASignal) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    // Fill the pipe, so that the next write waits.
    ASSERT_EQ(fcntl(p[1], F_SETFL, O_NONBLOCK), 0);
    std::size_t filled = 0;
    // 512-byte chunks first, then single bytes, until no byte fits; `filled` is the exact number
    // of bytes taken.
    for (std::size_t size : {512, 1}) {
        const std::string chunk(size, 'x');
        for (ssize_t n; (n = write(p[1], chunk.data(), chunk.size())) > 0;) filled += static_cast<std::size_t>(n);
    }
    // Blocking again, so the console's write will wait on the full pipe.
    ASSERT_EQ(fcntl(p[1], F_SETFL, 0), 0);

    struct sigaction sa {}, old {};
    // sa_flags stays zero, without SA_RESTART, so the waiting write returns EINTR.
    sa.sa_handler = count_signal;
    sigemptyset(&sa.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);
    g_signals = 0;

    // The kernel thread id is needed for /proc polling, the pthread_t for pthread_kill.
    const pid_t writer_tid = static_cast<pid_t>(syscall(SYS_gettid));
    const pthread_t writer = pthread_self();
    std::string got;
    std::thread reader([&] {
        // Once the write waits: the signal, then (once the write waits
        // again) everything the pipe gets.
        while (thread_state(writer_tid) != 'S') std::this_thread::yield();
        // The signal is aimed at the writing thread, not the process.
        pthread_kill(writer, SIGUSR1);
        while (g_signals == 0) std::this_thread::yield();
        while (thread_state(writer_tid) != 'S') std::this_thread::yield();
        std::vector<char> buf(1 << 16);
        const std::size_t want = filled + std::string("after the signal\n").size();
        while (got.size() < want) {
            const ssize_t n = read(p[0], buf.data(), buf.size());
            // End of file or an error ends the reading early, and the size checks below then fail.
            if (n <= 0) break;
            got.append(buf.data(), static_cast<std::size_t>(n));
        }
    });
    {
        Units u;
        u.console().attach(p[1]);
        // This write waits because the pipe is full, and the signal arrives during that wait.
        u.console().write(geo::rec::Layout("(A)"), {"after the signal"});
        EXPECT_FALSE(u.console().failed()) << u.console().failure();
        // Reattached to standard output before the pipe ends are closed.
        u.console().attach(STDOUT_FILENO);
    }
    reader.join();
    sigaction(SIGUSR1, &old, nullptr);
    close(p[0]);
    close(p[1]);
    EXPECT_EQ(g_signals, 1);
    // 17 is the length of "after the signal\n".
    EXPECT_EQ(got.size(), filled + 17);
    EXPECT_EQ(got.substr(filled), "after the signal\n");
    // All fill bytes come first, and the first other byte is at offset `filled`, so no part of the
    // record was written twice.
    EXPECT_EQ(got.find_first_not_of('x'), filled);
}
