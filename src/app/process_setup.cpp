/*
 * Checks the process before a run starts. Any command-line argument gets a refusal text that
 * quotes the first few arguments and gives the usage line. Each closed descriptor among 0, 1 and 2
 * is filled with "/dev/null" opened read-only, so the run's first files cannot take those numbers.
 */
#include "app/process_setup.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "io/units.hpp"

namespace geo {

std::string argument_refusal(int argc, const char* const* argv) {
    if (argc <= 1) return {};
    // At most three arguments are quoted: with five arguments the text shows the first three and
    // then "and 2 more".
    constexpr int kShown = 3;
    std::string given;
    for (int i = 1; i < argc && i <= kShown; ++i)
        given += std::string(i > 1 ? " " : "") + "\"" + rec::printable(std::string_view(argv[i])) + "\"";
    if (argc - 1 > kShown) given += " and " + std::to_string(argc - 1 - kShown) + " more";
    return "fem2d takes no arguments (given: " + given + "); nothing was read or written\n"
           "usage: fem2d   (run in the folder that holds the model file \"2dyouso.dat\" and the side files its "
           "analysis reads; the results are written into that folder; README.md and docs/model-file.md of the "
           "source tree describe the program and the model file)";
}

bool hold_closed_standard_streams(std::string& reason) {
    for (int fd = 0; fd <= 2; ++fd) {
        // A descriptor that is open, or whose check failed for a reason other than EBADF, is left
        // alone; only a closed one is filled.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lower descriptors are open by now, so the new one is `fd`.
        const int held = ::open("/dev/null", O_RDONLY);
        if (held < 0) {
            reason = "standard " + std::string(fd == 0 ? "input" : fd == 1 ? "output" : "error") +
                     " is closed, and \"/dev/null\" cannot be opened to hold its place (a file of the run would "
                     "take it): " + std::strerror(errno);
            return false;
        }
        // If open returned another number, dup2 puts the hold on fd and the extra descriptor is
        // closed.
        if (held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
    return true;
}

}  // namespace geo
