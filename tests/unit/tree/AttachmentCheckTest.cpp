// The whole-store check behind "korvex-cli info --verify": entries that are not name, MARK, id,
// MARK and escaped content, and records whose attached file has no entry, each give a line.
#include "core/tree/AttachmentCheck.h"

#include "core/storage/LzhCodec.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StrongMethod.h"
#include "core/tree/Payload.h"
#include "core/tree/RecordModel.h"
#include "unit/TestSupport.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

const QByteArray kId("\x01\xFE\x41", 3);

class AttachmentCheckTest : public ::testing::TestWithParam<const char*> {
protected:
    AttachmentCheckTest() : FPlugins(QStringLiteral(KORVANE_PLUGIN_DIR)) {
        FKey = {&FPlugins, "master", QString::fromLatin1(GetParam())};
        const TNodeId group = kvtest::AddTestGroup(FTree, "Web", {{"Login", ftLogin}, {"Scan", ftFile}});
        TPasswordEntry record;
        record.Kind = nkRecord;
        record.Name = "Bank";
        record.Fields[1] = MakeAttachmentValue("scan.pdf", kId);
        FRecord = FTree.InsertNode(group, 0, record);
    }

    // Holds `text` as the opened store, sealed as an account seals its store.
    void HoldOpened(const QByteArray& text) {
        FTree.Attachments().SetHeld(FPlugins.SealAndEncrypt(FKey.Password, CompressText(text), FKey.Method, false));
    }
    static QByteArray Entry(const QByteArray& name, const QByteArray& id, const QByteArray& content) {
        return name + Mark() + id + Mark() + EscapeText(content);
    }

    TPluginHost FPlugins;
    TStoreKey FKey;
    TKVTree FTree;
    TNodeId FRecord = kNoNode;
};

TEST_P(AttachmentCheckTest, AWholeStoreCountsItsEntries) {
    AddAttachment(FTree.Attachments(), FKey, "SCAN.PDF", kId, QByteArray("%PDF\r\n|#\x00", 9));
    AddAttachment(FTree.Attachments(), FKey, "unused.txt", "xyz", "nobody refers to it");
    const TAttachmentCheck check = VerifyAttachmentStore(FTree, FKey);
    EXPECT_EQ(check.Problems, QStringList());
    EXPECT_EQ(check.Entries, 2);
    // Without encryption a changed content byte could not be seen: "ok" would claim too much.
    EXPECT_EQ(check.Verifiable, QByteArray(GetParam()) != kDefaultNoneMethod);
}

TEST_P(AttachmentCheckTest, DamagedEntriesAreNamed) {
    const struct {
        QByteArray Entry;
        const char* Problem;
    } cases[] = {
        {"notes.txt" + Mark() + kId + "content", "\"notes.txt\" has no separator after its attachment id"},
        {"notes.txt" + Mark() + "ab", "\"notes.txt\" has no separator after its attachment id"},
        {"no separator at all", "no separator after the file name"},
        {Mark() + kId + Mark() + "x", "no file name"},
        {"a.txt" + Mark() + kId + Mark() + "bare # sign",
         "the content of \"a.txt\" holds an unescaped \"|\", \"#\" or line break"},
        {"a.txt" + Mark() + kId + Mark() + "bare \n",
         "the content of \"a.txt\" holds an unescaped \"|\", \"#\" or line break"},
        {"two\nlines" + Mark() + kId + Mark(), "the file name \"two\nlines\" holds a line break or a zero byte"},
    };
    for (const auto& c : cases) {
        // The record's own file comes first and is whole.
        HoldOpened(Entry("scan.pdf", kId, "fine") + '\r' + c.Entry);
        const TAttachmentCheck check = VerifyAttachmentStore(FTree, FKey);
        EXPECT_EQ(check.Problems, QStringList{QStringLiteral("entry 2: ") + QString::fromUtf8(c.Problem)});
        EXPECT_EQ(check.Entries, 2);
    }
}

TEST_P(AttachmentCheckTest, ARecordsMissingFileIsNamedAlsoInTheTrash) {
    AddAttachment(FTree.Attachments(), FKey, "other.pdf", kId, "not the one");
    TPasswordEntry trashed;
    trashed.Kind = nkRecord;
    trashed.Name = "Old";
    trashed.Fields[1] = MakeAttachmentValue("old.png", "old");
    trashed.TrashPath = "\r";
    FTree.InsertNode(FTree.TrashOf(FRecord), -1, trashed);
    const TAttachmentCheck check = VerifyAttachmentStore(FTree, FKey);
    ASSERT_EQ(check.Problems.size(), 2) << check.Problems.join('|').toStdString();
    EXPECT_EQ(check.Problems[0], "\"Web/Bank\", field \"Scan\": the attached file \"scan.pdf\" is missing");
    EXPECT_TRUE(check.Problems[1].contains("\"old.png\" is missing")) << check.Problems[1].toStdString();
    EXPECT_EQ(check.Entries, 1);
}

TEST_P(AttachmentCheckTest, AStoreThatDoesNotOpenIsOneProblem) {
    AddAttachment(FTree.Attachments(), FKey, "scan.pdf", kId, "content");
    // Shorter than the compressed text's size prefix, or than the cipher's header.
    FTree.Attachments().SetHeld(FTree.Attachments().Held().left(3));
    const TAttachmentCheck check = VerifyAttachmentStore(FTree, FKey);
    ASSERT_EQ(check.Problems.size(), 1) << check.Problems.join('|').toStdString();
    EXPECT_TRUE(check.Problems[0].startsWith("the store cannot be opened: ")) << check.Problems[0].toStdString();
}

TEST_P(AttachmentCheckTest, AStoreCutShortOrOfAnotherLengthDoesNotOpen) {
    QByteArray content;
    for (int i = 0; content.size() < 5000; ++i)
        content += "page " + QByteArray::number(i * 7919 % 1009) + (i % 3 ? "|" : "\r\n");
    const QByteArray opened = Entry("scan.pdf", kId, content);
    const QByteArray compressed = CompressText(opened);
    QByteArray longer = compressed;
    longer[1] = char(longer[1] + 1);
    QByteArray shorter = compressed;
    shorter[1] = char(shorter[1] - 1);
    const struct {
        const char* what;
        QByteArray held;
    } cases[] = {
        {"three bytes cut off", compressed.chopped(3)},
        {"half cut off", compressed.left(compressed.size() / 2)},
        {"a longer length stated", longer},
        {"a shorter length stated", shorter},
        {"a byte more at the end", compressed + "\x5A\xA5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FTree.Attachments().SetHeld(FPlugins.SealAndEncrypt(FKey.Password, c.held, FKey.Method, false));
        const TAttachmentCheck check = VerifyAttachmentStore(FTree, FKey);
        ASSERT_EQ(check.Problems.size(), 1) << check.Problems.join('|').toStdString();
        EXPECT_TRUE(check.Problems[0].startsWith("the store cannot be opened: ")) << check.Problems[0].toStdString();
        bool found = true;
        EXPECT_THROW(FindAttachment(FTree.Attachments(), FKey, "scan.pdf", kId, found), std::exception);
    }
    HoldOpened(opened);
    bool found = false;
    EXPECT_EQ(FindAttachment(FTree.Attachments(), FKey, "scan.pdf", kId, found), content);
    EXPECT_TRUE(found);
}

INSTANTIATE_TEST_SUITE_P(Methods, AttachmentCheckTest, ::testing::Values("Default-None", kStrongMethod));

} // namespace
} // namespace kv
