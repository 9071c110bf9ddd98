// Beams, joint elements and edge-resistance pairs of "2dyouso.dat": flagged
// lists (a list ends with the record whose column 1 holds "E"), echoed to
// "result.d" record by record.
#include "model/read_structures.hpp"

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core/angles.hpp"
#include "core/stop.hpp"
#include "model/input_checks.hpp"
#include "model/parameter_checks.hpp"

namespace geo {
namespace {


void check_count(const rec::Unit& in, const char* list, long count, int limit, const char* what,
                 const char* name) {
    if (count > limit)
        bad_record(in, list, std::string("more ") + what + " records than " + name + " = " + std::to_string(limit));
}

bool same_point(const FArray1<double>& xy, int a, int b) {
    return xy(2L * a - 1) == xy(2L * b - 1) && xy(2L * a) == xy(2L * b);
}

// The length of the line a-b as the line kernels form it overflows: the
// coordinates are too large to compute with.
bool length_overflows(const FArray1<double>& xy, int a, int b) {
    const double dx = xy(2L * b - 1) - xy(2L * a - 1), dy = xy(2L * b) - xy(2L * a);
    return !std::isfinite(std::sqrt(dx * dx + dy * dy));
}

const char* const kBeamMatList = "beam material list";
const char* const kBeamList = "beam list";
const char* const kBeamNodeList = "beam node list";
const char* const kBeamBcList = "beam-node constraint list";
const char* const kJointMatList = "discontinuous-line material list";
const char* const kJointList = "discontinuous-line element list";
const char* const kEdgeMatList = "edge-resistance material list";
const char* const kEdgeList = "edge-resistance pair list";

}  // namespace

void read_beam_block(Model& m, rec::Units& units) {
    if (m.ctl.icon[8] == 0) return;  // no beams in this model
    rec::Unit& in = units[inp];
    rec::Unit& out = units[iout];
    const int npm = m.c.npm, nbnode = m.c.nbnode, nbeam = m.c.nbeam, nbbm = m.c.nbbm, nbmat = m.c.nbmat;
    const int first_bn = npm + 1, last_bn = npm + nbnode;

    static const rec::Layout Lhead("(/,3X,'Beam information')");
    out.write(Lhead);

    // ---- beam materials ----
    static const rec::Layout Lmat("(A1,I5,5E10.3)");
    static const rec::Layout Lmatcol("(3X,'Material',4X,'e',12X,'d',11X,'ny',11X,'my',11X,'pl')");
    static const rec::Layout Lmato("(1X,A1,I5,5(3X,E10.3))");
    in.set_context("the beam material list");
    std::vector<long> bmat_record(static_cast<std::size_t>(nbmat > 0 ? nbmat : 0) + 1, 0);  // 0 = no record
    char flag = ' ';
    long records = 0;
    do {
        int mb = 0;
        double e = 0, d = 0, ny = 0, my = 0, pl = 0;
        in.read(Lmat, {flag, mb, e, d, ny, my, pl});
        out.write(Lmatcol);
        out.write(Lmato, {flag, mb, e, d, ny, my, pl});
        check_range(in, kBeamMatList, "beam material number", mb, 1, nbmat, "nbmat");
        check_slot_list_length(in, kBeamMatList, ++records, nbmat, "nbmat");
        bmat_record[mb] = in.record_no();
        m.be(mb) = e;
        m.bd(mb) = d;
        m.bny(mb) = ny;
        m.bmy(mb) = my;
        m.bpl(mb) = pl;
        // Solid circular section of diameter d.
        const double r = 0.5 * d;
        m.barea(mb) = 3.1415926535 * (r * r);
        const double d2 = d * d;
        m.binert(mb) = 0.0490873852109375 * (d2 * d2);
    } while (flag != 'E');

    // ---- beams ----
    static const rec::Layout Lbeamh("(/,3X,'Beam connect node')");
    static const rec::Layout Lbeam("(A1,4I5)");
    static const rec::Layout Lbeamo("(1X,A1,4I5)");
    out.write(Lbeamh);
    in.set_context("the beam list");
    std::vector<long> beam_record(static_cast<std::size_t>(nbeam > 0 ? nbeam : 0) + 1, 0);
    int k = 0;
    do {
        int no = 0, ni = 0, nj = 0, mat = 0;
        in.read(Lbeam, {flag, no, ni, nj, mat});
        out.write(Lbeamo, {flag, no, ni, nj, mat});
        check_count(in, kBeamList, ++k, nbeam, "beam", "nbeam");
        check_range(in, kBeamList, "beam node i", ni, first_bn, last_bn, "npm+1..npm+nbnode");
        check_range(in, kBeamList, "beam node j", nj, first_bn, last_bn, "npm+1..npm+nbnode");
        check_range(in, kBeamList, "beam material number", mat, 1, nbmat, "nbmat");
        m.lbeam(k, 1) = no;
        m.lbeam(k, 2) = ni;
        m.lbeam(k, 3) = nj;
        m.lbeam(k, 4) = mat;
        beam_record[k] = in.record_no();
    } while (flag != 'E');
    if (k < nbeam)
        bad_record(in, kBeamList,
                   "the list ends after " + std::to_string(k) + " beams; nbeam = " + std::to_string(nbeam));
    // Every beam material in use needs a record with a positive modulus and
    // diameter whose section area and second moment of area are numbers.
    for (int b = 1; b <= nbeam; ++b) {
        const int mb = m.lbeam(b, 4);
        const std::string used = "beam material " + std::to_string(mb) + " is used by beam " +
                                 std::to_string(m.lbeam(b, 1));
        if (!bmat_record[mb])
            bad_record_at(in, beam_record[b], kBeamList,
                          "beam " + std::to_string(m.lbeam(b, 1)) + " uses beam material " + std::to_string(mb) +
                              ", which has no record in the beam material list");
        if (!(m.be(mb) > 0.0))
            bad_record_at(in, bmat_record[mb], kBeamMatList,
                          used + " and has Young's modulus " + value_text(m.be(mb)) + "; e must be positive");
        if (!(m.bd(mb) > 0.0))
            bad_record_at(in, bmat_record[mb], kBeamMatList,
                          used + " and has diameter " + value_text(m.bd(mb)) + "; d must be positive");
        if (!std::isfinite(m.barea(mb)) || !std::isfinite(m.binert(mb)))
            bad_record_at(in, bmat_record[mb], kBeamMatList,
                          used + ": its diameter is too large to compute the section area and second moment "
                                 "of area with");
    }

    // ---- beam nodes ----
    static const rec::Layout Lbnh1("(/,3X,'beam node location')");
    static const rec::Layout Lbnh2("(3X,'-------------')");
    static const rec::Layout Lbn("(A1,I5,2F15.5)");
    static const rec::Layout Lbno("(1X,A1,I5,2(3X,E12.5))");
    out.write(Lbnh1);
    out.write(Lbnh2);
    in.set_context("the beam node list");
    std::vector<char> located(static_cast<std::size_t>(nbnode > 0 ? nbnode : 0) + 1, 0);
    int jn = 0;
    do {
        int n = 0;
        double x = 0, y = 0;
        in.read(Lbn, {flag, n, x, y});
        out.write(Lbno, {flag, n, x, y});
        check_count(in, kBeamNodeList, ++jn, nbnode, "beam node", "nbnode");
        check_range(in, kBeamNodeList, "beam node number", n, first_bn, last_bn, "npm+1..npm+nbnode");
        m.bnode(jn) = n;
        m.xy(2L * n - 1) = x;
        m.xy(2L * n) = y;
        located[n - npm] = 1;
    } while (flag != 'E');
    // A beam node without a record would sit at (0, 0) unnoticed.
    for (int b = 1; b <= nbnode; ++b)
        if (!located[b])
            bad_record(in, kBeamNodeList,
                       "the list ends without beam node " + std::to_string(npm + b) + " (every beam node " +
                           std::to_string(first_bn) + ".." + std::to_string(last_bn) + " needs a record)");

    // A beam of zero length has no axis and no stiffness.
    for (int b = 1; b <= nbeam; ++b) {
        const std::string beam = "beam " + std::to_string(m.lbeam(b, 1)) + " from node " +
                                 std::to_string(m.lbeam(b, 2)) + " to node " + std::to_string(m.lbeam(b, 3));
        if (same_point(m.xy, m.lbeam(b, 2), m.lbeam(b, 3)))
            bad_record_at(in, beam_record[b], kBeamList, beam + " has zero length");
        if (length_overflows(m.xy, m.lbeam(b, 2), m.lbeam(b, 3)))
            bad_record_at(in, beam_record[b], kBeamList,
                          beam + ": its length is not a finite number (the coordinates are too large)");
    }

    // ---- beam-node constraints: one record per beam node, ascending ----
    static const rec::Layout Lbch1("(3X,'boundary condition(velocity) assumed of beam ','node')");
    static const rec::Layout Lrule46("(3X,'----------------------------------------------')");
    static const rec::Layout Lbc("(A1,4I5)");
    static const rec::Layout Lbco("(1X,A1,'  node',I6,'   x',I6,'   y',I6,'   \x83\xC6',I6)");
    out.write(Lbch1);
    out.write(Lrule46);
    in.set_context("the beam-node constraint list");
    int j = 1, i = 0;
    do {
        int n = 0, fx = 0, fy = 0, fr = 0;
        in.read(Lbc, {flag, n, fx, fy, fr});
        out.write(Lbco, {flag, n, fx, fy, fr});
        check_count(in, kBeamBcList, ++i, nbnode, "beam-node constraint", "nbnode");
        if (n != npm + i)
            bad_record(in, kBeamBcList,
                       "constraint record " + std::to_string(i) + " is for node " + std::to_string(n) +
                           "; expected node " + std::to_string(npm + i) +
                           " (one record per beam node, in ascending order)");
        m.bcnode(i) = n;
        // Beam node n owns the total degrees of freedom 3n - npm - 2 .. 3n - npm.
        const int flags[3] = {fx, fy, fr};
        for (int d = 0; d < 3; ++d) {
            if (flags[d] != 1) continue;
            if (j <= nbbm) m.ibcb(j) = 3 * n - npm - 2 + d;
            ++j;
        }
    } while (flag != 'E');
    if (j - 1 != nbbm) {
        static const rec::Layout Lnbbm("(/,3X,'(j-1) does not equal nbbm')");
        units.console().write(Lnbbm);
        stop_after_own_message(in, kBeamBcList,
                               "the list constrains " + std::to_string(j - 1) +
                                   " degrees of freedom (flags equal to 1), but the header gives nbbm = " +
                                   std::to_string(nbbm) + " (record 4, columns 11-15)");
    }
    static const rec::Layout Lbnum("(/,3X,'boudary number',I5)");
    out.write(Lbnum, {0});
    if (i < nbnode)
        bad_record(in, kBeamBcList,
                   "the list ends after " + std::to_string(i) + " records; every beam node (nbnode = " +
                       std::to_string(nbnode) + ") needs one");
}

void read_discontinuous_lines(Model& m, rec::Units& units) {
    const int sw = m.ctl.icon[5];
    if (sw == 0) return;
    if (sw != 1)
        input_error("2dyouso.dat (analysis conditions): icon(5) (discontinuous line) is " + std::to_string(sw) +
                    "; it must be 0 or 1");
    rec::Unit& in = units[inp];
    rec::Unit& out = units[iout];
    const int ndm = m.c.ndm, ndmat = m.c.ndmat, last_node = m.c.npm + m.c.nbnode;

    static const rec::Layout Lh1("(/,3X,'discontinuous line')");
    static const rec::Layout Lh2("(3X,'==================')");
    static const rec::Layout Lh3("(4X,' No',6X,'phifd',6X,'phidd',6X,'chid',8X,'den')");
    out.write(Lh1);
    out.write(Lh2);
    out.write(Lh3);

    // ---- joint materials ----
    static const rec::Layout Lmat("(A1,I5,2F10.5,2F15.5)");
    static const rec::Layout Lmato("(1X,A1,I5,4(2X,F9.2))");
    std::vector<double> den(static_cast<std::size_t>(ndmat > 0 ? ndmat : 0) + 1, 0.0);
    in.set_context("the discontinuous-line material list");
    std::vector<char> given(den.size(), 0);
    std::vector<long> mat_record(den.size(), 0);
    std::vector<double> phifd_deg(den.size(), 0.0), phidd_deg(den.size(), 0.0);
    char flag = ' ';
    long records = 0;
    do {
        int mm = 0;
        double phifd = 0, phidd = 0, chid = 0, dn = 0;
        in.read(Lmat, {flag, mm, phifd, phidd, chid, dn});
        out.write(Lmato, {flag, mm, phifd, phidd, chid, dn});
        check_range(in, kJointMatList, "material number", mm, 1, ndmat, "ndmat");
        check_slot_list_length(in, kJointMatList, ++records, ndmat, "ndmat");
        given[mm] = 1;
        mat_record[mm] = in.record_no();
        phifd_deg[mm] = phifd;
        phidd_deg[mm] = phidd;
        m.phifd(mm) = phifd * kDegToRad;
        m.phidd(mm) = phidd * kDegToRad;
        m.chid(mm) = chid;
        den[mm] = dn;
    } while (flag != 'E');

    m.sedis.fill(0.0);
    m.uwdis.fill(0.0);

    // ---- joint elements ----
    static const rec::Layout Lcol(
        "(/,4X,'No.',2X,'D-1',2X,'D-2',2X,'U-1',2X,'U-2',2X,'Mat',1X,'Overburden pressure',11X,'Se_dis',"
        "24X,'Uw-dis',7X,'Pich')");
    static const rec::Layout Lel("(A1,6I5,E13.5,2E30.15,I5)");
    static const rec::Layout Lelo("(1X,A1,6I5,E15.5,2E30.15,I5)");
    out.write(Lcol);
    in.set_context("the discontinuous-line element list");
    int k = 1;
    for (;;) {
        int no = 0, d1 = 0, d2 = 0, u1 = 0, u2 = 0, mat = 0, pich = 0;
        double ovb = 0, se = 0, uw = 0;
        in.read(Lel, {flag, no, d1, d2, u1, u2, mat, ovb, se, uw, pich});
        out.write(Lelo, {flag, no, d1, d2, u1, u2, mat, ovb, se, uw, pich});
        check_count(in, kJointList, k, ndm, "discontinuous-line element", "ndm");
        check_range(in, kJointList, "node D-1", d1, 1, last_node, "npm+nbnode");
        check_range(in, kJointList, "node D-2", d2, 1, last_node, "npm+nbnode");
        check_range(in, kJointList, "node U-1", u1, 1, last_node, "npm+nbnode");
        check_range(in, kJointList, "node U-2", u2, 1, last_node, "npm+nbnode");
        check_range(in, kJointList, "material number", mat, 1, ndmat, "ndmat");
        if (!given[mat])
            bad_record(in, kJointList,
                       "the element uses material " + std::to_string(mat) +
                           ", which has no record in the discontinuous-line material list");
        check_joint_strength(in, m, mat_record[mat], mat, phifd_deg[mat], phidd_deg[mat], m.chid(mat),
                             "discontinuous-line element " + std::to_string(k));
        const std::string line = "the line from node " + std::to_string(d1) + " to node " + std::to_string(d2);
        if (same_point(m.xy, d1, d2)) bad_record(in, kJointList, line + " has zero length");
        if (length_overflows(m.xy, d1, d2))
            bad_record(in, kJointList, line + ": its length is not a finite number (the coordinates are too large)");
        m.ldis(k, 1) = d1;
        m.ldis(k, 2) = d2;
        m.ldis(k, 3) = u1;
        m.ldis(k, 4) = u2;
        m.ldis(k, 5) = mat;
        m.ldis(k, 6) = pich;
        m.sndis(k) = ovb * den[mat];
        m.sedis(k) = se;
        m.uwdis(k) = 9.8 * uw;
        if (flag == 'E') break;
        if (k == ndm) {
            static const rec::Layout Lne("('ne.ndm')");
            units.console().write(Lne);
            stop_after_own_message(in, kJointList,
                                   "record " + std::to_string(k) + " of the list, ndm = " + std::to_string(ndm) +
                                       " in the header, does not carry the \"E\" that ends the list");
        }
        ++k;
    }
    if (k < ndm)
        bad_record(in, kJointList,
                   "the list ends after " + std::to_string(k) + " elements; ndm = " + std::to_string(ndm));
}

void read_edge_resistance(Model& m, rec::Units& units) {
    const int sw = m.ctl.icon[7];
    if (sw == 0) return;
    if (sw != 1)
        input_error("2dyouso.dat (analysis conditions): icon(7) (edge resistance force) is " +
                    std::to_string(sw) + "; it must be 0 or 1");
    rec::Unit& in = units[inp];
    rec::Unit& out = units[iout];
    const int njm = m.c.njm, njmat = m.c.njmat, last_node = m.c.npm + m.c.nbnode;

    static const rec::Layout Lh1("(/,3X,'joint node ')");
    static const rec::Layout Lh2("(2X,'==============================')");
    static const rec::Layout Lh3("(4X,' No',8X,'chi')");
    out.write(Lh1);
    out.write(Lh2);
    out.write(Lh3);

    // ---- edge-resistance materials ----
    static const rec::Layout Lmat("(A1,I5,F15.5)");
    static const rec::Layout Lmato("(1X,A1,I5,F15.5)");
    in.set_context("the edge-resistance material list");
    std::vector<char> given(static_cast<std::size_t>(njmat > 0 ? njmat : 0) + 1, 0);
    std::vector<long> mat_record(given.size(), 0);
    char flag = ' ';
    long records = 0;
    do {
        int mm = 0;
        double chi = 0;
        in.read(Lmat, {flag, mm, chi});
        out.write(Lmato, {flag, mm, chi});
        check_range(in, kEdgeMatList, "material number", mm, 1, njmat, "njmat");
        check_slot_list_length(in, kEdgeMatList, ++records, njmat, "njmat");
        given[mm] = 1;
        mat_record[mm] = in.record_no();
        m.chij(mm) = chi;
    } while (flag != 'E');

    // ---- pairs ----
    static const rec::Layout Lpair("(A1,4I5,2E30.15)");
    static const rec::Layout Lpairo("(1X,A1,4I5,2E30.15)");
    in.set_context("the edge-resistance pair list");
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
        if (!given[mat])
            bad_record(in, kEdgeList,
                       "the pair uses material " + std::to_string(mat) +
                           ", which has no record in the edge-resistance material list");
        check_edge_strength(in, m, mat_record[mat], mat, m.chij(mat), "edge-resistance pair " + std::to_string(k));
        m.ljnt(k, 1) = n1;
        m.ljnt(k, 2) = n2;
        m.ljnt(k, 3) = mat;
        if (flag == 'E') break;
        if (k == njm) {
            static const rec::Layout Lne("('ne.njm')");
            units.console().write(Lne);
            stop_after_own_message(in, kEdgeList,
                                   "record " + std::to_string(k) + " of the list, njm = " + std::to_string(njm) +
                                       " in the header, does not carry the \"E\" that ends the list");
        }
        ++k;
    }
    if (k < njm)
        bad_record(in, kEdgeList,
                   "the list ends after " + std::to_string(k) + " pairs; njm = " + std::to_string(njm));
}

}  // namespace geo
