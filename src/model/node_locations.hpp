// A node-location list of the model file (the nodes of the continuum, the
// beam nodes): records of flag, node number and the two coordinates, each
// echoed to the listing under its heading and stored in the coordinate table.
// The list ends with the record whose column 1 holds "E".
#pragma once
#include "core/farray.hpp"
#include "io/units.hpp"
#include "model/input_checks.hpp"
#include "model/list_watch.hpp"

namespace geo {

// What a record's text makes of a node-location list (its ListWatch probe).
inline ListProbe node_probe(std::string_view text) {
    static const rec::Layout Lnd("(A1,I5,2F15.5)");
    char f = ' ';
    int n = 0;
    double x = 0, y = 0;
    const bool reads = rec::reads_as(text, Lnd, {f, n, x, y});
    return ListProbe{reads, reads && n >= 1, n};
}

// Reads the list under the heading `title` (`context` names it in the end-
// of-file message, `list` in the others), with `watch` following it; a
// coordinate beyond kMaxInputMagnitude is refused. `note(n, records)` vets
// the record just read (node n, the list's `records`-th record) and notes
// it; it stops the run on a bad record, before the coordinates are stored.
template <class Note>
void read_node_locations(rec::Unit& in, rec::Unit& out, const char* title, const char* context, const char* list,
                         FArray1<double>& xy, ListWatch& watch, Note note) {
    static const rec::Layout Lhead("(/,3X,A/3X,'-------------')");
    static const rec::Layout Lnd("(A1,I5,2F15.5)");
    static const rec::Layout Lndo("(1X,A1,I5,2(3X,E12.5))");
    out.write(Lhead, {title});
    in.set_context(context);
    char flag = ' ';
    long records = 0;
    do {
        int n = 0;
        double x = 0, y = 0;
        watch.next_record();
        in.read(Lnd, {flag, n, x, y});
        out.write(Lndo, {flag, n, x, y});
        watch.number(n, "node");
        note(n, ++records);
        check_magnitude(in, list, "the x coordinate", x, "7-21");
        check_magnitude(in, list, "the y coordinate", y, "22-36");
        xy(2L * n - 1) = x;
        xy(2L * n) = y;
    } while (flag != 'E');
    watch.end();
}

}  // namespace geo
