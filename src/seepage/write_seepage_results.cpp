// The seepage tables (node table on unit 17, element table on unit 16) and
// the per-node and per-element history files.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "io/number_format.hpp"
#include "seepage/seepage.hpp"
#include "seepage/seepage_stops.hpp"

namespace geo {

namespace {

using rec::Layout;

const char* const kNodePrefix = "file_node_Ph";
const char* const kElemPrefix = "file_element_Se & Ph";

// "file_node_Ph" + the node number as I4.3 + ".dat": four columns with at
// least three digits (node 7 gives " 007"); a number of five digits or more
// is written in full instead of as asterisks.
std::string history_name(const char* prefix, int number) {
    std::string digits;
    if (number >= 0 && number <= 9999) rec::format_int(digits, number, 4, 3);
    else rec::format_int(digits, number, 0, -1);
    return std::string(prefix) + digits + ".dat";
}

}  // namespace

int seepage_history_unit(int family, int k) {
    // Units 1301..1400 (nodes) and 1401..1500 (elements) for the first hundred
    // entries of each list; the entries after them take units of their own.
    if (k <= 100) return (family == 0 ? 1300 : 1400) + k;
    return (family == 0 ? 100000 : 200000) + k;
}

namespace {

// The unit of every entry of an output list: 1300 + k (1400 + k) for entry
// k. An entry that repeats an earlier one is written through the earlier
// entry's unit (negative here) when that unit holds the named history file,
// so a node listed twice gets one file with one row per step; when step 1 was
// not listed no named file was opened, and every entry keeps its own unit.
std::vector<int> history_units(rec::Units& units, const FArray1<int>& list, int family, const char* prefix,
                               bool opening) {
    std::vector<int> out(static_cast<std::size_t>(list.size()) + 1, 0);
    std::map<int, int> first;
    for (int k = 1; k <= list.size(); ++k) {
        const int own = seepage_history_unit(family, k);
        auto [it, fresh] = first.emplace(list(k), own);
        out[k] = own;
        if (!fresh && (opening || units[it->second].name() == history_name(prefix, list(k)))) out[k] = -it->second;
    }
    return out;
}

}  // namespace

void WRITE_SEEPAGE_RESULTS(const Model& m, const FArray1<double>& xy, const FArray1<double>& h,
                           const FArray1<double>& se, const FArray1<double>& he, const FArray1<double>& ye,
                           const FArray2<double>& v, double time, int istep, rec::Units& units) {
    static const Layout kNpmNem("('NPM & NEM')");
    static const Layout kCounts("(2I5)");
    static const Layout kStepHead("(3X,'NSTEP & TIME')");
    static const Layout kStep("(3X,I10,2X,F20.10)");
    static const Layout kNodeHead(
        "(' STEP             PRESSURE HEAD                 GRAVITY HEAD                 HYDRAULIC HEAD')");
    static const Layout kNode("(I5,3E30.15)");
    static const Layout kElemHead(
        "(' STEP                  Se                       PRESSURE HEAD                 GRAVITY HEAD      "
        "           HYDRAULIC HEAD                   FLOW VEL')");
    static const Layout kElem("(I5,5E30.15)");
    static const Layout kEmpty("()");
    static const Layout kNodeHistHead(
        "(' STEP             TIME      Node_No          PRESSURE HEAD                 GRAVITY HEAD       "
        "           HYDRAULIC HEAD')");
    static const Layout kNodeHist("(I5,F20.10,3X,I5,3E30.15)");
    static const Layout kElemHistHead(
        "(' STEP          TIME         Node_No                SE                     PRESSURE HEAD       "
        "          GRAVITY HEAD                  HYDRAULIC HEAD                    FLOW VEL')");
    static const Layout kElemHist("(I5,F20.10,3X,I5,5E30.15)");

    const int npm = m.c.npm, nem = m.c.nem;
    // Every value of the step is a finite number, or nothing of it is written.
    auto speed = [&](int e) { return std::sqrt(v(e, 1) * v(e, 1) + v(e, 2) * v(e, 2)); };
    check_finite_seepage(npm, [&](int i) { return h(i) + xy(2L * i); }, "hydraulic head", "node", istep, h);
    check_finite_seepage(nem, [&](int e) { return se(e); }, "Se", "element", istep, h);
    check_finite_seepage(nem, [&](int e) { return he(e) + ye(e); }, "hydraulic head", "element", istep, h);
    check_finite_seepage(nem, speed, "flow velocity", "element", istep, h);
    const std::vector<int> nunit = history_units(units, m.outnode, 0, kNodePrefix, istep == 1);
    const std::vector<int> eunit = history_units(units, m.outelem, 1, kElemPrefix, istep == 1);
    rec::Unit& nodes = units[und];
    rec::Unit& elems = units[uel];

    if (istep == 1) {
        for (int k = 1; k <= m.outnode.size(); ++k)
            if (nunit[k] > 0)
                units.open(nunit[k], history_name(kNodePrefix, m.outnode(k)), rec::Status::Replace);
        for (int k = 1; k <= m.outelem.size(); ++k)
            if (eunit[k] > 0)
                units.open(eunit[k], history_name(kElemPrefix, m.outelem(k)), rec::Status::Replace);
        nodes.write(kNpmNem);
        nodes.write(kCounts, {npm, nem});
    }
    nodes.write(kStepHead);
    nodes.write(kStep, {istep, time});
    nodes.write(kNodeHead);
    for (int i = 1; i <= npm; ++i) {
        const double y = xy(2L * i);
        nodes.write(kNode, {i, h(i), y, h(i) + y});
    }
    nodes.write(kEmpty);

    if (istep == 1) {
        elems.write(kNpmNem);
        elems.write(kCounts, {npm, nem});
    }
    elems.write(kStepHead);
    elems.write(kStep, {istep, time});
    elems.write(kElemHead);
    for (int e = 1; e <= nem; ++e)
        elems.write(kElem, {e, se(e), he(e), ye(e), he(e) + ye(e), speed(e)});
    elems.write(kEmpty);

    for (int k = 1; k <= m.outnode.size(); ++k) {
        if (nunit[k] < 0) continue;
        rec::Unit& f = units[nunit[k]];
        const int i = m.outnode(k);
        const double y = xy(2L * i);
        if (istep == 1) f.write(kNodeHistHead);
        f.write(kNodeHist, {istep, time, i, h(i), y, h(i) + y});
    }
    for (int k = 1; k <= m.outelem.size(); ++k) {
        if (eunit[k] < 0) continue;
        rec::Unit& f = units[eunit[k]];
        const int e = m.outelem(k);
        if (istep == 1) f.write(kElemHistHead);
        f.write(kElemHist, {istep, time, e, se(e), he(e), ye(e), he(e) + ye(e), speed(e)});
    }
}

}  // namespace geo
