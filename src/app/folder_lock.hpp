// One run per folder. Two runs in one folder write the same result files:
// the histories get every row twice and the listing is cut by the other
// run's start. So a run takes an advisory lock (fcntl, a write lock on the
// whole file) on the file ".fem2d.lock" of the working directory before it
// reads or writes anything else, and a second run that finds the lock held
// stops at once, naming the folder and the process of the run that holds
// it.
//
// The lock belongs to the kernel: it goes with its process however the
// process ends (a crash, a kill, a second Ctrl-C). A lock file left behind
// by such an end is only a file; the next run locks it as it finds it. A
// run that ends normally or through the stop path removes the file (while
// it still holds the lock) once all its files are written out; a run that
// locked a file which its holder removed in the meantime locks the new one
// instead.
//
// A folder in which the lock file cannot be created or locked (a folder the
// user may not write, a file system without locks) is not locked: the run
// goes on as it would without the lock, and a result file that cannot be
// created stops it with the usual message.
#pragma once

namespace geo {

class FolderLock {
public:
    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock() { release(); }

    // Takes the lock of the working directory; stops the run (RunStop,
    // status 1) when another run holds it.
    void acquire();
    // Removes the lock file and lets the lock go (nothing when not held).
    void release() noexcept;

private:
    int fd_ = -1;
};

// The name of the lock file in the working directory.
inline constexpr const char* kFolderLockFile = ".fem2d.lock";

}  // namespace geo
