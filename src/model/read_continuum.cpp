// Continuum block of "2dyouso.dat": four flagged lists (a list ends with the
// record whose column 1 holds "E"), each record echoed to "result.d" as it is
// read.
#include "model/read_continuum.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/angles.hpp"
#include "core/stop.hpp"
#include "model/drucker_prager.hpp"
#include "model/input_checks.hpp"
#include "model/list_watch.hpp"
#include "model/node_locations.hpp"
#include "model/parameter_checks.hpp"
#include "model/slot_records.hpp"
#include "elements/quad.hpp"

namespace geo {
namespace {

const char* const kMatList = "material list";
const char* const kElemList = "element list";
const char* const kNodeList = "node list";
const char* const kBcList = "velocity constraint list";

// What the material list leaves for the lists after it. kp: k of the plastic
// potential of a Drucker-Prager material whose two friction angles differ
// (non-associated flow), handed on to its elements; kp_set marks the
// materials that have one. record: the last record of each material, 0 =
// none.
struct MaterialRecords {
    std::vector<double> kp;
    std::vector<char> kp_set;
    std::vector<long> record;
};

void write_material_heading(rec::Unit& out, int yield) {
    static const rec::Layout Ldp1("(/,3X,'Material information of Drucker-Prager')");
    static const rec::Layout Lho1("(/,3X,'Material information of High order')");
    static const rec::Layout Lrule45("(3X,'---------------------------------------------')");
    static const rec::Layout Ldp3(
        "(3X,' no',9X,'e',16X,'poi',6X,'phi',6X,'phid',12X,'chi',6X,'ganma')");
    static const rec::Layout Lho3("(3X,' no',9X,'e',16X,'poi',6X,'a',6X,'a',12X,'b',6X,'ganma')");
    if (yield == 1) {
        out.write(Ldp1);
        out.write(Lrule45);
        out.write(Ldp3);
    } else if (yield == 2) {
        out.write(Lho1);
        out.write(Lrule45);
        out.write(Lho3);
    }
}

// ---- materials ----
// A record fills the slot of its own number; a later record for the same
// number replaces the earlier one entirely.
MaterialRecords read_materials(Model& m, rec::Unit& in, rec::Unit& out) {
    const int nmat = m.c.nmat;
    const int yield = m.ctl.icon[2], soften = m.ctl.icon[14];
    std::vector<double> kp(static_cast<std::size_t>(nmat > 0 ? nmat : 0) + 1, 0.0);
    std::vector<char> kp_set(kp.size(), 0);
    SlotRecords mat_record(in, nmat);  // last record of each material, 0 = none
    static const rec::Layout Lmat("(A1,I5,2F15.5,2F10.5,F15.5,F10.5)");
    in.set_context("the material list");
    ListWatch watch(in, kMatList, nmat, "nmat", [](std::string_view t) {
        char f = ' ';
        int n = 0;
        double v[6];
        const bool reads = rec::reads_as(t, Lmat, {f, n, v[0], v[1], v[2], v[3], v[4], v[5]});
        return ListProbe{reads, reads && n >= 1, n};
    });
    char flag = ' ';
    long records = 0;
    do {
        int mm = 0;
        double e = 0, poi = 0, phr = 0, phdr = 0, cr = 0, ganma = 0;
        watch.next_record();
        in.read(Lmat, {flag, mm, e, poi, phr, phdr, cr, ganma});
        out.write(Lmat, {flag, mm, e, poi, phr, phdr, cr, ganma});
        watch.number(mm, "material");
        check_range(in, kMatList, "material number", mm, 1, nmat, "nmat");
        check_slot_list_length(in, kMatList, ++records, nmat, "nmat");
        mat_record.fill(mm, [&] { return "material " + std::to_string(mm); });
        kp_set[mm] = 0;
        m.e(mm) = e;
        m.poi(mm) = poi;
        m.ganma(mm) = ganma;
        if (std::abs(soften) == 1) {
            // Strain softening: the current strength is the table's start value
            // a + residual, kept unconverted; the analyses convert it per element.
            m.phi(mm) = m.sd_a(mm, 1) + m.sd_res(mm, 1);
            m.phid(mm) = m.sd_a(mm, 2) + m.sd_res(mm, 2);
            m.chi(mm) = m.sd_a(mm, 3) + m.sd_res(mm, 3);
        } else if (yield == 1) {
            if (soften == 2) {  // linear strength down starts from a + residual
                phr = m.sd_a(mm, 1) + m.sd_res(mm, 1);
                phdr = m.sd_a(mm, 2) + m.sd_res(mm, 2);
                cr = m.sd_a(mm, 3) + m.sd_res(mm, 3);
            }
            // Drucker-Prager alpha and k of the yield function and of the
            // plastic potential.
            const DruckerPrager f = drucker_prager(kDegToRad * phr, cr);
            const DruckerPrager p = drucker_prager(kDegToRad * phdr, cr);
            m.phi(mm) = f.alpha;
            m.phid(mm) = p.alpha;
            m.chi(mm) = f.k;
            if (f.alpha != p.alpha) {
                kp[mm] = p.k;
                kp_set[mm] = 1;
            }
            m.phi0(mm) = phr;
            m.phid0(mm) = phdr;
            m.chi0(mm) = cr;
        } else if (yield == 2) {  // "High order": a, a, b as read
            m.phi(mm) = phr;
            m.phid(mm) = phdr;
            m.chi(mm) = cr;
        }
    } while (flag != 'E');
    watch.end();
    mat_record.warn(out, kMatList);
    return {std::move(kp), std::move(kp_set), mat_record.records()};
}

// ---- elements ----
// Returns the last record of each element (0 = none).
std::vector<long> read_elements(Model& m, rec::Unit& in, rec::Unit& out, const MaterialRecords& mats) {
    const int npm = m.c.npm, nem = m.c.nem, nmat = m.c.nmat;
    const std::vector<double>& kp = mats.kp;
    const std::vector<char>& kp_set = mats.kp_set;
    m.ekpsi.fill(0.0);
    static const rec::Layout Lelh1("(/,3X,'node condition(local-total)')");
    static const rec::Layout Lelh2("(3X,'----------------------------')");
    static const rec::Layout Lel("(A1,5I5,I6)");
    out.write(Lelh1);
    out.write(Lelh2);
    in.set_context("the element list");
    SlotRecords elem_record(in, nem);  // last record of each element, 0 = none
    ListWatch watch(in, kElemList, nem, "nem", [](std::string_view t) {
        char f = ' ';
        int el = 0, a = 0, b = 0, c = 0, d = 0, mt = 0;
        const bool reads = rec::reads_as(t, Lel, {f, el, a, b, c, d, mt});
        return ListProbe{reads, reads && el >= 1 && a >= 1 && b >= 1 && c >= 1 && d >= 0 && mt >= 1, el};
    });
    char flag = ' ';
    long records = 0;
    do {
        int el = 0, n1 = 0, n2 = 0, n3 = 0, n4 = 0, mat = 0;
        watch.next_record();
        in.read(Lel, {flag, el, n1, n2, n3, n4, mat});
        if (n4 == 0) n4 = n1;  // a triangle: the fourth corner repeats the first
        out.write(Lel, {flag, el, n1, n2, n3, n4, mat});
        watch.number(el, "element");
        check_range(in, kElemList, "element number", el, 1, nem, "nem");
        check_slot_list_length(in, kElemList, ++records, nem, "nem");
        check_range(in, kElemList, "node 1", n1, 1, npm, "npm");
        check_range(in, kElemList, "node 2", n2, 1, npm, "npm");
        check_range(in, kElemList, "node 3", n3, 1, npm, "npm");
        check_range(in, kElemList, "node 4", n4, 1, npm, "npm");
        check_range(in, kElemList, "material number", mat, 1, nmat, "nmat");
        m.ie(el, 1) = n1;
        m.ie(el, 2) = n2;
        m.ie(el, 3) = n3;
        m.ie(el, 4) = n4;
        m.ie(el, 5) = mat;
        elem_record.fill(el, [&] { return "element " + std::to_string(el); });
        // Non-associated Drucker-Prager: the element carries the potential's
        // k. Set on every record, so a repeated record leaves the value of
        // the material it names.
        m.ekpsi(el) = (kp_set[mat] && m.phi(mat) != m.phid(mat)) ? kp[mat] : 0.0;
    } while (flag != 'E');
    watch.end();
    elem_record.warn(out, kElemList);
    for (int el = 1; el <= nem; ++el)
        if (!elem_record.records()[static_cast<std::size_t>(el)])
            bad_record(in, kElemList,
                       "the list ends without element " + std::to_string(el) + " (every element 1..nem = " +
                           std::to_string(nem) + " needs a record)");
    return elem_record.records();
}

// The elastic analysis runs for every model: each material in use needs
// a record and a sound elastic matrix. Plane strain divides by
// (1 + poi)(1 - 2 poi), so -1 < poi < 0.5, and E must be positive. A
// material that no element uses is never read.
void check_materials_in_use(const Model& m, const rec::Unit& in, const std::vector<long>& mat_record,
                            const std::vector<long>& elem_record) {
    const int nem = m.c.nem, nmat = m.c.nmat;
    std::vector<int> used_by(mat_record.size(), 0);  // first element of each material
    for (int el = 1; el <= nem; ++el)
        if (!used_by[m.ie(el, 5)]) used_by[m.ie(el, 5)] = el;
    for (int mat = 1; mat <= nmat; ++mat) {
        const int el = used_by[mat];
        if (!el) continue;
        if (!mat_record[mat])
            bad_record_at(in, elem_record[el], kElemList,
                          "element " + std::to_string(el) + " uses material " + std::to_string(mat) +
                              ", which has no record in the material list");
        const std::string used = "material " + std::to_string(mat) + " is used by element " + std::to_string(el);
        if (!(m.e(mat) > 0.0))
            bad_record_at(in, mat_record[mat], kMatList,
                          used + " and has Young's modulus " + value_text(m.e(mat)) + "; E must be positive");
        if (!(m.poi(mat) > -1.0 && m.poi(mat) < 0.5))
            bad_record_at(in, mat_record[mat], kMatList,
                          used + " and has Poisson's ratio " + value_text(m.poi(mat)) +
                              "; plane strain needs -1 < poi < 0.5");
    }
    check_material_values(in, m, mat_record, used_by);
}

// ---- nodes ----
void read_nodes(Model& m, rec::Unit& in, rec::Unit& out) {
    const int npm = m.c.npm;
    SlotRecords located(in, npm);
    ListWatch watch(in, kNodeList, npm, "npm", node_probe);
    read_node_locations(in, out, "node location", "the node list", kNodeList, m.xy, watch,
                        [&](int n, long records) {
        check_range(in, kNodeList, "node number", n, 1, npm, "npm");
        check_slot_list_length(in, kNodeList, records, npm, "npm");
        located.fill(n, [&] { return "node " + std::to_string(n); });
    });
    located.warn(out, kNodeList);
    // A node without a record would sit at (0, 0) unnoticed.
    for (int n = 1; n <= npm; ++n)
        if (!located.records()[static_cast<std::size_t>(n)])
            bad_record(in, kNodeList,
                       "the list ends without node " + std::to_string(n) + " (every node 1..npm = " +
                           std::to_string(npm) + " needs a record)");
}

// Every element as given: four distinct corners counterclockwise, each
// angle below 180 degrees (a triangle: three). The centre check passes many
// an element that is sound only at its centre; this one names what is wrong.
// It is a check of the model as read: the deformation analyses move the
// nodes and watch their elements themselves.
void check_element_corners(const Model& m, const rec::Unit& in, const std::vector<long>& elem_record) {
    for (int e = 1; e <= m.c.nem; ++e) {
        double x[4], y[4];
        GET_ELEMENT_COORDS(x, y, m.xy, m.ie, e);
        const int node[4] = {m.ie(e, 1), m.ie(e, 2), m.ie(e, 3), m.ie(e, 4)};
        const CornerCheck c = check_corners(node, x, y);
        if (c.fault == CornerCheck::Sound) continue;
        std::string corners;
        for (int k = 0; k < 4; ++k) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "%s%d at (%.6g, %.6g)", k ? ", " : "", node[k], x[k], y[k]);
            corners += buf;
        }
        bad_record_at(in, elem_record[static_cast<std::size_t>(e)], kElemList,
                      "element " + std::to_string(e) + ", corners " + corners + ": " +
                          corner_fault_text(c, node, x, y) + "; an element needs four distinct corners (a "
                          "triangle three) that run counterclockwise, each with an angle below 180 degrees" +
                          in.note_for(in.record_no()));
    }
}

