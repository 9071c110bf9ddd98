// The later blocks of the model reader: continuum (materials, elements,
// nodes, velocity constraints), beams, joint elements and edge-resistance
// pairs. Each test feeds a small file holding just the blocks under test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>

#include "core/stop.hpp"
#include "model/model.hpp"
#include "model/read_continuum.hpp"
#include "model/read_structures.hpp"
#include "test_util.hpp"

using namespace geo;

namespace {

// Formats one record printf-style into a 512-byte buffer and appends the newline, so every builder
// below returns one complete input line; anything past 511 characters is cut by vsnprintf.
std::string fmt(const char* f, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, f);
    std::vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return std::string(buf) + "\n";
}
// Runs of spaces used to rebuild the listing's column headings character for character.
std::string sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Record builders in the input layouts of the model file.
std::string mat(char fl, int m, double e, double poi, double phi, double phid, double c, double g) {
    // A flag character in column 1 ('E' on the last record of a list, as the count-stop tests
    // show), then the material number in 5 columns and e, poi, phi, phid, c and unit weight in
    // fixed widths.
    return fmt("%c%5d%15.5f%15.5f%10.5f%10.5f%15.5f%10.5f", fl, m, e, poi, phi, phid, c, g);
}
// Element record with four corners and the material in a 6-wide field; a fourth corner of 0 makes
// a triangle, which the first test shows stored with its first corner repeated.
std::string elem(char fl, int no, int a, int b, int c, int d, int m) {
    return fmt("%c%5d%5d%5d%5d%5d%6d", fl, no, a, b, c, d, m);
}
// Node number and its x and y in 15-wide fields.
std::string node(char fl, int n, double x, double y) { return fmt("%c%5d%15.5f%15.5f", fl, n, x, y); }
// Velocity-constraint record: node number, then x and y flags; only flags equal to 1 count toward
// nbm.
std::string bc(char fl, int n, int fx, int fy) { return fmt("%c%5d%5d%5d", fl, n, fx, fy); }
// Beam material in 10-wide E fields with 3 decimals; the beam listing echoes it as 0.200E+09 and
// so on.
std::string bmat(char fl, int m, double e, double d, double ny, double my, double pl) {
    return fmt("%c%5d%10.3E%10.3E%10.3E%10.3E%10.3E", fl, m, e, d, ny, my, pl);
}
// Beam record: its own number, end nodes i and j, then the material.
std::string beam(char fl, int no, int i, int j, int m) { return fmt("%c%5d%5d%5d%5d", fl, no, i, j, m); }
// Beam-node constraint record with three flags, one per degree of freedom of a beam node.
std::string bbc(char fl, int n, int fx, int fy, int fr) { return fmt("%c%5d%5d%5d%5d", fl, n, fx, fy, fr); }
// Joint material: two angles, c and den; the first two are stored converted, the others raw.
std::string jmat(char fl, int m, double a, double b, double c, double den) {
    return fmt("%c%5d%10.5f%10.5f%15.5f%15.5f", fl, m, a, b, c, den);
}
// Joint element: corners D-1, D-2, U-1, U-2, material, overburden pressure, Se, Uw and Pich, in
// the column order of the listing heading.
std::string joint(char fl, int no, int d1, int d2, int u1, int u2, int m, double ovb, double se, double uw,
                  int pich) {
    // Se and Uw use 30-wide fields with 15 decimals, so values such as 0.5 pass through the file
    // without rounding.
    return fmt("%c%5d%5d%5d%5d%5d%5d%13.5E%30.15E%30.15E%5d", fl, no, d1, d2, u1, u2, m, ovb, se, uw, pich);
}
// Edge-resistance material: number and its single value, stored as chij.
std::string emat(char fl, int m, double c) { return fmt("%c%5d%15.5f", fl, m, c); }
// Edge-resistance pair: number, two nodes and the material.
std::string pair(char fl, int no, int a, int b, int m) { return fmt("%c%5d%5d%5d%5d", fl, no, a, b, m); }

// One reader fixture per test; dir is declared before units, so it is destroyed after them and
// outlives the open files inside it.
struct Reader {
    testutil::TempDir dir;
    rec::Units units;
    Model m;
    // Counts and control words are set by the caller before start().
    void start(const std::string& input) {
        // Runs derive() and then allocate() on the counts already set; tests that fill arrays such
        // as sd_a, sedis or xy therefore do so only after start() returns.
        m.c.derive();
        m.allocate();
        // The input goes under the name 2dyouso.dat, which the bad-input test expects every error
        // message to contain.
        dir.write("2dyouso.dat", input);
        // The input unit is opened with Old status because the file was just written; the listing
        // unit below uses Replace.
        units.open(inp, (dir / "2dyouso.dat").string(), rec::Status::Old);
        units.open(iout, (dir / "result.d").string(), rec::Status::Replace);
    }
    std::string listing() {
        // Flushes the listing unit first, so echo text still buffered in it shows up in the file
        // that is read back.
        units[iout].flush();
        return dir.read("result.d");
    }
};

// Unit square 1-2-3-4 and node 5 to its right for a triangle 2-5-3.
void continuum_counts(Model& m) {
    // Five nodes, two elements, three constrained degrees of freedom (node 1 x and y, node 4 x)
    // and two materials.
    m.c.npm = 5;
    m.c.nem = 2;
    m.c.nbm = 3;
    m.c.nmat = 2;
    // icon[2] picks the yield function: 1 is the Drucker-Prager case, 2 the high-order one, and 3
    // gives no heading at all in the strength-constants test.
    m.ctl.icon[2] = 1;
}
std::string continuum_nodes() {
    // Only node 5 carries 'E', so the node list ends after exactly npm = 5 records.
    return node(' ', 1, 0, 0) + node(' ', 2, 1, 0) + node(' ', 3, 1, 1) + node(' ', 4, 0, 1) + node('E', 5, 2, 0.5);
}

}  // namespace

