/*
 * Checks how skin archives are accepted, listed, chosen and opened. Zip files are written into a
 * temporary skins folder, each with the required entries or one of them broken. IsValidSkin and
 * ListSkins must accept only well-formed archives named bare in that folder. ResolveSkinFileName
 * must turn any option that cannot be used back into "Default.thm". TSkinArchive must refuse
 * crafted or damaged archives before unpacking them, and the icon depth helpers must pick an image
 * index from the display depth.
 */
#include "core/skins/SkinArchive.h"
#include "core/skins/Skins.h"
#include "SkinTestArchives.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kv {
namespace {

using kvtest::ZipOf;
using TEntries = kvtest::TSkinEntries;

// Builds the required entry list, each entry holding "picture". When rename is given it is applied
// to each entry name, which lets a test produce names in the wrong case.
TEntries RequiredEntries(QString (*rename)(const QString&) = nullptr) {
    return kvtest::RequiredSkinEntries(QByteArray("picture"), rename);
}

class SkinsTest : public ::testing::Test {
protected:
    // Ends in a slash, so a bare file name can be appended straight to it.
    QString Folder() const { return FDir.path() + QLatin1Char('/'); }
    // Uses ASSERT_TRUE, which only returns from this void helper. A failed open stops the write,
    // but the calling test goes on.
    void Write(const QString& name, const QByteArray& bytes) {
        QFile file(Folder() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QTemporaryDir FDir;
};

TEST_F(SkinsTest, ValidOnlyWithEveryRequiredEntryInItsExactCase) {
    TEntries valid = RequiredEntries();
    // Adds an optional entry in lower case. It is read back further down with a different case.
    valid.push_back({QStringLiteral("frmmain_tvwmain_recycle.ico"), QByteArray("trash")});
    Write(QStringLiteral("Blue.zip"), ZipOf(valid));
    // The required names in lower case make the archive invalid, so required names must match in
    // their exact case.
    Write(QStringLiteral("Lower.zip"), ZipOf(RequiredEntries([](const QString& n) { return n.toLower(); })));
    TEntries missing = RequiredEntries();
    // Drops the last required entry.
    missing.pop_back();
    Write(QStringLiteral("Missing.zip"), ZipOf(missing));
    Write(QStringLiteral("Text.zip"), QByteArray("not an archive"));
    // A valid archive that does not end in ".zip". ListSkins below returns only "Blue", so it is
    // never listed.
    Write(QStringLiteral("Other.txt"), ZipOf(RequiredEntries()));
    QDir().mkpath(Folder() + QStringLiteral("Sub"));
    // A valid archive inside a sub-folder. The two checks that follow show that a name with a path
    // part or ".." is refused, even when it reaches a valid file.
    QFile::copy(Folder() + QStringLiteral("Blue.zip"), Folder() + QStringLiteral("Sub/Inner.zip"));

    EXPECT_TRUE(IsValidSkin(Folder(), QStringLiteral("Blue.zip")));
    EXPECT_FALSE(IsValidSkin(Folder(), QStringLiteral("Lower.zip")));
    EXPECT_FALSE(IsValidSkin(Folder(), QStringLiteral("Missing.zip")));
    EXPECT_FALSE(IsValidSkin(Folder(), QStringLiteral("Text.zip")));
    EXPECT_FALSE(IsValidSkin(Folder(), QStringLiteral("Absent.zip")));
    // Only a bare name in the skins folder counts.
    EXPECT_FALSE(IsValidSkin(Folder(), QStringLiteral("Sub/Inner.zip")));
    EXPECT_FALSE(IsValidSkin(Folder() + QStringLiteral("Sub"), QStringLiteral("../Blue.zip")));
    // The listed name has its ".zip" dropped, and neither the sub-folder nor the ".txt" file is
    // included.
    EXPECT_EQ(ListSkins(Folder()), QStringList{QStringLiteral("Blue")});

    // Optional entries are found in any case.
    const std::optional<TSkinArchive> archive = TSkinArchive::FromFile(Folder() + QStringLiteral("Blue.zip"));
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->ReadEntryNoCase(QStringLiteral("FRMMAIN_TVWMAIN_RECYCLE.ICO")), QByteArray("trash"));
    // The group icon is one of the required entries, so its content is "picture".
    EXPECT_EQ(archive->ReadEntryNoCase(QStringLiteral("frmMain_tvwMain_Group.ico")), QByteArray("picture"));
    EXPECT_FALSE(archive->ReadEntryNoCase(QStringLiteral("frmMain_Nothing.ico")));
}

TEST_F(SkinsTest, AnArchiveThatIsGoneFallsBackToTheBuiltInPictures) {
    Write(QStringLiteral("Blue.zip"), ZipOf(RequiredEntries()));
    // Changes is the value ResolveSkinFileName is expected to return. When it is true, the option
    // must have been rewritten to "Default.thm".
    const struct {
        QString Option;
        bool Changes;
    } cases[] = {
        {QStringLiteral("Default.thm"), false}, {QStringLiteral("default.THM"), false},
        {QStringLiteral("Blue.zip"), false},    {QStringLiteral("Gone.zip"), true},
        {QStringLiteral("../Blue.zip"), true},  {QStringLiteral("/etc/passwd"), true},
    };
    // The built-in name is matched in any case, and an existing archive is kept. A missing
    // archive, a ".." path and an absolute path all fall back to "Default.thm".
    for (const auto& c : cases) {
        QString option = c.Option;
        EXPECT_EQ(ResolveSkinFileName(Folder(), option), c.Changes) << c.Option.toStdString();
        EXPECT_EQ(option, c.Changes ? QStringLiteral("Default.thm") : c.Option);
    }
    // The built-in skin has no archive path, so the result is empty. An archive name resolves
    // inside the skins folder.
    EXPECT_TRUE(SkinArchivePath(Folder(), QStringLiteral("Default.thm")).isEmpty());
    EXPECT_EQ(SkinArchivePath(Folder(), QStringLiteral("Blue.zip")), Folder() + QStringLiteral("Blue.zip"));
}

TEST_F(SkinsTest, CraftedArchivesAreRefusedBeforeUnpacking) {
    // Many tiny entries: refused when the archive is opened.
    TEntries many;
    // Builds kMaxEntries + 1 empty entries, one more than the limit allows.
    for (int i = 0; i <= TSkinArchive::kMaxEntries; ++i)
        many.push_back({QStringLiteral("e%1.ico").arg(i), QByteArray()});
    EXPECT_FALSE(TSkinArchive::FromBytes(ZipOf(many)));

    // One entry that unpacks to far more than a picture: listed, never unpacked.
    TEntries huge = RequiredEntries();
    // The name differs in case from the lookup below, so the no-case read is exercised as well.
    huge.push_back({QStringLiteral("FRMMAIN_TVWMAIN_RECYCLE.ico"), QByteArray(64 * 1024 * 1024, '\0')});
    const QByteArray bomb = ZipOf(huge);
    ASSERT_FALSE(bomb.isEmpty());
    // Keeps the compressed archive under 1 MiB. The refused read then comes from the 64 MiB
    // unpacked size, not from the size of the file.
    ASSERT_LT(bomb.size(), 1024 * 1024);
    const std::optional<TSkinArchive> archive = TSkinArchive::FromBytes(bomb);
    ASSERT_TRUE(archive);
    EXPECT_FALSE(archive->ReadEntryNoCase(QStringLiteral("frmMain_tvwMain_Recycle.ico")));

    // Damaged bytes: a flipped byte in an entry's data fails its check value.
    QByteArray damaged = ZipOf({{QStringLiteral("a.bmp"), QByteArray(1000, 'x')}});
    // Flips one byte at offset 40. Either the archive is refused, or the entry must not read back
    // as the original 1000 bytes.
    damaged[40] = char(damaged[40] ^ 0x55);
    const std::optional<TSkinArchive> broken = TSkinArchive::FromBytes(damaged);
    if (broken) {
        EXPECT_NE(broken->ReadEntryNoCase(QStringLiteral("a.bmp")), QByteArray(1000, 'x'));
    }
    EXPECT_FALSE(TSkinArchive::FromBytes(QByteArray()));
    // Empty bytes and a four-byte input are both refused.
    EXPECT_FALSE(TSkinArchive::FromBytes(QByteArray("PK\x05\x06", 4)));
}

TEST(SkinDepthTest, IconImageByDisplayDepth) {
    const struct {
        int Bits, Planes;
        bool Alpha;
        int Class;
    } depths[] = {{1, 1, true, 0},  {4, 1, true, 0},  {8, 1, true, 0},   {15, 1, true, 1}, {16, 1, true, 1},
                  {24, 1, true, 1}, {32, 1, true, 2}, {32, 1, false, 1}, {1, 2, true, 0},  {0, 1, true, 0}};
    for (const auto& d : depths)
        EXPECT_EQ(IconDepthClass(d.Bits, d.Planes, d.Alpha), d.Class) << d.Bits << " bits, " << d.Planes << " planes";

    // The class picks the image, lowered to the file's last one.
    EXPECT_EQ(SkinIconImageIndex(2, 1), 0);
    EXPECT_EQ(SkinIconImageIndex(2, 2), 1);
    EXPECT_EQ(SkinIconImageIndex(2, 3), 2);
    EXPECT_EQ(SkinIconImageIndex(1, 3), 1);
    EXPECT_EQ(SkinIconImageIndex(0, 3), 0);
    EXPECT_EQ(SkinIconImageIndex(2, 0), 0);
}

TEST(ShippedSkinsTest, BothShippedSkinsAreValid) {
    const QString folder = QStringLiteral(KORVANE_STAGE_DIR "/skins/");
    QStringList skins = ListSkins(folder);
    // Sorted first, so the order ListSkins returns does not matter.
    skins.sort();
    EXPECT_EQ(skins, (QStringList{QStringLiteral("Dark"), QStringLiteral("Light")}));
}

} // namespace
} // namespace kv
