/*
 * Opens a skin ZIP archive with libzip from an in-memory copy of its bytes, then reads its entries
 * within the caps the class declares. FromFile reads the file and passes its bytes to FromBytes.
 * FromBytes opens the archive, records every entry name once and wraps the buffer and handle in a
 * TState that the object owns. The name lookups search that list, and ReadEntry unpacks one entry
 * by index through the archive handle kept in the state.
 */
#include "core/skins/SkinArchive.h"

#include <QFile>

#include <zip.h>

namespace kv {

// Holds the buffer and the libzip handle together. A moved-from TSkinArchive has a null state and
// closes nothing, and the handle is discarded when the one owning state is destroyed.
struct TSkinArchive::TState {
    // libzip reads from this buffer; it must outlive the archive handle.
    QByteArray Bytes;
    zip_t* Archive = nullptr;

    // Closes the read-only archive without writing anything back.
    ~TState() {
        if (Archive)
            zip_discard(Archive);
    }
};

TSkinArchive::TSkinArchive(std::unique_ptr<TState> state, QStringList names)
    : FState(std::move(state)), FNames(std::move(names)) {}

TSkinArchive::TSkinArchive(TSkinArchive&&) noexcept = default;
TSkinArchive& TSkinArchive::operator=(TSkinArchive&&) noexcept = default;
TSkinArchive::~TSkinArchive() = default;

std::optional<TSkinArchive> TSkinArchive::FromBytes(QByteArray bytes) {
    // Empty input and input over 16 MiB are refused before libzip sees them.
    if (bytes.isEmpty() || bytes.size() > kMaxArchiveBytes)
        return std::nullopt;
    auto state = std::make_unique<TState>();
    state->Bytes = std::move(bytes);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(state->Bytes.constData(), zip_uint64_t(state->Bytes.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return std::nullopt;
    }
    // The central directory is checked against the file's size and the local headers.
    state->Archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    zip_error_fini(&error);
    if (!state->Archive) {
        // A source that failed to open was not taken over by an archive, so it is freed here.
        zip_source_free(source);
        return std::nullopt;
    }
    const zip_int64_t count = zip_get_num_entries(state->Archive, 0);
    // Returning here destroys the state, and its destructor discards the archive that is already
    // open.
    if (count < 0 || count > kMaxEntries)
        return std::nullopt;
    QStringList names;
    names.reserve(int(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(state->Archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        // A name libzip cannot give is kept as an empty text, so each index in FNames stays equal
        // to its entry index in the archive.
        names.append(name ? QString::fromUtf8(name) : QString());
    }
    return TSkinArchive(std::move(state), std::move(names));
}

std::optional<TSkinArchive> TSkinArchive::FromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxArchiveBytes)
        return std::nullopt;
    return FromBytes(file.readAll());
}

bool TSkinArchive::HasEntryExactly(const QString& name) const {
    return FNames.contains(name, Qt::CaseSensitive);
}

int TSkinArchive::FindEntryNoCase(const QString& name) const {
    // A linear scan, so when names differ only in case the first one in archive order wins.
    for (int i = 0; i < FNames.size(); ++i)
        if (FNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::optional<QByteArray> TSkinArchive::ReadEntry(int index) const {
    if (index < 0 || index >= FNames.size())
        return std::nullopt;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The declared size is checked before anything is allocated, so an entry that claims more than
    // 4 MiB is refused without being read.
    if (zip_stat_index(FState->Archive, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        stat.size > zip_uint64_t(kMaxEntryBytes))
        return std::nullopt;
    zip_file_t* entry = zip_fopen_index(FState->Archive, zip_uint64_t(index), 0);
    if (!entry)
        return std::nullopt;
    // One byte more than declared shows an entry that unpacks to more than its header says.
    QByteArray data(qsizetype(stat.size) + 1, Qt::Uninitialized);
    qsizetype total = 0;
    bool failed = false;
    // zip_fread may return fewer bytes than asked, so the loop reads until the buffer is full, the
    // data ends (0) or an error occurs. An entry that declares 100 bytes gets a 101-byte buffer;
    // if it yields 101, total differs from 100 and the entry is refused.
    while (total < data.size()) {
        const zip_int64_t read = zip_fread(entry, data.data() + total, zip_uint64_t(data.size() - total));
        if (read < 0) {
            failed = true;
            break;
        }
        if (read == 0)
            break;
        total += qsizetype(read);
    }
    zip_fclose(entry);
    if (failed || total != qsizetype(stat.size))
        return std::nullopt;
    // Drops the spare byte, which was never filled when the sizes agreed.
    data.truncate(total);
    return data;
}

} // namespace kv
