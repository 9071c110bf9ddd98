#include "model/header_counts.hpp"

#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/stop.hpp"

namespace geo {

namespace {

// Where a count stands in the header: record (1..6 of the model file) and
// columns.
struct Field {
    int Counts::*count;
    const char* name;
    int record, first, last;
};

constexpr Field kNpm{&Counts::npm, "npm", 1, 1, 5};
constexpr Field kNem{&Counts::nem, "nem", 1, 6, 10};
constexpr Field kNbm{&Counts::nbm, "nbm", 1, 11, 15};
constexpr Field kNmat{&Counts::nmat, "nmat", 1, 16, 20};
constexpr Field kNseg1{&Counts::nseg1, "nseg1", 1, 21, 25};
constexpr Field kNseg2{&Counts::nseg2, "nseg2", 1, 26, 30};
constexpr Field kNdm{&Counts::ndm, "ndm", 2, 1, 5};
constexpr Field kNdmat{&Counts::ndmat, "ndmat", 2, 6, 10};
constexpr Field kNjm{&Counts::njm, "njm", 3, 1, 5};
constexpr Field kNjmat{&Counts::njmat, "njmat", 3, 6, 10};
constexpr Field kNbnode{&Counts::nbnode, "nbnode", 4, 1, 5};
constexpr Field kNbeam{&Counts::nbeam, "nbeam", 4, 6, 10};
constexpr Field kNbbm{&Counts::nbbm, "nbbm", 4, 11, 15};
constexpr Field kNbmat{&Counts::nbmat, "nbmat", 4, 16, 20};
constexpr Field kNbload{&Counts::nbload, "nbload", 4, 21, 25};
constexpr Field kNbph{&Counts::nbph, "nbph", 5, 1, 5};
constexpr Field kNstep{&Counts::nstep, "nstep", 5, 6, 15};
constexpr Field kNonode{&Counts::nonode, "nonode", 6, 1, 5};
constexpr Field kNoelem{&Counts::noelem, "noelem", 6, 6, 10};
constexpr Field kNosd{&Counts::nosd, "nosd", 6, 11, 15};

[[noreturn]] void bad_count(const Counts& c, const Field& f, const std::string& why) {
    input_error("\"2dyouso.dat\", record " + std::to_string(f.record) + " (header counts): " + f.name +
                " (columns " + std::to_string(f.first) + "-" + std::to_string(f.last) + ") is " +
                std::to_string(c.*f.count) + "; " + why);
}

// Bytes per time step of the tables that hold one entry per step in this
// model's analysis: the output-step list and its step-start copy, the rain
// and water-level tables (and the copy a dynamic step keeps), the
// earthquake coefficients kh, kv. Analyses that do not step through time
// keep only the output steps as read.
long step_table_bytes(const Controls& ctl) {
    const bool dynamic = ctl.dynamic(), seepage = ctl.reads_seepage_input();
    if (!dynamic && !seepage) return 0;
    long bytes = 4;                                     // outstep
    if (dynamic) bytes += 4;                            // its copy at the step start
    if (dynamic && ctl.icon[12] == 1) bytes += 16;          // kh, kv
    if (seepage) bytes += 8 + 8 + (dynamic ? 8 : 0);    // rain, water level, its step-start copy
    return bytes;
}

double physical_memory_bytes() {
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && page > 0 ? static_cast<double>(pages) * static_cast<double>(page) : 0.0;
}

std::string gigabytes(double bytes) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f GB", bytes / 1e9);
    return buf;
}

}  // namespace

rec::InputLimit model_file_limit(const Counts& c) {
    auto n = [](int v) { return v > 0 ? static_cast<double>(v) : 0.0; };
    // Records of the longest model these counts describe: the header, the
    // single records and the headings of the ground-water block; the
    // output-step list (at most nstep entries); the lists whose records name
    // their own number (materials, strength-down rows, elements, nodes, beam
    // and joint materials, seepage soils and boundary heads: twice their
    // count); the constraint lists (a record per node at most, and one per
    // fixed direction); the lists with a count of their own, the load
    // groups and beam loads with a record more than their room; the
    // ground-water block's record per material and element.
    const double records = 64.0 + std::max(n(c.nstep), 1.0) + n(c.nonode) + n(c.noelem) + n(c.nosd) +
                           2.0 * (3.0 * n(c.nmat) + n(c.nmat) + n(c.nem) + n(c.npm) + n(c.nbmat) + n(c.ndmat) +
                                  n(c.njmat) + n(c.nmat) + n(c.npm)) +
                           n(c.npm) + n(c.nbm) + n(c.nbnode) + n(c.nbeam) + n(c.nbnode) + n(c.ndm) + n(c.njm) +
                           2.0 * (n(c.nseg1) + 1.0) + 2.0 * (n(c.nseg2) + 1.0) + n(c.nseg1) +
                           2.0 * (n(c.nbload) + 1.0) + n(c.nbph) + n(c.nmat) + n(c.nem);
    char why[160];
    std::snprintf(why, sizeof why, "the header counts of the model give it at most %.0f records", records);
    return {rec::input_bytes_for(records), why};
}