TEST(ReadBlocksContinuum, DruckerPragerEchoAndStorage) {
    Reader r;
    continuum_counts(r.m);
    // Set before reading so the test can check that the continuum block converts incl with the
    // same factor it applies to the angles.
    r.m.p.incl = 30.0;
    // Material 1 is associated (phid = phi = 30); material 2 is non-associated with phid 0.
    const std::string mats = mat(' ', 1, 10000, 0.3, 30, 30, 10, 18) + mat('E', 2, 20000, 0.25, 30, 0, 10, 19);
    const std::string elems = elem(' ', 1, 1, 2, 3, 4, 1) + elem('E', 2, 2, 5, 3, 0, 2);
    // Node 5 has both flags 0, so the 'E' record adds nothing and the flagged count is 3, matching
    // nbm.
    const std::string bcs = bc(' ', 1, 1, 1) + bc(' ', 4, 1, 0) + bc('E', 5, 0, 0);
    // The blocks are concatenated in the order the reader consumes them: materials, elements,
    // nodes, then constraints.
    r.start(mats + elems + continuum_nodes() + bcs);
    read_continuum_block(r.m, r.units);

    const std::string hy45(45, '-'), hy46(46, '-');
    // Materials are echoed verbatim, elements with the triangle's 0 replaced, nodes reprinted in E
    // format, and constraints as node/x/y lines that keep the 'E' flag in column 2.
    const std::string expect =
        "\n" + sp(3) + "Material information of Drucker-Prager\n" + sp(3) + hy45 + "\n" + sp(3) + " no" + sp(9) +
        "e" + sp(16) + "poi" + sp(6) + "phi" + sp(6) + "phid" + sp(12) + "chi" + sp(6) + "ganma\n" + mats +
        "\n   node condition(local-total)\n   ----------------------------\n" + elem(' ', 1, 1, 2, 3, 4, 1) +
        elem('E', 2, 2, 5, 3, 2, 2) +  // the triangle's fourth corner is its first
        "\n   node location\n   -------------\n"
        "      1    0.00000E+00    0.00000E+00\n"
        "      2    0.10000E+01    0.00000E+00\n"
        "      3    0.10000E+01    0.10000E+01\n"
        "      4    0.00000E+00    0.10000E+01\n"
        " E    5    0.20000E+01    0.50000E+00\n"
        "\n   boundary condition(velocity) assumed node\n   " +
        hy46 +
        "\n"
        "    node     1    x     1    y     1\n"
        "    node     4    x     1    y     0\n"
        " E  node     5    x     0    y     0\n";
    EXPECT_EQ(r.listing(), expect);

    const Model& m = r.m;
    // Triangle stored with node 4 = node 1.
    EXPECT_EQ(m.ie(2, 1), 2);
    EXPECT_EQ(m.ie(2, 4), 2);
    EXPECT_EQ(m.ie(2, 5), 2);
    EXPECT_EQ(m.ie(1, 4), 4);
    // Coordinates are interleaved, node n at xy(2n - 1) and xy(2n): node 5 is at xy(9) = 2 and
    // xy(10) = 0.5.
    EXPECT_DOUBLE_EQ(m.xy(9), 2.0);
    EXPECT_DOUBLE_EQ(m.xy(10), 0.5);
    // Constraints: node 1 x, y and node 4 x; flags 0 fix nothing.
    EXPECT_EQ(m.ibc(1), 1);
    EXPECT_EQ(m.ibc(2), 2);
    EXPECT_EQ(m.ibc(3), 7);

    // Plane-strain Drucker-Prager fitted to Mohr-Coulomb: 9 + 12 tan^2 30 = 13.
    const double root13 = std::sqrt(13.0);
    EXPECT_NEAR(m.phi(1), std::tan(M_PI / 6) / root13, 1e-9);
    EXPECT_NEAR(m.phid(1), std::tan(M_PI / 6) / root13, 1e-9);
    // chi is 3c over the same root: 3 x 10 / sqrt(13).
    EXPECT_NEAR(m.chi(1), 30.0 / root13, 1e-8);
    // For an associated material both values come from the same angle, so they match exactly, not
    // just within tolerance.
    EXPECT_EQ(m.phi(1), m.phid(1));
    // tan 0 = 0, so a zero dilatancy angle stays exactly 0 after the conversion.
    EXPECT_DOUBLE_EQ(m.phid(2), 0.0);
    // phi0, phid0 and chi0 keep the raw record values 30, 0 and 10 of material 2.
    EXPECT_DOUBLE_EQ(m.phi0(2), 30.0);
    EXPECT_DOUBLE_EQ(m.phid0(2), 0.0);
    EXPECT_DOUBLE_EQ(m.chi0(2), 10.0);
    EXPECT_DOUBLE_EQ(m.e(2), 20000.0);
    EXPECT_DOUBLE_EQ(m.poi(2), 0.25);
    EXPECT_DOUBLE_EQ(m.ganma(2), 19.0);
    // Associated material: no potential k; phid = 0: k of the potential 3c/3 = 10.
    EXPECT_DOUBLE_EQ(m.ekpsi(1), 0.0);
    // With phid = 0 the root is sqrt(9 + 0) = 3, so 3 x 10 / 3 gives 10.
    EXPECT_DOUBLE_EQ(m.ekpsi(2), 10.0);
    // incl leaves the reader multiplied by the same factor the strength test uses for its angles.
    EXPECT_DOUBLE_EQ(m.p.incl, 30.0 * 0.017453292516666667);
}

