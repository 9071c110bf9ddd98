// Node coordinate profiles, "POWER.d" and the water level per step.
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>

#include "io/table.hpp"
#include "stepout/step_files.hpp"

namespace geo::stepout {

using rec::Layout;

namespace {

// The real values of one row, before it is written.
void row_values(const rec::Unit& u, std::initializer_list<double> v) {
    // The name is held in a local string so the pointer passed to the check stays valid for the
    // whole call. A non-finite value stops the run before any record of the row is written, named
    // by its 1-based place: the third of {time, x, y} is "value 3 of a row".
    const std::string file = u.name();
    require_finite_output(std::span<const double>(v.begin(), v.size()), file.c_str(),
                          [](long i) { return "value " + std::to_string(i + 1) + " of a row"; });
}

}  // namespace

void write_profile_block(rec::Unit& u, double time, std::span<const double> xy, int npm) {
    static const Layout kTime("(F30.5)", {"time"});
    static const Layout kCount("(I5)");
    static const Layout kNode("(I1,1X,F15.5,1X,F15.5)", {"zero before the coordinates", "x coordinate of the node",
                                                        "y coordinate of the node"});
    // A negative npm counts as zero nodes. For npm = 3 at least 6 entries are needed; entries past
    // 2 npm, such as beam nodes, are never read.
    if (xy.size() < 2 * static_cast<std::size_t>(npm > 0 ? npm : 0))
        throw std::logic_error("profile block: the coordinate table holds " + std::to_string(xy.size()) +
                               " values, 2 npm = " + std::to_string(2 * npm) + " needed");
    const std::string file = u.name();
    // Both checks run before the first record, so a failed check leaves no partial block in the
    // file.
    require_finite_output(std::span<const double>(&time, 1), file.c_str(),
                          [](long) { return std::string("the time"); });
    require_finite_output(xy.first(2 * static_cast<std::size_t>(npm > 0 ? npm : 0)), file.c_str(), [](long i) {
        // Even positions hold x and odd positions hold y, so i = 5 is named "y of node 3".
        return std::string(i % 2 ? "y" : "x") + " of node " + std::to_string(i / 2 + 1);
    });
    u.write(kTime, {time});
    u.write(kCount, {npm});
    rec::write_table(u, nullptr, npm, [&](long n, std::string& out, std::string&) {
        // n is 1-based, so node 1 reads xy[0] and xy[1].
        const std::size_t i = 2 * static_cast<std::size_t>(n - 1);
        rec::format_records(out, kNode, {0, xy[i], xy[i + 1]});
    });
}

PowerKind dynamic_power_kind(int icon4) {
    // Only force kinds ±1 to ±4 produce rows. Every other value, 0 included, gives None.
    switch (icon4) {
    case 1: case -1: case 2: case -2: return PowerKind::NodeLoad;
    case 3: case -3: case 4: case -4: return PowerKind::LoadingMagnitude;
    default: return PowerKind::None;
    }
}

void write_power_header(rec::Unit& u, PowerKind kind) {
    static const Layout kFactor("(3X,\"NSTEP\",5X,\"Factor\")");
    static const Layout kLoad("(11X,\"dt\",16X,\"x-load\",14X,\"y-load\")");
    static const Layout kMagnitude("(10X,\"dt\",10X,\"Uniformly distributed\")");
    switch (kind) {
    case PowerKind::StepFactor: u.write(kFactor); break;
    case PowerKind::NodeLoad: u.write(kLoad); break;
    case PowerKind::LoadingMagnitude: u.write(kMagnitude); break;
    // None writes nothing, so that file gets no header record.
    case PowerKind::None: break;
    }
}

void write_power_factor_row(rec::Unit& u, int step, double factor) {
    static const Layout kRow("(I10,E15.7)", {"step number", "factor"});
    // Only the real value is checked; the integer step number is always finite.
    row_values(u, {factor});
    u.write(kRow, {step, factor});
}

void write_power_load_row(rec::Unit& u, double time, double x_load, double y_load) {
    static const Layout kRow("(3E20.10)");
    row_values(u, {time, x_load, y_load});
    u.write(kRow, {time, x_load, y_load});
}

void write_power_magnitude_row(rec::Unit& u, double time, double magnitude) {
    static const Layout kRow("(2E20.10)");
    row_values(u, {time, magnitude});
    u.write(kRow, {time, magnitude});
}

void write_water_line_row(rec::Unit& u, int step, double dt, double time, double level) {
    static const Layout kRow("(I5,3E30.15)", {"step number", "step length", "time", "water level"});
    // step is left out of the check because it is an integer.
    row_values(u, {dt, time, level});
    u.write(kRow, {step, dt, time, level});
}

}  // namespace geo::stepout
