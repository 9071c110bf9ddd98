// Messages for bad model input: they name the file, the record and what is
// wrong, and stop the run with a non-zero status.
#pragma once
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/stop.hpp"
#include "io/units.hpp"
#include "model/model.hpp"

namespace geo {

// A value read from the model, for a message: as few digits as show it.
inline std::string value_text(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// "<file>", record N (list): what
inline std::string record_message(const rec::Unit& in, long record, std::string_view list, const std::string& what) {
    std::string msg = "\"" + in.name() + "\", record " + std::to_string(record);
    if (!list.empty()) msg += " (" + std::string(list) + ")";
    return msg + ": " + what + in.note_for(record);
}

// A value of one of the single records of the model file (places in
// model/model.hpp), found wrong once the model has been read.
[[noreturn]] inline void bad_model_record(long record, std::string_view title, const std::string& what) {
    const std::string where = record > 0 ? ", record " + std::to_string(record) : std::string();
    input_error("\"2dyouso.dat\"" + where + " (" + std::string(title) + "): " + what);
}

// The rigid-plastic matrices divide by the strain-rate norm, which "Norm of
// strain rate" bounds from below: static and dynamic analyses need it above 0.
inline void check_strain_rate_floor(const Model& m) {
    if (!(m.p.normsr > 0.0))
        bad_model_record(m.places.main, "MAIN PARAMETER",
                         "\"Norm of strain rate\" (columns 11-20) is " + value_text(m.p.normsr) +
                             "; it must be above 0 (the rigid-plastic matrices divide by the strain-rate norm, which "
                             "it bounds from below)");
}

// The record and columns of the analysis-condition word icon(k) with its
// value, for a message: "icon(4) (force kind, columns 16-20) is 7".
inline long condition_record(const Model& m, int k) { return m.places.conditions + (k - 1) / 10; }
inline std::string condition_word(const Model& m, int k, std::string_view name) {
    const int col = 5 * ((k - 1) % 10) + 1;
    return "icon(" + std::to_string(k) + ") (" + std::string(name) + ", columns " + std::to_string(col) + "-" +
           std::to_string(col + 4) + ") is " + std::to_string(m.ctl.icon[static_cast<std::size_t>(k)]);
}
[[noreturn]] inline void bad_condition(const Model& m, int k, std::string_view name, const std::string& why) {
    bad_model_record(condition_record(m, k), "analysis conditions", condition_word(m, k, name) + "; " + why);
}

[[noreturn]] inline void bad_record_at(const rec::Unit& in, long record, std::string_view list,
                                       const std::string& what) {
    input_error(record_message(in, record, list, what));
}

// After a stop message of the model's own (written to the listing or the
// console as the program always wrote it): the explanation on standard
// error, status 1.
[[noreturn]] inline void stop_after_own_message(const rec::Unit& in, std::string_view list, const std::string& what) {
    throw RunStop(record_message(in, in.record_no(), list, what), 1);
}

// The same for the record just read.
[[noreturn]] inline void bad_record(const rec::Unit& in, std::string_view list, const std::string& what) {
    bad_record_at(in, in.record_no(), list, what);
}

// Stops unless lo <= v <= hi; `bound` names the limit ("npm").
inline void check_range(const rec::Unit& in, std::string_view list, std::string_view what, long v, long lo,
                        long hi, std::string_view bound) {
    if (v < lo || v > hi)
        bad_record(in, list,
                   std::string(what) + " is " + std::to_string(v) + ", outside " + std::to_string(lo) + ".." +
                       std::to_string(hi) + " (" + std::string(bound) + ")");
}

// The largest magnitude of a coordinate or a load of the model file. The
// run squares these values and sums the squares: lengths and Jacobian
// determinants of the elements are products of two coordinate differences,
// the external power and the norms of the loads and motions sum products of
// loads over the equations of the model. A square summed over 1e8 terms (more
// equations than any model has) stays below the largest double, 1.8e308,
// while the value stays below sqrt(1.8e308 / 1e8) = 1.3e150; beyond that the
// run would compute infinities from a value that looks like any other.
inline constexpr double kMaxInputMagnitude = 1e150;

// Stops unless |v| <= kMaxInputMagnitude; `what` names the value
// ("the x coordinate"), `cols` its columns ("7-21").
inline void check_magnitude(const rec::Unit& in, std::string_view list, std::string_view what, double v,
                            std::string_view cols) {
    if (std::abs(v) <= kMaxInputMagnitude) return;
    bad_record(in, list,
               std::string(what) + " (columns " + std::string(cols) + ") is " + value_text(v) +
                   "; a coordinate or load must lie within +-1e150, beyond which its square summed over the "
                   "equations of a model overflows the arithmetic");
}

// A list whose records name their own slot (a material, element or node
// number) may give a number again: the later record overwrites the earlier
// one. Such a list holds at most twice as many records as it has slots (a
// full list and a full set of corrections), so a list whose "E" record is
// missing stops here with a clear message instead of reading on into the
// blocks that follow.
inline void check_slot_list_length(const rec::Unit& in, std::string_view list, long records, long slots,
                                   std::string_view slots_name) {
    const long limit = 2 * (slots > 0 ? slots : 0);
    if (records > limit)
        bad_record(in, list,
                   "the list holds more than 2 x " + std::string(slots_name) + " = " + std::to_string(limit) +
                       " records; every number needs one record (a repeated record overwrites the earlier "
                       "one), and the record with \"E\" in column 1 ends the list");
}

// A material list gives every material number that the header counts:
// a count above the records given declares materials that nothing defines.
// `record`(k) is the record of material k (0 = none; the largest is the
// "E" record that ended the list), `count` names the header count and its
// place ("nmat (record 1, columns 16-20)").
inline void check_every_material_given(const rec::Unit& in, std::string_view list, const std::vector<long>& record,
                                       std::string_view count) {
    long last = 0;
    for (long r : record) last = r > last ? r : last;
    for (std::size_t k = 1; k < record.size(); ++k)
        if (record[k] == 0)
            bad_record_at(in, last, list,
                          "the list ends without material " + std::to_string(k) + "; the header gives " +
                              std::string(count) + " = " + std::to_string(record.size() - 1) +
                              ", and every material from 1 to that count needs a record");
}

// A constraint flag fixes its direction when 1 and leaves it free when 0.
inline void check_constraint_flag(const rec::Unit& in, std::string_view list, std::string_view dir, int flag,
                                  int first_col) {
    if (flag == 0 || flag == 1) return;
    bad_record(in, list,
               "the " + std::string(dir) + " flag (columns " + std::to_string(first_col) + "-" +
                   std::to_string(first_col + 4) + ") is " + std::to_string(flag) +
                   "; it must be 0 (free) or 1 (constrained)");
}

// Once the run has read the last block of the model file it reads: records
// after it are not read, as the file format allows (stored files may carry
// notes there), but a list cut short by an early "E" leaves its remaining
// records there too, so their number goes to standard error.
inline void warn_unread_records(const rec::Unit& in) {
    const long n = in.unread_records();
    if (n == 0) return;
    std::fprintf(stderr, "warning: \"%s\": %ld record%s after record %ld, the end of the last block this run reads, "
                 "%s not read (a list ended early by an \"E\" in column 1 leaves its remaining records there)\n",
                 rec::printable(in.name()).c_str(), n, n == 1 ? "" : "s", in.record_no(), n == 1 ? "was" : "were");
}

}  // namespace geo
