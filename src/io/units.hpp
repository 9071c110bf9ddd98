// Files by unit number, as the program's files are known. A unit is opened
// with a status ("old" must exist, "unknown" creates or reuses, "replace"
// truncates); a unit written without being opened goes to "fort.N".
// Output is buffered; nothing is closed before the end of the run, when
// Units::close_all() writes out and closes every file.
//
// Every write, flush and close is checked. The first one the system refuses
// (a full disk, a file-size limit) stops the run (RunStop, status 1) with a
// message naming the file and the system's reason; the unit keeps that
// failure, takes no more records, and is not written again. The stop path
// (Units::close_after_stop) then writes out and closes every other file
// without throwing and returns the failures of files that had not been
// reported yet, so that a failing flush during the stop neither loops nor
// hides the first error.
//
// The console (standard output) is written with write(2) at every record
// (unless held, HoldFlush), and is checked too, but its records are progress
// and copies of what the listing holds, not results: a console that cannot
// be written (a pipe whose reader has gone, a closed or full standard output)
// says so once on standard error and takes no more records, and the run goes
// on and writes its result files in full; the main program then ends it with
// status 1 (Unit::failed). A write that a signal interrupts goes on where it
// was, except when the signal asked the run to stop: then the console takes
// no more records and the run stops at its next safe point, as the stop
// request says (core/interrupt.hpp), however long the reader leaves the pipe
// full.
//
// A value that does not show as a number in its field of a file is reported
// on standard error once per file and field, naming the record and the
// quantity (the layout's name for it, else the field and the layout), and
// counted after that; the run goes on. A field of asterisks (a value too
// wide for its width) is a warning: the value is often an input echoed in a
// narrow field (a "Time change" of 3600 s) or a coordinate beyond the width
// of a visualisation file, and the run's other results stand. "NaN" or
// "Infinity" means lost results: Units::non_finite_summary() tells the main
// program to end the run with status 1.
#pragma once
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include "io/layout.hpp"

namespace geo::rec {

// One value handed to a write. Spans are expanded element by element, so an
// array and a layout with a repeat count or reversion write a table.
struct Arg {
    enum Kind : unsigned char { Int, Real, Str, IntSpan, RealSpan };
    Kind kind;
    union {
        long long i;
        double r;
        const int* ip;
        const double* rp;
        const char* s;
    };
    std::size_t n = 0;  // string length / span length
    Arg(int v) : kind(Int), i(v) {}
    Arg(long v) : kind(Int), i(v) {}
    Arg(long long v) : kind(Int), i(v) {}
    Arg(unsigned v) : kind(Int), i(v) {}
    Arg(unsigned long v) : kind(Int), i(static_cast<long long>(v)) {}
    Arg(double v) : kind(Real), r(v) {}
    // A single character is text of length one (the flag column of a record).
    Arg(const char& v) : kind(Str), s(&v), n(1) {}
    Arg(const char* v) : kind(Str), s(v), n(std::char_traits<char>::length(v)) {}
    Arg(std::string_view v) : kind(Str), s(v.data()), n(v.size()) {}
    Arg(const std::string& v) : kind(Str), s(v.data()), n(v.size()) {}
    Arg(std::span<const int> v) : kind(IntSpan), ip(v.data()), n(v.size()) {}
    Arg(std::span<const double> v) : kind(RealSpan), rp(v.data()), n(v.size()) {}
    Arg(const std::vector<int>& v) : Arg(std::span<const int>(v)) {}
    Arg(const std::vector<double>& v) : Arg(std::span<const double>(v)) {}
};

// A destination of one value read from a record.
struct Ref {
    enum Kind : unsigned char { Int, Real, Str, Char, IntSpan, RealSpan };
    Kind kind;
    void* p;
    std::size_t n = 0;
    Ref(int& v) : kind(Int), p(&v) {}
    Ref(double& v) : kind(Real), p(&v) {}
    Ref(std::string& v) : kind(Str), p(&v) {}
    Ref(char& v) : kind(Char), p(&v) {}
    Ref(std::span<int> v) : kind(IntSpan), p(v.data()), n(v.size()) {}
    Ref(std::span<double> v) : kind(RealSpan), p(v.data()), n(v.size()) {}
};

// A value that did not show as a number in its field (asterisks, "NaN",
// "Infinity"): handed to the unit at once by Unit::write; collected per
// field while records are formatted beforehand (format_records, on any
// thread) and handed over with the text (Unit::put_formatted).
struct FieldNote {
    const Layout* layout = nullptr;
    std::size_t col = 0;                  // first column of the field, 0-based
    const Item* item = nullptr;
    bool finite = true;                   // false: "NaN" or "Infinity"
    bool integer = false;                 // the first such value: an integer
    long long ivalue = 0;                 //   its integer value
    double rvalue = 0.0;                  //   or its real value
    long record = 0;                      // its record within the text, 0-based
    long count = 0;                       // values of the field that did not show
    const std::string* target = nullptr;  // the text the records went into
};

// While it lives, the field notes of format_records on the calling thread
// are collected into `into` (io/table.hpp: one collection per block).
class CaptureFieldNotes {
public:
    explicit CaptureFieldNotes(std::vector<FieldNote>& into);
    ~CaptureFieldNotes();
    CaptureFieldNotes(const CaptureFieldNotes&) = delete;
    CaptureFieldNotes& operator=(const CaptureFieldNotes&) = delete;
private:
    std::vector<FieldNote>* previous_;
};

// The most an input file may hold. The program reads its input from regular
// files only (a device or a pipe may never end) and takes no more of a file
// than its model can need: a larger file is refused, naming it, before the
// rest is read. `why` says what the bound comes from ("nstep = 120 records").
struct InputLimit {
    std::uint64_t bytes = std::numeric_limits<std::uint64_t>::max();
    std::string why;
    // The bound comes once the file's first records are read (the header
    // counts of the model file): until Unit::limit_input gives it, only the
    // first kInputFirstPart bytes of the file are loaded.
    bool later = false;
};
inline constexpr std::size_t kInputFirstPart = std::size_t{1} << 20;

// A generous bound on the size of an input file of `records` records: a
// record of the longest layout has about 110 columns, and every record may
// carry notes after its fields, so kInputBytesPerRecord bytes per record,
// and kInputBytesSpare for notes after the data (a long earthquake record of
// which the run reads the start). Saturates instead of overflowing.
inline constexpr std::uint64_t kInputBytesPerRecord = 1024;
inline constexpr std::uint64_t kInputBytesSpare = std::uint64_t{16} << 20;
std::uint64_t input_bytes_for(double records);
// The limit of a file of `records` records; `why` says where the count comes
// from ("nstep = 120 gives it 120 records").
inline InputLimit input_limit(double records, std::string why) { return {input_bytes_for(records), std::move(why)}; }

class Unit {
public:
    Unit(int number, std::string name);
    ~Unit();
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    int number() const { return number_; }
    const std::string& name() const { return name_; }

