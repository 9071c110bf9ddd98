#include "io/units.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include <unistd.h>

#include "core/interrupt.hpp"
#include "core/stop.hpp"
#include "io/number_format.hpp"

namespace geo::rec {

namespace {

constexpr std::size_t kFlushSize = 1 << 20;

// Walks the values of a write, expanding spans element by element.
class ValueCursor {
public:
    explicit ValueCursor(std::span<const Arg> args) : args_(args) { skip_empty(); }
    bool done() const { return a_ >= args_.size(); }
    const Arg& arg() const { return args_[a_]; }
    bool is_text() const { return arg().kind == Arg::Str; }
    long long as_int() const {
        const Arg& x = arg();
        switch (x.kind) {
        case Arg::Int: return x.i;
        case Arg::IntSpan: return x.ip[e_];
        case Arg::Real: return static_cast<long long>(x.r);
        case Arg::RealSpan: return static_cast<long long>(x.rp[e_]);
        default: return 0;
        }
    }
    double as_real() const {
        const Arg& x = arg();
        switch (x.kind) {
        case Arg::Real: return x.r;
        case Arg::RealSpan: return x.rp[e_];
        case Arg::Int: return static_cast<double>(x.i);
        case Arg::IntSpan: return x.ip[e_];
        default: return 0.0;
        }
    }
    bool is_real() const { auto k = arg().kind; return k == Arg::Real || k == Arg::RealSpan; }
    std::string_view text() const { return {arg().s, arg().n}; }
    void next() {
        const Arg& x = arg();
        if (x.kind == Arg::IntSpan || x.kind == Arg::RealSpan) {
            if (++e_ < x.n) return;
        }
        ++a_;
        e_ = 0;
        skip_empty();
    }
private:
    void skip_empty() {
        while (a_ < args_.size()) {
            const Arg& x = args_[a_];
            bool span = x.kind == Arg::IntSpan || x.kind == Arg::RealSpan;
            if (span && x.n == 0) { ++a_; continue; }
            break;
        }
    }
    std::span<const Arg> args_;
    std::size_t a_ = 0, e_ = 0;
};

// One output record under construction, with a column cursor for T, TL, X.
struct Line {
    std::string& s;
    std::size_t col = 0;
    explicit Line(std::string& buf) : s(buf) { s.clear(); }
    void put(std::string_view t) {
        if (col > s.size()) s.append(col - s.size(), ' ');
        if (col == s.size()) s.append(t);
        else {
            std::size_t over = std::min(t.size(), s.size() - col);
            s.replace(col, over, t.substr(0, over));
            if (t.size() > over) s.append(t.substr(over));
        }
        col += t.size();
    }
};

// A file that cannot be created (a folder that cannot be written, a name
// that is a folder): with the system's reason.
[[noreturn]] void cannot_create(const std::string& name, int n, int err) {
    throw RunStop("cannot create \"" + name + "\" (unit " + std::to_string(n) + "): " + std::strerror(err), 2);
}

// The text of a value that did not show as a number, for a message.
std::string value_text(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

// "I5", "F15.5", "E30.15": a numeric field as the layout gives it.
std::string field_descriptor(const Item& it) {
    switch (it.kind) {
    case Item::I: return "I" + std::to_string(it.w);
    case Item::F: return "F" + std::to_string(it.w) + "." + std::to_string(it.d);
    default: return "E" + std::to_string(it.w) + "." + std::to_string(it.d);
    }
}

thread_local std::string t_line;
thread_local std::string t_field;

}  // namespace

std::string printable(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F) out.push_back(ch);
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else {
            out += "\\x";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

Unit::Unit(int number, std::string name) : number_(number), name_(std::move(name)) {}

Unit::~Unit() {
    // The end of a run closes every unit before this (Units::close_all or
    // close_after_stop); a unit that still holds records here cannot report
    // a failure any more.
    drain();
    if (out_) std::fclose(out_);
    if (in_fd_ >= 0) ::close(in_fd_);
}

std::uint64_t input_bytes_for(double records) {
    const double bytes = static_cast<double>(kInputBytesSpare) +
                         static_cast<double>(kInputBytesPerRecord) * (records > 0.0 ? records : 0.0);
    // 2^63 bytes: far beyond any file, and exact in a double.
    return bytes < 9.2e18 ? static_cast<std::uint64_t>(bytes) : std::numeric_limits<std::uint64_t>::max();
}

namespace {

// What a file that is not a regular file is, for the message.
std::string file_kind(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
    if (S_ISCHR(mode)) return "a character device (like /dev/zero, /dev/urandom or /dev/null)";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}

// Appends up to `most` bytes of the file to `buf`; false on a read error.
bool read_into(int fd, std::string& buf, std::uint64_t most) {
    char chunk[1 << 16];
    while (most > 0) {
        const std::size_t want = most < sizeof chunk ? static_cast<std::size_t>(most) : sizeof chunk;
        const ssize_t n = ::read(fd, chunk, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        buf.append(chunk, static_cast<std::size_t>(n));
        most -= static_cast<std::uint64_t>(n);
    }
    return true;
}

std::string byte_count(std::uint64_t bytes) {
    char buf[64];
    const double b = static_cast<double>(bytes);
    if (bytes < (1u << 20)) std::snprintf(buf, sizeof buf, "%llu bytes", static_cast<unsigned long long>(bytes));
    else if (b < 1024.0 * (1 << 20)) std::snprintf(buf, sizeof buf, "%.1f MiB", b / (1 << 20));
    else std::snprintf(buf, sizeof buf, "%.1f GiB", b / (1 << 30));
    return buf;
}

}  // namespace

std::string Unit::open_read(const std::string& path, std::size_t first_part) {
    // Opened without waiting: a named pipe with no writer would block the
    // open itself. The type is taken from the open file, not from the name.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "the file does not exist or cannot be read";
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return "the file does not exist or cannot be read";
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return "it is " + file_kind(st.st_mode) +
               ", not a regular file; the program reads its input from regular files only (a device or a pipe "
               "may never end), so give it the file itself, or an empty file where the run reads nothing from it";
    }
    if (in_fd_ >= 0) ::close(in_fd_);
    in_fd_ = -1;
    in_size_ = static_cast<std::uint64_t>(st.st_size);
    ibuf_.clear();
    // A regular file that grows while it is read is taken as far as its
    // size when opened allowed and one byte more (which shows the growth).
    const bool part = first_part > 0 && in_size_ > first_part;
    if (!read_into(fd, ibuf_, part ? first_part : in_size_ + 1)) {
        ::close(fd);
        ibuf_.clear();
        return "the file does not exist or cannot be read";
    }
    if (part) {
        in_fd_ = fd;
    } else {
        // A file without a size of its own (some system files) is read to
        // its end.
        if (in_size_ == 0 && !ibuf_.empty() && !read_into(fd, ibuf_, std::numeric_limits<std::uint64_t>::max())) {
            ::close(fd);
            ibuf_.clear();
            return "the file does not exist or cannot be read";
        }
        ::close(fd);
    }
    ipos_ = 0;
    recno_ = 0;
    reading_ = true;
    cr_only_ = ibuf_.find('\n') == std::string::npos && ibuf_.find('\r') != std::string::npos;
    return {};
}

void Unit::limit_input(const InputLimit& limit) {
    auto too_large = [&](const std::string& size) {
        input_error("\"" + name_ + "\" is too large: it holds " + size + ", while " + limit.why + ", at most " +
                    byte_count(limit.bytes) + " with room for notes; a file this large is not read");
    };
    if (in_size_ > limit.bytes) {
        if (in_fd_ >= 0) ::close(in_fd_);
        in_fd_ = -1;
        too_large(byte_count(in_size_));
    }
    if (in_fd_ < 0) {
        if (ibuf_.size() > limit.bytes) too_large("more than " + byte_count(limit.bytes));
        return;
    }
    const int fd = in_fd_;
    in_fd_ = -1;
    last_record_ = {};  // the buffer may move
    std::uint64_t most = limit.bytes - ibuf_.size();  // and one byte more, which shows a larger file
    if (most < std::numeric_limits<std::uint64_t>::max()) ++most;
    const bool ok = read_into(fd, ibuf_, most);
    ::close(fd);
    if (!ok) input_error("cannot read \"" + name_ + "\" to its end: " + std::strerror(errno));
    if (ibuf_.size() > limit.bytes) too_large("more than " + byte_count(limit.bytes));
    cr_only_ = ibuf_.find('\n') == std::string::npos && ibuf_.find('\r') != std::string::npos;
}

bool Unit::has_record_ahead(int k) const {
    std::size_t p = ipos_;
    for (int j = 1; j < k && p < ibuf_.size(); ++j) {
        const std::size_t e = ibuf_.find('\n', p);
        p = e == std::string::npos ? ibuf_.size() : e + 1;
    }
    return reading_ && p < ibuf_.size();
}

std::string_view Unit::record_ahead(int k) const {
    if (!has_record_ahead(k)) return {};
    std::size_t p = ipos_;
    for (int j = 1; j < k; ++j) p = ibuf_.find('\n', p) + 1;
    std::size_t e = ibuf_.find('\n', p);
    if (e == std::string::npos) e = ibuf_.size();
    if (e > p && ibuf_[e - 1] == '\r') --e;
    return std::string_view(ibuf_).substr(p, e - p);
}

bool reads_as(std::string_view text, const Layout& layout, std::initializer_list<Ref> refs) {
    Unit probe(0, "");
    probe.ibuf_.assign(text);
    probe.reading_ = true;
    probe.quiet_ = true;
    try {
        probe.read(layout, refs);
        return true;
    } catch (const RunStop& s) {
        if (s.status() != 2) throw;  // an interrupt, not the record
        return false;
    }
}

std::string_view Unit::record_text(long record) const {
    std::size_t p = 0;
    for (long k = 1; k < record && p < ibuf_.size(); ++k) {
        const std::size_t e = ibuf_.find('\n', p);
        p = e == std::string::npos ? ibuf_.size() : e + 1;
    }
    if (record < 1 || p >= ibuf_.size()) return {};
    std::size_t e = ibuf_.find('\n', p);
    if (e == std::string::npos) e = ibuf_.size();
    if (e > p && ibuf_[e - 1] == '\r') --e;
    return std::string_view(ibuf_).substr(p, e - p);
}

std::string Unit::line_end_note() const {
    if (!cr_only_) return {};
    return "; the file ends its lines with a carriage return (CR) alone, as old Mac editors did, so the program "
           "reads it as one record: save it with LF or CR LF line ends";
}

bool Unit::open_write(const std::string& path, bool truncate) {
    if (out_) std::fclose(out_);
    out_ = std::fopen(path.c_str(), truncate ? "wb" : "r+b");
    if (!out_ && !truncate) out_ = std::fopen(path.c_str(), "wb");
    return out_ != nullptr;
}

void Unit::attach(int fd) { fd_ = fd; }

bool Unit::accepts() {
    // A unit whose file refused a write takes no more records: the file
    // stays as it was at the failure. The console is progress, not a
    // result: a console that cannot be written, or that gave way to a stop
    // request, drops its records and the run goes on (see drain_console).
    if (is_console() && (dropped_ || !failure_.empty())) return false;
    if (!failure_.empty()) raise_failure();
    if (closed_) throw RunStop("internal error: a record written to \"" + name_ + "\" after its file was closed", 3);
    return true;
}

void Unit::put_record(std::string_view rec) {
    if (!accepts()) return;
    put_text(rec);
    obuf_.push_back('\n');
    ++records_;
    after_put();
}

void Unit::put_formatted(std::string_view records) {
    if (!accepts()) return;
    put_text(records);
    records_ += static_cast<long>(std::count(records.begin(), records.end(), '\n'));
    after_put();
}

void Unit::put_formatted(const std::string& records, const std::vector<FieldNote>& notes) {
    for (const FieldNote& n : notes)
        if (n.target == &records) note_field(n, records_ + n.record + 1);
    put_formatted(std::string_view(records));
}

void Unit::put_text(std::string_view text) {
    if (!is_console() && append_on_flush_ == 0 && !out_) {
        // A unit opened "unknown" keeps its old contents until written; the
        // first record replaces them, as a sequential file does.
        if (!open_write(name_, true))
            cannot_create(name_, number_, errno);
    }
    obuf_.append(text);
}

void Unit::after_put() {
    if (append_on_flush_ != 0) {
        if (obuf_.size() >= append_on_flush_) flush();
        return;
    }
    if ((is_console() && held_ == 0) || obuf_.size() >= kFlushSize) flush();
}

bool Unit::fail(int err) noexcept {
    try {
        const std::string reason = std::strerror(err != 0 ? err : EIO);
        if (number_ < 0) failure_ = "cannot write to the console (standard output): " + reason;
        else if (number_ == 0) failure_ = "cannot write \"" + name_ + "\": " + reason;
        else failure_ = "cannot write \"" + name_ + "\" (unit " + std::to_string(number_) + "): " + reason;
    } catch (...) {
        failure_ = "cannot write a file";
    }
    obuf_.clear();
    obuf_.shrink_to_fit();
    return false;
}

void Unit::raise_failure() {
    failure_reported_ = true;
    throw RunStop(failure_, 1);
}

bool Unit::drain_console() noexcept {
    if (dropped_) {
        obuf_.clear();
        return true;
    }
    std::size_t done = 0;
    while (done < obuf_.size()) {
        const ssize_t n = ::write(fd_, obuf_.data() + done, obuf_.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            // A signal came while the write waited for a reader that does
            // not read (a full pipe). A stop request ends the run at its
            // next safe point: until then the console takes nothing more, so
            // that the stop does not wait for that reader. Any other signal:
            // the write goes on where it was.
            if (stop_requested()) {
                dropped_ = true;
                obuf_.clear();
                return true;
            }
            continue;
        }
        fail(n < 0 ? errno : EIO);
        // Said at once, on standard error: the run goes on without its
        // console, and the main program ends it with status 1 once every
        // result file is written.
        failure_reported_ = true;
        std::fprintf(stderr, "%s; the run goes on without the console and writes its result files in full\n",
                     failure_.c_str());
        return false;
    }
    obuf_.clear();
    return true;
}

bool Unit::drain() noexcept {
    if (!failure_.empty()) return false;
    if (is_console()) return drain_console();
    if (append_on_flush_ != 0) {
        // A stream: the records are appended, and the file closed again.
        if (obuf_.empty()) return true;
        errno = 0;
        std::FILE* f = std::fopen(name_.c_str(), "ab");
        if (!f) return fail(errno);
        const bool ok = std::fwrite(obuf_.data(), 1, obuf_.size(), f) == obuf_.size();
        const int err = errno;
        const bool closed = std::fclose(f) == 0;
        if (!ok) return fail(err);
        if (!closed) return fail(errno);
        obuf_.clear();
        return true;
    }
    if (!out_) return true;
    errno = 0;
    const bool records = !obuf_.empty();
    if (records) {
        const bool ok = std::fwrite(obuf_.data(), 1, obuf_.size(), out_) == obuf_.size();
        if (!ok) return fail(errno);
        obuf_.clear();
    }
    if (std::fflush(out_) != 0) return fail(errno);
    if (records && truncate_after_) {
        // The first records after a rewind: what stood after them in the
        // file goes.
        truncate_after_ = false;
        const long end = std::ftell(out_);
        if (end < 0 || ::ftruncate(::fileno(out_), end) != 0) return fail(errno);
    }
    return true;
}

void Unit::flush() {
    if (!drain() && !is_console()) raise_failure();
}

void Unit::checkpoint() {
    flush();
    check_interrupt();
}

void Unit::rewind() {
    if (out_) {
        // The file is rewritten in place, not emptied first: the next records
        // overwrite it from its start and the file is cut after them when
        // they are written out. A file rewritten with records of the same
        // length (the count of "AVS2.inp") is never empty or cut on disk,
        // even when the process ends between two writes.
        flush();
        errno = 0;
        if (std::fseek(out_, 0, SEEK_SET) != 0) {
            fail(errno);
            raise_failure();
        }
        truncate_after_ = true;
        return;
    }
    ipos_ = 0;
    recno_ = 0;
}

bool Unit::close_quietly() noexcept {
    if (closed_) return failure_.empty();
    bool ok = drain();
    if (out_) {
        errno = 0;
        const bool closed = std::fclose(out_) == 0;
        out_ = nullptr;
        if (!closed && ok) ok = fail(errno);
    }
    closed_ = true;
    return ok;
}

void Unit::close() {
    if (!close_quietly() && !is_console()) raise_failure();
}

void Unit::note_field(const FieldNote& note, long record) {
    if (number_ < 0) return;  // the console is progress, not a result file
    // One field: the same descriptor of the same layout and the same
    // quantity (two layouts of the same text may name different ones).
    // Found without building a string: a table may hold a million values
    // that do not fit.
    const std::string& layout = note.layout->text();
    const std::ptrdiff_t item = note.item - note.layout->items().data();
    const char* name = note.layout->field_name(note.item->field);
    for (FieldCount& f : fields_)
        if (f.item == item && f.finite == note.finite && (f.name == name || (f.name && name && !std::strcmp(f.name, name))) &&
            f.layout == layout) {
            f.count += note.count;
            return;
        }
    const Item& it = *note.item;
    const std::string value = note.integer ? std::to_string(note.ivalue) : value_text(note.rvalue);
    const std::string what = name ? std::string(name) : std::string("value");
    const std::string cols = std::to_string(note.col + 1) + "-" + std::to_string(note.col + static_cast<std::size_t>(it.w));
    const std::string desc = field_descriptor(it);
    std::string msg = "\"" + name_ + "\", record " + std::to_string(record) + ", columns " + cols + ": the " + what;
    if (note.finite)
        msg = "warning: " + msg + (name ? ", " + value + "," : " " + value) + " is too wide for its field " +
              desc + " and is written as asterisks";
    else
        msg += " is not a finite number and is written as \"" + value + "\" in its field " + desc;
    if (!name) msg += " (record layout " + layout + ")";
    msg += "; later values of this field that do not show are counted, not listed";
    std::fprintf(stderr, "%s\n", printable(msg).c_str());
    fields_.push_back({layout, item, name, note.finite, what + " (columns " + cols + ")", note.count});
}

void Unit::write(const Layout& layout, std::initializer_list<Arg> args) {
    write(layout, std::span<const Arg>(args.begin(), args.size()));
}

namespace {

// A value of item `it` at column `col` that did not show: an integer of an
// I field, else a real.
FieldNote field_note(const Layout& layout, const Item& it, std::size_t col, long long iv, double rv) {
    FieldNote n;
    n.layout = &layout;
    n.item = &it;
    n.col = col;
    n.integer = it.kind == Item::I;
    n.ivalue = iv;
    n.rvalue = rv;
    n.finite = n.integer || std::isfinite(rv);
    n.count = 1;
    return n;
}

// Walks a layout over the values of one write and hands every finished
// record to `put_record`, and every value that does not show as a number in
// its field (asterisks, "NaN", "Infinity") to `note` (a FieldNote of one
// value in the current record, without its record and target).
template <class Sink, class Note>
void emit_records(const Layout& layout, std::span<const Arg> args, Sink&& put_record, Note&& note) {
    const auto& items = layout.items();
    ValueCursor v(args);
    Line line(t_line);
    int scale = 0;
    std::size_t k = 0;
    auto end_record = [&] {
        put_record(line.s);
        line.s.clear();
        line.col = 0;
    };
    while (true) {
        if (k == items.size()) {
            end_record();
            if (v.done() || !layout.has_data()) return;
            k = static_cast<std::size_t>(layout.reversion_point());
            continue;
        }
        const Item& it = items[k];
        switch (it.kind) {
        case Item::I:
        case Item::F:
        case Item::E:
        case Item::A:
            for (int r = 0; r < it.rep; ++r) {
                if (v.done()) { put_record(line.s); return; }
                std::string& f = t_field;
                f.clear();
                bool shown = true;
                if (it.kind == Item::A) {
                    std::string_view t = v.is_text() ? v.text() : std::string_view();
                    if (it.w == 0) f.assign(t);
                    else if (static_cast<int>(t.size()) >= it.w) f.assign(t.substr(0, static_cast<std::size_t>(it.w)));
                    else { f.assign(static_cast<std::size_t>(it.w) - t.size(), ' '); f.append(t); }
                } else if (it.kind == Item::I) {
                    if (v.is_real()) throw std::logic_error("real value for I field in " + layout.text());
                    shown = format_int(f, v.as_int(), it.w, it.d);
                    if (!shown) note(field_note(layout, it, line.col, v.as_int(), 0.0));
                } else {
                    const double x = v.as_real();
                    shown = it.kind == Item::F ? format_fixed(f, x, it.w, it.d, scale)
                                               : format_exp(f, x, it.w, it.d, scale);
                    if (!shown) note(field_note(layout, it, line.col, 0, x));
                }
                line.put(f);
                v.next();
            }
            break;
        case Item::X:
        case Item::TR: line.col += static_cast<std::size_t>(it.w); break;
        case Item::T: line.col = it.w > 0 ? static_cast<std::size_t>(it.w - 1) : 0; break;
        case Item::TL: line.col = line.col > static_cast<std::size_t>(it.w) ? line.col - static_cast<std::size_t>(it.w) : 0; break;
        case Item::Slash: end_record(); break;
        case Item::Text: line.put(it.text); break;
        case Item::P: scale = it.w; break;
        default: break;
        }
        ++k;
    }
}

// The collection of the field notes of format_records on this thread
// (CaptureFieldNotes); null: not collected.
thread_local std::vector<FieldNote>* t_notes = nullptr;

}  // namespace

CaptureFieldNotes::CaptureFieldNotes(std::vector<FieldNote>& into) : previous_(t_notes) { t_notes = &into; }
CaptureFieldNotes::~CaptureFieldNotes() { t_notes = previous_; }

void Unit::write(const Layout& layout, std::span<const Arg> args) {
    emit_records(
        layout, args, [this](std::string_view rec) { put_record(rec); },
        [this](const FieldNote& n) { note_field(n, records_ + 1); });
}

void format_records(std::string& out, const Layout& layout, std::initializer_list<Arg> args) {
    emit_records(
        layout, std::span<const Arg>(args.begin(), args.size()),
        [&out](std::string_view rec) {
            out.append(rec);
            out.push_back('\n');
        },
        [&out](FieldNote&& note) {
            if (!t_notes) return;
            for (FieldNote& n : *t_notes)
                if (n.target == &out && n.layout == note.layout && n.item == note.item && n.finite == note.finite) {
                    ++n.count;
                    return;
                }
            note.record = static_cast<long>(std::count(out.begin(), out.end(), '\n'));
            note.target = &out;
            t_notes->push_back(std::move(note));
        });
}

void Unit::list(std::initializer_list<Arg> args) {
    std::string s;
    ValueCursor v(std::span<const Arg>(args.begin(), args.size()));
    bool first = true;
    while (!v.done()) {
        if (v.is_text()) {
            if (first) s.push_back(' ');
            s.append(v.text());
        } else if (v.is_real()) {
            if (first) s.push_back(' ');
            format_exp(s, v.as_real(), 25, 16, 1);
        } else {
            format_int(s, v.as_int(), 12, -1);
        }
        first = false;
        v.next();
    }
    if (args.size() == 0) s = " ";
    put_record(s);
}

// ---------------------------------------------------------------- reading

void Unit::load_if_needed() {
    if (!reading_ && lazy_read_) {
        lazy_read_ = false;
        open_read(name_);
    }
}

// The next record of the input buffer, without its line end ("\n" or "\r\n").
std::string_view Unit::take_record() {
    std::size_t e = ibuf_.find('\n', ipos_);
    if (e == std::string::npos) e = ibuf_.size();
    std::size_t n = e - ipos_;
    if (n > 0 && ibuf_[ipos_ + n - 1] == '\r') --n;
    std::string_view rec(ibuf_.data() + ipos_, n);
    ipos_ = e < ibuf_.size() ? e + 1 : e;
    ++recno_;
    last_record_ = rec;
    return rec;
}

long Unit::unread_records() const {
    long n = 0;
    std::size_t p = ipos_;
    while (p < ibuf_.size()) {
        std::size_t e = ibuf_.find('\n', p);
        if (e == std::string::npos) e = ibuf_.size();
        if (ibuf_.find_first_not_of(" \t\r", p) < e) ++n;
        p = e + 1;
    }
    return n;
}

std::string_view Unit::next_record(const Layout& layout) {
    // Reading input is a safe point at which a requested stop takes effect.
    check_interrupt();
    load_if_needed();
    // A file loaded in part (until its size can be checked against what
    // its counts need): its first records must lie within that part.
    if (in_fd_ >= 0 && ibuf_.find('\n', ipos_) == std::string::npos)
        input_error("\"" + name_ + "\", record " + std::to_string(recno_ + 1) + ": more than " +
                    byte_count(ibuf_.size()) + " of the file before the end of this record; its first records " +
                    "are short lines of counts" + line_end_note());
    if (!reading_ || ipos_ >= ibuf_.size()) {
        std::string msg = "\"" + name_ + "\": unexpected end of file after record " + std::to_string(recno_);
        if (!context_.empty()) msg += " while reading " + context_;
        msg += " (expected a record of layout " + layout.text() + ")";
        input_error(msg + note_for(recno_ + 1) + line_end_note());
    }
    return take_record();
}

namespace {

// `why`, when given, explains a field that reads as a number but cannot be
// used (a value that overflows to infinity).
[[noreturn]] void bad_field(const Unit& u, std::size_t c0, int w, std::string_view field, const Item& it,
                            const Layout& layout, const std::string& context, const char* why = nullptr) {
    const std::string desc = field_descriptor(it);
    std::string msg = "\"" + u.name() + "\", record " + std::to_string(u.record_no()) + ", columns " +
                      std::to_string(c0 + 1) + "-" + std::to_string(c0 + static_cast<std::size_t>(w)) + ": \"" +
                      printable(field) + "\" is not a valid number for " + desc + " (record layout " +
                      layout.text() + ")";
    if (!context.empty()) msg += " while reading " + context;
    if (why) msg += std::string(": ") + why;
    input_error(msg + u.note_for(u.record_no()) + u.line_end_note());
}

// A tab in the columns of a fixed-column record: the fields are taken by
// byte position, so a tab moves every field after it (an editor shows it as
// several blanks, the program counts one character).
[[noreturn]] void tab_in_record(const Unit& u, std::size_t col, const Layout& layout, const std::string& context) {
    std::string msg = "\"" + u.name() + "\", record " + std::to_string(u.record_no()) + ", column " +
                      std::to_string(col + 1) + ": a tab character in a fixed-column record (record layout " +
                      layout.text() + ")";
    if (!context.empty()) msg += " while reading " + context;
    input_error(msg + ": the fields are read by column, so the tab would shift the fields after it; "
                      "write blanks instead" + u.note_for(u.record_no()));
}

// Integer field: blanks ignored, all blank = 0.
bool parse_int(std::string_view f, long long& out) {
    long long v = 0;
    bool neg = false, any = false, sign = false;
    for (char c : f) {
        if (c == ' ') continue;
        if ((c == '+' || c == '-') && !any && !sign) { neg = c == '-'; sign = true; continue; }
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        any = true;
        if (v > 99999999999LL) return false;
    }
    if (sign && !any) return false;
    out = neg ? -v : v;
    return true;
}

// Real field: blanks ignored, all blank = 0; without a decimal point the
// last d digits are decimals; the exponent may be written E, D, or as a
// bare sign after the digits. A scale factor kP divides a value written
// without an exponent by 10^k, as the layout that wrote it multiplied it.
// `implied`, when given, tells whether the missing point changed the value:
// d > 0 and a digit other than 0.
bool parse_real(std::string_view f, int d, int scale, double& out, bool* implied = nullptr) {
    char buf[96];
    int n = 0;
    bool point = false, digits = false, expo = false;
    int i = 0;
    std::size_t len = f.size();
    char mant[80];
    int mn = 0;
    long exp_val = 0;
    bool exp_neg = false, exp_digits = false;
    for (std::size_t k = 0; k < len; ++k) {
        char c = f[k];
        if (c == ' ') continue;
        if (!expo) {
            if ((c == '+' || c == '-') && mn == 0 && !digits) { mant[mn++] = c; continue; }
            if (c >= '0' && c <= '9') { if (mn < 70) mant[mn++] = c; else return false; digits = true; continue; }
            if (c == '.' && !point) { mant[mn++] = c; point = true; continue; }
            if ((c == 'E' || c == 'e' || c == 'D' || c == 'd') && digits) { expo = true; continue; }
            if ((c == '+' || c == '-') && digits) { expo = true; exp_neg = c == '-'; i = 1; continue; }
            return false;
        } else {
            if ((c == '+' || c == '-') && !exp_digits && i == 0) { exp_neg = c == '-'; i = 1; continue; }
            if (c >= '0' && c <= '9') { exp_val = exp_val * 10 + (c - '0'); exp_digits = true; if (exp_val > 100000) return false; continue; }
            return false;
        }
    }
    if (!digits) {
        if (mn == 0 && !expo) { out = 0.0; return true; }
        return false;
    }
    if (expo && !exp_digits) return false;
    if (implied)
        *implied = !point && d > 0 &&
                   std::string_view(mant, static_cast<std::size_t>(mn)).find_first_of("123456789") != std::string_view::npos;
    long e10 = exp_neg ? -exp_val : exp_val;
    if (!point) e10 -= d;
    if (!expo) e10 -= scale;
    std::memcpy(buf, mant, static_cast<std::size_t>(mn));
    n = mn;
    n += std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), "e%ld", e10);
    buf[n] = 0;
    char* end = nullptr;
    out = std::strtod(buf, &end);
    return end == buf + n;
}

bool is_span(const Ref& x) { return x.kind == Ref::IntSpan || x.kind == Ref::RealSpan; }

// A read in progress: the destinations (ref r, element e of a span ref) and
// the record in hand with the column its next field starts at.
struct ReadCursor {
    std::initializer_list<Ref> refs;
    std::string_view rec;
    std::size_t col = 0;
    std::size_t clean = 0;  // columns [0, clean) of `rec` are known to hold no tab
    std::size_t r = 0, e = 0;