// A material, element or node record fills the slot of its own number in any
// order; a later record for the same number replaces the earlier one, and an
// element's potential k follows the material its last record names.
TEST(ReadBlocksContinuum, RepeatedRecordsOverwrite) {
    Reader r;
    continuum_counts(r.m);
    // Material 2: first non-associated, then associated; material 1 the reverse.
    const std::string mats = mat(' ', 2, 5, 0.2, 30, 0, 10, 17) + mat(' ', 1, 10000, 0.3, 30, 30, 10, 18) +
                             mat(' ', 2, 20000, 0.25, 30, 30, 10, 19) + mat('E', 1, 10000, 0.3, 30, 0, 10, 18);
    // Element 1: material 1 (non-associated at the end), then material 2;
    // element 2: material 2, then material 1.
    const std::string elems = elem(' ', 2, 2, 5, 3, 0, 2) + elem(' ', 1, 1, 2, 3, 4, 1) +
                              elem(' ', 1, 1, 2, 3, 4, 2) + elem('E', 2, 2, 5, 3, 0, 1);
    // Node 3 first comes at (7, 7) and is given again at (1, 1) by continuum_nodes(); only the
    // later record survives.
    const std::string nodes = node(' ', 3, 7, 7) + continuum_nodes();
    r.start(mats + elems + nodes + bc(' ', 1, 1, 1) + bc('E', 4, 1, 0));
    read_continuum_block(r.m, r.units);
    const Model& m = r.m;
    EXPECT_DOUBLE_EQ(m.e(2), 20000.0);
    EXPECT_DOUBLE_EQ(m.ganma(2), 19.0);
    EXPECT_EQ(m.phi(2), m.phid(2));
    EXPECT_DOUBLE_EQ(m.phid(1), 0.0);
    // The material column holds the material of each element's last record, in whatever order the
    // records came.
    EXPECT_EQ(m.ie(1, 5), 2);
    EXPECT_EQ(m.ie(2, 5), 1);
    // The triangle still has its first corner copied into corner 4 after being overwritten.
    EXPECT_EQ(m.ie(2, 4), 2);
    EXPECT_DOUBLE_EQ(m.ekpsi(1), 0.0);   // associated material 2
    EXPECT_DOUBLE_EQ(m.ekpsi(2), 10.0);  // material 1: k of the potential 3c/3
    EXPECT_DOUBLE_EQ(m.xy(5), 1.0);      // node 3 as its last record gives it
    EXPECT_DOUBLE_EQ(m.xy(6), 1.0);
}

