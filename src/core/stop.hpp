// One way to end a run from anywhere: throw RunStop. The main program catches
// it, flushes every open unit and exits with the status it carries. The
// routine that stops writes its own message (to the listing or the console)
// before throwing; `message`, when not empty, is printed on standard error
// by the main program (used for input errors that name file, record, field).
#pragma once
#include <stdexcept>
#include <string>

namespace geo {

class RunStop : public std::runtime_error {
public:
    explicit RunStop(std::string message = {}, int status = 1)
        : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }
private:
    int status_;
};

// Bad input: a clear message naming the file, the record and what is wrong.
[[noreturn]] inline void input_error(const std::string& message) { throw RunStop(message, 2); }

}  // namespace geo
