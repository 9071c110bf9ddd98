// Beams, joint elements and edge-resistance pairs of "2dyouso.dat": flagged
// lists (a list ends with the record whose column 1 holds "E"), echoed to
// "result.d" record by record.
#include "model/read_structures.hpp"

#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/angles.hpp"
#include "core/stop.hpp"
#include "model/input_checks.hpp"
#include "model/list_watch.hpp"
#include "model/node_locations.hpp"
#include "model/parameter_checks.hpp"
#include "model/slot_records.hpp"

namespace geo {
namespace {


// The count is checked after each record is read, so with nbeam = 4 the fifth record is the one
// reported.
void check_count(const rec::Unit& in, const char* list, long count, int limit, const char* what,
                 const char* name) {
    if (count > limit)
        bad_record(in, list, std::string("more ") + what + " records than " + name + " = " + std::to_string(limit));
}

// xy holds node n's x at index 2n - 1 and y at 2n, e.g. node 3 at xy(5) and xy(6). The test is
// exact equality.
bool same_point(const FArray1<double>& xy, int a, int b) {
    return xy(2L * a - 1) == xy(2L * b - 1) && xy(2L * a) == xy(2L * b);
}

// The length of the line a-b as the line kernels form it overflows: the
// coordinates are too large to compute with.
bool length_overflows(const FArray1<double>& xy, int a, int b) {
    // With coordinates near 1e200, dx * dx overflows to infinity. A NaN difference also fails
    // isfinite.
    const double dx = xy(2L * b - 1) - xy(2L * a - 1), dy = xy(2L * b) - xy(2L * a);
    return !std::isfinite(std::sqrt(dx * dx + dy * dy));
}

// The list names that appear in every message of this file.
const char* const kBeamMatList = "beam material list";
const char* const kBeamList = "beam list";
const char* const kBeamNodeList = "beam node list";
const char* const kBeamBcList = "beam-node constraint list";
const char* const kJointMatList = "discontinuous-line material list";
const char* const kJointList = "discontinuous-line element list";
const char* const kEdgeMatList = "edge-resistance material list";
const char* const kEdgeList = "edge-resistance pair list";

// A list whose header count `limit` is reached must end there, on the record
// with "E": the console line the program always wrote ("ne.ndm"), then the
// explanation. `k` is the record just read.
void check_list_closes(const rec::Unit& in, rec::Unit& console, const char* list, int k, int limit,
                       const char* name) {
    // Callers reach this only for records without 'E'. So hitting the header count here means the
    // list would run past it, e.g. the ndm-th joint element without 'E' writes "ne.ndm" and stops.
    if (k != limit) return;
    static const rec::Layout Lne("(A)");
    console.write(Lne, {std::string("ne.") + name});
    stop_after_own_message(in, list,
                           "record " + std::to_string(k) + " of the list, " + name + " = " + std::to_string(limit) +
                               " in the header, does not carry the \"E\" that ends the list");
}

// A list of exactly `limit` records (the header's count `name`) that ended
// after `k` of them.
void check_list_complete(const rec::Unit& in, const char* list, int k, int limit, const char* items,
                         const char* name) {
    // Fewer records than the header gives is an error here. More records were already stopped by
    // check_count.
    if (k < limit)
        bad_record(in, list,
                   "the list ends after " + std::to_string(k) + " " + items + "; " + name + " = " +
                       std::to_string(limit));
}

// icon(w) switches a block of the model file on (1) or off (0).
bool block_switched_on(const Model& m, int w, const char* what) {
    // 0 switches the block off and 1 on. Any other value is reported through bad_condition.
    const int sw = m.ctl.icon[w];
    if (sw == 0) return false;
    if (sw != 1) bad_condition(m, w, what, "it must be 0 or 1");
    return true;
}

// ---- beam materials ----
// Returns the last record of each beam material (0 = none).
std::vector<long> read_beam_materials(Model& m, rec::Unit& in, rec::Unit& out) {
    // A flagged list of beam materials. Every record is echoed under its own column heading, and
    // its section constants are derived from d.
    const int nbmat = m.c.nbmat;
    static const rec::Layout Lmat("(A1,I5,5E10.3)");
    static const rec::Layout Lmatcol("(3X,'Material',4X,'e',12X,'d',11X,'ny',11X,'my',11X,'pl')");
    static const rec::Layout Lmato("(1X,A1,I5,5(3X,E10.3))");
    in.set_context("the beam material list");
    SlotRecords bmat_record(in, nbmat);  // 0 = no record
    ListWatch watch(in, kBeamMatList, nbmat, "nbmat", [](std::string_view t) {
        char f = ' ';
        int n = 0;
        double v[5];
        const bool reads = rec::reads_as(t, Lmat, {f, n, v[0], v[1], v[2], v[3], v[4]});
        return ListProbe{reads, reads && n >= 1, n};
    });
    char flag = ' ';
    long records = 0;
    do {
        int mb = 0;
        double e = 0, d = 0, ny = 0, my = 0, pl = 0;
        watch.next_record();
        in.read(Lmat, {flag, mb, e, d, ny, my, pl});
        out.write(Lmatcol);
        out.write(Lmato, {flag, mb, e, d, ny, my, pl});
        watch.number(mb, "beam material");
        // The range check must come before mb indexes the beam arrays.
        check_range(in, kBeamMatList, "beam material number", mb, 1, nbmat, "nbmat");
        check_slot_list_length(in, kBeamMatList, ++records, nbmat, "nbmat");
        bmat_record.fill(mb, [&] { return "beam material " + std::to_string(mb); });
        // A repeated material number overwrites the earlier values, so the later record's
        // constants are used.
        m.be(mb) = e;
        m.bd(mb) = d;
        m.bny(mb) = ny;
        m.bmy(mb) = my;
        m.bpl(mb) = pl;
        // Solid circular section of diameter d.
        const double r = 0.5 * d;
        // Area is pi r squared, e.g. d = 0.2 gives r = 0.1 and an area of about 0.031416.
        m.barea(mb) = 3.1415926535 * (r * r);
        const double d2 = d * d;
        // The constant is pi / 64, so binert is pi d^4 / 64. For d = 0.2, d^4 = 0.0016 and binert
        // is about 7.854e-5.
        m.binert(mb) = 0.0490873852109375 * (d2 * d2);
    } while (flag != 'E');
    watch.end();
    bmat_record.warn(out, kBeamMatList);
    // The returned vector is indexed by material number and holds 0 where no record was given.
    return bmat_record.records();
}

// ---- beams ----
// Returns the record of each beam.
std::vector<long> read_beams(Model& m, rec::Unit& in, rec::Unit& out) {
    // Beam nodes are numbered after the continuum nodes, e.g. npm = 100 and nbnode = 5 allow only
    // 101..105.
    const int nbeam = m.c.nbeam, nbmat = m.c.nbmat;
    const int first_bn = m.c.npm + 1, last_bn = m.c.npm + m.c.nbnode;
    static const rec::Layout Lbeamh("(/,3X,'Beam connect node')");
    static const rec::Layout Lbeam("(A1,4I5)");
    static const rec::Layout Lbeamo("(1X,A1,4I5)");
    out.write(Lbeamh);
    in.set_context("the beam list");
    // Size nbeam + 1 so that beams can be indexed from 1. A negative count clamps to an empty
    // range.
    std::vector<long> beam_record(static_cast<std::size_t>(nbeam > 0 ? nbeam : 0) + 1, 0);
    ListWatch watch(in, kBeamList, nbeam, "nbeam", [](std::string_view t) {
        char f = ' ';
        int no = 0, a = 0, b = 0, mt = 0;
        const bool reads = rec::reads_as(t, Lbeam, {f, no, a, b, mt});
        return ListProbe{reads, reads && no >= 1 && a >= 1 && b >= 1 && mt >= 1, no};
    });
    char flag = ' ';
    int k = 0;
    do {
        int no = 0, ni = 0, nj = 0, mat = 0;
        watch.next_record();
        in.read(Lbeam, {flag, no, ni, nj, mat});
        out.write(Lbeamo, {flag, no, ni, nj, mat});
        watch.number(no, "beam");
        // The count is checked before row k of lbeam is written, so k never exceeds nbeam when it
        // is stored.
        check_count(in, kBeamList, ++k, nbeam, "beam", "nbeam");
        check_range(in, kBeamList, "beam node i", ni, first_bn, last_bn, "npm+1..npm+nbnode");
        check_range(in, kBeamList, "beam node j", nj, first_bn, last_bn, "npm+1..npm+nbnode");
        check_range(in, kBeamList, "beam material number", mat, 1, nbmat, "nbmat");
        // Rows are stored in reading order. Column 1 keeps the beam's own number, which need not
        // equal k.
        m.lbeam(k, 1) = no;
        m.lbeam(k, 2) = ni;
        m.lbeam(k, 3) = nj;
        m.lbeam(k, 4) = mat;
        // The record number lets the later material and length checks point at this beam's record.
        beam_record[k] = in.record_no();
    } while (flag != 'E');
    watch.end();
    check_list_complete(in, kBeamList, k, nbeam, "beams", "nbeam");
    return beam_record;
}

// Every beam material in use needs a record with a positive modulus and
// diameter whose section area and second moment of area are numbers.
void check_beam_materials(const Model& m, const rec::Unit& in, const std::vector<long>& bmat_record,
                          const std::vector<long>& beam_record) {
    // Runs after read_beams, because only then is it known which materials are used. mb was
    // range-checked there, so it indexes within bmat_record.
    for (int b = 1; b <= m.c.nbeam; ++b) {
        const int mb = m.lbeam(b, 4);
        const std::string used = "beam material " + std::to_string(mb) + " is used by beam " +
                                 std::to_string(m.lbeam(b, 1));
        if (!bmat_record[mb])
            bad_record_at(in, beam_record[b], kBeamList,
                          "beam " + std::to_string(m.lbeam(b, 1)) + " uses beam material " + std::to_string(mb) +
                              ", which has no record in the beam material list");
        // Written as !(x > 0) so that a NaN modulus or diameter is also rejected.
        if (!(m.be(mb) > 0.0))
            bad_record_at(in, bmat_record[mb], kBeamMatList,
                          used + " and has Young's modulus " + value_text(m.be(mb)) + "; e must be positive");
        if (!(m.bd(mb) > 0.0))
            bad_record_at(in, bmat_record[mb], kBeamMatList,
                          used + " and has diameter " + value_text(m.bd(mb)) + "; d must be positive");
        // A very large d, e.g. 1e100, makes d^4 overflow to infinity even though d itself is
        // finite.
        if (!std::isfinite(m.barea(mb)) || !std::isfinite(m.binert(mb)))
            bad_record_at(in, bmat_record[mb], kBeamMatList,
                          used + ": its diameter is too large to compute the section area and second moment "
                                 "of area with");
    }
}

// ---- beam nodes ----
void read_beam_nodes(Model& m, rec::Unit& in, rec::Unit& out) {
    // located is indexed by n - npm (1..nbnode) and marks which beam nodes received coordinates.
    const int npm = m.c.npm, nbnode = m.c.nbnode;
    const int first_bn = npm + 1, last_bn = npm + nbnode;
    std::vector<char> located(static_cast<std::size_t>(nbnode > 0 ? nbnode : 0) + 1, 0);
    ListWatch watch(in, kBeamNodeList, nbnode, "nbnode", node_probe);
    read_node_locations(in, out, "beam node location", "the beam node list", kBeamNodeList, m.xy, watch,
                        [&](int n, long jn) {
        check_count(in, kBeamNodeList, jn, nbnode, "beam node", "nbnode");
        check_range(in, kBeamNodeList, "beam node number", n, first_bn, last_bn, "npm+1..npm+nbnode");
        m.bnode(jn) = n;
        // The range check on n above keeps n - npm within 1..nbnode.
        located[n - npm] = 1;
    });
    // A beam node without a record would sit at (0, 0) unnoticed.
    for (int b = 1; b <= nbnode; ++b)
        if (!located[b])
            bad_record(in, kBeamNodeList,
                       "the list ends without beam node " + std::to_string(npm + b) + " (every beam node " +
                           std::to_string(first_bn) + ".." + std::to_string(last_bn) + " needs a record)");
}

// A beam of zero length has no axis and no stiffness.
void check_beam_lengths(const Model& m, const rec::Unit& in, const std::vector<long>& beam_record) {
    // Needs the coordinates from read_beam_nodes, so it runs after them. Errors point at the
    // beam's own record.
    for (int b = 1; b <= m.c.nbeam; ++b) {
        const std::string beam = "beam " + std::to_string(m.lbeam(b, 1)) + " from node " +
                                 std::to_string(m.lbeam(b, 2)) + " to node " + std::to_string(m.lbeam(b, 3));
        if (same_point(m.xy, m.lbeam(b, 2), m.lbeam(b, 3)))
            bad_record_at(in, beam_record[b], kBeamList, beam + " has zero length");
        if (length_overflows(m.xy, m.lbeam(b, 2), m.lbeam(b, 3)))
            bad_record_at(in, beam_record[b], kBeamList,
                          beam + ": its length is not a finite number (the coordinates are too large)");
    }
}

// ---- beam-node constraints: one record per beam node, ascending ----
void read_beam_constraints(Model& m, rec::Unit& in, rec::Unit& out, rec::Unit& console) {
    // The records must be for nodes npm+1, npm+2, … in order. Each flag equal to 1 appends one
    // total degree of freedom to ibcb.
    const int npm = m.c.npm, nbnode = m.c.nbnode, nbbm = m.c.nbbm;
    static const rec::Layout Lbch1("(3X,'boundary condition(velocity) assumed of beam ','node')");
    static const rec::Layout Lrule46("(3X,'----------------------------------------------')");
    static const rec::Layout Lbc("(A1,4I5)");
    static const rec::Layout Lbco("(1X,A1,'  node',I6,'   x',I6,'   y',I6,'   \x83\xC6',I6)");
    out.write(Lbch1);
    out.write(Lrule46);
    in.set_context("the beam-node constraint list");
    ListWatch watch(in, kBeamBcList, nbnode, "nbnode", [](std::string_view t) {
        char f = ' ';
        int n = 0, fx = 0, fy = 0, fr = 0;
        const bool reads = rec::reads_as(t, Lbc, {f, n, fx, fy, fr});
        auto flag = [](int v) { return v == 0 || v == 1; };
        return ListProbe{reads, reads && n >= 1 && flag(fx) && flag(fy) && flag(fr), n};
    });
    char flag = ' ';
    // j is the next free ibcb slot, starting at 1. i counts the records read.
    int j = 1, i = 0;
    do {
        int n = 0, fx = 0, fy = 0, fr = 0;
        watch.next_record();
        in.read(Lbc, {flag, n, fx, fy, fr});
        out.write(Lbco, {flag, n, fx, fy, fr});
        watch.flags({fx, fy, fr});
        check_count(in, kBeamBcList, ++i, nbnode, "beam-node constraint", "nbnode");
        // For example, with npm = 100 the third record must be for node 103.
        if (n != npm + i)
            bad_record(in, kBeamBcList,
                       "constraint record " + std::to_string(i) + " is for node " + std::to_string(n) +
                           "; expected node " + std::to_string(npm + i) +
                           " (one record per beam node, in ascending order)");
        // The column numbers follow the A1,4I5 layout: the x flag in columns 7-11, y in 12-16,
        // rotation in 17-21.
        check_constraint_flag(in, kBeamBcList, "x", fx, 7);
        check_constraint_flag(in, kBeamBcList, "y", fy, 12);
        check_constraint_flag(in, kBeamBcList, "rotation", fr, 17);
        m.bcnode(i) = n;
        // Beam node n owns the total degrees of freedom 3n - npm - 2 .. 3n - npm.
        const int flags[3] = {fx, fy, fr};
        for (int d = 0; d < 3; ++d) {
            if (flags[d] != 1) continue;
            // For example, npm = 100 and n = 103 give degrees of freedom 207..209. The guard stops
            // writes past nbbm, while j keeps counting so that the check after the list reports
            // the true total.
            if (j <= nbbm) m.ibcb(j) = 3 * n - npm - 2 + d;
            ++j;
        }
    } while (flag != 'E');
    watch.end();
    // A different total of constrained freedoms stops the run, after its console line has been
    // written.
    if (j - 1 != nbbm) {
        static const rec::Layout Lnbbm("(/,3X,'(j-1) does not equal nbbm')");
        console.write(Lnbbm);
        stop_after_own_message(in, kBeamBcList,
                               "the list constrains " + std::to_string(j - 1) +
                                   " degrees of freedom (flags equal to 1), but the header gives nbbm = " +
                                   std::to_string(nbbm) + " (record 4, columns 11-15)");
    }
    static const rec::Layout Lbnum("(/,3X,'boudary number',I5)");
    out.write(Lbnum, {0});
    // A list shorter than nbnode stops here. A longer one was stopped by check_count.
    if (i < nbnode)
        bad_record(in, kBeamBcList,
                   "the list ends after " + std::to_string(i) + " records; every beam node (nbnode = " +
                       std::to_string(nbnode) + ") needs one");
}

// ---- joint materials ----
// What the joint material list leaves for the element list: the last record
// of each material (0 = none), the unit weight that turns an element's
// overburden depth into pressure, the angles in degrees as read.
struct JointMaterials {
    // den is indexed by material number and stays local: it is used only to form sndis.
    std::vector<double> den;
    std::vector<long> record;
    // The angles as read, in degrees, for check_joint_strength, while m.phifd and m.phidd hold
    // radians.
    std::vector<double> phifd_deg, phidd_deg;
};

JointMaterials read_joint_materials(Model& m, rec::Unit& in, rec::Unit& out) {
    const int ndmat = m.c.ndmat;
    static const rec::Layout Lmat("(A1,I5,2F10.5,2F15.5)");
    static const rec::Layout Lmato("(1X,A1,I5,4(2X,F9.2))");
    // Sized ndmat + 1 to index materials from 1. The other vectors take this size.
    std::vector<double> den(static_cast<std::size_t>(ndmat > 0 ? ndmat : 0) + 1, 0.0);
    in.set_context("the discontinuous-line material list");
    SlotRecords mat_record(in, ndmat);
    std::vector<double> phifd_deg(den.size(), 0.0), phidd_deg(den.size(), 0.0);
    ListWatch watch(in, kJointMatList, ndmat, "ndmat", [](std::string_view t) {
        char f = ' ';
        int n = 0;
        double v[4];
        const bool reads = rec::reads_as(t, Lmat, {f, n, v[0], v[1], v[2], v[3]});
        return ListProbe{reads, reads && n >= 1, n};
    });
    char flag = ' ';
    long records = 0;
    do {
        int mm = 0;
        double phifd = 0, phidd = 0, chid = 0, dn = 0;
        watch.next_record();
        in.read(Lmat, {flag, mm, phifd, phidd, chid, dn});
        out.write(Lmato, {flag, mm, phifd, phidd, chid, dn});
        watch.number(mm, "material");
        check_range(in, kJointMatList, "material number", mm, 1, ndmat, "ndmat");
        check_slot_list_length(in, kJointMatList, ++records, ndmat, "ndmat");
        // A repeated material overwrites the earlier one's values, and mat_record keeps its last
        // record.
        mat_record.fill(mm, [&] { return "material " + std::to_string(mm); });
        phifd_deg[mm] = phifd;
        phidd_deg[mm] = phidd;
        // Converted to radians for the model, e.g. 30 degrees becomes about 0.5236.
        m.phifd(mm) = phifd * kDegToRad;
        m.phidd(mm) = phidd * kDegToRad;
        m.chid(mm) = chid;
        den[mm] = dn;
    } while (flag != 'E');
    watch.end();
    mat_record.warn(out, kJointMatList);
    return {std::move(den), mat_record.records(), std::move(phifd_deg), std::move(phidd_deg)};
}

// ---- joint elements ----
void read_joint_elements(Model& m, rec::Unit& in, rec::Unit& out, rec::Unit& console, const JointMaterials& mats) {
    // A plain loop without ListWatch that breaks at 'E', so k ends as the number of records read.
    // The node ranges include the beam nodes, 1..npm+nbnode.
    const int ndm = m.c.ndm, ndmat = m.c.ndmat, last_node = m.c.npm + m.c.nbnode;
    static const rec::Layout Lcol(
        "(/,4X,'No.',2X,'D-1',2X,'D-2',2X,'U-1',2X,'U-2',2X,'Mat',1X,'Overburden pressure',11X,'Se_dis',"
        "24X,'Uw-dis',7X,'Pich')");
    static const rec::Layout Lel("(A1,6I5,E13.5,2E30.15,I5)");
    static const rec::Layout Lelo("(1X,A1,6I5,E15.5,2E30.15,I5)");
    out.write(Lcol);
    in.set_context("the discontinuous-line element list");
    char flag = ' ';
    int k = 1;
    for (;;) {
        int no = 0, d1 = 0, d2 = 0, u1 = 0, u2 = 0, mat = 0, pich = 0;
        double ovb = 0, se = 0, uw = 0;
        in.read(Lel, {flag, no, d1, d2, u1, u2, mat, ovb, se, uw, pich});
        out.write(Lelo, {flag, no, d1, d2, u1, u2, mat, ovb, se, uw, pich});
        // The count is checked before row k is stored, so ldis and the other arrays are never
        // written beyond ndm.
        check_count(in, kJointList, k, ndm, "discontinuous-line element", "ndm");
        check_range(in, kJointList, "node D-1", d1, 1, last_node, "npm+nbnode");
        check_range(in, kJointList, "node D-2", d2, 1, last_node, "npm+nbnode");
        check_range(in, kJointList, "node U-1", u1, 1, last_node, "npm+nbnode");
        check_range(in, kJointList, "node U-2", u2, 1, last_node, "npm+nbnode");
        check_range(in, kJointList, "material number", mat, 1, ndmat, "ndmat");
        // mat was range-checked above, so it indexes within mats.record. A material with no record
        // stops the read.
        if (!mats.record[mat])
            bad_record(in, kJointList,
                       "the element uses material " + std::to_string(mat) +
                           ", which has no record in the discontinuous-line material list");
        check_joint_strength(in, m, mats.record[mat], mat, mats.phifd_deg[mat], mats.phidd_deg[mat], m.chid(mat),
                             "discontinuous-line element " + std::to_string(k));
        const std::string line = "the line from node " + std::to_string(d1) + " to node " + std::to_string(d2);
        // Only the D-1 to D-2 pair is checked for zero or overflowing length.
        if (same_point(m.xy, d1, d2)) bad_record(in, kJointList, line + " has zero length");
        if (length_overflows(m.xy, d1, d2))
            bad_record(in, kJointList, line + ": its length is not a finite number (the coordinates are too large)");
        m.ldis(k, 1) = d1;
        m.ldis(k, 2) = d2;
        m.ldis(k, 3) = u1;
        m.ldis(k, 4) = u2;
        m.ldis(k, 5) = mat;
        m.ldis(k, 6) = pich;
        // joint_elements grows one entry per element, so index k exists. Index 0 is left at 0.
        m.places.joint_elements.resize(static_cast<std::size_t>(k) + 1, 0);
        m.places.joint_elements[static_cast<std::size_t>(k)] = in.record_no();
        // Depth times the material's unit weight, e.g. ovb = 10 and den = 18 give sndis = 180.
        m.sndis(k) = ovb * mats.den[mat];
        m.sedis(k) = se;
        // The value read is scaled by 9.8, e.g. 2.0 becomes 19.6.
        m.uwdis(k) = 9.8 * uw;
        // Breaking before check_list_closes lets the ndm-th record end the list when it carries
        // 'E'.
        if (flag == 'E') break;
        check_list_closes(in, console, kJointList, k, ndm, "ndm");
        ++k;
    }
    check_list_complete(in, kJointList, k, ndm, "elements", "ndm");
}

// ---- edge-resistance materials ----
// Returns the last record of each material (0 = none).
std::vector<long> read_edge_materials(Model& m, rec::Unit& in, rec::Unit& out) {
    // Same shape as the beam material list, with a single value chij per material. It returns each
    // material's last record, or 0.
    const int njmat = m.c.njmat;
    static const rec::Layout Lmat("(A1,I5,F15.5)");
    static const rec::Layout Lmato("(1X,A1,I5,F15.5)");
    in.set_context("the edge-resistance material list");
    SlotRecords mat_record(in, njmat);
    ListWatch watch(in, kEdgeMatList, njmat, "njmat", [](std::string_view t) {
        char f = ' ';
        int n = 0;
        double chi = 0;
        const bool reads = rec::reads_as(t, Lmat, {f, n, chi});
        return ListProbe{reads, reads && n >= 1, n};
    });
    char flag = ' ';
    long records = 0;
    do {
        int mm = 0;
        double chi = 0;
        watch.next_record();
        in.read(Lmat, {flag, mm, chi});
        out.write(Lmato, {flag, mm, chi});
        watch.number(mm, "material");
        check_range(in, kEdgeMatList, "material number", mm, 1, njmat, "njmat");
        check_slot_list_length(in, kEdgeMatList, ++records, njmat, "njmat");
        mat_record.fill(mm, [&] { return "material " + std::to_string(mm); });
        m.chij(mm) = chi;
    } while (flag != 'E');
    watch.end();
    mat_record.warn(out, kEdgeMatList);
    return mat_record.records();
}

// ---- edge-resistance pairs ----
void read_edge_pairs(Model& m, rec::Unit& in, rec::Unit& out, rec::Unit& console,
                     const std::vector<long>& mat_record) {
    // Same loop as read_joint_elements: the count is checked before storing, 'E' ends the list,
    // and reaching njm without 'E' stops the run.
    const int njm = m.c.njm, njmat = m.c.njmat, last_node = m.c.npm + m.c.nbnode;
    static const rec::Layout Lpair("(A1,4I5,2E30.15)");
    static const rec::Layout Lpairo("(1X,A1,4I5,2E30.15)");
    in.set_context("the edge-resistance pair list");
    char flag = ' ';
    int k = 1;
    for (;;) {
        int no = 0, n1 = 0, n2 = 0, mat = 0;
        double r1 = 0, r2 = 0;
        in.read(Lpair, {flag, no, n1, n2, mat, r1, r2});
        out.write(Lpairo, {flag, no, n1, n2, mat, r1, r2});
        check_count(in, kEdgeList, k, njm, "edge-resistance pair", "njm");
        check_range(in, kEdgeList, "node 1", n1, 1, last_node, "npm+nbnode");
        check_range(in, kEdgeList, "node 2", n2, 1, last_node, "npm+nbnode");
        check_range(in, kEdgeList, "material number", mat, 1, njmat, "njmat");
        // mat was range-checked above, so it indexes within mat_record.
        if (!mat_record[mat])
            bad_record(in, kEdgeList,
                       "the pair uses material " + std::to_string(mat) +
                           ", which has no record in the edge-resistance material list");
        check_edge_strength(in, m, mat_record[mat], mat, m.chij(mat), "edge-resistance pair " + std::to_string(k));
        m.ljnt(k, 1) = n1;
        m.ljnt(k, 2) = n2;
        m.ljnt(k, 3) = mat;
        if (flag == 'E') break;
        check_list_closes(in, console, kEdgeList, k, njm, "njm");
        ++k;
    }
    // After the break, k is the number of pairs read. Fewer than njm stops the run.
    check_list_complete(in, kEdgeList, k, njm, "pairs", "njm");
}

}  // namespace

// The order is fixed by what each check needs. Materials and beams come before the material check,
// and coordinates before the length check. The constraint list follows the beam node list.
void read_beam_block(Model& m, rec::Units& units) {
    if (m.ctl.icon[8] == 0) return;  // no beams in this model
    rec::Unit& in = units[inp];
    rec::Unit& out = units[iout];
    static const rec::Layout Lhead("(/,3X,'Beam information')");
    out.write(Lhead);

    const std::vector<long> bmat_record = read_beam_materials(m, in, out);
    // Stores each material's last record so later checks can point at it.
    m.places.beam_materials = bmat_record;
    const std::vector<long> beam_record = read_beams(m, in, out);
    check_beam_materials(m, in, bmat_record, beam_record);
    check_every_material_given(in, kBeamMatList, bmat_record, "nbmat (record 4, columns 16-20)");
    read_beam_nodes(m, in, out);
    check_beam_lengths(m, in, beam_record);
    read_beam_constraints(m, in, out, units.console());
}

void read_discontinuous_lines(Model& m, rec::Units& units) {
    // icon(5) = 0 skips the block, and any value other than 0 or 1 stops the run.
    if (!block_switched_on(m, 5, "discontinuous line")) return;
    rec::Unit& in = units[inp];
    rec::Unit& out = units[iout];
    static const rec::Layout Lhead("(/,3X,'discontinuous line'/3X,'=================='/"
                                   "4X,' No',6X,'phifd',6X,'phidd',6X,'chid',8X,'den')");
    out.write(Lhead);

    const JointMaterials mats = read_joint_materials(m, in, out);
    // Cleared before the elements are read, so entries past the last element stay zero.
    m.sedis.fill(0.0);
    m.uwdis.fill(0.0);
    read_joint_elements(m, in, out, units.console(), mats);
    // Runs after the elements so that every material record is checked against the whole element
    // list.
    check_every_material_given(in, kJointMatList, mats.record, "ndmat (record 2, columns 6-10)");
}

void read_edge_resistance(Model& m, rec::Units& units) {
    // icon(7) switches the block, with the same 0/1 rule as icon(5).
    if (!block_switched_on(m, 7, "edge resistance force")) return;
    rec::Unit& in = units[inp];
    rec::Unit& out = units[iout];
    static const rec::Layout Lhead("(/,3X,'joint node '/2X,'=============================='/4X,' No',8X,'chi')");
    out.write(Lhead);

    const std::vector<long> mat_record = read_edge_materials(m, in, out);
    read_edge_pairs(m, in, out, units.console(), mat_record);
    // Runs last, once the pairs have used the materials.
    check_every_material_given(in, kEdgeMatList, mat_record, "njmat (record 3, columns 6-10)");
}

}  // namespace geo
