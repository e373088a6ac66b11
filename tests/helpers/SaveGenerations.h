#pragma once

// What the writers of the crash tests save, generation by generation. The writers and the tests
// share these recipes, so that a test can rebuild the exact bytes every generation must have:
// with "Default-None" an account file is a pure function of its content.

#include "core/storage/AccountFile.h"
#include "core/storage/Crc32.h"
#include "core/tree/AttachmentStore.h"
#include "core/tree/RecordModel.h"
#include "core/tree/Tree.h"

#include <QByteArray>
#include <QDateTime>

namespace kvcrash {

inline constexpr char kPassword[] = "pw";
inline constexpr char kMethod[] = "Default-None";

// ---- kv-account-writer: a payload of numbered lines --------------------------------------

inline kv::TAccountFileContent WriterContent(int round) {
    QByteArray body = "generation " + QByteArray::number(round) + "\r";
    // Sizes vary so that some saves take long enough to be interrupted mid-way.
    const int lines = 200 + (round * 7919) % 20000;
    for (int i = 0; i < lines; ++i)
        body += "1##2##record " + QByteArray::number(i * round) + "##secret" + QByteArray::number(i) + "\r";
    kv::TAccountFileContent content;
    content.Password = kPassword;
    content.Payload = kv::CheckValueText(kv::Crc32(body)) + body;
    content.Method = QString::fromLatin1(kMethod);
    return content;
}

// ---- kv-tree-saver and korvex-cli: a record tree with an attached file ---------------------

inline constexpr char kStatePath[] = "Web/State";
inline constexpr char kScanName[] = "scan.bin";
inline constexpr char kScanId[] = "S01";
inline constexpr int kRecords = 200;

// The attached file's bytes in one generation: 8 KiB that compress poorly.
inline QByteArray ScanContent(int generation) {
    QByteArray content(8 * 1024, Qt::Uninitialized);
    std::uint32_t state = 2166136261u ^ std::uint32_t(generation);
    for (char& byte : content) {
        state = state * 1664525u + 1013904223u;
        byte = char(state >> 24);
    }
    return content;
}

// Turns the tree into generation `generation`: the State record names it and carries a note
// whose length varies, and the attached file gets new bytes.
inline void ApplyTreeGeneration(kv::TKVTree& tree, const kv::TStoreKey& key, int generation) {
    const kv::TNodeId state = tree.FindPath(kStatePath);
    tree.SetFieldValue(state, 0, "generation " + QByteArray::number(generation));
    tree.SetFieldValue(state, 3, QByteArray((generation * 37) % 5000, char('a' + generation % 26)));
    kv::ReplaceAttachment(tree.Attachments(), key, kScanName, kScanId, kScanName, ScanContent(generation));
}

inline int TreeGeneration(const kv::TKVTree& tree) {
    const kv::TNodeId state = tree.FindPath(kStatePath);
    return state == kv::kNoNode ? -1 : tree.FieldValue(state, 0).mid(11).toInt();
}

// Generation `generation` of the tree, built from nothing: a group of `records` records in
// three folders, the State record and a record with the attached file. Every value that a load
// would fill in (dates, auto-fill) is set, so a loaded tree saves to the same bytes.
inline void BuildTreeGeneration(kv::TKVTree& tree, const kv::TStoreKey& key, int generation, int records = kRecords) {
    using namespace kv;
    tree.Clear();
    TAutoFillOptions autoFill;
    autoFill.AutoFillType = aftURL;
    autoFill.Mask = "https://example.org/*";
    autoFill.Script = "%Login%{Tab}%Password%{Enter}";
    TPasswordEntry group;
    group.Kind = nkGroup;
    group.Name = "Web";
    group.Fields[0] = "Login";
    group.Fields[1] = "Password";
    group.Fields[2] = "File";
    group.Fields[3] = "Notes";
    group.FieldTypes = {ftLogin, ftPassword, ftFile, ftText};
    group.LastChanged = 46000.25;
    group.AutoFill = autoFill;
    const TNodeId web = tree.InsertNode(kNoNode, -1, group);
    TNodeId folders[3];
    for (int f = 0; f < 3; ++f) {
        TPasswordEntry folder;
        folder.Kind = nkFolder;
        folder.Name = "Folder " + QByteArray::number(f);
        folders[f] = tree.InsertNode(web, -1, folder);
    }
    TPasswordEntry record;
    record.Kind = nkRecord;
    record.LastChanged = 46001.5;
    record.AutoFill = autoFill;
    for (int r = 0; r < records; ++r) {
        record.Name = "Site " + QByteArray::number(r);
        record.Fields[0] = "user" + QByteArray::number(r * 7) + "@example.org";
        record.Fields[1] = "pass-" + QByteArray::number(r * 7919 % 100003);
        tree.InsertNode(folders[r % 3], -1, record);
    }
    record.Name = "Scan";
    record.Fields[0] = "scanner";
    record.Fields[1].clear();
    record.Fields[2] = MakeAttachmentValue(kScanName, kScanId);
    tree.InsertNode(folders[0], -1, record);
    record.Name = "State";
    record.Fields[2].clear();
    tree.InsertNode(web, -1, record);
    tree.AddTrash(web, "Trash");
    ApplyTreeGeneration(tree, key, generation);
}

// The clock of the tree saver at the save of `generation`: one second per generation, so that
// every save makes a backup of its own name.
inline QDateTime SaveTime(int generation) {
    return QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(generation);
}

} // namespace kvcrash
