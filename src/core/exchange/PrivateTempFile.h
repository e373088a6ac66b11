#pragma once

#include <QString>

namespace kv {

// A new, empty file of mode 0600 beside a target, for a writer that opens its output by name
// (the PDF printer): the writer fills it while nobody else may read it, and Commit() gives it the
// target's name, replacing an existing file. A file that is not committed is removed.
class TPrivateTempFile {
public:
    TPrivateTempFile() = default;
    ~TPrivateTempFile();
    TPrivateTempFile(const TPrivateTempFile&) = delete;
    TPrivateTempFile& operator=(const TPrivateTempFile&) = delete;

    // False with Error() set to "Can't create file " + target when it cannot be made.
    bool Create(const QString& target);
    const QString& Path() const { return FPath; }
    // Makes the file private again (a writer may have made it anew) and renames it over the
    // target; false with Error() set when it failed.
    bool Commit();
    void Remove();
    const QString& Error() const { return FError; }

private:
    QString FTarget;
    QString FPath;
    QString FError;
};

} // namespace kv