    // ---- writing ----
    void write(const Layout& layout, std::initializer_list<Arg> args = {});
    void write(const Layout& layout, std::span<const Arg> args);
    // List-directed record: one leading blank, integers as I12-like fields
    // (" " + 11 columns), reals as 1P,E25.16-like free fields, text as is.
    void list(std::initializer_list<Arg> args);
    // Appends records formatted beforehand (format_records), each ending
    // with a line end, as if written one by one; `notes` are the field notes
    // collected while they were formatted (those whose target is `records`
    // belong to them).
    void put_formatted(std::string_view records);
    void put_formatted(const std::string& records, const std::vector<FieldNote>& notes);
    // Writes the pending records to the file. A write the system refuses
    // stops the run (status 1), now or at any later write of this unit
    // (the console: see above).
    void flush();
    // A safe point of a long analysis (an iteration line, a step close):
    // the unit's records go to its file, and a stop requested by SIGINT or
    // SIGTERM takes effect here (core/interrupt.hpp), with every file of the
    // run whole up to this point.
    void checkpoint();
    // The next record starts the file again (or the reading from its first
    // record). An output file is rewritten in place: it keeps its old
    // records until the new ones are written out (flush), and is cut after
    // the new ones then.
    void rewind();
    // While held (see HoldFlush), records of a console-like unit collect in
    // its buffer instead of being flushed one by one. The release writes
    // them without throwing: a failure stays with the unit and stops the
    // run at its next write or flush.
    void hold() { ++held_; }
    void release() {
        if (held_ > 0 && --held_ == 0) drain();
    }
    // Writes out and closes the file (the console is only written out); a
    // failure stops the run. Nothing is written to the unit afterwards.
    void close();
    // Whether a write or close of this unit has failed.
    bool failed() const { return !failure_.empty(); }
    // The message of that failure ("cannot write ...: reason"), else empty.
    const std::string& failure() const { return failure_; }
    bool is_console() const { return number_ < 0; }

