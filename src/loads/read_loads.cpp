// The load block of the model file: boundary loads and prescribed velocities
// of Load 1 and Load 2, the body-force load on elements, and loads on beam
// nodes. Every list is checked against the capacity the header gives it, so a
// longer list or a node outside the model stops the run with a message
// instead of writing past its table.
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>
#include "core/stop.hpp"
#include "model/input_checks.hpp"
#include "model/list_watch.hpp"
#include "elements/line.hpp"
#include "elements/quad.hpp"
#include "loads/loads.hpp"

namespace geo {

namespace {

// The file's one way of refusing a record: it forwards `what` to geo::bad_record, which does not
// return, so no caller needs code after it.
[[noreturn]] void bad_record(const rec::Unit& in, const std::string& what) { geo::bad_record(in, "", what); }

// A run of title lines (3X and the text), the first one optionally after an
// empty record, closed by a rule of hyphens.
void write_title(rec::Unit& o, bool blank_first, std::initializer_list<std::string_view> lines, int hyphens) {
    static const rec::Layout first_blank("(/,3X,A)");
    static const rec::Layout line("(3X,A)");
    // Set until the first title line is written, so only that line can take the empty record in
    // front of it.
    bool first = true;
    for (std::string_view text : lines) {
        o.write(first && blank_first ? first_blank : line, {text});
        first = false;
    }
    // The rule's length is the caller's count: write_title(o, false, {"Load 1"}, 14) gives "Load
    // 1" and then 14 hyphens, both after the 3X indent.
    const std::string rule(static_cast<std::size_t>(hyphens), '-');
    o.write(line, {rule});
}

// Equation number 0 marks a degree with no equation; it reads as 0.0 instead of indexing v(0).
double at_equation(const FArray1<double>& v, int eq) { return eq != 0 ? v(eq) : 0.0; }

// One line per filled row of a loaded-node table: node, x and y of `v` at the
// node's equations.
void write_node_rows(rec::Unit& o, const FArray2<int>& table, const FArray1<double>& v, const FArray1<int>& nld) {
    static const rec::Layout row("(I5,2E15.5)");
    // A row whose node column is 0 was never filled and is skipped.
    for (long i = 1; i <= table.size1(); ++i) {
        const int n = table(i, 3);
        if (n == 0) continue;
        // x is taken at equation nld(2n-1) and y at nld(2n): node 7 reads v at nld(13) and
        // nld(14).
        o.write(row, {n, at_equation(v, nld(2 * n - 1)), at_equation(v, nld(2 * n))});
    }
}

// ---- boundary loads ----

// Where the header gives a load group its room: "nseg1 (record 1, columns
// 21-25)" for Load 1, the same for nseg2 of Load 2.
struct Room {
    const char* name;
    const char* where;
};

// Any group name other than "Load 1" gets the wording of Load 2 and nseg2.
Room room_of(const std::string& group) {
    if (group == "Load 1") return {"nseg1", "record 1, columns 21-25"};
    return {"nseg2", "record 1, columns 26-30"};
}

// The segments of a load group as read: rows 1..count of `ends` hold the two
// nodes of each.
struct Segments {
    FArray2<int> ends;
    int count = 0;
};

// Node numbers are 1-based: 0, a negative number or one past npm stops the run, naming the group
// and the list.
void check_load_node(const rec::Unit& in, int npm, const std::string& name, int n, const char* what) {
    if (n < 1 || n > npm)
        bad_record(in, name + " " + what + ": node " + std::to_string(n) + " is outside 1.." + std::to_string(npm));
}

// What a record's text makes of a segment list (two node numbers).
ListProbe segment_probe(std::string_view text) {
    static const rec::Layout seg_in("(A1,2I5)");
    char f = ' ';
    int a = 0, b = 0;
    // A trial read that reports nothing; the record looks like a segment only when both node
    // numbers are at least 1, and no node is passed on (0).
    const bool reads = rec::reads_as(text, seg_in, {f, a, b});
    return ListProbe{reads, reads && a >= 1 && b >= 1, 0};
}

Segments read_load_segments(const Model& m, rec::Unit& in, rec::Unit& o, int nseg, int kind,
                            const std::string& name) {
    static const rec::Layout head_seg("(3X,'Load & Enforced displacement node number')");
    static const rec::Layout rule("(3X,A)");
    static const rec::Layout seg_in("(A1,2I5)");
    static const rec::Layout seg_echo("(1X,A1,2I5)");
    // Room for exactly nseg segments; the count check below keeps ends from being written past row
    // nseg.
    Segments s{FArray2<int>(nseg, 2), 0};
    o.write(head_seg);
    o.write(rule, {std::string(40, '-')});
    in.set_context("the " + name + " segment list");
    const Room room = room_of(name);
    // The watch gets the list's capacity, the header field that sets it, and segment_probe to
    // judge the text of records.
    ListWatch watch(in, name + " segment list", nseg, room.name, segment_probe);
    char flag = ' ';
    do {
        int a = 0, b = 0;
        // Reset before each read, so only the record just read can end the list.
        flag = ' ';
        watch.next_record();
        in.read(seg_in, {flag, a, b});
        // Echoed before it is checked, so the listing shows the record that stops the run.
        o.write(seg_echo, {flag, a, b});
        // Checked before storing: with nseg = 3, a fourth record stops the run instead of writing
        // row 4.
        if (s.count >= nseg)
            bad_record(in, "the " + name + " segment list has more than " + room.name + " = " + std::to_string(nseg) +
                               " segments, the room the header gives it (" + room.where + ")");
        check_load_node(in, m.c.npm, name, a, "segment");
        check_load_node(in, m.c.npm, name, b, "segment");
        if (kind == 1) {
            // A distributed load is integrated along the segment: on a line
            // of zero length it would vanish without a trace.
            const double dx = m.xy(2L * b - 1) - m.xy(2L * a - 1), dy = m.xy(2L * b) - m.xy(2L * a);
            const std::string seg = name + " segment from node " + std::to_string(a) + " to node " + std::to_string(b);
            if (dx == 0.0 && dy == 0.0)
                bad_record(in, seg + " has zero length, so the distributed load on it would be lost");
            // The squares can overflow although each coordinate is finite: a dx of 1e200 gives dx
            // * dx = inf, and so an infinite length.
            if (!std::isfinite(std::sqrt(dx * dx + dy * dy)))
                bad_record(in, seg + ": its length is not a finite number (the coordinates are too large)");
        }
        // The record that carries the 'E' flag is itself a segment: it is counted and stored
        // before the loop ends.
        ++s.count;
        s.ends(s.count, 1) = a;
        s.ends(s.count, 2) = b;
    } while (flag != 'E');
    watch.end();
    return s;
}

// The node values of a load group, by node (npm x 2); each record is also a
// row of the loaded-node `table`.
FArray2<double> read_load_node_values(const Model& m, rec::Unit& in, rec::Unit& o, int nseg, FArray2<int>& table,
                                      const std::string& name) {
    static const rec::Layout head_val("(/,3X,'Magnitude of load / Enforced displacement')");
    static const rec::Layout rule("(3X,A)");
    static const rec::Layout val_in("(A1,I5,2F15.5)");
    static const rec::Layout val_echo("(1X,A1,I5,2(5X,E15.5))");
    const FArray1<int>& nld = m.nld;
    // Values are indexed by node, not by record: a node listed twice keeps its later values, while
    // the table gets a row for each record.
    FArray2<double> v(m.c.npm, 2);
    o.write(head_val);
    o.write(rule, {std::string(41, '-')});
    in.set_context("the " + name + " node-value list");
    const Room room = room_of(name);
    // Capacity is nseg + 1 records, one more than the segments; this probe passes the node number
    // on as its third field.
    ListWatch watch(in, name + " node-value list", nseg + 1L, std::string(room.name) + " + 1", [](std::string_view t) {
        char f = ' ';
        int n = 0;
        double x = 0, y = 0;
        const bool reads = rec::reads_as(t, val_in, {f, n, x, y});
        return ListProbe{reads, reads && n >= 1, n};
    });
    char flag = ' ';
    int nrec = 0;
    do {
        int n = 0;
        double x = 0.0, y = 0.0;
        flag = ' ';
        watch.next_record();
        in.read(val_in, {flag, n, x, y});
        o.write(val_echo, {flag, n, x, y});
        // Both bounds are checked, the list's nseg + 1 and the rows of the caller's table, so
        // neither can be overrun.
        if (nrec >= nseg + 1 || nrec >= table.size1())
            bad_record(in, "the " + name + " node-value list has more than " + room.name + " + 1 = " +
                               std::to_string(nseg + 1) + " records, one more than the segments the header gives " +
                               name + " (" + room.name + ", " + room.where + ")");
        check_load_node(in, m.c.npm, name, n, "node-value record");
        // Both values are checked against their columns before anything of the record is stored.
        check_magnitude(in, name + " node-value list", "the x value", x, "7-21");
        check_magnitude(in, name + " node-value list", "the y value", y, "22-36");
        ++nrec;
        v(n, 1) = x;
        v(n, 2) = y;
        // A nonzero value records the equation of that direction, a zero value 0: node 7 with x =
        // 0 and y = -10 gives the row (0, nld(14), 7).
        table(nrec, 1) = x != 0.0 ? nld(2 * n - 1) : 0;
        table(nrec, 2) = y != 0.0 ? nld(2 * n) : 0;
        table(nrec, 3) = n;
    } while (flag != 'E');
    watch.end();
    return v;
}

}  // namespace

// Segments that miss an end node (0) carry no load.
void DISTRIBUTE_SEGMENT_LOADS(const FArray1<int>& nld, const FArray2<int>& ends, int count, const FArray1<double>& xy,
                              const FArray2<double>& v, int kind, FArray1<double>& out) {
    // Kind 1 adds to out without clearing it, so a node shared by two segments collects load from
    // both; kinds other than 1 and 2 leave out untouched.
    if (kind == 1) {
        const GaussRule& g = gauss_two_point();
        for (int p = 1; p <= count; ++p) {
            const int A = ends(p, 1), B = ends(p, 2);
            // A segment with an end node 0 is skipped before its Jacobian is asked for.
            if (A == 0 || B == 0) continue;
            const double h = CALC_LINE_JACOBIAN(p, ends, xy);
            for (int ig = 0; ig < g.n; ++ig) {
                const double xi = g.xi[ig];
                const double N1 = CALC_SHAPE_LINE2(2, 1, xi), N2 = CALC_SHAPE_LINE2(2, 2, xi);
                // The intensity at the point is interpolated between the values of A and B with
                // the same shape functions that then share it back onto A and B.
                const double qx = N1 * v(A, 1) + N2 * v(B, 1);
                const double qy = N1 * v(A, 2) + N2 * v(B, 2);
                for (int end = 0; end < 2; ++end) {
                    const int a = end == 0 ? A : B;
                    const double Na = end == 0 ? N1 : N2;
                    // Each end gets h times the interpolated intensity times its own shape value,
                    // in y and in x, wherever that direction has an equation.
                    if (const int eq = nld(2 * a); eq != 0) out(eq) += h * qy * Na;
                    if (const int eq = nld(2 * a - 1); eq != 0) out(eq) += h * qx * Na;
                }
            }
        }
    } else if (kind == 2) {
        // Kind 2 assigns rather than adds: a node shared by two segments is written twice with the
        // same v values, so it is not doubled.
        for (int p = 1; p <= count; ++p)
            for (int end = 1; end <= 2; ++end) {
                const int a = ends(p, end);
                if (a == 0) continue;
                if (const int eq = nld(2 * a - 1); eq != 0) out(eq) = v(a, 1);
                if (const int eq = nld(2 * a); eq != 0) out(eq) = v(a, 2);
            }
    }
}

namespace {

// ---- body-force load ----

// The listed elements (selector 0): nseg1 records, 0 for an empty slot.
void read_listed_elements(const Model& m, rec::Unit& in, FArray1<int>& L) {
    static const rec::Layout elem_in("(I6)");
    const int nseg1 = m.c.nseg1, nem = m.c.nem;
    in.set_context("the body-force element list");
    // Exactly nseg1 records are read, one element number each; 0 marks an empty slot and is
    // allowed, a negative number or one past nem stops the run.
    for (int k = 1; k <= nseg1; ++k) {
        int e = 0;
        in.read(elem_in, {e});
        if (e < 0 || e > nem)
            bad_record(in, "body-force element " + std::to_string(e) + " is outside 1.." +
                               std::to_string(nem));
        L(k) = e;
    }
    // At least one slot must name an element: with nseg1 = 0 or all entries 0 the load would act
    // nowhere, which is refused.
    bool any = false;
    for (int k = 1; k <= nseg1; ++k) any = any || L(k) != 0;
    if (!any)
        bad_record(in, "the body-force element list names no element (" +
                           (nseg1 == 0 ? std::string("nseg1 = 0 gives it no entry")
                                       : "its nseg1 = " + std::to_string(nseg1) + " entries are all 0") +
                           "), so the body force would act nowhere");
}

// The elements of material `sel`, in element order.
void select_material_elements(const Model& m, const rec::Unit& in, int sel, FArray1<int>& L) {
    const int nseg1 = m.c.nseg1;
    int k = 0;
    // Elements whose ie column 5 equals sel fill L from slot 1 in element order.
    for (int e = 1; e <= m.c.nem; ++e) {
        if (m.ie(e, 5) != sel) continue;
        // Checked before L(++k) is written, so with nseg1 = 4 a fifth matching element stops the
        // run.
        if (k >= nseg1)
            bad_record(in, "body-force material " + std::to_string(sel) + " has more than nseg1 = " +
                               std::to_string(nseg1) + " elements, the room the header gives the loaded elements "
                               "(record 1, columns 21-25)");
        L(++k) = e;
    }
    // A material that no element has is refused rather than giving a load of zero.
    if (k == 0)
        bad_record(in, "the body-force record selects material " + std::to_string(sel) +
                           " (columns 1-6), but no element has that material, so the body force would act "
                           "nowhere");
}

// The nodes of the loaded elements, in node order, as the rows of ldnode,
// each echoed.
void tabulate_loaded_nodes(const Model& m, LoadTables& lt, const rec::Unit& in, rec::Unit& o,
                           const FArray1<int>& L, double bx, double by) {
    static const rec::Layout node_row("(I5,3X,2I5)");
    const int npm = m.c.npm;
    // One flag per node, entry 0 unused, so a node shared by several loaded elements is counted
    // once.
    std::vector<unsigned char> mark(static_cast<std::size_t>(npm > 0 ? npm : 0) + 1, 0);
    long nmarked = 0;
    for (int k = 1; k <= m.c.nseg1; ++k) {
        const int e = L(k);
        if (e == 0) continue;
        for (int c = 1; c <= 4; ++c) {
            const int n = m.ie(e, c);
            // Each corner is checked before it indexes mark, which has npm + 1 entries.
            if (n < 1 || n > npm)
                bad_record(in, "body-force element " + std::to_string(e) + " has node " + std::to_string(n) +
                                   " outside 1.." + std::to_string(npm));
            if (!mark[n]) ++nmarked;
            mark[n] = 1;
        }
    }
    // Distinct nodes must fit the nseg1 + 1 rows of ldnode: two loaded elements that share an edge
    // have 6 nodes, so nseg1 = 2 (3 rows) stops the run.
    if (nmarked > lt.ldnode.size1())
        bad_record(in, "the body-force elements have " + std::to_string(nmarked) + " nodes, more than nseg1 + 1 = " +
                           std::to_string(lt.ldnode.size1()) + ", the loaded nodes the header gives room for (nseg1, "
                           "record 1, columns 21-25)");

    // Rows are filled in node order, not element order; a zero component of the body force leaves
    // that column 0.
    int row = 0;
    for (int n = 1; n <= npm; ++n) {
        if (!mark[n]) continue;
        ++row;
        lt.ldnode(row, 1) = bx != 0.0 ? m.nld(2 * n - 1) : 0;
        lt.ldnode(row, 2) = by != 0.0 ? m.nld(2 * n) : 0;
        lt.ldnode(row, 3) = n;
        // Echoes the node and its two table columns, which are equation numbers, not load values.
        o.write(node_row, {n, lt.ldnode(row, 1), lt.ldnode(row, 2)});
    }
}

// Load per unit area over each listed element, fixed 2 x 2 rule.
void integrate_body_force(Model& m, const FArray1<int>& L, double bx, double by, rec::Unit& o) {
    const GaussRule& g = gauss_two_point();
    // load1 is not cleared here: READ_LOADS zeroes it before read_increased_load reaches this.
    for (int k = 1; k <= m.c.nseg1; ++k) {
        const int e = L(k);
        if (e == 0) continue;
        double x[4], y[4], dinv[2][2], det = 0.0;
        GET_ELEMENT_COORDS(x, y, m.xy, m.ie, e);
        for (int i = 0; i < g.n; ++i) {
            for (int j = 0; j < g.n; ++j) {
                const double xi = g.xi[i], eta = g.xi[j];
                // jacob fills det at each of the four points; the x and y equations of each corner
                // come from lm columns 1 and 2.
                jacob(dinv, det, x, y, xi, eta, e, o);
                for (int a = 1; a <= 4; ++a) {
                    const double N = CALC_SHAPE_Q4(4, a, xi, eta);
                    if (const int eq = m.lm(e, a, 1); eq != 0) m.load1(eq) += N * bx * det;
                    if (const int eq = m.lm(e, a, 2); eq != 0) m.load1(eq) += N * by * det;
                }
            }
        }
    }
}

// ---- the load block ----

// The dynamic analysis keeps the node values as intensities and turns them
// into forces step by step.
void read_dynamic_loads(Model& m, LoadTables& lt, rec::Units& units, rec::Unit& o, int kind4) {
    static const rec::Layout dynamic_head("(/,3X,'Dynamic Analysis')");
    o.write(dynamic_head);
    write_title(o, false, {"Load 1"}, 14);
    // Both loads are read as kind 2, so the node values land unchanged on their equations; Load 2
    // is skipped only when kind4 is exactly 1 or 3.
    READ_BOUNDARY_LOAD(m, units, m.c.nseg1, m.load1, 2, lt.ldnode, "Load 1");
    if (kind4 != 1 && kind4 != 3) {
        write_title(o, true, {"Load 2"}, 14);
        READ_BOUNDARY_LOAD(m, units, m.c.nseg2, m.load2, 2, lt.ldnode2, "Load 2");
    }
}

// Load 1 of a static analysis, the load that increases, by force kind.
void read_increased_load(Model& m, LoadTables& lt, rec::Units& units, rec::Unit& o, int kind4) {
    const int nseg1 = m.c.nseg1;
    // The sign of kind4 picks the rule: 1 and 2 read intensities (kind 1), -1 and -2 concentrated
    // values, ±3 and ±4 prescribed values (kind 2), 5 and 6 the body-force load; any other value
    // reads nothing.
    switch (kind4) {
    case 1:
    case 2:
        write_title(o, true, {"Stress boundary", "Uniformly distributed", "Increased load"}, 14);
        READ_BOUNDARY_LOAD(m, units, nseg1, m.load1, 1, lt.ldnode, "Load 1");
        break;
    case -1:
    case -2:
        write_title(o, true, {"Stress boundary", "Concentrated", "Increased load"}, 14);
        READ_BOUNDARY_LOAD(m, units, nseg1, m.load1, 2, lt.ldnode, "Load 1");
        break;
    case 3:
    case 4:
        write_title(o, true, {"Displacement boundary(constant velocity)", "Enforced displacement"}, 21);
        READ_BOUNDARY_LOAD(m, units, nseg1, m.load1, 2, lt.ldnode, "Load 1");
        break;
    case -3:
    case -4:
        write_title(o, true, {"Displacement boundary(constant accel)", "Enforced displacement"}, 21);
        READ_BOUNDARY_LOAD(m, units, nseg1, m.load1, 2, lt.ldnode, "Load 1");
        break;
    case 5:
    case 6:
        write_title(o, true, {"Body force (Increae)"}, 20);
        READ_BODY_FORCE_LOAD(m, lt, units);
        break;
    default:
        break;
    }
}

// Load 2 of a static analysis, the constant load, for the force kinds that
// have one.
void read_constant_load(Model& m, LoadTables& lt, rec::Units& units, rec::Unit& o, int kind4) {
    const char* title2 = nullptr;
    int hyphens2 = 0;
    // Only kind4 = 2, -2, 4, -4 and 6 have a Load 2; the two spellings of the title follow the
    // kind.
    switch (kind4) {
    case 2:
    case -2: title2 = "constant force"; hyphens2 = 14; break;
    case 4: title2 = "constant force (stress boundary)"; hyphens2 = 40; break;
    case -4:
    case 6: title2 = "Constant force (stress boundary)"; hyphens2 = 40; break;
    default: break;
    }
    if (title2 != nullptr) {
        write_title(o, true, {title2}, hyphens2);
        // Load 2 is always read as intensities (kind 1), whatever the sign of kind4.
        READ_BOUNDARY_LOAD(m, units, m.c.nseg2, m.load2, 1, lt.ldnode2, "Load 2");
    }
}

// A Load 2 node listed with a zero value in a direction carries no constant
// load in that direction, whatever its segments gave it.
void clear_unloaded_directions(Model& m, const LoadTables& lt) {
    // A listed node whose table column for a direction is 0 had a zero value there, so that
    // equation of load2 is reset even if a neighbouring segment's intensity loaded it.
    for (long i = 1; i <= lt.ldnode2.size1(); ++i) {
        const int n = lt.ldnode2(i, 3);
        if (n == 0) continue;
        if (const int eq = m.nld(2 * n - 1); eq != 0 && lt.ldnode2(i, 1) == 0) m.load2(eq) = 0.0;
        if (const int eq = m.nld(2 * n); eq != 0 && lt.ldnode2(i, 2) == 0) m.load2(eq) = 0.0;
    }
}

void write_force_vectors(const Model& m, const LoadTables& lt, rec::Unit& o, bool dynamic, int a4) {
    static const rec::Layout force_head("(/,3X,'node force vector')");
    static const rec::Layout rule("(3X,A)");
    static const rec::Layout label("(18X,A)");
    static const rec::Layout axes("(12X,'-x-',12X,'-y-')");
    static const rec::Layout constant_head("(/,18X,'Constant')");
    o.write(force_head);
    o.write(rule, {std::string(17, '-')});
    // Load 1 is labelled "Load 1" in a dynamic run and "Increase" in a static one.
    o.write(label, {dynamic ? "Load 1" : "Increase"});
    o.write(axes);
    write_node_rows(o, lt.ldnode, m.load1, m.nld);
    if (a4 != 1 && a4 != 3) {
        o.write(constant_head);
        o.write(label, {"Load 2"});
        o.write(axes);
        write_node_rows(o, lt.ldnode2, m.load2, m.nld);
    }
}

}  // namespace

void READ_BOUNDARY_LOAD(const Model& m, rec::Units& units, int nseg, FArray1<double>& out, int kind,
                        FArray2<int>& table, std::string_view group) {
    const std::string name(group);
    rec::Unit& in = units[inp];
    rec::Unit& o = units[iout];

    // out is cleared first, so the group replaces, not adds to, what it held.
    out.fill(0.0);
    // Both lists are read and checked before any load is distributed, so a refused record stops
    // the run with out still zero.
    const Segments segs = read_load_segments(m, in, o, nseg, kind, name);
    const FArray2<double> v = read_load_node_values(m, in, o, nseg, table, name);
    // Uses the coordinates of the model file, m.xy.
    DISTRIBUTE_SEGMENT_LOADS(m.nld, segs.ends, segs.count, m.xy, v, kind, out);
}

void READ_BODY_FORCE_LOAD(Model& m, LoadTables& lt, rec::Units& units) {
    static const rec::Layout rec_in("(I6,2F15.5)");
    static const rec::Layout head_elem("(3X,'Load & Enforced displacement element number')");
    static const rec::Layout rule("(3X,A)");
    static const rec::Layout elem_row("(1X,I5,I10,2F15.5)");

    const int nseg1 = m.c.nseg1;
    rec::Unit& in = units[inp];
    rec::Unit& o = units[iout];

    FArray1<int> L(nseg1);  // the loaded elements, 0 = an empty slot
    in.set_context("the body-force record");
    int sel = 0;
    double bx = 0.0, by = 0.0;
    // One record gives the selector (columns 1-6) and the load per unit area bx, by.
    in.read(rec_in, {sel, bx, by});
    check_magnitude(in, "body-force record", "the body force bx", bx, "7-21");
    check_magnitude(in, "body-force record", "the body force by", by, "22-36");
    // Selector 0 reads nseg1 element numbers from the records that follow; any other value selects
    // every element of that material.
    if (sel == 0) read_listed_elements(m, in, L);
    else select_material_elements(m, in, sel, L);

    // Nodes are counted and checked before load1 is touched, so a list with too many nodes stops
    // the run with load1 unchanged.
    tabulate_loaded_nodes(m, lt, in, o, L, bx, by);
    integrate_body_force(m, L, bx, by, o);

    o.write(head_elem);
    o.write(rule, {std::string(40, '-')});
    // Every slot is echoed, empty ones with element 0, each with the same bx and by.
    for (int k = 1; k <= nseg1; ++k) o.write(elem_row, {k, L(k), bx, by});
}

void READ_LOADS(Model& m, LoadTables& lt, rec::Units& units) {
    static const rec::Layout static_head("(/,3X,'Static Analysis')");

    const Counts& c = m.c;
    const int kind4 = m.ctl.icon[4];
    const bool dynamic = m.ctl.dynamic();

    // Sized before the early return, so the tables exist with nseg + 1 rows even when no load is
    // read.
    lt.vpres.resize(c.neq);
    lt.ldnode.resize(c.nseg1 + 1, 3);
    lt.ldnode2.resize(c.nseg2 + 1, 3);
    m.load1.fill(0.0);
    m.load2.fill(0.0);
    // kind4 = 0: no load block; load1 and load2 stay zero.
    if (kind4 == 0) return;

    rec::Unit& o = units[iout];
    if (dynamic) {
        read_dynamic_loads(m, lt, units, o, kind4);
    } else {
        o.write(static_head);
        read_increased_load(m, lt, units, o, kind4);
        read_constant_load(m, lt, units, o, kind4);
    }

    const int a4 = std::abs(kind4);
    // Only the kinds with a constant Load 2 (|kind4| = 2, 4, 6) have its unloaded directions
    // cleared.
    if (a4 == 2 || a4 == 4 || a4 == 6) clear_unloaded_directions(m, lt);

    // vpres copies load1 once all of Load 1 is in place; READ_BEAM_LOADS copies it again after
    // adding beam loads.
    lt.vpres = m.load1;
    write_force_vectors(m, lt, o, dynamic, a4);
}

void READ_BEAM_LOADS(Model& m, LoadTables& lt, rec::Units& units) {
    static const rec::Layout head("(/,3X,'Beam load')");
    static const rec::Layout seg_rec("(A1,2I5)");
    static const rec::Layout node_rec("(A1,I5,3F15.5)");
    static const rec::Layout force_head("(/,3X,'Beam node force vector')");
    static const rec::Layout rule("(3X,A)");
    static const rec::Layout label("(18X,A)");
    static const rec::Layout axes("(12X,'-x-',12X,'-y-',15X,'-\x83\xC6-')");
    static const rec::Layout row("(I5,3E15.5)");

    const Counts& c = m.c;
    // Sized before the early return, so blnode exists with nbload + 1 rows even without beam
    // loads.
    lt.blnode.resize(c.nbload + 1, 2);
    if (!m.ctl.beam_loads()) return;

    rec::Unit& in = units[inp];
    rec::Unit& o = units[iout];
    // Beam values collect in b by equation and reach load1 only after the whole list has been read
    // and checked.
    FArray1<double> b(c.neq);

    o.write(head);
    // The segment list only documents the loaded beam line; it is echoed.
    in.set_context("the beam-load segment list");
    char flag = ' ';
    {
        // No capacity (-1) and no header field, since the records of this list are only echoed,
        // not stored.
        ListWatch segments(in, "beam-load segment list", -1, {}, segment_probe);
        do {
            int n1 = 0, n2 = 0;
            flag = ' ';
            segments.next_record();
            in.read(seg_rec, {flag, n1, n2});
            o.write(seg_rec, {flag, n1, n2});
        } while (flag != 'E');
        segments.end();
    }

    in.set_context("the beam-load node list");
    ListWatch watch(in, "beam-load node list", lt.blnode.size1(), "nbload + 1", [](std::string_view t) {
        char f = ' ';
        int n = 0;
        double v[3];
        const bool reads = rec::reads_as(t, node_rec, {f, n, v[0], v[1], v[2]});
        return ListProbe{reads, reads && n >= 1, n};
    });
    int k = 0;
    do {
        int n = 0;
        double fx = 0.0, fy = 0.0, mom = 0.0;
        flag = ' ';
        watch.next_record();
        in.read(node_rec, {flag, n, fx, fy, mom});
        o.write(node_rec, {flag, n, fx, fy, mom});
        check_magnitude(in, "beam-load node list", "the force Fx", fx, "7-21");
        check_magnitude(in, "beam-load node list", "the force Fy", fy, "22-36");
        check_magnitude(in, "beam-load node list", "the moment M", mom, "37-51");
        // Checked before blnode(k + 1, 2) is written: with nbload = 2, a fourth record stops the
        // run.
        if (k >= lt.blnode.size1())
            bad_record(in, "the beam-load node list has more than nbload + 1 = " + std::to_string(lt.blnode.size1()) +
                               " records, one more than the beam loads the header gives room for (nbload, record "
                               "4, columns 21-25)");
        // Beam nodes are numbered after the npm continuum nodes: with npm = 100 and nbnode = 5
        // only 101..105 are taken.
        if (n <= c.npm || n > c.npm + c.nbnode)
            bad_record(in, "beam-load node " + std::to_string(n) + " is not a beam node (" +
                               std::to_string(c.npm + 1) + ".." + std::to_string(c.npm + c.nbnode) + ")");
        ++k;
        lt.blnode(k, 2) = n;
        // Each beam node owns three nld entries after the ntdof continuum ones: node npm + 1 gives
        // d = ntdof + 3, so x, y and moment sit at ntdof + 1..ntdof + 3.
        const int d = c.ntdof + 3 * (n - c.npm);
        // Assignment, so a node listed twice keeps its last values; a degree with no equation
        // drops its value.
        if (const int eq = m.nld(d - 2); eq != 0) b(eq) = fx;
        if (const int eq = m.nld(d - 1); eq != 0) b(eq) = fy;
        if (const int eq = m.nld(d); eq != 0) b(eq) = mom;
    } while (flag != 'E');
    watch.end();

    // Only equations past nfdof are added; entries of b at or below nfdof never reach load1.
    for (int i = c.nfdof + 1; i <= c.neq; ++i) m.load1(i) += b(i);
    lt.vpres = m.load1;

    o.write(force_head);
    o.write(rule, {std::string(17, '-')});
    o.write(label, {m.ctl.dynamic() ? "Load 1" : "Increase"});
    o.write(axes);
    // Rows 1..nbload are listed, a row with node 0 as zeros; forces are read back from load1, so
    // they show what load1 holds at those equations.
    for (int r = 1; r <= c.nbload; ++r) {
        const int n = lt.blnode(r, 2);
        double f[3] = {0.0, 0.0, 0.0};
        if (n != 0) {
            const int d = c.ntdof + 3 * (n - c.npm);
            for (int j = 0; j < 3; ++j) f[j] = at_equation(m.load1, m.nld(d - 2 + j));
        }
        o.write(row, {n, f[0], f[1], f[2]});
    }
}

}  // namespace geo
