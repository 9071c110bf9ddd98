/*
 * Reads the opening part of the model file and echoes it to the listing under a "= MODEL
 * INFORMATION =" banner. The parts are the three records of condition words into icon(1..30), then
 * the MAIN PARAMETER, Deformation information and segmentation records, the strength-down table
 * when nmat is nonzero, the output lists, and the 13 solver parameters. Each reader sets the input
 * context before it reads, and stores record numbers in m.places so later checks can point back at
 * the right record. READ_MODEL then reads the continuum, beam, discontinuous-line and
 * edge-resistance blocks. The counts and condition words must already be read when it does,
 * because those blocks check against them.
 */
#include "model/read_model.hpp"

#include <span>
#include <string>

#include "core/stop.hpp"
#include "model/header_counts.hpp"
#include "model/input_checks.hpp"
#include "model/list_watch.hpp"
#include "model/parameter_checks.hpp"
#include "model/read_continuum.hpp"
#include "model/read_structures.hpp"
#include "model/slot_records.hpp"

namespace geo {

namespace {

using rec::Layout;

// One accepted value of a condition word and the line echoed when icon holds it.
struct WordText {
    int value;
    const char* text;
};

// A value that matches none of the entries in texts echoes only the heading.
struct WordEcho {
    const char* heading;
    std::initializer_list<WordText> texts;
};

// Echo texts of the analysis conditions, words 1 to 15 (force kind apart).
const WordEcho kWords[15] = {
    {"--1.Analysis--",
     {{1, "Elastic analysis"}, {2, "Seepage flow"}, {3, "Bearing capacity analysis"},
      {-3, "Bearing capacity deformation analysis"}, {4, "Slope stability analysis"},
      {-4, "Slope stability deformation analysis"}, {5, "Dynamic finite deformation analysis"},
      {-5, "Dynamic infinitesimal deformation analysis"}}},
    {"--2.Field function--", {{1, "Drucker-Prager"}, {2, "High order"}}},
    {"--3.Gravty--", {{0, "No"}, {1, "Yes"}}},
    {"--4.Force--", {}},
    {"--5.Discontinuous line--", {{0, "No"}, {1, "Yes"}}},
    {"--6.Water--", {{0, "No"}, {1, "Yes"}}},
    {"--7.Edge resistance force--", {{0, "No"}, {1, "Yes"}}},
    {"--8.Beam--", {{0, "No"}, {1, "Beam only"}, {2, "Beam strength constant"}, {-2, "Beam strength down"}}},
    {"--9.Beam force--", {{0, "No"}, {1, "Yes"}}},
    {"--10.Insertion interval of beam--", {{0, "No"}, {1, "Yes"}}},
    {"--11.Initial velocity input--", {{0, "Using Elastic analysis result"}, {1, "Yes"}}},
    {"--12.Earth quake--", {{0, "No"}, {1, "Yes"}}},
    {"--13.Input relationship of Force and Time--", {{0, "No"}, {1, "Yes"}}},
    {"--14.Strength down--", {{0, "No"}, {1, "Strain softening"}, {2, "Linear"}}},
    {"--15.Non-associated flow rule --", {{0, "No"}, {1, "Yes"}}},
};

// line2 is null when a force kind echoes as a single line.
struct ForceText {
    int value;
    const char* line1;
    const char* line2;
};

// read_conditions also uses this table as the set of values accepted for icon(4), so a new force
// kind needs an entry here.
const ForceText kForce[] = {
    {0, "No", nullptr},
    {1, "Stress boundary(Uniformly distributed)", "Force (1:Increase (if bearing capacity))"},
    {2, "Stress boundary(Uniformly distributed)", "Force (1:Increase (if bearing capacity) & 2:constant)"},
    {-1, "Stress boundary(Concentrated)", "Force (1:Increase (if bearing capacity))"},
    {-2, "Stress boundary(Concentrated)", "Force (1:Increase (if bearing capacity) & 2:constant)"},
    {3, "Displacement velocity boundary", "Force (1:Displacement boundary(velocity)"},
    {-3, "Displacement velocity boundary", "Force (1:Displacement boundary(accel)"},
    {4, "Displacement velocity boundary",
     "Force (1:Displacement boundary (velocity) & 2:Stress boundary (constant))"},
    {-4, "Displacement velocity boundary",
     "Force (1:Displacement boundary (accel) & 2:Stress boundary (constant))"},
    {5, "Force (1:Body force(Increase))", nullptr},
    {6, "Force (1:Body force & 2:constant(Stress boundary))", nullptr},
};

// For each word w from 1 to 15, writes its heading and then the text whose value equals icon[w].
// icon is indexed from 1 and kWords from 0, hence the w - 1.
void echo_conditions(const Model& m, rec::Unit& out) {
    static const Layout kFirstHeading("(3X,A)");
    static const Layout kHeading("(/,3X,A)");
    static const Layout kText7("(7X,A)");
    static const Layout kText8("(8X,A)");
    for (int w = 1; w <= 15; ++w) {
        const int v = m.ctl.icon[w];
        // Only the first heading comes without a leading blank line, so the block starts directly
        // under "[Analysis condition]".
        out.write(w == 1 ? kFirstHeading : kHeading, {kWords[w - 1].heading});
        // Words 10 to 15 are indented one column further (8X) than words 1 to 9 (7X).
        const Layout& text = w <= 9 ? kText7 : kText8;
        // Word 4 has an empty text list in kWords. Its one or two lines come from kForce instead,
        // e.g. icon(4) = -2 writes "Stress boundary(Concentrated)" and then the second "Force (…)"
        // line.
        if (w == 4) {
            for (const auto& f : kForce) {
                if (f.value != v) continue;
                out.write(text, {f.line1});
                if (f.line2) out.write(text, {f.line2});
            }
            continue;
        }
        // No match writes the heading alone, e.g. icon(3) = 2 leaves "--3.Gravty--" without a text
        // line.
        for (const auto& t : kWords[w - 1].texts)
            if (t.value == v) out.write(text, {t.text});
    }
}

// Writes the three parameter blocks in the same order and with the same fields that
// read_parameters reads them.
void echo_parameters(const Model& m, rec::Unit& out) {
    const Params& p = m.p;
    static const Layout kMain("(/,3X,'----MAIN PARAMETER----'/"
                              "3X,'Kasoku coefficient',2X,F10.6/"
                              "3X,'Norm of strain rate',F15.10/"
                              "3X,'Safety factor rate',2X,F10.6/"
                              "3X,'Norm of discon line',1X,F10.6/"
                              "3X,'Penalty',12X,F16.1/"
                              "3X,'Non-linear converge',1X,F10.6/"
                              "3X,'Inclination',8X,F10.5/"
                              "3X,'High order coe. n',5X,F5.3/"
                              "3X,'Gauus point',7X,I5)",
                              {"echo of \"Kasoku coefficient\"", "echo of \"Norm of strain rate\"",
                               "echo of \"Safety factor rate\"", "echo of \"Norm of discon line\"", "echo of \"Penalty\"",
                               "echo of \"Non-linear converge\"", "echo of \"Inclination\"",
                               "echo of \"High order coe. n\"", "echo of \"Gauus point\""});
    // The values must follow the edit descriptors: eight F fields, then I5 for ngauss. incl is
    // echoed here in degrees, because read_continuum_block converts it to radians only later.
    out.write(kMain, {p.kasoku, p.normsr, p.sfrate, p.normdl, p.penalty, p.nlconv, p.incl, p.hon, p.ngauss});

    static const Layout kDef("(/,3X,'----Deformation information----'/"
                             "3X,'Time change',9X,F10.6/"
                             "3X,'End time',10X,F10.3/"
                             "3X,'Force dot',11X,F10.6/"
                             "3X,'Wilson-shita',10X,F5.3/"
                             "3X,'Coordinate converge',3X,F10.8/"
                             "3X,'Allow dis max value',3X,E12.5)",
                             {"echo of \"Time change\"", "echo of \"End time\"", "echo of \"Force dot\"",
                              "echo of \"Wilson-shita\"", "echo of \"Coordinate converge\"",
                              "echo of \"Allow dis max value\""});
    out.write(kDef, {p.dtime, p.etime, p.fdot, p.wtheta, p.cconv, p.dismax});

    static const Layout kSeg("(/,3X,'----Segmentation of element information----'/"
                             "3X,'ElementRe (Node add)',2X,F10.8/"
                             "3X,'Division times',8X,I0)");
    out.write(kSeg, {p.seg_ratio, p.seg_times});
}

// Runs even when nmat = 0 and then writes only the blank line and the heading. With nmat = 2, each
// of the two materials writes its material line and three kinds, and each kind writes a kind line
// and four coefficient lines.
void echo_strength_down(const Model& m, rec::Unit& out) {
    static const Layout kEmpty("()");
    static const Layout kHead("(3X,'----STRENGTH DOWN PARAMETER----')");
    static const Layout kMat("(3X,'-Material-',2X,I5)");
    static const Layout kKind("(3X,A)");
    static const Layout kCoef("(5X,'Coefficient a',5X,F20.10/5X,'Coefficient b',5X,F20.10/"
                              "5X,'Coefficient c',5X,F20.10/5X,'Residual',10X,F20.10)");
    // Kinds 1 to 3 follow the order used by read_strength_down: friction angle, the angle of its
    // potential, cohesion.
    static const char* const kKinds[3] = {"Angle shear resistance degrees",
                                          "Angle shear resistance degrees(potential)", "Cohesion"};
    out.write(kEmpty);
    out.write(kHead);
    for (int mat = 1; mat <= m.c.nmat; ++mat) {
        out.write(kMat, {mat});
        for (int k = 1; k <= 3; ++k) {
            out.write(kKind, {kKinds[k - 1]});
            out.write(kCoef, {m.sd_a(mat, k), m.sd_b(mat, k), m.sd_c(mat, k), m.sd_res(mat, k)});
        }
        out.write(kEmpty);
    }
}

// Writes a blank line, the heading, and the entries ten per line in I5, e.g. 23 entries take three
// lines.
void echo_list(rec::Unit& out, const char* heading, const FArray1<int>& list) {
    static const Layout kEmpty("()");
    static const Layout kHead("(3X,A)");
    static const Layout kList("(3X,10I5)");
    out.write(kEmpty);
    out.write(kHead, {heading});
    out.write(kList, {std::span<const int>(list.data(), static_cast<std::size_t>(list.size()))});
}

// A count-bounded list of node or element numbers; every entry must name one
// of the `hi` nodes or elements (`bound` names the count).
void read_list(rec::Unit& in, FArray1<int>& list, const char* what, const char* name, const char* entry, int hi,
               const char* bound) {
    // One entry per record. The count comes from the size the caller gave the array, not from a
    // flag.
    static const Layout kEntry("(I5)");
    in.set_context(what);
    for (long i = 1; i <= list.size(); ++i) {
        in.read(kEntry, {list(i)});
        // Each entry must lie in 1..hi, e.g. an output node 0 or above npm stops the read.
        check_range(in, name, entry, list(i), 1, hi, bound);
    }
}

// The three records of the analysis conditions, icon(1..30).
void read_conditions(Model& m, rec::Unit& in) {
    // Three records of 10I5 fill icon(1..30). The +1 skips index 0, so word w lands in icon[w].
    static const Layout kIcon("(10I5)");
    in.set_context("the analysis conditions");
    for (int r = 0; r < 3; ++r)
        in.read(kIcon, {std::span<int>(m.ctl.icon.data() + 1 + 10 * r, 10)});
    // record_no() is the third record by now, so subtracting 2 gives the first record. For
    // example, if the third record is record 7, the conditions start at record 5.
    m.places.conditions = in.record_no() - 2;
    // The force kinds the load input knows; any other value would read no
    // load at all in a static analysis.
    bool known_kind = false;
    // Membership test against kForce: icon(4) must equal one of the listed values.
    for (const auto& f : kForce) known_kind = known_kind || f.value == m.ctl.icon[4];
    if (!known_kind)
        bad_record_at(in, in.record_no() - 2, "analysis conditions",
                      "icon(4) (force kind, columns 16-20) is " + std::to_string(m.ctl.icon[4]) +
                          "; the force kinds are 0, 1, -1, 2, -2, 3, -3, 4, -4, 5 and 6");
    check_condition_words(in, m.ctl);
    check_counts_for_conditions(m.c, m.ctl);
}

// The MAIN PARAMETER, Deformation information and segmentation records.
void read_parameters(Model& m, rec::Unit& in) {
    Params& p = m.p;
    // Eight F10.0 fields fill columns 1-80, so ngauss sits in columns 81-85.
    static const Layout kMain("(8F10.0,I5)");
    in.set_context("the MAIN PARAMETER record");
    in.read(kMain, {p.kasoku, p.normsr, p.sfrate, p.normdl, p.penalty, p.nlconv, p.incl, p.hon, p.ngauss});
    m.places.main = in.record_no();
    // The Gauss-point count is checked on its own before the other main parameters are checked.
    if (p.ngauss < 1 || p.ngauss > 3)
        bad_record(in, "MAIN PARAMETER", "\"Gauus point\" (columns 81-85) is " + std::to_string(p.ngauss) +
                    "; it must be 1, 2 or 3 Gauss points per direction");
    check_main_parameters(in, m);

    static const Layout kDef("(6F10.0)");
    in.set_context("the Deformation information record");
    in.read(kDef, {p.dtime, p.etime, p.fdot, p.wtheta, p.cconv, p.dismax});
    m.places.deformation = in.record_no();
    check_deformation_parameters(in, m);

    static const Layout kSeg("(F10.0,I10)");
    in.set_context("the segmentation record");
    // The segmentation record gets no entry in m.places and no check here.
    in.read(kSeg, {p.seg_ratio, p.seg_times});
}

// The strength-down table: coefficients a, b, c and the residual of each
// material and kind (1 friction angle, 2 its potential's angle, 3 cohesion).
void read_strength_down(Model& m, rec::Unit& in, rec::Unit& out, rec::Unit& console) {
    // Each row gives the end flag in column 1, the material (I5), the kind (I3) and four F20.10
    // coefficients.
    static const Layout kSd("(A1,I5,I3,4F20.10)");
    in.set_context("the strength-down table");
    // The probe parses one record text and reports whether it reads, whether its material and kind
    // are plausible, and its slot 3(mt - 1) + kind. For example, material 2 kind 3 gives slot 6.
    ListWatch watch(in, "strength-down table", 3L * m.c.nmat, "3 nmat", [](std::string_view t) {
        char f = ' ';
        int mt = 0, kind = 0;
        double v[4];
        const bool reads = rec::reads_as(t, kSd, {f, mt, kind, v[0], v[1], v[2], v[3]});
        return ListProbe{reads, reads && mt >= 1 && kind >= 1 && kind <= 3, 3L * (mt - 1) + kind};
    });
    // rows tracks one slot per material and kind, 3 nmat slots in all, using the same numbering as
    // the probe.
    SlotRecords rows(in, 3L * m.c.nmat);
    char flag = ' ';
    int mat = 0;
    long records = 0;
    // The loop reads at least one record and stops after the record with 'E' in column 1.
    do {
        int kind = 0;
        double a = 0, b = 0, cc = 0, res = 0;
        watch.next_record();
        in.read(kSd, {flag, mat, kind, a, b, cc, res});
        // Only a kind in 1..3 gives a meaningful slot, so any other kind is passed to the watch as
        // odd.
        if (kind >= 1 && kind <= 3) watch.number(3L * (mat - 1) + kind, "row");
        else watch.odd("gives kind " + std::to_string(kind) + ", where the kind is 1, 2 or 3");
        // Material and kind are range-checked before the sd arrays are indexed with them.
        if (mat < 1 || mat > m.c.nmat || kind < 1 || kind > 3)
            bad_record(in, "strength-down table", "record for material " + std::to_string(mat) + ", kind " +
                        std::to_string(kind) + "; the material must lie in 1.." + std::to_string(m.c.nmat) +
                        " and the kind in 1..3");
        // records counts every row, and more than 3 nmat rows fails this check.
        check_slot_list_length(in, "strength-down table", ++records, 3L * m.c.nmat, "3 nmat");
        rows.fill(3L * (mat - 1) + kind,
                  [&] { return "the row of material " + std::to_string(mat) + " and kind " + std::to_string(kind); });
        // A repeated material and kind overwrites the earlier row's coefficients.
        m.sd_a(mat, kind) = a;
        m.sd_b(mat, kind) = b;
        m.sd_c(mat, kind) = cc;
        m.sd_res(mat, kind) = res;
    } while (flag != 'E');
    watch.end();
    rows.warn(out, "strength-down table");
    // mat still holds the last row's material. A table that ends before material nmat only writes
    // this warning, to the listing and to the console, and the read goes on.
    if (mat != m.c.nmat) {
        static const Layout kWarn("('Strain soft parameter is not correct')");
        out.write(kWarn);
        console.write(kWarn);
    }
}

void read_output_lists(Model& m, rec::Unit& in) {
    // Each list is read only when its count is nonzero. The strength-down list also needs icon(14)
    // nonzero. echo_model_information uses the same tests, so what is read and what is echoed stay
    // in step.
    if (m.c.nonode != 0)
        read_list(in, m.outnode, "the output-node list", "output-node list", "output node", m.c.npm, "npm");
    if (m.c.noelem != 0)
        read_list(in, m.outelem, "the output-element list", "output-element list", "output element", m.c.nem, "nem");
    if (m.c.nosd != 0 && m.ctl.icon[14] != 0)
        read_list(in, m.outsd, "the output strength-down element list", "output strength-down element list",
                  "output element", m.c.nem, "nem");
}

// Everything read so far, under "= MODEL INFORMATION =".
void echo_model_information(const Model& m, rec::Unit& out) {
    // Writes, in order: the banner, the counts, the conditions, the parameters, the strength-down
    // table, the output lists and the solver parameters.
    static const Layout kBanner("(/,1X,'====================='/1X,'= MODEL INFORMATION ='/"
                                "1X,'=====================')");
    static const Layout kModelData("(/,1X,'[Model data]')");
    static const Layout kCounts("(3X,'npm',I5,'   nem',I5,'   nbm',I5)");
    static const Layout kCondition("(/,1X,'[Analysis condition]')");
    static const Layout kBlank("()");
    static const Layout kBlankWords("(/,3X,'--16 ~ 30 is blank --')");
    out.write(kBanner);
    out.write(kModelData);
    out.write(kCounts, {m.c.npm, m.c.nem, m.c.nbm});
    out.write(kCondition);
    echo_conditions(m, out);
    out.write(kBlank);
    // Words 16 to 30 are echoed only by this fixed line, not value by value.
    out.write(kBlankWords);
    echo_parameters(m, out);
    echo_strength_down(m, out);
    if (m.c.nonode != 0) echo_list(out, "----Output node----", m.outnode);
    if (m.c.noelem != 0) echo_list(out, "----Output element----", m.outelem);
    if (m.c.nosd != 0 && m.ctl.icon[14] != 0) echo_list(out, "----Output strength down element----", m.outsd);
    // The lambda copies ipar(1..13) into a 13-entry FArray1 because echo_list takes that type, and
    // it is called at once to build the argument.
    echo_list(out, "----Pardiso parameter----",
              [&] {
                  FArray1<int> ip(13);
                  for (int i = 1; i <= 13; ++i) ip(i) = m.ctl.ipar[i];
                  return ip;
              }());
}

}  // namespace

// Reads in file order and echoes only after the solver record, so the listing shows every record
// of this part. The strength-down table is skipped when nmat = 0.
void read_conditions_and_parameters(Model& m, rec::Units& units) {
    rec::Unit& in = units[inp];
    rec::Unit& out = units[iout];

    read_conditions(m, in);
    read_parameters(m, in);
    if (m.c.nmat != 0) read_strength_down(m, in, out, units.console());
    read_output_lists(m, in);

    static const Layout kIpar("(13I3)");
    in.set_context("the solver parameter record");
    // Thirteen I3 fields go into ipar[1..13]. The +1 skips index 0, as with icon.
    in.read(kIpar, {std::span<int>(m.ctl.ipar.data() + 1, 13)});
    m.places.solver = in.record_no();

    echo_model_information(m, out);
}

// icon(8) = 1 (beam only) skips the continuum block, and 0 skips the beam block. Any other value,
// such as 2 or -2, reads both. The discontinuous-line and edge-resistance readers test icon(5) and
// icon(7) themselves.
void READ_MODEL(Model& m, rec::Units& units) {
    read_conditions_and_parameters(m, units);
    if (m.ctl.icon[8] != 1) read_continuum_block(m, units);
    if (m.ctl.icon[8] != 0) read_beam_block(m, units);
    read_discontinuous_lines(m, units);
    read_edge_resistance(m, units);
}

}  // namespace geo