    // ---- reading ----
    // Reads one record (more when the layout has "/" or reverts) into refs.
    void read(const Layout& layout, std::initializer_list<Ref> refs);
    // Record number of the last record read (1-based).
    long record_no() const { return recno_; }
    // Records after the last one read that hold anything but blanks.
    long unread_records() const;
    // The text of record `record` (1-based) of an input file without its
    // line end; empty beyond the file.
    std::string_view record_text(long record) const;
    // Whether the input holds a `k`-th record after the last one read (1 =
    // the next), and its text without its line end (for a look ahead).
    bool has_record_ahead(int k) const;
    // The text of the last record read, without its line end.
    std::string_view last_record() const { return last_record_; }
    // A trial read (reads_as): it reports nothing.
    bool quiet() const { return quiet_; }
    std::string_view record_ahead(int k) const;
    // An input file may hold at most `limit.bytes`: a larger one is refused
    // (status 2) with its name, its size and `limit.why`; the rest of a file
    // opened in part is loaded.
    void limit_input(const InputLimit& limit);
    // What is being read, for the end-of-file message ("the strength-down table").
    void set_context(std::string what) { context_ = std::move(what); }
    // For a message about the input: a note that the file ends its lines
    // with a carriage return alone (and so reads as one record), else empty.
    std::string line_end_note() const;
    // True the first time `key` is given: a remark about the unit's records
    // that would repeat for every record of a list is made once.
    bool first_report(const std::string& key) { return reported_.insert(key).second; }
    // A remark for the messages about records `first` on (up to a last
    // record that close_note sets): a reader that sees the records of a
    // list stop looking like that list leaves one, so that the message of
    // an error that follows says that the list's end may be missing.
    void set_note(std::string text, long first) {
        note_ = std::move(text);
        note_first_ = first;
        note_last_ = 0;
    }
    void close_note(long last) {
        if (!note_.empty() && note_last_ == 0) note_last_ = last;
    }
    // The remark that covers `record` stays open until the next close_note.
    void extend_note(long record) {
        if (!note_for(record).empty()) note_last_ = 0;
    }
    // "; " and the remark when `record` lies within its records, else "".
    std::string note_for(long record) const {
        const bool within = !note_.empty() && record >= note_first_ && (note_last_ == 0 || record <= note_last_);
        return within ? "; " + note_ : std::string();
    }

