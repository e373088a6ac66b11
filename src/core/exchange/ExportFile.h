#pragma once

#include "core/util/AtomicFile.h"

#include <QByteArray>
#include <QString>

namespace kv {

// Where an export's bytes go.
class TExportOutput {
public:
    virtual ~TExportOutput() = default;
    virtual void Write(const QByteArray& bytes) = 0;
};

// An exported file. It holds secrets in the clear, so it is private from its first byte: the
// bytes go to a new file of mode 0600 beside the target, which takes the target's name only when
// everything is written (replacing an existing file, whose mode is not taken over). Writes are
// collected in a buffer that is wiped after every flush; an export that is not committed leaves
// no file behind.
class TExportFile : public TExportOutput {
public:
    TExportFile() = default;
    ~TExportFile() override;
    TExportFile(const TExportFile&) = delete;
    TExportFile& operator=(const TExportFile&) = delete;

    // False with Error() set to "Can't create file " + path when the file cannot be made.
    bool Open(const QString& path);
    void Write(const QByteArray& bytes) override;
    // Writes the rest and gives the file its name; false with Error() set when it failed.
    bool Commit();
    // Drops the unfinished file.
    void Abort();

    const QString& Error() const { return FError; }

private:
    bool Flush();

    TAtomicFile FFile;
    QByteArray FBuffer;
    bool FOpen = false;
    bool FFailed = false;
    QString FError;
};

} // namespace kv
