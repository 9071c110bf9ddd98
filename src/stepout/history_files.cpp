// Per-node and per-element history files of the dynamic analysis.
#include <initializer_list>
#include <set>
#include <span>
#include <stdexcept>
#include <string>

#include "io/history_name.hpp"
#include "stepout/step_files.hpp"

namespace geo::stepout {

namespace {

using rec::Layout;

// Column heads of the element file; sigma and epsilon in Shift-JIS, two
// bytes (and two columns) each.
#define GEO_SIGMA "\x83\xD0"
#define GEO_EPSILON "\x83\xC3"
// Shared by the element header and the strength-down header; the latter appends three more heads
// after it.
#define GEO_ELEMENT_HEADS                                                                                    \
    "\"element\",3X,\"dt\",18X,\"f(" GEO_SIGMA ")\",16X,\"I1\",18X,\"J2\",17X,\"" GEO_SIGMA "11\",15X,\"" \
    GEO_SIGMA "22\",16X,\"" GEO_SIGMA "33\",17X,\"" GEO_SIGMA "12\",16X,\"" GEO_EPSILON "1\",17X,\""          \
    GEO_EPSILON "2\",17X,\"" GEO_EPSILON "3\",17X,\"" GEO_EPSILON "12\",17X,\"" GEO_EPSILON "v\""

// One stream per entry; an entry that repeats an earlier number of its list
// gets none (its records would be the earlier entry's again, in the same
// file).
std::vector<rec::Unit*> create(rec::Units& units, std::string_view prefix, std::span<const int> numbers) {
    // There is one slot per entry in list order, so slot k-1 belongs to entry k; for example,
    // numbers {4, 7, 4} open two files and give {file 4, file 7, nullptr}.
    std::vector<rec::Unit*> files;
    files.reserve(numbers.size());
    std::set<int> seen;
    for (int n : numbers)
        files.push_back(seen.insert(n).second ? &units.open_stream(rec::history_file_name(prefix, n)) : nullptr);
    return files;
}

// The real values of a history row, before it is written.
void row_values(const rec::Unit& u, std::initializer_list<double> v) {
    // The name is held in a local string so its c_str stays valid for the whole check. Messages
    // number values from 1 within the row, and the time is value 1.
    const std::string file = u.name();
    require_finite_output(std::span<const double>(v.begin(), v.size()), file.c_str(),
                          [](long i) { return "value " + std::to_string(i + 1) + " of a row"; });
}

}  // namespace

// Each call replaces all three lists, and stream slots follow the order of the spans given here.
void HistoryFiles::open(rec::Units& units, std::span<const int> nodes, std::span<const int> elements,
                        std::span<const int> strength_down) {
    node_ = create(units, "file_node", nodes);
    element_ = create(units, "file_element", elements);
    sd_ = create(units, "file_strength down", strength_down);
    opened_ = true;
}

rec::Unit* HistoryFiles::at(std::vector<rec::Unit*>& files, int k) {
    // k counts from 1 in the order passed to open. Any k outside 1..size throws, including every k
    // before open, when the list is empty.
    if (k < 1 || static_cast<std::size_t>(k) > files.size())
        throw std::logic_error("history file " + std::to_string(k) + " of " + std::to_string(files.size()) +
                               " written before it was opened");
    return files[static_cast<std::size_t>(k - 1)];
}

void HistoryFiles::write_node_header(int k) {
    static const Layout kHead(
        "(\"node\",8X,\"dt\",15X,\"x-accel\",14X,\"x-vel\",12X,\"x-distotal\",14X,\"y-accel\",14X,\"y-vel\","
        "12X,\"y-distotal\")");
    // A null slot, meaning a repeated entry, writes no header.
    if (rec::Unit* u = at(node_, k)) u->write(kHead);
}

void HistoryFiles::write_element_header(int k) {
    static const Layout kHead("(" GEO_ELEMENT_HEADS ")");
    if (rec::Unit* u = at(element_, k)) u->write(kHead);
}

void HistoryFiles::write_strength_down_header(int k) {
    static const Layout kHead("(" GEO_ELEMENT_HEADS ",17X,\"e\",17X,\"fai\",17X,\"c\")");
    if (rec::Unit* u = at(sd_, k)) u->write(kHead);
}

void HistoryFiles::write_node_row(int k, int node, double time, const NodeHistoryValues& v) {
    static const Layout kRow("(I5,2X,E15.7,2(2X,3E20.10))");
    rec::Unit* u = at(node_, k);
    if (!u) return;  // a repeated entry: the earlier one writes the row
    // The values are checked before the write, so a non-finite value is reported before its row is
    // written.
    row_values(*u, {time, v.accel[0], v.vel[0], v.distotal[0], v.accel[1], v.vel[1], v.distotal[1]});
    u->write(kRow, {node, time, v.accel[0], v.vel[0], v.distotal[0], v.accel[1], v.vel[1], v.distotal[1]});
}

void HistoryFiles::write_element_row(int k, int element, double time, const ElementHistoryValues& v) {
    // The 12 reals after the time are f, I1, J2, four stresses, four strains and ev.
    static const Layout kRow("(I7,E10.3,3X,12E20.10)");
    rec::Unit* u = at(element_, k);
    if (!u) return;
    row_values(*u, {time, v.f, v.i1, v.j2, v.stress[0], v.stress[1], v.stress[2], v.stress[3], v.strain[0],
                    v.strain[1], v.strain[2], v.strain[3], v.ev});
    u->write(kRow, {element, time, v.f, v.i1, v.j2, v.stress[0], v.stress[1], v.stress[2], v.stress[3], v.strain[0],
                    v.strain[1], v.strain[2], v.strain[3], v.ev});
}

void HistoryFiles::write_strength_down_row(int k, int element, double time, const ElementHistoryValues& v,
                                           const SofteningValues& s) {
    // The 15 reals after the time are the element row's 12 plus epsa, phi and c.
    static const Layout kRow("(I7,E10.3,3X,15E20.10)");
    rec::Unit* u = at(sd_, k);
    if (!u) return;
    row_values(*u, {time, v.f, v.i1, v.j2, v.stress[0], v.stress[1], v.stress[2], v.stress[3], v.strain[0],
                    v.strain[1], v.strain[2], v.strain[3], v.ev, s.epsa, s.phi, s.c});
    u->write(kRow, {element, time, v.f, v.i1, v.j2, v.stress[0], v.stress[1], v.stress[2], v.stress[3], v.strain[0],
                    v.strain[1], v.strain[2], v.strain[3], v.ev, s.epsa, s.phi, s.c});
}

void HistoryFiles::flush() {
    // All three lists are flushed, skipping the null slots of repeated entries.
    for (auto* files : {&node_, &element_, &sd_})
        for (auto& f : *files)
            if (f) f->flush();
}

}  // namespace geo::stepout
