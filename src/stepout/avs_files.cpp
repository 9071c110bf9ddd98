// "AVS.inp" header and step blocks, and the count file "AVS2.inp".
#include <stdexcept>
#include <string>

#include "stepout/step_files.hpp"

namespace geo::stepout {

namespace {

using rec::Layout;

// The tables a block reads must hold every node and element it writes.
void check_extent(std::span<const double> v, std::size_t need, const char* what) {
    if (v.size() < need)
        throw std::logic_error(std::string("AVS block: ") + what + " holds " + std::to_string(v.size()) +
                               " values, " + std::to_string(need) + " needed");
}

void check_elements(const FArray2<int>& ie, int nem) {
    if (ie.size1() < nem || (nem > 0 && ie.size2() < 5))
        throw std::logic_error("AVS block: the element table holds fewer than nem = " + std::to_string(nem) +
                               " elements");
}

// The geometry part of a block: "step", the number, the nodes and the elements.
void write_geometry(rec::Unit& u, int number, std::span<const double> xy, int npm, int nem, const FArray2<int>& ie) {
    static const Layout kStep("(\"step\")");
    static const Layout kNumber("(I10)");
    static const Layout kNode("(I5,2(1X,F10.5))");
    static const Layout kElement("(I5,5(1X,I5))");
    check_extent(xy, 2 * static_cast<std::size_t>(npm), "the coordinate table");
    check_elements(ie, nem);
    u.write(kStep);
    u.write(kNumber, {number});
    for (int n = 1; n <= npm; ++n) {
        const std::size_t i = 2 * static_cast<std::size_t>(n - 1);
        u.write(kNode, {n, xy[i], xy[i + 1]});
    }
    for (int e = 1; e <= nem; ++e) u.write(kElement, {e, ie(e, 1), ie(e, 2), ie(e, 3), ie(e, 4), ie(e, 5)});
}

const Layout& node_value_layout() {
    static const Layout kNodeValue("(I5,1X,2(F10.5,1X))");
    return kNodeValue;
}

}  // namespace

rec::Unit& avs_count_unit(rec::Units& units) { return units.connect(kAvsCountUnit, kAvsCountFile, rec::Status::Unknown); }

rec::Unit& power_unit(rec::Units& units) { return units.connect(kPowerUnit, kPowerFile, rec::Status::Unknown); }

void write_avs_header(rec::Unit& u, int npm, int nem) {
    static const Layout kHeader("(I5,3X,I5)");
    u.write(kHeader, {npm, nem});
}

void write_avs_block(rec::Unit& u, const AvsBlock& block, int npm, int nem, const FArray2<int>& ie) {
    static const Layout kNodeHead("(1X,\"node,\")");
    static const Layout kElementHead("(1X,\"element,\")");
    static const Layout kElementValue("(I5,1X,10(E15.7,1X))");
    check_extent(block.node_values, 2 * static_cast<std::size_t>(npm), "the node values");
    check_extent(block.element_values, kAvsElementValues * static_cast<std::size_t>(nem), "the element values");
    write_geometry(u, block.number, block.xy, npm, nem, ie);
    u.write(kNodeHead);
    const Layout& kNodeValue = node_value_layout();
    for (int n = 1; n <= npm; ++n) {
        const std::size_t i = 2 * static_cast<std::size_t>(n - 1);
        u.write(kNodeValue, {n, block.node_values[i], block.node_values[i + 1]});
    }
    u.write(kElementHead);
    for (int e = 1; e <= nem; ++e) {
        const double* v = block.element_values.data() + kAvsElementValues * static_cast<std::size_t>(e - 1);
        u.write(kElementValue, {e, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]});
    }
}

void write_avs_initial_block(rec::Unit& u, std::span<const double> xy, int npm, int nem, const FArray2<int>& ie) {
    static const Layout kNodeHead("(1X,\"node,\")");
    static const Layout kElementHead("(1X,\"element,\")");
    static const Layout kElementValue("(I5,1X,10(F10.5,1X))");
    write_geometry(u, 1, xy, npm, nem, ie);
    u.write(kNodeHead);
    const Layout& kNodeValue = node_value_layout();
    for (int n = 1; n <= npm; ++n) u.write(kNodeValue, {n, 0.0, 0.0});
    u.write(kElementHead);
    for (int e = 1; e <= nem; ++e)
        u.write(kElementValue, {e, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
}

void rewrite_avs_count(rec::Unit& u, int blocks) {
    static const Layout kHead("(\"# AVS\")");
    static const Layout kTail("(\"data_geom\")");
    u.rewind();
    u.write(kHead);
    u.list({blocks});
    u.write(kTail);
}

}  // namespace geo::stepout
