// Long tables written with their records formatted in parallel.
//
// A table of n rows (one or more records each) is cut into blocks of rows;
// the blocks of a group are formatted at the same time by the threads of the
// machine, each into its own text, and the texts are then handed to the
// unit in row order. The bytes written are those of writing the rows one by
// one, whatever the number of threads; so are the values reported for not
// showing in their fields (each block keeps its field notes).
#pragma once
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include <omp.h>

#include "io/units.hpp"

namespace geo::rec {

// Writes rows 1..n: `row(i, a, b)` appends the records of row i for unit
// `a` to the text `a` and those for unit `b` to `b` (format_records); `b`
// may be null, and `row` then receives an unused text. `row` runs on several
// threads at once and must only read shared data.
template <class RowFn>
void write_table(Unit& a, Unit* b, long n, RowFn&& row) {
    constexpr long kBlock = 1024;  // rows per block
    const long nthreads = std::max(1, omp_get_max_threads());
    const long group = kBlock * 4 * nthreads;  // rows formatted before they are written
    std::vector<std::string> ta, tb;
    std::vector<std::vector<FieldNote>> notes;
    for (long g0 = 1; g0 <= n; g0 += group) {
        const long g1 = std::min(n, g0 + group - 1);
        const long nb = (g1 - g0) / kBlock + 1;
        ta.resize(static_cast<std::size_t>(nb));
        tb.resize(static_cast<std::size_t>(nb));
        notes.assign(static_cast<std::size_t>(nb), {});
        std::exception_ptr error;
        // A table of one block is formatted on the calling thread: waking a
        // team for it costs more than it saves, and its idle threads would
        // spin against other runs on the machine.
#pragma omp parallel for schedule(static) if (nb > 1)
        for (long k = 0; k < nb; ++k) {
            std::string& x = ta[static_cast<std::size_t>(k)];
            std::string& y = tb[static_cast<std::size_t>(k)];
            x.clear();
            y.clear();
            const CaptureFieldNotes capture(notes[static_cast<std::size_t>(k)]);
            try {
                const long r1 = std::min(g1, g0 + (k + 1) * kBlock - 1);
                for (long i = g0 + k * kBlock; i <= r1; ++i) row(i, x, y);
            } catch (...) {
#pragma omp critical(geo_write_table_error)
                if (!error) error = std::current_exception();
            }
        }
        if (error) std::rethrow_exception(error);
        for (long k = 0; k < nb; ++k) {
            const auto i = static_cast<std::size_t>(k);
            a.put_formatted(ta[i], notes[i]);
            if (b) b->put_formatted(tb[i], notes[i]);
        }
    }
}

}  // namespace geo::rec
