#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace kv {

// Writes a file so that it is either complete or absent: the bytes go to a new temporary file
// (mode 0600, created exclusively) in the target's folder, are flushed to disk, and only then
// take the target's name; the folder is flushed after the rename. A crash at any moment leaves
// the previous file or the new one, never a mix. The destructor removes an unfinished
// temporary file. The temporary file carries an advisory write lock (fcntl F_OFD_SETLK) from
// its creation until its descriptor is closed, so that RemoveAbandonedTempFiles can tell a
// write in progress from the leftover of a killed one.
class TAtomicFile {
public:
    TAtomicFile() = default;
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // Creates the temporary file for `target`; false with ErrorText() set when it cannot.
    bool Create(const QString& target);
    bool Write(const QByteArray& bytes);
    // Flushes the data to disk.
    bool Sync();
    // Syncs, then renames over the target (replacing it) and flushes the folder.
    bool Commit();
    // Syncs, then gives the target's name only when no file has it yet; false when taken.
    bool CommitNoReplace();
    // Removes the temporary file.
    void Abort();

    // The temporary file's descriptor, so a caller can lock it before it takes the name;
    // Release() hands ownership of the descriptor to the caller after Commit().
    int Fd() const { return FFd; }
    int Release();

    const QString& Target() const { return FTarget; }
    const QString& ErrorText() const { return FError; }

private:
    bool Fail(const QString& what);

    int FFd = -1;
    QString FTarget;
    QByteArray FTempPath;
    bool FCommitted = false;
    QString FError;
};

// Removes what killed writes of `target` left behind: the regular files in its folder named
// exactly "<target's file name>.tmp-" followed by six characters of mkostemp's alphabet
// (letters and digits) on which no open file description holds a lock. Files of live writers,
// other names and other folders are left alone; so is everything when the file system cannot
// report locks. Call it only after a successful write of `target`.
void RemoveAbandonedTempFiles(const QString& target);

// The same for every target in `folder` whose file name `isTarget` accepts.
void RemoveAbandonedTempFiles(const QString& folder, const std::function<bool(const QString& fileName)>& isTarget);

// Flushes a folder's entries (new names, renames) to disk.
void SyncFolder(const QString& folder);

// Writes `bytes` to `path` atomically as above. False with `error` set on failure, in which
// case the previous file is untouched.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace kv
