// The seepage block of "2dyouso.dat", its side files and their echo on the
// seepage listing (unit 13).
#include <string>
#include <vector>

#include "core/stop.hpp"
#include "model/input_checks.hpp"
#include "model/list_watch.hpp"
#include "model/slot_records.hpp"
#include "seepage/seepage.hpp"

namespace geo {

namespace {

using rec::Layout;

const char* const kMatList = "seepage material list";
const char* const kBoundList = "seepage boundary list";
const char* const kRainList = "rain-surface list";

struct OptionEcho {
    const char* title;
    const char* on;
    const char* off;
};

const OptionEcho kOptions[6] = {
    {"Boundary pressure head", ">> Consider", ">> Do not consider"},
    {"Rain", ">> Consider", ">> Do not consider"},
    {"Initial Pressure", ">> Input", ">> Calculation"},
    {"Change pressure head", ">> Consider", ">> Do not consider"},
    {"Calculate force by pressure head", ">> Consider", ">> Do not consider"},
    {"Change free surface", ">> Consider", ">> Do not consider"},
};

std::string num(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

// Every material that an element uses needs a seepage record with a soil the
// van Genuchten-Mualem model can take: n > 1 (mv = 1 - 1/n), Alf >= 0 and
// 0 <= SIr <= SIs <= 1. Alf = 0 (Se = 1 at every head) and SIs = SIr are soils
// without capacity: the formulas stay finite.
void check_seepage_materials(const Model& m, const rec::Unit& in, const std::vector<long>& record) {
    const int nmat = m.c.nmat;
    std::vector<int> user(static_cast<std::size_t>(nmat > 0 ? nmat : 0) + 1, 0);
    for (int e = 1; e <= m.c.nem; ++e) {
        const int mat = m.ie(e, 5);
        if (mat >= 1 && mat <= nmat && !user[mat]) user[mat] = e;
    }
    for (int mat = 1; mat <= nmat; ++mat) {
        if (!user[mat]) continue;
        const std::string who =
            "seepage material " + std::to_string(mat) + " (used by element " + std::to_string(user[mat]) + ")";
        auto bad = [&](const std::string& what) { bad_record_at(in, record[mat], kMatList, who + " has " + what); };
        if (record[mat] == 0)
            input_error("\"" + in.name() + "\" (" + kMatList + "): material " + std::to_string(mat) +
                        " is used by element " + std::to_string(user[mat]) +
                        " but has no record in the seepage material list");
        if (!(m.n(mat) > 1.0)) bad("n = " + num(m.n(mat)) + "; the van Genuchten n must be greater than 1");
        if (!(m.Alf(mat) >= 0.0))
            bad("Alf = " + num(m.Alf(mat)) + "; the van Genuchten alpha must be 0 or more");
        if (!(m.SIr(mat) >= 0.0))
            bad("SIr = " + num(m.SIr(mat)) + "; the residual water content must lie in 0..SIs");
        if (!(m.SIs(mat) <= 1.0))
            bad("SIs = " + num(m.SIs(mat)) + "; the saturated water content must lie in SIr..1");
        if (!(m.SIs(mat) >= m.SIr(mat)))
            bad("SIs = " + num(m.SIs(mat)) + " and SIr = " + num(m.SIr(mat)) +
                "; the saturated water content must not be below the residual one (0 <= SIr <= SIs <= 1)");
    }
}

// A seepage step divides the capacity by the time step.
void check_time_steps(const Model& m) {
    if (!(m.p.dtime > 0.0))
        bad_model_record(m.places.deformation, "Deformation information",
                         "\"Time change\" (columns 1-10) is " + num(m.p.dtime) +
                             "; the seepage analysis needs a positive time step");
    if (m.c.nstep < 1)
        bad_model_record(5, "header counts",
                         "nstep (columns 6-15) is " + std::to_string(m.c.nstep) +
                             "; the seepage analysis needs at least one time step");
}

// Each option is a switch: 1 on, 0 off (option 3: 1 initial heads from
// "inial_ph.dat", 0 from the water-line record). Any other value would read
// no list and no initial heads and leave the next records to the wrong
// reader. Option 5 turns boundary heads into forces of the dynamic
// analysis and is read by nothing else.
void check_seepage_options(const Model& m, const rec::Unit& in) {
    for (int k = 1; k <= 6; ++k) {
        if (k == 5 && !m.ctl.dynamic()) continue;
        const int v = m.ctl.iseep[static_cast<std::size_t>(k)];
        if (v == 0 || v == 1) continue;
        const int col = 5 * (k - 1) + 1;
        bad_record(in, "seepage options",
                   "iseep(" + std::to_string(k) + ") (\"" + kOptions[k - 1].title + "\", columns " +
                       std::to_string(col) + "-" + std::to_string(col + 4) + ") is " + std::to_string(v) +
                       (k == 3 ? "; it must be 1 (initial pressure heads from \"inial_ph.dat\") or 0 (from the "
                                 "water-line record)"
                               : "; it must be 0 (Do not consider) or 1 (Consider)"));
    }
}

// The options iseep(1..10), the first six echoed with their titles.
void read_options(Model& m, rec::Unit& in, rec::Unit& out) {
    auto& iseep = m.ctl.iseep;
    static const Layout kIseep("(10I5)");
    in.set_context("the seepage options (iseep)");
    in.read(kIseep, {std::span<int>(iseep.data() + 1, 10)});
    m.places.seepage_options = in.record_no();
    static const Layout kEmpty("()");
    static const Layout kOption("(3X,I1,'. ',A)");
    static const Layout kOptionText("(8X,A)");
    for (int k = 1; k <= 6; ++k) {
        out.write(kEmpty);
        out.write(kOption, {k, kOptions[k - 1].title});
        if (iseep[k] == 1) out.write(kOptionText, {kOptions[k - 1].on});
        else if (iseep[k] == 0) out.write(kOptionText, {kOptions[k - 1].off});
    }
    check_seepage_options(m, in);
}

void read_omega(Model& m, rec::Unit& in, rec::Unit& out) {
    static const Layout kOmega("(F10.5)");
    in.set_context("the seepage weight omega");
    in.read(kOmega, {m.p.omega});
    static const Layout kOtherHead("(/,3X,'----Other parameter----')");
    static const Layout kOmegaEcho("(2X,'omega = ',3X,F10.5)");
    out.write(kOtherHead);
    out.write(kOmegaEcho, {m.p.omega});
    // The weight of the new time level: 1 fully implicit, 0.5 Crank-Nicolson.
    if (!(m.p.omega > 0.0 && m.p.omega <= 1.0))
        bad_record(in, "the seepage weight omega",
                   "omega = " + num(m.p.omega) + "; the weight of the new time level must lie in (0, 1]");
}

void read_seepage_materials(Model& m, rec::Unit& in, rec::Unit& out, rec::Unit& listing) {
    const int nmat = m.c.nmat;
    static const Layout kMatHead("(/,/,3X,'Material Conditions'/3X,'------------------'/"
                                 "3X,'No',7X,'ks',11X,'Ss',9X,'Sink',10X,'SIs',10X,'SIr',10X,'Alf',11X,'n')");
    static const Layout kMat("(A1,I4,7F10.5)");
    static const Layout kMatEcho("(A1,I4,7(1X,E12.5))");
    out.write(kMatHead);
    in.set_context("the seepage material list");
    SlotRecords mat_record(in, nmat);
    ListWatch watch(in, kMatList, nmat, "nmat", [](std::string_view t) {
        char f = ' ';
        int n = 0;
        double v[7];
        const bool reads = rec::reads_as(t, kMat, {f, n, v[0], v[1], v[2], v[3], v[4], v[5], v[6]});
        return ListProbe{reads, reads && n >= 1, n};
    });
    char flag = ' ';
    do {
        int mm = 0;
        double v[7] = {};
        watch.next_record();
        in.read(kMat, {flag, mm, v[0], v[1], v[2], v[3], v[4], v[5], v[6]});
        out.write(kMatEcho, {flag, mm, v[0], v[1], v[2], v[3], v[4], v[5], v[6]});
        watch.number(mm, "material");
        check_range(in, kMatList, "material number", mm, 1, nmat, "nmat");
        mat_record.fill(mm, [&] { return "material " + std::to_string(mm); });
        m.ks(mm) = v[0];
        m.Ss(mm) = v[1];
        m.Sink(mm) = v[2];
        m.SIs(mm) = v[3];
        m.SIr(mm) = v[4];
        m.Alf(mm) = v[5];
        m.n(mm) = v[6];
    } while (flag != 'E');
    watch.end();
    mat_record.warn(listing, kMatList);
    check_seepage_materials(m, in, mat_record.records());
}

// Prescribed pressure heads: a row of the boundary table per listed node,
// the head also the node's starting head.
void read_boundary_heads(Model& m, SeepageState& s, rec::Unit& in, rec::Unit& out, rec::Unit& listing) {
    const int npm = m.c.npm;
    static const Layout kBoundHead("(/,3X,'Boundary pressure head'/3X,'----------------------')");
    static const Layout kBound("(A1,I5,F15.5,I5,F10.3)");
    out.write(kBoundHead);
    in.set_context("the seepage boundary list");
    SlotRecords held(in, npm);
    ListWatch watch(in, kBoundList, npm, "npm", [](std::string_view t) {
        char f = ' ';
        int n = 0, kind = 0;
        double head = 0, angle = 0;
        const bool reads = rec::reads_as(t, kBound, {f, n, head, kind, angle});
        return ListProbe{reads, reads && n >= 1, n};
    });
    // With initial heads from a water line, its record follows the list.
    if (m.ctl.iseep[3] == 0)
        watch.next_block([](std::string_view t) {
            static const Layout kLine("(F15.5,I6)");
            double c = 0.0;
            int mode = -1;
            return rec::reads_as(t, kLine, {c, mode}) && (mode == 0 || mode == 1);
        });
    char flag = ' ';
    do {
        int k = 0, kind = 0;
        double head = 0.0, angle = 0.0;
        watch.next_record();
        in.read(kBound, {flag, k, head, kind, angle});
        out.write(kBound, {flag, k, head, kind, angle});
        watch.number(k, "node");
        check_range(in, kBoundList, "node number", k, 1, npm, "npm");
        held.fill(k, [&] { return "node " + std::to_string(k); });
        s.hb(k, 1) = head;
        s.hb(k, 2) = static_cast<double>(k);
        s.hb(k, 3) = static_cast<double>(kind);
        s.hb(k, 4) = angle;
        m.ph(k) = head;
    } while (flag != 'E');
    watch.end();
    held.warn(listing, kBoundList);
}

// The water level follows a reference node of kind 5.
void check_level_reference(const Model& m, const SeepageState& s) {
    bool ref = false;
    for (int i = 1; i <= m.c.npm && !ref; ++i) ref = s.hb(i, 2) != 0.0 && s.hb(i, 3) == 5.0;
    if (!ref)
        bad_model_record(m.places.seepage_options, "seepage options",
                         "\"Change pressure head\" (iseep(4), columns 16-20) is 1: it measures the water level from "
                         "a prescribed node of kind 5, and the seepage boundary list holds none");
}

// Water levels, one a time step, from "time_ph.dat".
void read_water_levels(const Model& m, SeepageState& s, rec::Unit& flevel) {
    const int nstep = m.c.nstep;
    static const Layout kLevel("(E30.15)");
    flevel.set_context("the water levels (nstep = " + std::to_string(nstep) + " records, E30.15)");
    for (int i = 1; i <= nstep; ++i) flevel.read(kLevel, {s.wline(i)});
}

// Initial heads from a water line on the model file (iseep(3) = 0), or node
// by node from "inial_ph.dat" (iseep(3) = 1).
void read_initial_heads(Model& m, rec::Unit& in, rec::Unit& finit, rec::Unit& out) {
    const int npm = m.c.npm;
    static const Layout kOtherPH("(/,3X,'Other pressure head'/3X,'-------------------')");
    static const Layout kNodeHead("(I6,F15.5)");
    out.write(kOtherPH);
    if (m.ctl.iseep[3] == 0) {
        static const Layout kLine("(F15.5,I6)");
        in.set_context("the water-line record");
        double c = 0.0;
        int mode = 0;
        in.read(kLine, {c, mode});
        if (mode != 0 && mode != 1)
            bad_record(in, "water-line record",
                       "the mode (columns 16-21) is " + std::to_string(mode) +
                           "; it must be 0 (the initial pressure head c at every node) or 1 (a water table at the "
                           "elevation c: the head c - y)");
        if (mode == 0) {
            for (int i = 1; i <= npm; ++i) m.ph(i) = c;
        } else if (mode == 1) {
            for (int i = 1; i <= npm; ++i) m.ph(i) = c - m.xy(2L * i);
        }
        static const Layout kCoord("(3X,'Water line coordinate',F15.5)");
        static const Layout kMode("(/,3X,A)");
        static const Layout kPHead("(3X,'Pressure head')");
        out.write(kCoord, {c});
        if (mode == 0) out.write(kMode, {"Initial pressure is constant in element"});
        else if (mode == 1) out.write(kMode, {"Initial pressure is changing against coordinate in element"});
        out.write(kPHead);
        for (int i = 1; i <= npm; ++i) out.write(kNodeHead, {i, m.ph(i)});
    } else if (m.ctl.iseep[3] == 1) {
        static const Layout kInit("(E30.15)");
        finit.set_context("the initial pressure heads (npm = " + std::to_string(npm) + " records, E30.15)");
        for (int i = 1; i <= npm; ++i) finit.read(kInit, {m.ph(i)});
    }
}

// Prescribed heads win over the initial field; the heads the analysis
// starts from are echoed.
void settle_initial_heads(Model& m, const SeepageState& s, rec::Unit& out) {
    const int npm = m.c.npm;
    for (int i = 1; i <= npm; ++i)
        if (s.hb(i, 2) != 0.0) m.ph(i) = s.hb(i, 1);

    static const Layout kInitHead("(/,3X,'Initial pressure head'/3X,'---------------------')");
    static const Layout kNodeHead("(I6,F15.5)");
    out.write(kInitHead);
    for (int i = 1; i <= npm; ++i) out.write(kNodeHead, {i, m.ph(i)});
}

// The edges of the rain surface: exactly nbph of them, echoed on the listing
// and the console.
void read_rain_surface(Model& m, rec::Unit& in, rec::Unit& out, rec::Unit& console) {
    const int npm = m.c.npm, nbph = m.c.nbph;
    static const Layout kRainHead(
        "(/,3X,'Rain surface constructure node number'/3X,'-------------------------------------')");
    static const Layout kEdge("(A1,2I5)");
    out.write(kRainHead);
    in.set_context("the rain-surface list");
    ListWatch watch(in, kRainList, nbph, "nbph", [](std::string_view t) {
        char f = ' ';
        int a = 0, b = 0;
        const bool reads = rec::reads_as(t, kEdge, {f, a, b});
        return ListProbe{reads, reads && a >= 1 && b >= 1, 0};
    });
    char flag = ' ';
    int k = 0;
    do {
        int n1 = 0, n2 = 0;
        watch.next_record();
        in.read(kEdge, {flag, n1, n2});
        out.write(kEdge, {flag, n1, n2});
        console.write(kEdge, {flag, n1, n2});
        if (++k > nbph)
            bad_record(in, kRainList,
                       "the list holds more than nbph = " + std::to_string(nbph) +
                           " records (the header's count of rain-surface edges)");
        check_range(in, kRainList, "first node", n1, 1, npm, "npm");
        check_range(in, kRainList, "second node", n2, 1, npm, "npm");
        m.rsnode(k, 1) = n1;
        m.rsnode(k, 2) = n2;
    } while (flag != 'E');
    watch.end();
    if (k != nbph)
        bad_record(in, kRainList,
                   "the list ends after " + std::to_string(k) + " records, but the header gives nbph = " +
                       std::to_string(nbph) + " rain-surface edges");
}

// Rain strengths, one a time step, from "in_rain.dat". The echo's last line
// carries the "E" that closed the rain-surface list.
void read_rain_strengths(Model& m, rec::Unit& frain, rec::Unit& out) {
    const int nstep = m.c.nstep;
    static const Layout kRain("(F15.5)");
    frain.set_context("the rain strengths (nstep = " + std::to_string(nstep) + " records, F15.5)");
    for (int i = 1; i <= nstep; ++i) frain.read(kRain, {m.rain(i)});
    static const Layout kRainEchoHead("(/,3X,'Rain strength'/3X,'------------')");
    static const Layout kNodeHead("(I6,F15.5)");
    static const Layout kLast("(A1,I5,F15.5)");
    const char flag = 'E';
    out.write(kRainEchoHead);
    for (int i = 1; i < nstep; ++i) out.write(kNodeHead, {i, m.rain(i)});
    out.write(kLast, {flag, nstep, m.rain(nstep)});
}

}  // namespace

void READ_SEEPAGE_DATA(Model& m, SeepageState& s, rec::Units& units) {
    const int npm = m.c.npm, nstep = m.c.nstep;
    const auto& iseep = m.ctl.iseep;
    check_time_steps(m);

    // 1. The side files must exist whatever the options, each no larger
    // than its records can need.
    const std::string steps = "nstep = " + std::to_string(nstep) + " gives it " + std::to_string(nstep) + " records";
    const std::string nodes = "npm = " + std::to_string(npm) + " gives it " + std::to_string(npm) + " records";
    rec::Unit& frain = units.open(iu_rain, "in_rain.dat", rec::Status::Old, rec::input_limit(nstep, steps));
    rec::Unit& finit = units.open(iu_init, "inial_ph.dat", rec::Status::Old, rec::input_limit(npm, nodes));
    rec::Unit& flevel = units.open(iu_level, "time_ph.dat", rec::Status::Old, rec::input_limit(nstep, steps));
    s.wline = FArray1<double>(nstep, 0.0);
    s.ese = FArray1<double>(m.c.nem, 0.0);
    s.eph = FArray1<double>(m.c.nem, 0.0);

    rec::Unit& in = units[inp];
    rec::Unit& out = units[isout];

    // 2. Banner; heads and boundary table start at zero.
    static const Layout kBanner("(3X,'********************'/3X,'*** seepage data ***'/3X,'********************')");
    out.write(kBanner);
    m.ph.fill(0.0);
    m.rain.fill(0.0);
    s.hb = FArray2<double>(npm, 4, 0.0);
    s.hb0 = FArray2<double>(npm, 4, 0.0);

    // 3. Options, omega, materials.
    read_options(m, in, out);
    read_omega(m, in, out);
    read_seepage_materials(m, in, out, units[iout]);

    // 4. Boundary pressure heads; 5. the table as read.
    if (iseep[1] == 1) read_boundary_heads(m, s, in, out, units[iout]);
    s.hb0 = s.hb;

    // 6. Water levels, measured at the reference node.
    if (iseep[4] == 1) {
        check_level_reference(m, s);
        read_water_levels(m, s, flevel);
    }

    // 7-9. Initial heads, the prescribed ones put over them, and their echo.
    read_initial_heads(m, in, finit, out);
    settle_initial_heads(m, s, out);

    // 10. Rain surface and rain strengths.
    if (iseep[2] == 1 || iseep[6] == 1) {
        read_rain_surface(m, in, out, units.console());
        if (iseep[6] != 1) read_rain_strengths(m, frain, out);
    }
}

}  // namespace geo