// The strength constants for the other yield-function and strength-down cases.
TEST(ReadBlocksContinuum, StrengthConstantsByCase) {
    struct Case {
        const char* name;
        int yield, soften;
        double phi, phid, chi;  // expected; NAN = not set (stays 0)
        bool has_phi0;
        double ekpsi;
    };
    // Material record: phi 40, phid 10, c 5; table a + residual: 20+5, 10+0, 3+1.
    const double t25 = std::tan(25 * 0.017453292516666667), s25 = std::sqrt(12 * t25 * t25 + 9);
    const double t10 = std::tan(10 * 0.017453292516666667), s10 = std::sqrt(12 * t10 * t10 + 9);
    // High order keeps the record's 40, 10, 5; softening (icon[14] = 1 or -1) takes the table sums
    // 20 + 5, 10 + 0, 3 + 1 unconverted; linear strength down converts them, giving chi = 3 x 4 /
    // s25 and ekpsi = 12 / s10; yield 3 leaves all at 0.
    const Case cases[] = {
        {"high order", 2, 0, 40, 10, 5, false, 0.0},
        {"strain softening, DP", 1, 1, 25, 10, 4, false, 0.0},
        {"strain softening, high order", 2, -1, 25, 10, 4, false, 0.0},
        {"linear strength down, DP", 1, 2, t25 / s25, t10 / s10, 12 / s25, true, 12 / s10},
        {"unknown yield function", 3, 0, 0, 0, 0, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture per case, so no arrays or listing carry over from the previous case.
        Reader r;
        r.m.c.npm = 4;
        r.m.c.nem = 1;
        r.m.c.nmat = 1;
        r.m.ctl.icon[2] = c.yield;
        // icon[14] selects the strength-down case alongside the yield function in icon[2].
        r.m.ctl.icon[14] = c.soften;
        r.start(mat('E', 1, 1000, 0.3, 40, 10, 5, 18) + elem('E', 1, 1, 2, 3, 4, 1) + node(' ', 1, 0, 0) +
                node(' ', 2, 1, 0) + node(' ', 3, 1, 1) + node('E', 4, 0, 1) + bc('E', 1, 0, 0));
        // The strength-down table is filled only after start() has allocated it, and before the
        // block reads it.
        r.m.sd_a(1, 1) = 20;
        r.m.sd_res(1, 1) = 5;
        r.m.sd_a(1, 2) = 10;
        r.m.sd_a(1, 3) = 3;
        // sd_res(1, 2) is left at 0, so the phid sum is exactly 10.
        r.m.sd_res(1, 3) = 1;
        read_continuum_block(r.m, r.units);
        EXPECT_NEAR(r.m.phi(1), c.phi, 1e-14);
        EXPECT_NEAR(r.m.phid(1), c.phid, 1e-14);
        EXPECT_NEAR(r.m.chi(1), c.chi, 1e-13);
        EXPECT_NEAR(r.m.ekpsi(1), c.ekpsi, 1e-13);
        // Only linear strength down keeps the table sums 25, 10, 4 as the stored starting values;
        // the other cases leave phi0 at 0.
        if (c.has_phi0) {
            EXPECT_DOUBLE_EQ(r.m.phi0(1), 25.0);
            EXPECT_DOUBLE_EQ(r.m.phid0(1), 10.0);
            EXPECT_DOUBLE_EQ(r.m.chi0(1), 4.0);
        } else {
            EXPECT_EQ(r.m.phi0(1), 0.0);
        }
        const std::string out = r.listing();
        if (c.yield == 2) {
            // 39 characters: a newline, 3 spaces, the 34-character heading and its newline.
            EXPECT_EQ(out.substr(0, 39), "\n   Material information of High order\n");
            EXPECT_NE(out.find("   " + std::string(" no") + sp(9) + "e" + sp(16) + "poi" + sp(6) + "a" + sp(6) + "a" +
                               sp(12) + "b" + sp(6) + "ganma\n"),
                      std::string::npos);
        }
        // Comparing only the first 6 characters checks that the listing opens on the echoed flag
        // and material number.
        if (c.yield == 3) {  // no heading: the listing starts with the material record
            EXPECT_EQ(out.substr(0, 6), mat('E', 1, 1000, 0.3, 40, 10, 5, 18).substr(0, 6));
        }
    }
}

TEST(ReadBlocksContinuum, BeamOnlyModelReadsNothing) {
    Reader r;
    continuum_counts(r.m);
    // With icon[8] = 1, the continuum reader takes no records even from an empty file, writes
    // nothing, and leaves incl unconverted.
    r.m.ctl.icon[8] = 1;
    r.m.p.incl = 30.0;
    r.start("");
    read_continuum_block(r.m, r.units);
    EXPECT_EQ(r.listing(), "");
    EXPECT_EQ(r.m.p.incl, 30.0);
}

TEST(ReadBlocksContinuum, ConstraintCountMismatchStops) {
    // Both a smaller and a larger nbm than the 3 flagged degrees of freedom must stop the run.
    for (int nbm : {2, 4}) {  // fewer and more flags than nbm
        Reader r;
        continuum_counts(r.m);
        r.m.c.nbm = nbm;
        r.start(mat(' ', 1, 1, 0.3, 30, 30, 1, 1) + mat('E', 2, 1, 0.3, 30, 30, 1, 1) +
                elem(' ', 1, 1, 2, 3, 4, 1) + elem('E', 2, 2, 5, 3, 0, 2) + continuum_nodes() +
                bc(' ', 1, 1, 1) + bc('E', 4, 1, 0));
        try {
            read_continuum_block(r.m, r.units);
            // Reached only if the reader returns instead of throwing.
            ADD_FAILURE() << "no stop";
        } catch (const RunStop& s) {
            // Count mismatches stop with status 1; malformed records stop with status 2 in the
            // bad-input test.
            EXPECT_EQ(s.status(), 1);
            // The explanation after the listing's own message.
            EXPECT_NE(std::string(s.what()).find("(velocity constraint list): the list constrains 3 degrees of "
                                                 "freedom (flags equal to 1), but the header gives nbm = " +
                                                 std::to_string(nbm)),
                      std::string::npos)
                << s.what();
        }
        const std::string out = r.listing();
        // The whole constraint list is echoed before the message, so the count is checked only
        // after its last record.
        const std::string tail = " E  node     4    x     1    y     0\n\n   (j-1) does not equal nb\n";
        ASSERT_GE(out.size(), tail.size());
        EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
        // With nbm = 2, the first two constrained degrees of freedom still hold 1 and 2 when the
        // stop comes.
        if (nbm == 2) {
            EXPECT_EQ(r.m.ibc(1), 1);
            EXPECT_EQ(r.m.ibc(2), 2);
        }
    }
}

TEST(ReadBlocksContinuum, DegenerateElementStopsBeforeConstraints) {
    Reader r;
    continuum_counts(r.m);
    // Clockwise square.
    r.start(mat(' ', 1, 1, 0.3, 30, 30, 1, 1) + mat('E', 2, 1, 0.3, 30, 30, 1, 1) + elem(' ', 1, 1, 4, 3, 2, 1) +
            elem('E', 2, 2, 5, 3, 0, 2) + continuum_nodes() + bc('E', 1, 1, 1));
    EXPECT_THROW(read_continuum_block(r.m, r.units), RunStop);
    const std::string out = r.listing();
    EXPECT_NE(out.find("volume of this element is too small(chjacob)"), std::string::npos);
    // No constraint heading in the listing shows that the element check stops the read before the
    // constraint list is started.
    EXPECT_EQ(out.find("boundary condition"), std::string::npos);
}

TEST(ReadBlocksStructures, BeamBlockEchoAndStorage) {
    Reader r;
    Model& m = r.m;
    // With npm = 2 continuum nodes, the beam nodes must be numbered 3 and 4, the range the
    // bad-input cases check.
    m.c.npm = 2;
    m.c.nbnode = 2;
    m.c.nbeam = 1;
    // nbbm = 2 matches the flags equal to 1: node 3's first and third flags.
    m.c.nbbm = 2;
    m.c.nbmat = 1;
    m.ctl.icon[8] = 1;
    // Beam number 7 is kept as given in lbeam(1, 1); it need not match the record's position.
    r.start(bmat('E', 1, 2.0e8, 0.1, 100, 5, 1.5) + beam('E', 7, 3, 4, 1) + node(' ', 3, 0, 0) +
            node('E', 4, 1, 2) + bbc(' ', 3, 1, 0, 1) + bbc('E', 4, 0, 0, 0));
    read_beam_block(m, r.units);
    const std::string hy46(46, '-');
    // The constraint lines carry a non-ASCII label for the third flag, compared as raw bytes, and
    // the block ends with a "boudary number" line.
    const std::string expect =
        "\n   Beam information\n"
        "   Material" + sp(4) + "e" + sp(12) + "d" + sp(11) + "ny" + sp(11) + "my" + sp(11) + "pl\n" +
        " E    1    0.200E+09    0.100E+00    0.100E+03    0.500E+01    0.150E+01\n"
        "\n   Beam connect node\n"
        " E    7    3    4    1\n"
        "\n   beam node location\n   -------------\n"
        "      3    0.00000E+00    0.00000E+00\n"
        " E    4    0.10000E+01    0.20000E+01\n"
        "   boundary condition(velocity) assumed of beam node\n   " +
        hy46 +
        "\n"
        "    node     3   x     1   y     0   \x83\xC6     1\n"
        " E  node     4   x     0   y     0   \x83\xC6     0\n"
        "\n   boudary number    0\n";
    EXPECT_EQ(r.listing(), expect);
    // Area is pi d^2 / 4 with the reader's pi: d = 0.1 gives 0.01 / 4 = 0.0025.
    EXPECT_NEAR(m.barea(1), 3.1415926535 * 0.0025, 1e-17);
    // Moment of inertia is pi d^4 / 64: 3.1415926535 / 64 = 0.0490873852109375 times 0.1^4 =
    // 0.0001.
    EXPECT_NEAR(m.binert(1), 0.0490873852109375 * 0.0001, 1e-19);
    EXPECT_DOUBLE_EQ(m.be(1), 2.0e8);
    EXPECT_DOUBLE_EQ(m.bpl(1), 1.5);
    // An lbeam row holds the beam number, node i, node j and the material, in that order.
    EXPECT_EQ(m.lbeam(1, 1), 7);
    EXPECT_EQ(m.lbeam(1, 2), 3);
    EXPECT_EQ(m.lbeam(1, 3), 4);
    EXPECT_EQ(m.lbeam(1, 4), 1);
    EXPECT_EQ(m.bnode(2), 4);
    // Beam nodes share the interleaved xy array with continuum nodes: node 4 sits at xy(7) and
    // xy(8).
    EXPECT_DOUBLE_EQ(m.xy(7), 1.0);
    EXPECT_DOUBLE_EQ(m.xy(8), 2.0);
    EXPECT_EQ(m.bcnode(1), 3);
    EXPECT_EQ(m.bcnode(2), 4);
    // Flags 1, 0, 1 on beam node 3 (npm = 2): 3n - npm - 2 and 3n - npm.
    EXPECT_EQ(m.ibcb(1), 5);
    EXPECT_EQ(m.ibcb(2), 7);
}

TEST(ReadBlocksStructures, JointAndEdgeEchoAndStorage) {
    Reader r;
    Model& m = r.m;
    m.c.npm = 4;
    m.c.ndm = 2;
    m.c.ndmat = 1;
    m.c.njm = 1;
    m.c.njmat = 1;
    m.ctl.icon[5] = 1;
    m.ctl.icon[7] = 1;
    // Joint 2 names its corners in the reverse order 2, 1, 4, 3, and its stored row keeps that
    // order.
    const std::string joints = joint(' ', 1, 1, 2, 3, 4, 1, 5.0, 0.5, 2.0, 0) +
                               joint('E', 2, 2, 1, 4, 3, 1, 1.0, 1.0, 0.0, 1);
    r.start(jmat('E', 1, 30, 20, 5, 18) + joints + emat('E', 1, 12.5) + pair('E', 1, 1, 2, 1));
    // The node coordinates come from xy rather than from this file, so they are set after
    // allocation: nodes 1 and 3 at (0, 0), nodes 2 and 4 at (1, 0).
    for (int i = 1; i <= 8; ++i) m.xy(i) = (i == 3 || i == 7) ? 1.0 : 0.0;  // nodes 2 and 4 at x = 1
    // Joints come before edge pairs because that is the order of their blocks in the input.
    read_discontinuous_lines(m, r.units);
    read_edge_resistance(m, r.units);
    const std::string expect =
        "\n   discontinuous line\n   ==================\n"
        "     No" + sp(6) + "phifd" + sp(6) + "phidd" + sp(6) + "chid" + sp(8) + "den\n" +
        " E    1      30.00      20.00       5.00      18.00\n"
        "\n    No.  D-1  D-2  U-1  U-2  Mat Overburden pressure" + sp(11) + "Se_dis" + sp(24) + "Uw-dis" + sp(7) +
        "Pich\n"
        "      1    1    2    3    4    1    0.50000E+01         0.500000000000000E+00"
        "         0.200000000000000E+01    0\n"
        " E    2    2    1    4    3    1    0.10000E+01         0.100000000000000E+01"
        "         0.000000000000000E+00    1\n"
        "\n   joint node \n  ==============================\n     No        chi\n"
        " E    1       12.50000\n"
        " E    1    1    2    1         0.000000000000000E+00         0.000000000000000E+00\n";
    EXPECT_EQ(r.listing(), expect);
    // Both angles are stored converted with the same factor as incl, while chid stays 5.
    EXPECT_DOUBLE_EQ(m.phifd(1), 30 * 0.017453292516666667);
    EXPECT_DOUBLE_EQ(m.phidd(1), 20 * 0.017453292516666667);
    EXPECT_DOUBLE_EQ(m.chid(1), 5.0);
    EXPECT_DOUBLE_EQ(m.sndis(1), 90.0);  // overburden 5 x den 18
    EXPECT_DOUBLE_EQ(m.uwdis(1), 19.6);
    EXPECT_DOUBLE_EQ(m.sedis(1), 0.5);
    // An ldis row holds D-1 in column 1, U-2 in column 4, the material in column 5 and Pich in
    // column 6.
    EXPECT_EQ(m.ldis(2, 1), 2);
    EXPECT_EQ(m.ldis(2, 4), 3);
    EXPECT_EQ(m.ldis(2, 5), 1);
    EXPECT_EQ(m.ldis(2, 6), 1);
    EXPECT_DOUBLE_EQ(m.chij(1), 12.5);
    // An ljnt row holds the two pair nodes and then the material.
    EXPECT_EQ(m.ljnt(1, 1), 1);
    EXPECT_EQ(m.ljnt(1, 2), 2);
    EXPECT_EQ(m.ljnt(1, 3), 1);
}

TEST(ReadBlocksStructures, SwitchedOffBlocksReadNothing) {
    Reader r;
    r.m.c.ndm = 1;
    r.m.c.njm = 1;
    r.start("");
    // Set after start() so that any write by a switched-off block would show up.
    r.m.sedis(1) = 7.0;  // not touched when icon(5) = 0
    // Nonzero ndm and njm are not enough: with icon[5], icon[7] and icon[8] left at 0, no block
    // reads a record.
    read_beam_block(r.m, r.units);
    read_discontinuous_lines(r.m, r.units);
    read_edge_resistance(r.m, r.units);
    EXPECT_EQ(r.listing(), "");
    EXPECT_EQ(r.m.sedis(1), 7.0);
}

// The three count stops of the structure lists write their line to the console.
TEST(ReadBlocksStructures, CountStopsOnConsole) {
    struct Case {
        const char* name;
        std::function<void(Model&)> counts;
        std::string input;
        std::function<void(Model&, rec::Units&)> call;
        std::string console;
        std::string explanation;  // on standard error after the console line
    };
    // ndm = 3 means the joint list must end with 'E' on its third record.
    auto joints = [](Model& m) {
        m.c.npm = 4;
        m.c.ndm = 3;
        m.c.ndmat = 1;
        m.ctl.icon[5] = 1;
    };
    const std::string jm = jmat('E', 1, 30, 20, 5, 18);
    const std::string j1 = joint(' ', 1, 1, 2, 3, 4, 1, 1, 1, 1, 0);
    // The beam case flags two degrees of freedom against nbbm = 1; the joint case offers four
    // records and none carries 'E'; the pair case leaves the first of njm = 1 records without 'E'.
    const Case cases[] = {
        {"beam constraints differ from nbbm",
         [](Model& m) {
             m.c.npm = 2;
             m.c.nbnode = 2;
             m.c.nbeam = 1;
             m.c.nbbm = 1;
             m.c.nbmat = 1;
             // icon[8] = 2 still runs the beam block, so the count check is reached.
             m.ctl.icon[8] = 2;
         },
         bmat('E', 1, 1, 0.1, 1, 1, 1) + beam('E', 1, 3, 4, 1) + node(' ', 3, 0, 0) + node('E', 4, 1, 0) +
             bbc(' ', 3, 1, 1, 0) + bbc('E', 4, 0, 0, 0),
         read_beam_block, "\n   (j-1) does not equal nbbm\n",
         "(beam-node constraint list): the list constrains 2 degrees of freedom (flags equal to 1), but the "
         "header gives nbbm = 1"},
        {"third joint record without E", joints, jm + j1 + j1 + j1 + j1, read_discontinuous_lines, "ne.ndm\n",
         "record 4 (discontinuous-line element list): record 3 of the list, ndm = 3 in the header, does not carry "
         "the \"E\""},
        {"second pair record without E",
         [](Model& m) {
             m.c.npm = 2;
             m.c.njm = 1;
             m.c.njmat = 1;
             m.ctl.icon[7] = 1;
         },
         emat('E', 1, 1) + pair(' ', 1, 1, 2, 1) + pair('E', 2, 1, 2, 1), read_edge_resistance, "ne.njm\n",
         "record 2 (edge-resistance pair list): record 1 of the list, njm = 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reader r;
        c.counts(r.m);
        r.start(c.input);
        // Giving node i the coordinates (i, i) makes every line between two different nodes
        // nonzero in length.
        for (int i = 1; i <= static_cast<int>(r.m.xy.size()); ++i) r.m.xy(i) = i;  // no zero-length lines
        // The console line goes to standard output, which is captured here and compared exactly.
        testing::internal::CaptureStdout();
        int status = 0;
        std::string explanation;
        try {
            c.call(r.m, r.units);
        } catch (const RunStop& s) {
            status = s.status();
            explanation = s.what();
        }
        // Flushed before reading the capture, so a line still buffered in the console unit is not
        // lost.
        r.units.console().flush();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.console);
        EXPECT_EQ(status, 1);
        EXPECT_NE(explanation.find(c.explanation), std::string::npos) << explanation;
    }
    // A joint list of exactly ndm records whose last carries "E" is accepted.
    Reader r;
    joints(r.m);
    r.start(jm + j1 + j1 + joint('E', 3, 1, 2, 3, 4, 1, 1, 1, 1, 0));
    for (int i = 1; i <= 8; ++i) r.m.xy(i) = i;
    EXPECT_NO_THROW(read_discontinuous_lines(r.m, r.units));
    EXPECT_EQ(r.m.ldis(3, 1), 1);
}

// Bad input: a message naming the file, the record and what is wrong, status 2.
TEST(ReadBlocksErrors, BadInputIsRejected) {
    enum Block { Continuum, Beam, Joint, Edge };
    struct Case {
        const char* name;
        Block block;
        std::function<void(Model&)> tweak;
        std::string input;
        long record;
        const char* text;
    };
    // Shared valid records, so each case changes only the field it tests.
    const std::string m1 = mat('E', 1, 1000, 0.3, 30, 30, 10, 18);
    const std::string e1 = elem('E', 1, 1, 2, 3, 4, 1);
    const std::string nodes = node(' ', 1, 0, 0) + node(' ', 2, 1, 0) + node(' ', 3, 1, 1) + node('E', 4, 0, 1);
    const std::string bm = bmat('E', 1, 1, 0.1, 1, 1, 1);
    const std::string b1 = beam('E', 1, 3, 4, 1);
    const std::string bn = node(' ', 3, 0, 0) + node('E', 4, 1, 0);
    const std::string jm = jmat('E', 1, 30, 20, 5, 18);
    const std::string em = emat('E', 1, 1);
    auto none = [](Model&) {};
    // The record number counts lines from the start of the file: for the constraint-node case, m1
    // is 1, e1 is 2, the four nodes are 3 to 6 and the bad constraint is 7; -1 marks control-word
    // checks that name no record.
    const Case cases[] = {
        // continuum: npm 4, nem 1, nbm 1, nmat 1
        {"material number", Continuum, none, mat('E', 2, 1000, 0.3, 30, 30, 10, 18), 1,
         "material number is 2, outside 1..1"},
        {"element number", Continuum, none, m1 + elem('E', 2, 1, 2, 3, 4, 1), 2, "element number is 2, outside"},
        {"element node", Continuum, none, m1 + elem('E', 1, 1, 2, 5, 4, 1), 2, "node 3 is 5, outside 1..4"},
        {"element material", Continuum, none, m1 + elem('E', 1, 1, 2, 3, 4, 0), 2, "material number is 0, outside 1..1"},
        {"more than twice nem element records", Continuum, none,
         m1 + elem(' ', 1, 1, 2, 3, 4, 1) + elem(' ', 1, 1, 2, 3, 4, 1) + e1, 4,
         "more than 2 x nem = 2 records"},
        {"element missing", Continuum, [](Model& m) { m.c.nem = 2; }, m1 + e1, 2, "without element 2"},
        {"poi 0.5 in use", Continuum, none, mat('E', 1, 1000, 0.5, 30, 30, 10, 18) + e1, 1, "Poisson's ratio"},
        {"node number", Continuum, none, m1 + e1 + node('E', 0, 0, 0), 3, "node number is 0, outside"},
        {"constraint node", Continuum, none, m1 + e1 + nodes + bc('E', 9, 0, 1), 7, "node number is 9, outside"},
        {"repeated constraint", Continuum, [](Model& m) { m.c.nbm = 2; },
         m1 + e1 + nodes + bc(' ', 2, 1, 0) + bc('E', 2, 1, 0), 8, "node 2 x is constrained twice"},
        {"node without a record", Continuum, none,
         m1 + e1 + node(' ', 1, 0, 0) + node(' ', 2, 1, 0) + node(' ', 3, 1, 1) + node('E', 3, 0, 1), 6,
         "without node 4"},
        // beams: npm 2, nbnode 2, nbeam 1, nbbm 0, nbmat 1
        {"beam material", Beam, none, bmat('E', 2, 1, 0.1, 1, 1, 1), 1, "beam material number is 2, outside 1..1"},
        {"beam on a continuum node", Beam, none, bm + beam('E', 1, 2, 4, 1), 2, "beam node i is 2, outside 3..4"},
        {"beam material in beam", Beam, none, bm + beam('E', 1, 3, 4, 5), 2, "beam material number is 5, outside 1..1"},
        {"too many beams", Beam, none, bm + beam(' ', 1, 3, 4, 1) + b1, 3, "more beam records than nbeam = 1"},
        {"too few beams", Beam, [](Model& m) { m.c.nbeam = 2; }, bm + b1, 2, "ends after 1 beams"},
        {"beam node number", Beam, none, bm + b1 + node('E', 5, 0, 0), 3, "beam node number is 5, outside 3..4"},
        {"too many beam nodes", Beam, none, bm + b1 + node(' ', 3, 0, 0) + node(' ', 4, 1, 0) + node('E', 4, 1, 0),
         5, "more beam node records than nbnode = 2"},
        {"zero-length beam", Beam, none, bm + b1 + node(' ', 3, 1, 1) + node('E', 4, 1, 1), 2, "has zero length"},
        {"beam constraints out of order", Beam, none, bm + b1 + bn + bbc(' ', 4, 0, 0, 0) + bbc('E', 3, 0, 0, 0), 5,
         "expected node 3"},
        {"too many beam constraints", Beam, none,
         bm + b1 + bn + bbc(' ', 3, 0, 0, 0) + bbc(' ', 4, 0, 0, 0) + bbc('E', 5, 0, 0, 0), 7,
         "more beam-node constraint records than nbnode = 2"},
        {"too few beam constraints", Beam, none, bm + b1 + bn + bbc('E', 3, 0, 0, 0), 5, "ends after 1 records"},
        // joints: npm 4, ndm 1, ndmat 1
        {"icon(5) = 2", Joint, [](Model& m) { m.ctl.icon[5] = 2; }, "", -1, "icon(5) (discontinuous line, columns 21-25) is 2; it must be 0 or 1"},
        {"joint material", Joint, none, jmat('E', 3, 30, 20, 5, 18), 1, "material number is 3, outside 1..1"},
        {"joint element material", Joint, none, jm + joint('E', 1, 1, 2, 3, 4, 2, 1, 1, 1, 0), 2,
         "material number is 2, outside"},
        {"joint node", Joint, none, jm + joint('E', 1, 1, 2, 3, 7, 1, 1, 1, 1, 0), 2, "node U-2 is 7, outside 1..4"},
        {"zero-length joint", Joint, none, jm + joint('E', 1, 2, 2, 3, 4, 1, 1, 1, 1, 0), 2, "zero length"},
        {"joints with ndm = 0", Joint, [](Model& m) { m.c.ndm = 0; }, jm + joint('E', 1, 1, 2, 3, 4, 1, 1, 1, 1, 0),
         2, "more discontinuous-line element records than ndm = 0"},
        {"too few joints", Joint, [](Model& m) { m.c.ndm = 2; }, jm + joint('E', 1, 1, 2, 3, 4, 1, 1, 1, 1, 0), 2,
         "ends after 1 elements"},
        // edge resistance: npm 4, njm 1, njmat 1
        {"icon(7) = -1", Edge, [](Model& m) { m.ctl.icon[7] = -1; }, "", -1, "icon(7) (edge resistance force, columns 31-35) is -1; it must be 0 or 1"},
        {"edge material", Edge, none, emat('E', 0, 1), 1, "material number is 0, outside 1..1"},
        {"pair material", Edge, none, em + pair('E', 1, 1, 2, 4), 2, "material number is 4, outside 1..1"},
        {"pair node", Edge, none, em + pair('E', 1, 0, 2, 1), 2, "node 1 is 0, outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reader r;
        Model& m = r.m;
        // Beams get npm = 2 so their nodes fall in 3..4; the other blocks use four nodes.
        m.c.npm = c.block == Beam ? 2 : 4;
        switch (c.block) {
            case Continuum:
                m.c.nem = 1;
                m.c.nbm = 1;
                m.c.nmat = 1;
                m.ctl.icon[2] = 1;
                break;
            case Beam:
                m.c.nbnode = 2;
                m.c.nbeam = 1;
                m.c.nbmat = 1;
                m.ctl.icon[8] = 1;
                break;
            case Joint:
                m.c.ndm = 1;
                m.c.ndmat = 1;
                m.ctl.icon[5] = 1;
                break;
            case Edge:
                m.c.njm = 1;
                m.c.njmat = 1;
                m.ctl.icon[7] = 1;
                break;
        }
        // Applied after the defaults so it can override them, and before start() so the changed
        // counts are used for allocation.
        c.tweak(m);
        r.start(c.input);
        // Node i at (i, i^2): no two nodes coincide unless a test says so.
        if (c.block == Joint)
            for (int i = 1; i <= 4; ++i) m.xy(2 * i - 1) = i, m.xy(2 * i) = i * i;
        try {
            switch (c.block) {
                case Continuum: read_continuum_block(m, r.units); break;
                case Beam: read_beam_block(m, r.units); break;
                case Joint: read_discontinuous_lines(m, r.units); break;
                case Edge: read_edge_resistance(m, r.units); break;
            }
            // Reached only if the reader accepts input that should have been rejected.
            ADD_FAILURE() << "accepted";
        } catch (const RunStop& s) {
            const std::string msg = s.what();
            EXPECT_EQ(s.status(), 2) << msg;
            EXPECT_NE(msg.find("2dyouso.dat"), std::string::npos) << msg;
            EXPECT_NE(msg.find(c.text), std::string::npos) << msg;
            // Cases with record -1 check only the message text and status.
            if (c.record >= 0) {
                EXPECT_NE(msg.find("record " + std::to_string(c.record) + " "), std::string::npos) << msg;
            }
        }
    }
}

// A list cut short by the end of the file names the list being read.
TEST(ReadBlocksErrors, EndOfFileNamesTheList) {
    Reader r;
    r.m.c.npm = 4;
    r.m.c.nem = 1;
    r.m.c.nmat = 1;
    r.m.ctl.icon[2] = 1;
    // The element list has no 'E' record and the file ends there, so the reader hits end of file
    // mid-list.
    r.start(mat('E', 1, 1000, 0.3, 30, 30, 10, 18) + elem(' ', 1, 1, 2, 3, 4, 1));
    try {
        read_continuum_block(r.m, r.units);
        ADD_FAILURE() << "accepted";
    } catch (const RunStop& s) {
        EXPECT_NE(std::string(s.what()).find("element list"), std::string::npos) << s.what();
        // Only a nonzero status is required here, not the status 2 of the other bad-input cases.
        EXPECT_NE(s.status(), 0);
    }
}