// ---- velocity constraints ----
void read_velocity_constraints(Model& m, rec::Unit& in, rec::Unit& out) {
    const int npm = m.c.npm, nbm = m.c.nbm;
    static const rec::Layout Lbch1("(/,3X,'boundary condition(velocity) assumed ','node')");
    static const rec::Layout Lrule46("(3X,'----------------------------------------------')");
    static const rec::Layout Lbc("(A1,3I5)");
    static const rec::Layout Lbco("(1X,A1,'  node',I6,'    x',I6,'    y',I6)");
    out.write(Lbch1);
    out.write(Lrule46);
    in.set_context("the velocity constraint list");
    std::vector<char> fixed(2 * static_cast<std::size_t>(npm > 0 ? npm : 0) + 1, 0);
    ListWatch watch(in, kBcList, -1, {}, [](std::string_view t) {
        char f = ' ';
        int n = 0, fx = 0, fy = 0;
        const bool reads = rec::reads_as(t, Lbc, {f, n, fx, fy});
        return ListProbe{reads, reads && n >= 1 && (fx == 0 || fx == 1) && (fy == 0 || fy == 1), n};
    });
    // In a seepage or dynamic model with water and nothing else after the
    // continuum, the seepage options follow the list: ten switches of 0 and
    // 1, which also read as a constraint record.
    const Controls& ctl = m.ctl;
    if (ctl.reads_seepage_input() && ctl.icon[8] == 0 && ctl.icon[5] == 0 && ctl.icon[7] == 0 && ctl.icon[4] == 0)
        watch.next_block([](std::string_view t) {
            static const rec::Layout Lopt("(10I5)");
            int o[10] = {};
            if (!rec::reads_as(t, Lopt, {std::span<int>(o, 10)})) return false;
            for (int k = 0; k < 6; ++k)
                if (o[k] != 0 && o[k] != 1) return false;
            return true;
        });
    char flag = ' ';
    int j = 1;
    do {
        int n = 0, fx = 0, fy = 0;
        watch.next_record();
        in.read(Lbc, {flag, n, fx, fy});
        out.write(Lbco, {flag, n, fx, fy});
        watch.number(n, "node");
        watch.flags({fx, fy});
        check_constraint_flag(in, kBcList, "x", fx, 7);
        check_constraint_flag(in, kBcList, "y", fy, 12);
        // Every record names a node, also one that fixes nothing (a blank
        // record names none).
        check_range(in, kBcList, "node number", n, 1, npm, "npm");
        if (fx != 1 && fy != 1) continue;  // a record that fixes nothing
        for (int d = 0; d < 2; ++d) {
            if ((d == 0 ? fx : fy) != 1) continue;
            const long dof = 2L * n - 1 + d;
            if (fixed[dof])
                bad_record(in, kBcList,
                           std::string("node ") + std::to_string(n) + (d == 0 ? " x" : " y") +
                               " is constrained twice");
            fixed[dof] = 1;
            if (j <= nbm) m.ibc(j) = static_cast<int>(dof);
            ++j;
        }
    } while (flag != 'E');
    watch.end();
    if (j - 1 != nbm) {
        static const rec::Layout Lnb("(/,3X,'(j-1) does not equal nb')");
        out.write(Lnb);
        stop_after_own_message(in, kBcList,
                               "the list constrains " + std::to_string(j - 1) +
                                   " degrees of freedom (flags equal to 1), but the header gives nbm = " +
                                   std::to_string(nbm) + " (record 1, columns 11-15)");
    }
}

}  // namespace

void read_continuum_block(Model& m, rec::Units& units) {
    if (m.ctl.icon[8] == 1) return;  // beam-only model: no continuum
    rec::Unit& in = units[inp];
    rec::Unit& out = units[iout];
    write_material_heading(out, m.ctl.icon[2]);

    m.p.incl = m.p.incl * kDegToRad;

    const MaterialRecords mats = read_materials(m, in, out);
    const std::vector<long> elem_record = read_elements(m, in, out, mats);
    check_materials_in_use(m, in, mats.record, elem_record);
    check_every_material_given(in, kMatList, mats.record, "nmat (record 1, columns 16-20)");
    read_nodes(m, in, out);

    // Every element must be counterclockwise and not degenerate. The check
    // comes right after the node list: when that list ran on into the
    // constraints, the nodes it moved fail here, and the message says so.
    try {
        chjacob(out, m.ie, m.xy, m.c.nem);
    } catch (const RunStop& s) {
        throw RunStop(s.what() + in.note_for(in.record_no()), s.status());
    }
    check_element_corners(m, in, elem_record);

    read_velocity_constraints(m, in, out);
}

}  // namespace geo