void check_header_counts(const Counts& c) {
    for (const Field* f : {&kNpm, &kNem, &kNbm, &kNmat, &kNbnode, &kNbbm, &kNstep, &kNonode, &kNoelem})
        if (c.*f->count < 0) bad_count(c, *f, "a count cannot be negative");
}

void check_counts_for_conditions(Counts& c, const Controls& ctl) {
    const auto& icon = ctl.icon;
    // A beam-only model reads no continuum block: its nodes, elements and
    // constraints would be lists that do not exist.
    if (icon[8] == 1)
        for (const Field* f : {&kNpm, &kNem, &kNbm})
            if (c.*f->count != 0)
                bad_count(c, *f,
                          "a beam-only model (icon(8) = 1) has no continuum nodes, elements or constraints, so "
                          "npm, nem and nbm must be 0");

    // Beam nodes and their constraints make equations of their own (neq
    // counts 3 nbnode - nbbm of them); without a beam block nothing defines
    // or holds them.
    if (icon[8] == 0)
        for (const Field* f : {&kNbnode, &kNbbm})
            if (c.*f->count != 0)
                bad_count(c, *f,
                          "the model has no beams (icon(8) = 0), so it has no beam nodes and no beam constraints: "
                          "nbnode and nbbm must be 0");

    const int kind = icon[4];
    const bool load2 = ctl.dynamic() ? kind != 0 && kind != 1 && kind != 3
                                     : std::abs(kind) == 2 || std::abs(kind) == 4 || kind == 6;
    const bool seepage = ctl.reads_seepage_input();
    struct Use {
        const Field& field;
        bool used;
        const char* what;  // why the model reads the list
    };
    const Use uses[] = {
        {kNseg1, kind != 0, "the model has loads (icon(4) is not 0)"},
        {kNseg2, load2, "the force kind icon(4) reads a constant load (Load 2)"},
        {kNdm, icon[5] != 0, "the model has discontinuous lines (icon(5) is not 0)"},
        {kNdmat, icon[5] != 0, "the model has discontinuous lines (icon(5) is not 0)"},
        {kNjm, icon[7] != 0, "the model has edge resistance (icon(7) is not 0)"},
        {kNjmat, icon[7] != 0, "the model has edge resistance (icon(7) is not 0)"},
        {kNbeam, icon[8] != 0, "the model has beams (icon(8) is not 0)"},
        {kNbmat, icon[8] != 0, "the model has beams (icon(8) is not 0)"},
        {kNbload, icon[9] != 0, "the model has beam loads (icon(9) is not 0)"},
        {kNbph, seepage, "the analysis reads seepage input"},
        {kNosd, icon[14] != 0, "the model has strength down (icon(14) is not 0)"},
    };
    // The per-step tables are allocated at their full length nstep, and a
    // run that asks for more than half of the machine's memory for them
    // alone would die of it: say so instead. The other half is left for the
    // model, the matrices and their factor.
    const double need = static_cast<double>(c.nstep) * static_cast<double>(step_table_bytes(ctl));
    const double have = physical_memory_bytes();
    if (have > 0.0 && need > 0.5 * have)
        bad_count(c, kNstep,
                  "the tables with one entry per time step of this analysis (output steps, rain, water levels, "
                  "earthquake coefficients) would need " + gigabytes(need) + ", more than half of the " +
                      gigabytes(have) + " of memory of this machine");

    for (const Use& u : uses) {
        int& v = c.*u.field.count;
        if (v >= 0) continue;
        if (u.used) bad_count(c, u.field, std::string(u.what) + ", so its count cannot be negative");
        bad_count(c, u.field, "a count cannot be negative (write 0 for a list the model does not have)");
    }
}

}  // namespace geo