    // Internal: the opening machinery. open_read loads the file at `path`,
    // or with `first_part` > 0 at most its first `first_part` bytes (the
    // rest waits for limit_input); it returns why the file cannot be read,
    // empty when it can.
    std::string open_read(const std::string& path, std::size_t first_part = 0);
    bool open_write(const std::string& path, bool truncate);
    void attach(int fd);  // console: the file descriptor it writes to
    // Holds no file open between flushes: each flush appends the pending
    // records to the file and closes it again (see open_stream).
    void append_on_flush(std::size_t threshold) { append_on_flush_ = threshold; }

private:
    // Whether a record is taken; a unit whose file failed stops the run
    // here (the console drops the record).
    bool accepts();
    void put_record(std::string_view rec);
    void put_text(std::string_view text);
    void after_put();
    // The pending records to the file; false when the system refuses them
    // (the failure is kept in failure_ and the records are dropped).
    bool drain() noexcept;
    bool drain_console() noexcept;
    // Writes out and closes without throwing; false on failure.
    bool close_quietly() noexcept;
    bool fail(int err) noexcept;
    [[noreturn]] void raise_failure();
    // A value of a field that did not show as a number, in record `record`
    // (1-based) of the file: reported on standard error the first time per
    // field, counted after that.
    void note_field(const FieldNote& note, long record);
    std::string_view next_record(const Layout& layout);
    std::string_view take_record();
    int number_;
    std::string name_;
    std::string context_;
    std::set<std::string> reported_;
    std::string note_;
    long note_first_ = 0, note_last_ = 0;  // 0: open to the end
    // output side
    std::FILE* out_ = nullptr;
    int fd_ = -1;                 // the console's file descriptor
    bool dropped_ = false;        // the console gave way to a stop request
    bool truncate_after_ = false;  // rewound: cut the file after the next records
    std::size_t append_on_flush_ = 0;  // 0: the file stays open
    int held_ = 0;
    std::string obuf_;
    long records_ = 0;         // records put so far (the record number of a message)
    std::string failure_;      // the message of the first failed write or close
    bool failure_reported_ = false;  // failure_ has gone out (thrown or returned to the stop path)
    bool closed_ = false;
    // A field of a layout (one descriptor: "10I5" is one field of ten
    // values of one kind) with values that did not show.
    struct FieldCount {
        std::string layout;
        std::ptrdiff_t item;  // the descriptor's index in the layout
        const char* name;     // the layout's name of the quantity, or null
        bool finite;
        std::string what;     // the quantity and its first columns, for the summary
        long count;
    };
    std::vector<FieldCount> fields_;
    // input side
    std::string ibuf_;
    std::string_view last_record_;  // within ibuf_
    int in_fd_ = -1;              // an input file of which only a first part is loaded
    std::uint64_t in_size_ = 0;   // the input file's size when it was opened
    std::size_t ipos_ = 0;
    long recno_ = 0;
    bool reading_ = false;
    bool lazy_read_ = false;
    bool cr_only_ = false;  // line ends of carriage returns alone
    bool quiet_ = false;    // a trial read (reads_as): no warnings
    friend bool reads_as(std::string_view, const Layout&, std::initializer_list<Ref>);
    void load_if_needed();
    friend class Units;
};

// Whether `text` reads as a record of `layout` into `refs`: every number
// field is a valid number. Nothing is reported (no message, no warning);
// the look ahead of a list reader asks it of records it has not read yet.
bool reads_as(std::string_view text, const Layout& layout, std::initializer_list<Ref> refs);

// Text from an input file made safe for a message: control bytes and bytes
// outside ASCII are written as \t, \r, \n or \xNN.
std::string printable(std::string_view text);

// Holds a unit's output for the length of a scope: a long table on the
// console is written in large blocks, not one system call per record; the
// records appear, in order, when the scope ends.
class HoldFlush {
public:
    explicit HoldFlush(Unit& u) : u_(u) { u_.hold(); }
    ~HoldFlush() { u_.release(); }
    HoldFlush(const HoldFlush&) = delete;
    HoldFlush& operator=(const HoldFlush&) = delete;
private:
    Unit& u_;
};

// Formats the record(s) that Unit::write would write for `layout` and `args`
// and appends them to `out`, each with its line end. Safe to call from
// several threads at once (each into its own string): long tables are
// formatted in parallel and written in order (io/table.hpp).
void format_records(std::string& out, const Layout& layout, std::initializer_list<Arg> args);

enum class Status { Old, Unknown, Replace };

class Units {
public:
    Units();
    // Writes out and closes whatever is still open, without throwing.
    ~Units();
    // Opens `name` on unit `n`. Status Old stops the run with a clear message
    // when the file does not exist, is not a regular file or holds more than
    // `limit` allows.
    Unit& open(int n, const std::string& name, Status status, const InputLimit& limit = {});
    // Opens `name` on unit `n` unless `n` is already connected to that file,
    // in which case the unit stays as it is, at its current position (a
    // writer that connects its file at every call appends to it).
    Unit& connect(int n, const std::string& name, Status status);
    // The unit `n`; opened on "fort.n" for writing when it was never opened.
    Unit& operator[](int n);
    // The file of a unit written without being opened: "fort.n".
    static std::string default_name(int n) { return "fort." + std::to_string(n); }
    // Whether unit `n` has been opened or written.
    bool is_open(int n) const;
    Unit& console() { return *console_; }
    // An output file without a unit number, created empty (status
    // "replace"): the history files, one per listed node or element, of
    // which a run may have thousands, and "c.dat". The stream keeps no file
    // descriptor between flushes: it buffers up to 16 KiB of records and
    // appends them to the file, so the number of streams is not bounded by
    // the process's open-file limit. It lives, like every unit, until the
    // end of the run.
    Unit& open_stream(const std::string& name);
    // Writes out every unit; the first failure stops the run (status 1).
    void flush_all();
    // The end of a normal run: every unit written out and closed; the first
    // failure stops the run (status 1).
    void close_all();
    // The stop path: every unit written out and closed as far as the
    // system lets it, without throwing; returns the messages of the files
    // that failed and had not been reported.
    std::vector<std::string> close_after_stop() noexcept;
    // Empty when every value written to a file was a finite number; else a
    // message that names the files and fields with "NaN" or "Infinity" and
    // how many values each lost.
    std::string non_finite_summary() const;
private:
    template <class Fn>
    void each(Fn&& fn);
    std::map<int, std::unique_ptr<Unit>> units_;
    std::vector<std::unique_ptr<Unit>> streams_;
    std::unique_ptr<Unit> console_;
};

}  // namespace geo::rec
