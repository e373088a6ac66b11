#pragma once

#include <QByteArray>
#include <QString>

namespace kv {

// Writes a file so that it is either complete or absent: the bytes go to a new temporary file
// (mode 0600, created exclusively) in the target's folder, are flushed to disk, and only then
// take the target's name; the folder is flushed after the rename. A crash at any moment leaves
// the previous file or the new one, never a mix. The destructor removes an unfinished
// temporary file.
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
    void SyncFolder();

    int FFd = -1;
    QString FTarget;
    QByteArray FTempPath;
    bool FCommitted = false;
    QString FError;
};

// Writes `bytes` to `path` atomically as above. False with `error` set on failure, in which
// case the previous file is untouched.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace kv
