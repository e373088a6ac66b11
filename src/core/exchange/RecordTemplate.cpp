/*
 * Loads a record template card into the tree and removes one again. LoadTemplate reads the card
 * file, accepts only the default method and turns reader and store exceptions into an error key or
 * store text. AddTemplateRecord stores the record's attached contents under fresh ids in one batch
 * and commits it before touching the tree. It then adds the record to a matching template group or
 * to a new one. RemoveTemplateRecord deletes the record's attachments and then the record.
 */
#include "core/exchange/RecordTemplate.h"

#include "core/exchange/PassCardFormat.h"
#include "core/exchange/PassCardReader.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StorageError.h"
#include "core/tree/RecordModel.h"

namespace kv {
namespace {

bool SameFields(const TKVTree& tree, TNodeId group, const TPasswordEntry& definition) {
    const TGroupFields& fields = tree.GroupFields(group);
    // Names and types must both match exactly, position for position.
    return fields.Names == definition.Fields && fields.Types == definition.FieldTypes;
}

} // namespace

TTemplateLoad LoadTemplate(TKVTree& tree, const TStoreKey& key, TPluginHost& plugins, const QString& fileName,
                           const QByteArray& templatePassword, const QByteArray& trashName,
                           const std::function<QByteArray()>& newId) {
    TTemplateLoad load;
    try {
        const TPassCard card = ReadPassCardFile(plugins, fileName, templatePassword);
        // Templates are written without an encryption plug-in.
        if (!IsDefaultNoneMethod(card.Method)) {
            load.ErrorKey = QStringLiteral("strPasscardLoadError");
            return load;
        }
        return AddTemplateRecord(tree, key, card, trashName, newId);
    } catch (const EPassCardError& error) {
        load.ErrorKey = error.Key;
        load.WrongPassword = error.WrongPassword;
    } catch (const EStorageError& error) {
        load.StoreError = QString::fromUtf8(error.what());
    }
    return load;
}

TTemplateLoad AddTemplateRecord(TKVTree& tree, const TStoreKey& key, const TPassCard& card, const QByteArray& trashName,
                                const std::function<QByteArray()>& newId) {
    TTemplateLoad load;
    // Only a record card whose carried item is a record can become a template.
    if (card.Kind != nkRecord || card.Items.empty() || card.Items.front().Entry.Kind != nkRecord) {
        load.ErrorKey = QStringLiteral("msgLoadTemplateError");
        return load;
    }
    TPasswordEntry record = card.Items.front().Entry;
    // The contents of the record's files, in the order the card lists them.
    const std::vector<int> files = CardFileFields(card.Group, record.Fields);
    QList<QByteArray> ids;
    if (!files.empty()) {
        try {
            TAttachmentBatch batch(tree.Attachments(), key);
            // Stops at the shorter of the file list and the content list; each content goes to the
            // file at the same position.
            for (std::size_t n = 0; n < files.size() && qsizetype(n) < card.Contents.size(); ++n) {
                const TAttachmentRef ref = SplitAttachmentValue(record.Fields[std::size_t(files[n])]);
                // A value that does not parse as a reference is used whole as the file name.
                const QByteArray name = ref.Valid ? ref.FileName : record.Fields[std::size_t(files[n])];
                const QByteArray id = batch.AddUnderFreshId(name, card.Contents[qsizetype(n)], newId);
                record.Fields[std::size_t(files[n])] = MakeAttachmentValue(name, id);
            }
            // The tree is untouched until the commit succeeds; on any failure the copy is wiped
            // and no record is added.
            batch.Commit();
        } catch (const std::exception& error) {
            load.StoreError = QString::fromUtf8(error.what());
            record.WipeSecrets();
            return load;
        }
    }

    // The first template group with the template's fields, else a new one after the last group.
    for (const TNodeId top : tree.Children(kNoNode))
        if (tree.Kind(top) == nkGroup && tree.Name(top).contains(kTemplateGroupName) &&
            SameFields(tree, top, card.Group)) {
            load.Group = top;
            break;
        }
    if (load.Group == kNoNode) {
        // A new group copies the card's field definition and is placed after the last top-level
        // node with its own trash.
        TPasswordEntry group = card.Group;
        group.Kind = nkGroup;
        group.Name = UniqueChildName(tree, kNoNode, kTemplateGroupName);
        load.Group = tree.InsertNode(kNoNode, -1, group);
        tree.AddTrash(load.Group, trashName);
        load.NewGroup = true;
    }
    record.Kind = nkRecord;
    record.TrashPath.clear();
    // A taken name gets a unique variant within the group.
    record.Name = UniqueChildName(tree, load.Group, record.Name);
    load.Record = tree.InsertNode(load.Group, -1, record);
    record.WipeSecrets();
    return load;
}

void RemoveTemplateRecord(TKVTree& tree, const TStoreKey& key, TNodeId record) {
    if (!tree.IsValid(record))
        return;
    try {
        TAttachmentBatch batch(tree.Attachments(), key);
        // Every field slot is checked, because any value that parses as a reference counts as an
        // attachment.
        for (int i = 0; i < kMaxFields; ++i) {
            const TAttachmentRef ref = SplitAttachmentValue(tree.FieldValue(record, i));
            if (ref.Valid)
                batch.Delete(ref.FileName, ref.Id);
        }
        batch.Commit();
    } catch (const std::exception&) {
        // The files stay in the store; the record goes all the same.
    }
    // Runs even when the store could not be opened or sealed, so the record is always removed.
    tree.RemoveNode(record);
}

} // namespace kv
