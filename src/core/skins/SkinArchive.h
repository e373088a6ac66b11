#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace kv {

// A skin archive: a standard ZIP file whose entries are the pictures of a skin. The archive is
// outside input, so what it may make the reader allocate is capped before anything is unpacked:
// the file's size, the number of entries and each entry's unpacked size. An entry that unpacks
// to more than it declared is refused as well.
class TSkinArchive {
public:
    static constexpr qint64 kMaxArchiveBytes = 16 * 1024 * 1024;
    static constexpr int kMaxEntries = 2048;
    static constexpr qint64 kMaxEntryBytes = 4 * 1024 * 1024;

    // Reads the archive from its bytes; nullopt when they are not a ZIP archive within the caps.
    static std::optional<TSkinArchive> FromBytes(QByteArray bytes);
    // Reads the archive file; nullopt when it cannot be read or is not an archive within the caps.
    static std::optional<TSkinArchive> FromFile(const QString& path);

    TSkinArchive(TSkinArchive&&) noexcept;
    TSkinArchive& operator=(TSkinArchive&&) noexcept;
    ~TSkinArchive();

    // Entry names in the archive's order (folders included, as stored).
    const QStringList& EntryNames() const { return FNames; }
    // True when an entry has exactly this name, compared with regard to case.
    bool HasEntryExactly(const QString& name) const;
    // The index of the first entry of this name compared without regard to case, or -1.
    int FindEntryNoCase(const QString& name) const;
    // The unpacked bytes of an entry; nullopt when it cannot be unpacked within the caps.
    std::optional<QByteArray> ReadEntry(int index) const;
    // The entry of this name (without regard to case), unpacked.
    std::optional<QByteArray> ReadEntryNoCase(const QString& name) const {
        const int index = FindEntryNoCase(name);
        return index < 0 ? std::nullopt : ReadEntry(index);
    }

private:
    struct TState;
    explicit TSkinArchive(std::unique_ptr<TState> state, QStringList names);

    std::unique_ptr<TState> FState;
    QStringList FNames;
};

} // namespace kv
