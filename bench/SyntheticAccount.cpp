/*
 * Builds a deterministic synthetic account tree for the benchmarks, and a copy of it read back
 * from its serialised body. Each of the 5 groups gets a trash folder and 10 × 5 × 4 = 200 leaf
 * folders, so there are 1 000 leaves in all. Records are dealt round-robin over those leaves.
 * Every hundredth record gets a 2 048-byte attachment, gathered in one batch that is committed
 * after the last record. ReadSyntheticTree builds such a tree, writes its body and parses it into
 * the caller's tree, so values are held as in an opened account.
 */
#include "SyntheticAccount.h"

#include "core/storage/PluginHost.h"
#include "core/tree/Payload.h"
#include "core/tree/RecordModel.h"

#include <vector>

namespace kvbench {

namespace {

constexpr int kGroups = 5;
constexpr int kTopFolders = 10;
constexpr int kMidFolders = 5;
constexpr int kLeafFolders = 4;

// A small deterministic generator, so runs are comparable.
struct TRandom {
    std::uint32_t State;
    std::uint32_t Next() {
        // A linear congruential step modulo 2^32. The low 8 bits of such a generator repeat with
        // short periods, so they are dropped. With seed 12345 the sequence is identical on every
        // run.
        State = State * 1664525u + 1013904223u;
        return State >> 8;
    }
    QByteArray Word(int length) {
        QByteArray word;
        for (int i = 0; i < length; ++i)
            word += char('a' + Next() % 26);
        return word;
    }
};

} // namespace

void BuildSyntheticTree(kv::TKVTree& tree, int records, kv::TAttachmentStore& store, const kv::TStoreKey& key) {
    using namespace kv;
    tree.Clear();
    TRandom random{12345};
    // Indexed by field slot. The records below fill slot 0 (login), 1 (password), 2 (URL), 3
    // (email), 4 (text), 5 (file, only with an attachment), 8 (additional password) and 9 (IP
    // address), and leave slots 6 and 7 empty.
    const std::uint8_t types[10] = {ftLogin, ftPassword,           ftURL,      ftEmail, ftText, ftFile, ftText,
                                    ftText,  ftAdditionalPassword, ftIPAddress};
    std::vector<TNodeId> leaves;
    for (int g = 0; g < kGroups; ++g) {
        TPasswordEntry group;
        group.Kind = nkGroup;
        group.Name = "Group " + QByteArray::number(g);
        for (int f = 0; f < 10; ++f) {
            group.Fields[size_t(f)] = "Field " + QByteArray::number(f);
            group.FieldTypes[size_t(f)] = types[f];
        }
        group.DefaultValues[2] = "https://";
        group.LastChanged = 45000.5;
        group.Comment = "Synthetic group";
        const TNodeId groupId = tree.InsertNode(kNoNode, -1, group);
        // Each group's trash is named "Trash", the same name ReadSyntheticTree passes to ReadBody.
        tree.AddTrash(groupId, "Trash");
        for (int a = 0; a < kTopFolders; ++a) {
            TPasswordEntry folder;
            folder.Kind = nkFolder;
            folder.Name = "Folder " + QByteArray::number(a);
            const TNodeId top = tree.InsertNode(groupId, -1, folder);
            for (int b = 0; b < kMidFolders; ++b) {
                folder.Name = "Sub " + QByteArray::number(b);
                const TNodeId mid = tree.InsertNode(top, -1, folder);
                for (int c = 0; c < kLeafFolders; ++c) {
                    folder.Name = "Leaf " + QByteArray::number(c);
                    // Leaves fill in creation order. Record r lands in leaves[r % 1000], so 100
                    // 000 records put 100 in each leaf.
                    leaves.push_back(tree.InsertNode(mid, -1, folder));
                }
            }
        }
    }
    TAttachmentBatch batch(store, key);
    const QByteArray content(2048, 'x');
    for (int r = 0; r < records; ++r) {
        TPasswordEntry record;
        record.Kind = nkRecord;
        record.Name = "Record " + QByteArray::number(r) + ' ' + random.Word(6);
        record.Fields[0] = random.Word(8) + "@example.org";
        record.Fields[1] = random.Word(16);
        record.Fields[2] = "https://www." + random.Word(10) + ".example.com/login";
        record.Fields[3] = random.Word(7) + "@mail.example.net";
        record.Fields[4] = random.Word(12);
        // 1 % of the records carry an attachment. With 100 000 records that is 1 000 attachments
        // of 2 048 bytes, added to the batch here and stored only by the Commit after the loop.
        if (r % 100 == 0) {
            const QByteArray id = NewAttachmentId();
            const QByteArray name = "scan" + QByteArray::number(r) + ".pdf";
            record.Fields[5] = MakeAttachmentValue(name, id);
            batch.Add(name, id, content);
        }
        record.Fields[8] = random.Word(10);
        record.Fields[9] = "10.0." + QByteArray::number(r % 256) + ".1";
        record.Comment = r % 3 == 0 ? "A comment line\r\nand a second one with # and |" : QByteArray();
        // Dates cycle through 1 000 days, e.g. r = 1234 gives 45234.25. Every tenth record expires
        // after 365 days, and only the first 20 are flagged.
        record.LastChanged = 45000 + (r % 1000) + 0.25;
        record.ExpirePeriod = r % 10 == 0 ? 365 : 0;
        record.Flag = r < 20 ? 1 : 0;
        tree.InsertNode(leaves[size_t(r) % leaves.size()], -1, record);
    }
    batch.Commit();
}

// The plug-in host, password and method mirror the export benchmark's key, so attachments written
// here can be read with that key. The read tree's attachment store is replaced by the built tree's
// once the body has been parsed.
void ReadSyntheticTree(kv::TKVTree& tree, int records, const QString& pluginFolder) {
    kv::TPluginHost plugins{pluginFolder};
    kv::TKVTree built;
    const kv::TStoreKey key{&plugins, "bench password", QStringLiteral("Default-None")};
    BuildSyntheticTree(built, records, built.Attachments(), key);
    kv::ReadBody(tree, kv::WriteBody(built), "Trash");
    tree.Attachments() = built.Attachments();
}

} // namespace kvbench
