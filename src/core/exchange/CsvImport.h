#pragma once

#include "core/tree/AttachmentStore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

namespace kv {

class TKVTree;

// What an import of a CSV file did.
struct TCsvImportResult {
    bool Imported = false;
    // The messages to show ("Global" language keys), in order; empty for a file whose shape is
    // refused without a word, or after an import.
    QStringList ErrorKeys;
    // The attachment store could not be opened or sealed: the reason.
    QString StoreError;
    int Groups = 0;
    int Folders = 0;
    int Records = 0;
    int Files = 0;
};

// The largest CSV file an import reads; the reading takes a few times its size in memory.
inline constexpr qint64 kMaxCsvImportFileSize = qint64{128} << 20;

// Reads an opened CSV file into `data`; false (nothing read) for a file larger than
// kMaxCsvImportFileSize, which is refused with "msgImportCSVTooLarge".
bool ReadCsvImportFile(QIODevice& file, QByteArray& data);

// Adds every group of the CSV file `data` (the layout the export writes) to `tree`, with its
// folders, records and attached files (stored under fresh attachment ids through `key`). Each
// group gets a trash named `trashName`; a group named like an existing top-level item gets
// " (n)" appended. A file that does not end with its whole file section (cut off) is refused, as
// is a group or record with more than twenty fields. All or nothing: on any refusal the tree and its store are as they
// were. The caller saves the account after an import. `newId` makes attachment ids (tests).
TCsvImportResult ImportCsv(TKVTree& tree, const TStoreKey& key, const QByteArray& data, const QByteArray& trashName,
                           const std::function<QByteArray()>& newId = {});

} // namespace kv
