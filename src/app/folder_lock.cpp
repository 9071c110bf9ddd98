#include "app/folder_lock.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "core/stop.hpp"

namespace geo {

namespace {

struct flock whole_file_write_lock() {
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = 0;
    l.l_len = 0;  // to the end of the file, however long
    return l;
}

// Whether `fd` is still the file that the lock file's name stands for: the
// run that held it removes it before it lets the lock go, so a run that
// opened it before that may lock a file nobody else will see.
bool still_named(int fd) {
    struct stat open_file {}, named {};
    return ::fstat(fd, &open_file) == 0 && ::stat(kFolderLockFile, &named) == 0 &&
           open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

// `holder`: the process that holds the lock, 0 when the system does not say.
[[noreturn]] void folder_in_use(pid_t holder) {
    std::error_code ec;
    const std::string folder = std::filesystem::current_path(ec).string();
    const std::string run = holder > 0 ? "another run (process " + std::to_string(holder) + ")" : "another run";
    throw RunStop("the folder " + folder + " is in use by " + run + ", which writes its result files there (it holds \"" +
                      kFolderLockFile + "\"): this run stops before reading or writing anything; wait until that run "
                      "has ended, or run this model in a folder of its own",
                  1);
}

}  // namespace

void FolderLock::acquire() {
    // A few attempts: a run may let the lock go (and remove its file) between
    // this run's open and its lock.
    constexpr int kAttempts = 8;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int fd = ::open(kFolderLockFile, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return;  // the folder cannot take the file: no lock
        struct flock lock = whole_file_write_lock();
        if (::fcntl(fd, F_SETLK, &lock) == 0) {
            if (still_named(fd)) {
                fd_ = fd;
                return;
            }
            ::close(fd);
            continue;
        }
        if (errno != EACCES && errno != EAGAIN) {
            ::close(fd);  // a file system without locks
            return;
        }
        struct flock held = whole_file_write_lock();
        const bool told = ::fcntl(fd, F_GETLK, &held) == 0;
        ::close(fd);
        if (told && held.l_type == F_UNLCK) continue;
        folder_in_use(told ? held.l_pid : 0);
    }
    folder_in_use(0);
}

void FolderLock::release() noexcept {
    if (fd_ < 0) return;
    // Removed while still locked: a run that opened it in the meantime finds
    // it gone and locks a new one (acquire).
    ::unlink(kFolderLockFile);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace geo
