#include "core/tree/AttachmentStore.h"

#include "core/storage/LzhCodec.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StorageError.h"
#include "core/storage/StrongMethod.h"
#include "core/tree/Payload.h"
#include "core/tree/RecordModel.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

const QByteArray kId1("\x80\xFE\x0A", 3);
const QByteArray kId2("\xFF\x00\x81", 3);

class AttachmentStoreTest : public ::testing::TestWithParam<const char*> {
protected:
    AttachmentStoreTest() : FPlugins(QStringLiteral(KORVANE_PLUGIN_DIR)) {
        FKey = {&FPlugins, "master", QString::fromLatin1(GetParam())};
    }

    // The opened text of the held store, read around the batch code.
    QByteArray OpenedText() {
        QByteArray plain;
        FPlugins.DecryptAndCheck(FKey.Password, FStore.Held(), FKey.Method, false, plain);
        return DecompressText(plain);
    }

    TPluginHost FPlugins;
    TStoreKey FKey;
    TAttachmentStore FStore;
};

TEST_P(AttachmentStoreTest, AddFindReplaceDelete) {
    const QByteArray content("line 1\r\nline 2\x00\xFF|#", 18);
    AddAttachment(FStore, FKey, "Photo.JPG", kId1, content);
    AddAttachment(FStore, FKey, "notes.txt", kId2, "plain");
    EXPECT_FALSE(FStore.IsEmpty());
    EXPECT_EQ(OpenedText(), "Photo.JPG" + Mark() + kId1 + Mark() + EscapeText(content) + '\r' + "notes.txt" + Mark() +
                                kId2 + Mark() + "plain");

    bool found = false;
    EXPECT_EQ(FindAttachment(FStore, FKey, "photo.jpg", kId1, found), content) << "names match without case";
    EXPECT_TRUE(found);
    FindAttachment(FStore, FKey, "Photo.JPG", kId2, found);
    EXPECT_FALSE(found) << "the id must match too";

    ReplaceAttachment(FStore, FKey, "PHOTO.jpg", kId1, "renamed.jpg", "new");
    EXPECT_EQ(FindAttachment(FStore, FKey, "renamed.jpg", kId1, found), "new");
    FindAttachment(FStore, FKey, "Photo.JPG", kId1, found);
    EXPECT_FALSE(found);
    ReplaceAttachment(FStore, FKey, "missing", kId1, "appended", "x");
    EXPECT_EQ(FindAttachment(FStore, FKey, "appended", kId1, found), "x");

    DeleteAttachment(FStore, FKey, "RENAMED.JPG", kId1);
    DeleteAttachment(FStore, FKey, "notes.txt", kId2);
    DeleteAttachment(FStore, FKey, "appended", kId1);
    EXPECT_TRUE(FStore.IsEmpty()) << "an empty list is an empty store";
    FindAttachment(FStore, FKey, "notes.txt", kId2, found);
    EXPECT_FALSE(found);
}

TEST_P(AttachmentStoreTest, TwoKeysDifferingOnlyInCaseAreOneAttachment) {
    AddAttachment(FStore, FKey, "\xC3\xA9t\xC3\xA9.txt", kId1, "first"); // "été.txt"
    AddAttachment(FStore, FKey, "\xC3\x89T\xC3\x89.TXT", kId1, "second");
    bool found = false;
    EXPECT_EQ(FindAttachment(FStore, FKey, "\xC3\x89t\xC3\xA9.txt", kId1, found), "first");
    DeleteAttachment(FStore, FKey, "\xC3\xA9T\xC3\xA9.txt", kId1);
    EXPECT_EQ(FindAttachment(FStore, FKey, "\xC3\xA9t\xC3\xA9.txt", kId1, found), "second");
}

TEST_P(AttachmentStoreTest, ABatchSealsOnceOnCommit) {
    AddAttachment(FStore, FKey, "a", kId1, "A");
    const QByteArray before = FStore.Held();
    {
        TAttachmentBatch batch(FStore, FKey);
        batch.Add("b", kId2, "B");
        batch.Replace("a", kId1, "a2", "A2");
        EXPECT_TRUE(batch.Delete("b", kId2));
        EXPECT_FALSE(batch.Delete("b", kId2));
        bool found = false;
        EXPECT_EQ(batch.Find("A2", kId1, found), "A2");
        EXPECT_EQ(FStore.Held(), before) << "nothing is sealed before Commit";
        batch.Commit();
    }
    EXPECT_EQ(OpenedText(), "a2" + Mark() + kId1 + Mark() + "A2");
    {
        TAttachmentBatch dropped(FStore, FKey);
        dropped.Delete("a2", kId1);
    }
    EXPECT_EQ(OpenedText(), "a2" + Mark() + kId1 + Mark() + "A2") << "a batch without Commit changes nothing";
}

INSTANTIATE_TEST_SUITE_P(Methods, AttachmentStoreTest, ::testing::Values("Default-None", kStrongMethod));

TEST(AttachmentStoreTextTest, SplitsAndJoins) {
    EXPECT_TRUE(SplitAttachmentText("").isEmpty());
    EXPECT_EQ(SplitAttachmentText("a\r\rb"), (QList<QByteArray>{"a", "b"}));
    EXPECT_EQ(JoinAttachmentText({"a", "", "b"}), "a\rb");
}

TEST(AttachmentStoreTextTest, AWrongKeyLeavesTheStoreAlone) {
    TPluginHost plugins(QStringLiteral(KORVANE_PLUGIN_DIR));
    TAttachmentStore store;
    const TStoreKey key{&plugins, "right", QString::fromLatin1(kStrongMethod)};
    AddAttachment(store, key, "f", kId1, "secret");
    const QByteArray held = store.Held();
    const TStoreKey wrong{&plugins, "wrong", QString::fromLatin1(kStrongMethod)};
    EXPECT_THROW(AddAttachment(store, wrong, "g", kId2, "x"), EStorageError);
    EXPECT_EQ(store.Held(), held);
}

} // namespace