    bool done() const { return r >= refs.size(); }
    const Ref& ref() const { return refs.begin()[r]; }
    // Empty spans take no field.
    void skip_empty() {
        while (r < refs.size() && is_span(ref()) && ref().n == 0) ++r;
    }
    // The next element of a span, else the next destination.
    void advance() {
        if (!(is_span(ref()) && ++e < ref().n)) {
            ++r;
            e = 0;
        }
        skip_empty();
    }
};

// What a message about a bad field names: the file, the layout, what was
// being read.
struct FieldSource {
    Unit& unit;
    const Layout& layout;
    const std::string& context;
};

// Numbers and flags sit at fixed columns: no tab may stand in front of the
// last column of the field of width w at the cursor.
void check_no_tab(ReadCursor& c, int w, const FieldSource& src) {
    const std::size_t end = std::min(c.rec.size(), c.col + static_cast<std::size_t>(w));
    if (end > c.clean) {
        const std::size_t t = c.rec.find('\t', c.clean);
        if (t < end) tab_in_record(src.unit, t, src.layout, src.context);
        c.clean = end;
    }
}

// An A field: a flag takes its first column (a blank when the record ends
// before it), a text its columns padded with blanks to the width.
void store_text(const Ref& x, std::string_view field, int w, const Layout& layout) {
    if (x.kind == Ref::Char) *static_cast<char*>(x.p) = field.empty() ? ' ' : field[0];
    else if (x.kind == Ref::Str) {
        auto* s = static_cast<std::string*>(x.p);
        s->assign(field);
        s->append(static_cast<std::size_t>(w) - field.size(), ' ');
    } else {
        throw std::logic_error("A field read into a number in " + layout.text());
    }
}

// A real written without a decimal point in a field with decimals takes its
// last d digits as decimals: "20000" in an F15.5 field reads as 0.2. Stored
// files may rely on that, so the value stands; but a user who forgot the
// point would get a model a hundred thousand times too soft without a word,
// so the first such field of each kind of record and its columns is
// reported on standard error.
void warn_implied_decimals(const ReadCursor& c, const Item& it, std::string_view field, int w, double v,
                           const FieldSource& src) {
    if (src.unit.quiet()) return;
    const std::string columns = std::to_string(c.col + 1) + "-" + std::to_string(c.col + static_cast<std::size_t>(w));
    if (!src.unit.first_report(src.context + "|" + src.layout.text() + "|" + columns)) return;
    std::string record = "record " + std::to_string(src.unit.record_no());
    if (!src.context.empty()) record += " (" + src.context + ")";
    char read[32], meant[32];
    std::snprintf(read, sizeof read, "%.6g", v);
    std::snprintf(meant, sizeof meant, "%.6g", v * std::pow(10.0, it.d));
    std::fprintf(stderr,
                 "warning: \"%s\", %s, columns %s: \"%s\" has no decimal point, so the %s field takes its last %d "
                 "digits as decimals and reads %s (with a decimal point it would read %s); reported once for "
                 "these columns of this kind of record\n",
                 printable(src.unit.name()).c_str(), record.c_str(), columns.c_str(), printable(field).c_str(),
                 field_descriptor(it).c_str(), it.d, read, meant);
}

// A number field into an integer: an F or E field is cut to its whole part.
void store_int(const ReadCursor& c, const Item& it, std::string_view field, int w, int scale,
               const FieldSource& src) {
    long long v = 0;
    bool ok = it.kind == Item::I ? parse_int(field, v) : false;
    if (!ok && it.kind != Item::I) {
        double dv = 0;
        bool implied = false;
        ok = parse_real(field, it.d, scale, dv, &implied) && std::abs(dv) < 9.3e18;
        if (ok) v = static_cast<long long>(dv);
        if (ok && implied) warn_implied_decimals(c, it, field, w, dv, src);
    }
    if (!ok || v > 2147483647LL || v < -2147483648LL) bad_field(src.unit, c.col, w, field, it, src.layout, src.context);
    const int iv = static_cast<int>(v);
    const Ref& x = c.ref();
    if (x.kind == Ref::Int) *static_cast<int*>(x.p) = iv;
    else static_cast<int*>(x.p)[c.e] = iv;
}

// A number field into a real; a value that overflows to infinity is refused.
void store_real(const ReadCursor& c, const Item& it, std::string_view field, int w, int scale,
                const FieldSource& src) {
    double dv = 0;
    bool ok, implied = false;
    if (it.kind == Item::I) {
        long long iv = 0;
        ok = parse_int(field, iv);
        dv = static_cast<double>(iv);
    } else {
        ok = parse_real(field, it.d, scale, dv, &implied);
    }
    if (!ok) bad_field(src.unit, c.col, w, field, it, src.layout, src.context);
    if (!std::isfinite(dv))
        bad_field(src.unit, c.col, w, field, it, src.layout, src.context,
                  "the value is too large for a double-precision number (it would be infinite)");
    if (implied) warn_implied_decimals(c, it, field, w, dv, src);
    const Ref& x = c.ref();
    if (x.kind == Ref::Real) *static_cast<double*>(x.p) = dv;
    else static_cast<double*>(x.p)[c.e] = dv;
}

// One data field of item `it` at the cursor into the current destination;
// the cursor moves past it.
void read_field(ReadCursor& c, const Item& it, int scale, const FieldSource& src) {
    const Ref& x = c.ref();
    int w = it.w;
    if (it.kind == Item::A && w == 0)
        w = x.kind == Ref::Char ? 1 : static_cast<int>(c.rec.size() > c.col ? c.rec.size() - c.col : 0);
    std::string_view field;
    if (c.col < c.rec.size())
        field = c.rec.substr(c.col, std::min<std::size_t>(static_cast<std::size_t>(w), c.rec.size() - c.col));
    // Free text fields take their columns as they are.
    if (!(it.kind == Item::A && x.kind == Ref::Str)) check_no_tab(c, w, src);
    if (it.kind == Item::A) {
        store_text(x, field, w, src.layout);
    } else if (x.kind == Ref::Int || x.kind == Ref::IntSpan) {
        store_int(c, it, field, w, scale, src);
    } else if (x.kind == Ref::Real || x.kind == Ref::RealSpan) {
        store_real(c, it, field, w, scale, src);
    } else {
        // text destination for a numeric field: keep the raw text
        static_cast<std::string*>(x.p)->assign(field);
    }
    c.col += static_cast<std::size_t>(w);
    c.advance();
}

}  // namespace

void Unit::read(const Layout& layout, std::initializer_list<Ref> refs) {
    const auto& items = layout.items();
    ReadCursor c{refs, next_record(layout)};
    const FieldSource src{*this, layout, context_};
    c.skip_empty();
    if (c.done() && !layout.has_data()) return;
    int scale = 0;
    std::size_t k = 0;
    while (!c.done()) {
        if (k == items.size()) {
            if (!layout.has_data()) return;
            c.rec = next_record(layout);
            c.col = 0;
            c.clean = 0;
            k = static_cast<std::size_t>(layout.reversion_point());
            continue;
        }
        const Item& it = items[k];
        switch (it.kind) {
        case Item::I:
        case Item::F:
        case Item::E:
        case Item::A:
            for (int rr = 0; rr < it.rep && !c.done(); ++rr) read_field(c, it, scale, src);
            break;
        case Item::X:
        case Item::TR: c.col += static_cast<std::size_t>(it.w); break;
        case Item::T: c.col = it.w > 0 ? static_cast<std::size_t>(it.w - 1) : 0; break;
        case Item::TL: c.col = c.col > static_cast<std::size_t>(it.w) ? c.col - static_cast<std::size_t>(it.w) : 0; break;
        case Item::Slash:
            c.rec = next_record(layout);
            c.col = 0;
            break;
        case Item::Text: c.col += it.text.size(); break;
        case Item::P: scale = it.w; break;
        default: break;
        }
        ++k;
    }
}

// ---------------------------------------------------------------- units

Units::Units() : console_(std::make_unique<Unit>(-1, "console")) { console_->attach(STDOUT_FILENO); }

Units::~Units() { close_after_stop(); }

template <class Fn>
void Units::each(Fn&& fn) {
    for (auto& [n, u] : units_) fn(*u);
    for (auto& u : streams_) fn(*u);
    fn(*console_);
}

Unit& Units::open(int n, const std::string& name, Status status, const InputLimit& limit) {
    auto& slot = units_[n];
    std::vector<Unit::FieldCount> fields;
    if (slot) {
        // A unit opened again (the water-level table of every seepage pass):
        // the file it had is written out and closed first, checked.
        slot->close();
        fields = std::move(slot->fields_);
    }
    slot = std::make_unique<Unit>(n, name);
    slot->fields_ = std::move(fields);
    namespace fs = std::filesystem;
    std::error_code ec;
    switch (status) {
    case Status::Old:
        if (fs::is_directory(name, ec)) {
            std::string cwd = fs::current_path(ec).string();
            units_.erase(n);
            input_error("cannot open \"" + name + "\" (unit " + std::to_string(n) + ") in " + cwd +
                        ": it is a directory, not a file");
        }
        if (const std::string why = slot->open_read(name, kInputFirstPart); !why.empty()) {
            std::string cwd = fs::current_path(ec).string();
            units_.erase(n);
            input_error("cannot open \"" + name + "\" (unit " + std::to_string(n) + ") in " + cwd + ": " + why);
        }
        if (!limit.later) {
            try {
                slot->limit_input(limit);
            } catch (...) {
                units_.erase(n);
                throw;
            }
        }
        break;
    case Status::Unknown:
        if (fs::exists(name, ec)) {
            // Readable as it stands (loaded on the first read); writing starts it anew.
            slot->lazy_read_ = true;
        } else if (!slot->open_write(name, true)) {
            const int err = errno;
            units_.erase(n);
            cannot_create(name, n, err);
        }
        break;
    case Status::Replace:
        if (!slot->open_write(name, true)) {
            const int err = errno;
            units_.erase(n);
            cannot_create(name, n, err);
        }
        break;
    }
    return *slot;
}

Unit& Units::connect(int n, const std::string& name, Status status) {
    auto it = units_.find(n);
    if (it != units_.end() && it->second->name() == name) return *it->second;
    return open(n, name, status);
}

bool Units::is_open(int n) const { return units_.count(n) != 0; }

Unit& Units::operator[](int n) {
    auto it = units_.find(n);
    if (it != units_.end()) return *it->second;
    auto& slot = units_[n];
    slot = std::make_unique<Unit>(n, default_name(n));
    return *slot;
}

void Units::flush_all() {
    each([](Unit& u) { u.flush(); });
}

void Units::close_all() {
    // Everything is written out before anything is closed, so that a stop
    // for a failed write can still end the listing with its message.
    flush_all();
    Unit* first = nullptr;
    each([&first](Unit& u) {
        if (!u.close_quietly() && !u.is_console() && !first) first = &u;
    });
    if (first) first->raise_failure();
}

std::vector<std::string> Units::close_after_stop() noexcept {
    std::vector<std::string> failures;
    each([&failures](Unit& u) {
        u.close_quietly();
        if (u.failed() && !u.failure_reported_) {
            u.failure_reported_ = true;
            try {
                failures.push_back(u.failure_);
            } catch (...) {
            }
        }
    });
    return failures;
}

std::string Units::non_finite_summary() const {
    long values = 0;
    std::string fields;
    int listed = 0, more = 0;
    auto add = [&](const Unit& u) {
        for (const Unit::FieldCount& f : u.fields_) {
            if (f.finite) continue;
            values += f.count;
            if (listed == 8) {
                ++more;
                continue;
            }
            fields += std::string(listed++ ? "; " : "") + "\"" + u.name() + "\" " + f.what + ": " +
                      std::to_string(f.count) + (f.count == 1 ? " value" : " values");
        }
    };
    for (const auto& [n, u] : units_) add(*u);
    for (const auto& u : streams_) add(*u);
    if (values == 0) return {};
    if (more) fields += "; and " + std::to_string(more) + " more fields";
    return "the run wrote " + std::to_string(values) + (values == 1 ? " value" : " values") +
           " that are not finite numbers (\"NaN\", \"Infinity\") into its result files: " + fields +
           "; these results are lost (a load, strength, modulus or coordinate of the model is likely too large "
           "for the arithmetic)";
}

Unit& Units::open_stream(const std::string& name) {
    constexpr std::size_t kStreamFlushSize = 16 * 1024;
    errno = 0;
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) throw RunStop("cannot create \"" + name + "\": " + std::strerror(errno), 2);
    auto u = std::make_unique<Unit>(0, name);
    u->append_on_flush(kStreamFlushSize);
    if (std::fclose(f) != 0) {
        u->fail(errno);
        u->raise_failure();
    }
    streams_.push_back(std::move(u));
    return *streams_.back();
}

}  // namespace geo::rec
