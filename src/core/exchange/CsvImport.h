#pragma once

#include "core/tree/AttachmentStore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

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

// Adds every group of the CSV file `data` (the layout the export writes) to `tree`, with its
// folders, records and attached files (stored under fresh attachment ids through `key`). Each
// group gets a trash named `trashName`; a group named like an existing top-level item gets
// " (n)" appended. All or nothing: on any refusal the tree and its store are as they were. The
// caller saves the account after an import. `newId` makes attachment ids (tests).
TCsvImportResult ImportCsv(TKVTree& tree, const TStoreKey& key, const QByteArray& data, const QByteArray& trashName,
                           const std::function<QByteArray()>& newId = {});

} // namespace kv
