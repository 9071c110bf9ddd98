// Per-node and per-element history files of the dynamic analysis.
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
#define GEO_ELEMENT_HEADS                                                                                    \
    "\"element\",3X,\"dt\",18X,\"f(" GEO_SIGMA ")\",16X,\"I1\",18X,\"J2\",17X,\"" GEO_SIGMA "11\",15X,\"" \
    GEO_SIGMA "22\",16X,\"" GEO_SIGMA "33\",17X,\"" GEO_SIGMA "12\",16X,\"" GEO_EPSILON "1\",17X,\""          \
    GEO_EPSILON "2\",17X,\"" GEO_EPSILON "3\",17X,\"" GEO_EPSILON "12\",17X,\"" GEO_EPSILON "v\""

std::vector<std::unique_ptr<rec::Unit>> create(std::string_view prefix, std::span<const int> numbers) {
    std::vector<std::unique_ptr<rec::Unit>> files;
    files.reserve(numbers.size());
    for (int n : numbers) files.push_back(rec::open_stream(rec::history_file_name(prefix, n)));
    return files;
}

}  // namespace

void HistoryFiles::open(std::span<const int> nodes, std::span<const int> elements,
                        std::span<const int> strength_down) {
    node_ = create("file_node", nodes);
    element_ = create("file_element", elements);
    sd_ = create("file_strength down", strength_down);
    opened_ = true;
}

rec::Unit& HistoryFiles::at(std::vector<std::unique_ptr<rec::Unit>>& files, int k) {
    if (k < 1 || static_cast<std::size_t>(k) > files.size())
        throw std::logic_error("history file " + std::to_string(k) + " of " + std::to_string(files.size()) +
                               " written before it was opened");
    return *files[static_cast<std::size_t>(k - 1)];
}

void HistoryFiles::write_node_header(int k) {
    static const Layout kHead(
        "(\"node\",8X,\"dt\",15X,\"x-accel\",14X,\"x-vel\",12X,\"x-distotal\",14X,\"y-accel\",14X,\"y-vel\","
        "12X,\"y-distotal\")");
    at(node_, k).write(kHead);
}

void HistoryFiles::write_element_header(int k) {
    static const Layout kHead("(" GEO_ELEMENT_HEADS ")");
    at(element_, k).write(kHead);
}

void HistoryFiles::write_strength_down_header(int k) {
    static const Layout kHead("(" GEO_ELEMENT_HEADS ",17X,\"e\",17X,\"fai\",17X,\"c\")");
    at(sd_, k).write(kHead);
}

void HistoryFiles::write_node_row(int k, int node, double time, const NodeHistoryValues& v) {
    static const Layout kRow("(I5,2X,E15.7,2(2X,3E20.10))");
    at(node_, k).write(kRow, {node, time, v.accel[0], v.vel[0], v.distotal[0], v.accel[1], v.vel[1],
                              v.distotal[1]});
}

void HistoryFiles::write_element_row(int k, int element, double time, const ElementHistoryValues& v) {
    static const Layout kRow("(I7,E10.3,3X,12E20.10)");
    at(element_, k).write(kRow, {element, time, v.f, v.i1, v.j2, v.stress[0], v.stress[1], v.stress[2],
                                 v.stress[3], v.strain[0], v.strain[1], v.strain[2], v.strain[3], v.ev});
}

void HistoryFiles::write_strength_down_row(int k, int element, double time, const ElementHistoryValues& v,
                                           const SofteningValues& s) {
    static const Layout kRow("(I7,E10.3,3X,15E20.10)");
    at(sd_, k).write(kRow, {element, time, v.f, v.i1, v.j2, v.stress[0], v.stress[1], v.stress[2], v.stress[3],
                            v.strain[0], v.strain[1], v.strain[2], v.strain[3], v.ev, s.epsa, s.phi, s.c});
}

void HistoryFiles::flush() {
    for (auto* files : {&node_, &element_, &sd_})
        for (auto& f : *files) f->flush();
}

}  // namespace geo::stepout
