// Record templates: cards of one record sealed with the template password, added to the
// matching "Shortcut Template" group (or a new one) with a free name and their files under
// fresh ids; a cancelled record goes again, its group stays.
#include "core/exchange/PassCardWriter.h"
#include "core/exchange/RecordTemplate.h"

#include "core/storage/PluginHost.h"
#include "core/tree/AttachmentStore.h"
#include "core/tree/RecordModel.h"

#include "unit/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kv {
namespace {

class RecordTemplateTest : public ::testing::Test {
protected:
    RecordTemplateTest() : FPlugins(QStringLiteral(KORVANE_STAGE_DIR "/Plugins/Encryption")) {}

    TStoreKey Key() { return {&FPlugins, "pw", QStringLiteral("Default-None")}; }

    // A template file of the record "Mail" in a group with `fields`, sealed with `password`.
    QString WriteTemplate(const QString& name, const QList<QPair<QByteArray, std::uint8_t>>& fields,
                          const QByteArray& password = "386", const QString& method = QStringLiteral("Default-None")) {
        TKVTree source;
        const TNodeId group = kvtest::AddTestGroup(source, "Source", fields);
        TPasswordEntry record;
        record.Kind = nkRecord;
        record.Name = "Mail";
        record.Fields[0] = "me";
        int file = -1;
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].second == ftFile)
                file = i;
        const TStoreKey key{&FPlugins, "src", QStringLiteral("Default-None")};
        if (file >= 0) {
            AddAttachment(source.Attachments(), key, "cert.pem", "old", "CERT");
            record.Fields[std::size_t(file)] = MakeAttachmentValue("cert.pem", "old");
        }
        const TNodeId id = source.InsertNode(group, -1, record);
        const QByteArray bytes =
            EncodePassCard(FPlugins, nkRecord, BuildPassCardPlain(source, id, key), {password, method});
        const QString path = FDir.filePath(name);
        kvtest::WriteAll(path, bytes);
        return path;
    }

    TTemplateLoad Load(const QString& file) {
        return LoadTemplate(FTree, Key(), FPlugins, file, "386", "Trash",
                            [this] { return QByteArray("T") + char('0' + FIds++) + "_"; });
    }

    QTemporaryDir FDir;
    TPluginHost FPlugins;
    TKVTree FTree;
    int FIds = 0;
};

TEST_F(RecordTemplateTest, TemplatesGoToTheMatchingGroupWithFreeNames) {
    const QString mail = WriteTemplate(QStringLiteral("mail.tmpl"), {{"Login", ftLogin}, {"Password", ftPassword}});
    const QString other = WriteTemplate(QStringLiteral("other.tmpl"), {{"Login", ftLogin}, {"Key", ftFile}});

    const TTemplateLoad first = Load(mail);
    ASSERT_NE(first.Record, kNoNode) << first.ErrorKey.toStdString();
    EXPECT_TRUE(first.NewGroup);
    EXPECT_EQ(FTree.Name(first.Group), "Shortcut Template");
    EXPECT_NE(FTree.TrashOf(first.Group), kNoNode);
    EXPECT_EQ(FTree.FieldValue(first.Record, 0), "me");

    const TTemplateLoad again = Load(mail);
    EXPECT_EQ(again.Group, first.Group) << "the same fields: the same group";
    EXPECT_FALSE(again.NewGroup);
    EXPECT_EQ(FTree.Name(again.Record), "Mail (1)");

    const TTemplateLoad third = Load(other);
    ASSERT_NE(third.Record, kNoNode);
    EXPECT_EQ(FTree.Name(third.Group), "Shortcut Template (1)") << "other fields: a group of its own";
    // The attached file came along under a fresh id.
    const TAttachmentRef ref = SplitAttachmentValue(FTree.FieldValue(third.Record, 1));
    ASSERT_TRUE(ref.Valid);
    EXPECT_EQ(ref.Id, "T0_");
    bool found = false;
    EXPECT_EQ(FindAttachment(FTree.Attachments(), Key(), "cert.pem", "T0_", found), "CERT");

    // Cancelled: the record and its file go, the group stays.
    RemoveTemplateRecord(FTree, Key(), third.Record);
    EXPECT_FALSE(FTree.IsValid(third.Record));
    EXPECT_TRUE(FTree.IsValid(third.Group));
    FindAttachment(FTree.Attachments(), Key(), "cert.pem", "T0_", found);
    EXPECT_FALSE(found);
}

TEST_F(RecordTemplateTest, ATemplateThatCannotBeReadChangesNothing) {
    const struct {
        const char* what;
        QString file;
        QString key;
    } cases[] = {
        {"another password", WriteTemplate(QStringLiteral("a.tmpl"), {{"Login", ftLogin}}, "999"),
         QStringLiteral("strPasscardLoadError")},
        {"not a card",
         [this] {
             const QString path = FDir.filePath(QStringLiteral("b.tmpl"));
             kvtest::WriteAll(path, "just text");
             return path;
         }(),
         QStringLiteral("msgPasscardHiaderFailed")},
        {"sealed with a plug-in",
         WriteTemplate(QStringLiteral("c.tmpl"), {{"Login", ftLogin}}, "386", QStringLiteral("XChaCha20-Argon2id")),
         QStringLiteral("strPasscardLoadError")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TTemplateLoad load = Load(c.file);
        EXPECT_EQ(load.Record, kNoNode);
        EXPECT_EQ(load.ErrorKey, c.key);
        EXPECT_TRUE(FTree.Children(kNoNode).empty());
        EXPECT_TRUE(FTree.Attachments().IsEmpty());
    }
}

} // namespace
} // namespace kv
