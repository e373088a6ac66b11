#pragma once

#include <QString>

#include <functional>

namespace kv {

// How the program holds the open account's file while a session runs.
enum class TLockMode {
    lmNone = 0,      // no lock
    lmDenyWrite = 1, // others may read: a shared (read) lock
    lmExclusive = 2, // nobody else may open it: a write lock
};

// How a file can be opened now, as another copy of the program would see it.
enum TAccessState {
    asFree = 0,            // nobody holds it (or it does not exist)
    asReadOnlyInUse = 1,   // another holder allows reading: open read-only
    asLockedElsewhere = 2, // locked exclusively elsewhere: cannot be opened
    asReadOnlyMedium = 3,  // the file, its folder or its mount is read-only: open read-only
};

// An open file description that may carry an advisory lock (fcntl F_OFD_SETLK). Locks of
// this kind belong to the description, not the process, so two descriptions in one process
// conflict like two processes do. Closing the description releases its lock.
class TFileLock {
public:
    TFileLock() = default;
    explicit TFileLock(int fd) : FFd(fd) {}
    ~TFileLock();
    TFileLock(TFileLock&& other) noexcept;
    TFileLock& operator=(TFileLock&& other) noexcept;
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    // Opens `path` and takes the lock of `mode` without waiting; the lock is on the file the path
    // names afterwards, not on one a save just replaced. False when the file cannot be opened or
    // another description holds a conflicting lock. A file system that refuses locks
    // (ENOLCK, EINVAL) counts as locked, with one warning through ReportLockWarning.
    bool Acquire(const QString& path, TLockMode mode);

    // Takes the lock of `mode` on an already open descriptor that this object then owns.
    bool AcquireOn(int fd, TLockMode mode);

    void Release();
    bool IsHeld() const { return FFd >= 0; }
    int Fd() const { return FFd; }

private:
    int FFd = -1;
};

// The access state of `path` seen from a fresh open: every lock counts, this process's own too.
TAccessState AccountFileAccessState(const QString& path);

// True when a description other than `ownFd` (which may be -1) holds a lock on `path`, so a
// writer must leave the file alone.
bool IsLockedByOthers(const QString& path, int ownFd);

// True when `fd` and `path` name the same file (device and inode).
bool IsSameFile(int fd, const QString& path);
// True when two paths name the same file: the same absolute path, or two existing names of one
// file (device and inode: links, "..", another spelling).
bool IsSameFile(const QString& first, const QString& second);

// Where warnings of the lock layer go (a file system that refuses locks is reported once).
void SetLockWarningHandler(std::function<void(const QString&)> handler);

} // namespace kv
