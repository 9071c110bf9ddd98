// "AVS.inp" header and step blocks, and the count file "AVS2.inp".
#include <stdexcept>
#include <string>
#include <vector>

#include "io/table.hpp"
#include "stepout/step_files.hpp"

namespace geo::stepout {

namespace {

using rec::Layout;

// The tables a block reads must hold every node and element it writes.
void check_extent(std::span<const double> v, std::size_t need, const char* what) {
    // Only the first `need` values are read by the writers below, so a longer span passes.
    if (v.size() < need)
        throw std::logic_error(std::string("AVS block: ") + what + " holds " + std::to_string(v.size()) +
                               " values, " + std::to_string(need) + " needed");
}

void check_elements(const FArray2<int>& ie, int nem) {
    // Each element row lists columns 1 to 5 of `ie`, hence the five-column demand. The column
    // count is tested only when at least one element will be written, so an empty table passes
    // with nem = 0.
    if (ie.size1() < nem || (nem > 0 && ie.size2() < 5))
        throw std::logic_error("AVS block: the element table holds fewer than nem = " + std::to_string(nem) +
                               " elements");
}

// The geometry part of a block: "step", the number, the nodes and the elements.
void write_geometry(rec::Unit& u, int number, std::span<const double> xy, int npm, int nem, const FArray2<int>& ie) {
    static const Layout kStep("(\"step\")");
    static const Layout kNumber("(I10)", {"block number"});
    static const Layout kNode("(I5,2(1X,F10.5))", {"node number", "x coordinate of the node",
                                                   "y coordinate of the node"});
    static const Layout kElement("(I5,5(1X,I5))");
    // Both tables are checked before the "step" record, so a short table throws before any of this
    // block reaches the unit.
    check_extent(xy, 2 * static_cast<std::size_t>(npm), "the coordinate table");
    check_elements(ie, nem);
    u.write(kStep);
    u.write(kNumber, {number});
    rec::write_table(u, nullptr, npm, [&](long n, std::string& out, std::string&) {
        // Coordinates are interleaved x, y per node: node n reads xy[2(n-1)] and xy[2(n-1)+1]; for
        // example, node 3 reads indices 4 and 5.
        const std::size_t i = 2 * static_cast<std::size_t>(n - 1);
        rec::format_records(out, kNode, {n, xy[i], xy[i + 1]});
    });
    rec::write_table(u, nullptr, nem, [&](long e, std::string& out, std::string&) {
        rec::format_records(out, kElement, {e, ie(e, 1), ie(e, 2), ie(e, 3), ie(e, 4), ie(e, 5)});
    });
}

// The node values of a block, two per node.
void write_node_values(rec::Unit& u, std::span<const double> values, int npm) {
    static const Layout kNodeValue("(I5,1X,2(F10.5,1X))", {"node number", "x displacement increment of the node",
                                                           "y displacement increment of the node"});
    rec::write_table(u, nullptr, npm, [&](long n, std::string& out, std::string&) {
        const std::size_t i = 2 * static_cast<std::size_t>(n - 1);
        rec::format_records(out, kNodeValue, {n, values[i], values[i + 1]});
    });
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
    // All three spans are checked for length first because the finiteness checks below take
    // first(...) of each, which needs at least that many values.
    check_extent(block.node_values, 2 * static_cast<std::size_t>(npm), "the node values");
    check_extent(block.element_values, kAvsElementValues * static_cast<std::size_t>(nem), "the element values");
    check_extent(block.xy, 2 * static_cast<std::size_t>(npm), "the coordinate table");
    const std::string b = "block " + std::to_string(block.number) + ", ";
    // Builds the message for value i of an interleaved x/y span: even i is x, odd i is y, at node
    // i/2+1; for example, i = 5 gives "y of node 3". It captures `b` by reference and is used only
    // within this call.
    auto node = [&](const char* what) {
        return [&b, what](long i) {
            return b + what + (i % 2 ? " y" : " x") + " of node " + std::to_string(i / 2 + 1);
        };
    };
    require_finite_output(block.xy.first(2 * static_cast<std::size_t>(npm)), kAvsFile, node("coordinate"));
    require_finite_output(block.node_values.first(2 * static_cast<std::size_t>(npm)), kAvsFile, node("increment"));
    // Element values are stored element by element, kAvsElementValues per element, so value i
    // belongs to element i / kAvsElementValues + 1.
    require_finite_output(block.element_values.first(kAvsElementValues * static_cast<std::size_t>(nem)), kAvsFile,
                          [&b](long i) {
                              return b + "value " + std::to_string(i % kAvsElementValues + 1) + " of element " +
                                     std::to_string(i / kAvsElementValues + 1);
                          });
    // Writing starts only after every length and finiteness check has passed.
    write_geometry(u, block.number, block.xy, npm, nem, ie);
    u.write(kNodeHead);
    write_node_values(u, block.node_values, npm);
    u.write(kElementHead);
    rec::write_table(u, nullptr, nem, [&](long e, std::string& out, std::string&) {
        // Element e's values start at offset (e-1)·kAvsElementValues, and the ten values v[0] to
        // v[9] are written from there.
        const double* v = block.element_values.data() + kAvsElementValues * static_cast<std::size_t>(e - 1);
        rec::format_records(out, kElementValue, {e, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]});
    });
}

// The initial block is always number 1, with zero node increments and zero element values, written
// in F10.5 instead of the E15.7 of later blocks.
void write_avs_initial_block(rec::Unit& u, std::span<const double> xy, int npm, int nem, const FArray2<int>& ie) {
    static const Layout kNodeHead("(1X,\"node,\")");
    static const Layout kElementHead("(1X,\"element,\")");
    static const Layout kElementValue("(I5,1X,10(F10.5,1X))");
    write_geometry(u, 1, xy, npm, nem, ie);
    u.write(kNodeHead);
    // The size is clamped at zero, so a negative npm gives an empty vector instead of a wrapped
    // size.
    const std::vector<double> zeros(2 * static_cast<std::size_t>(npm > 0 ? npm : 0), 0.0);
    write_node_values(u, zeros, npm);
    u.write(kElementHead);
    rec::write_table(u, nullptr, nem, [&](long e, std::string& out, std::string&) {
        rec::format_records(out, kElementValue, {e, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
    });
}

// The profile file is opened with Replace, and the count file is set to a block count of 1.
void start_step_files(rec::Units& units, const std::string& profile_file) {
    units.open(kProfileUnit, profile_file, rec::Status::Replace);
    count_avs_blocks(units[kAvsUnit], avs_count_unit(units), 1);
}

void count_avs_blocks(rec::Unit& avs, rec::Unit& count, int blocks) {
    // The AVS stream is flushed before the count is rewritten, so the count is updated after the
    // blocks it counts have been flushed.
    avs.flush();
    rewrite_avs_count(count, blocks);
    count.flush();
}

void rewrite_avs_count(rec::Unit& u, int blocks) {
    static const Layout kHead("(\"# AVS\")");
    static const Layout kTail("(\"data_geom\")");
    // Rewinding first writes the header, the count and "data_geom" from the start of the file on
    // each call, instead of after the previous ones.
    u.rewind();
    u.write(kHead);
    u.list({blocks});
    u.write(kTail);
}

}  // namespace geo::stepout
