/*
 * Tests skin loading by writing zip skins into a fresh temporary skins folder and pointing the
 * loader at it with SetSkinSource. The getter reads the fixture's FOption and the storer writes it
 * back while counting the writes in FStores. The tests cover how icons are picked by display
 * depth, how bitmaps keep their transparency, the fall-back to built-in pictures, the reset of a
 * missing skin to the default, and the refresh of open forms on a broadcast. ChangeSkinDialogTest
 * reuses the fixture to check the skin dialog's list, the stored choice and the link for getting
 * more skins.
 */
#include "gui/skins/SkinLoader.h"

#include "PictureFiles.h"
#include "SkinTestArchives.h"
#include "core/settings/Options.h"
#include "gui/GuiFixture.h"
#include "gui/main/MainWindowFixture.h"
#include "gui/skins/ChangeSkinDialog.h"
#include "gui/widgets/BuiltInPictures.h"
#include "platform/Platform.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kv {
namespace {

// A square ARGB32 image in one colour, so the middle pixel of a loaded picture shows which source
// image the loader chose.
QImage Filled(QColor colour, int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// The colour at the middle of an icon drawn at `size`.
QColor MiddleOf(const QIcon& icon, int size) {
    return icon.pixmap(size, size).toImage().pixelColor(size / 2, size / 2);
}

// Each test gets its own temporary folder, and FFolder ends with "/skins/", so skin file names can
// be appended to it directly.
class SkinLoaderTest : public ::testing::Test {
protected:
    // FDir is declared before FFolder, so it is already constructed when its path is read here.
    SkinLoaderTest() : FFolder(FDir.path() + QStringLiteral("/skins/")) { QDir().mkpath(FFolder); }
    // The source's lambdas capture this, so the source is cleared before the fixture and FOption
    // go away.
    ~SkinLoaderTest() override { ClearSkinSource(); }

    // Builds the required entries with a gray 16-pixel icon at depth 32, lets `extra` override
    // them, then writes them to FFolder as one zip.
    void WriteSkin(const QString& fileName, kvtest::TSkinEntries extra) {
        kvtest::TSkinEntries entries = kvtest::RequiredSkinEntries(WriteIconFile({{Filled(Qt::gray, 16), 32}}));
        // An extra entry replaces every required entry with exactly the same name and is appended
        // only when none matched; the comparison is case-sensitive.
        for (auto& entry : extra) {
            bool replaced = false;
            for (auto& existing : entries)
                if (existing.first == entry.first) {
                    existing.second = entry.second;
                    replaced = true;
                }
            if (!replaced)
                entries.push_back(entry);
        }
        QFile file(FFolder + fileName);
        // ASSERT_TRUE in a void helper only returns from the helper, so a failed open ends the
        // test's checks here without writing the file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kvtest::ZipOf(entries));
    }

    // The loader reads the option through the getter on each use, so a test can switch skins by
    // assigning FOption, as the apply test does.
    void UseSkin(const QString& fileName) {
        FOption = fileName;
        SetSkinSource({FFolder, [this] { return FOption; },
                       [this](const QString& stored) {
                           FOption = stored;
                           ++FStores;
                       }});
    }

    kvtest::TEnglishTexts FTexts;
    QTemporaryDir FDir;
    QString FFolder;
    QString FOption;
    // Counts how often the loader stored the option; a valid skin must leave it at 0.
    int FStores = 0;
};

TEST_F(SkinLoaderTest, IconsComeFromTheSkinByDisplayDepthElseBuiltIn) {
    // The offscreen display is 32-bit with alpha icons: image 2 of a three-image icon.
    ASSERT_EQ(IconDepthClass(), 2);
    // oneImage holds red at depth 8 only; threeImages holds red 8, green 24 and blue 32; twoImages
    // holds 32-pixel red 8 and yellow 24.
    const QByteArray oneImage = WriteIconFile({{Filled(Qt::red, 16), 8}});
    const QByteArray threeImages =
        WriteIconFile({{Filled(Qt::red, 16), 8}, {Filled(Qt::green, 16), 24}, {Filled(Qt::blue, 16), 32}});
    const QByteArray twoImages = WriteIconFile({{Filled(Qt::red, 32), 8}, {Filled(Qt::yellow, 32), 24}});
    WriteSkin(QStringLiteral("Test.zip"), {{QStringLiteral("FRMMAIN_TVWMAIN_GROUP.ico"), oneImage},
                                           {QStringLiteral("FRMMAIN_TVWMAIN_FOLDER.ico"), threeImages},
                                           {QStringLiteral("FRMMAIN_TVWMAIN_RECORD.ico"), twoImages},
                                           // optional, in another case than the picture's name
                                           {QStringLiteral("FRMMAIN_TVWMAIN_RECYCLE.ICO"), threeImages},
                                           // holds no usable image
                                           {QStringLiteral("FRMMAIN_TVWMAIN_EXPIREDRECORD.ico"), "junk"}});
    UseSkin(QStringLiteral("Test.zip"));
    // The names are in mixed case while the zip entries are upper or lower case with ".ico" or
    // ".ICO", so the lookup must ignore case.
    const QList<QIcon> icons = LoadSkinIcons(
        {QStringLiteral("frmMain_tvwMain_Group"), QStringLiteral("frmMain_tvwMain_Folder"),
         QStringLiteral("frmMain_tvwMain_Record"), QStringLiteral("frmMain_tvwMain_Recycle"),
         QStringLiteral("frmMain_tvwMain_ExpiredRecord"), QStringLiteral("frmMain_tvwMain_BookmarkedRecord")},
        QSize(16, 16));
    ASSERT_EQ(icons.size(), 6);
    // With a single image, that image is used whatever the depth class.
    EXPECT_EQ(MiddleOf(icons[0], 16), QColor(Qt::red));
    EXPECT_EQ(MiddleOf(icons[1], 16), QColor(Qt::blue));
    // Index 2 does not exist in a two-image icon, so the last one, yellow, is taken instead.
    EXPECT_EQ(MiddleOf(icons[2], 16), QColor(Qt::yellow)); // two images: the last one, scaled to the list's size
    // The 32-pixel source must come back at 16 by 16, the size asked for, not at 32.
    EXPECT_EQ(icons[2].availableSizes().value(0), QSize(16, 16));
    EXPECT_EQ(MiddleOf(icons[3], 16), QColor(Qt::blue));
    // No usable image and an entry the skin lacks: the built-in picture, never an empty one.
    EXPECT_EQ(MiddleOf(icons[4], 16).rgba(),
              MiddleOf(BuiltInIcon(QStringLiteral("frmMain_tvwMain_ExpiredRecord")), 16).rgba());
    EXPECT_FALSE(icons[5].isNull());
    EXPECT_EQ(FStores, 0);
}

TEST_F(SkinLoaderTest, BitmapsKeepTheirTransparency) {
    // Fully transparent apart from one green pixel in the middle, so the alpha channel must
    // survive loading.
    QImage withAlpha = Filled(Qt::transparent, 16);
    withAlpha.setPixelColor(8, 8, Qt::green);
    // A bitmap without alpha is transparent where it has its bottom-left pixel's colour.
    QImage keyed(16, 16, QImage::Format_RGB32);
    // Magenta covers every pixel except the middle one, so the bottom-left pixel sets magenta as
    // the transparent colour.
    keyed.fill(Qt::magenta);
    keyed.setPixelColor(8, 8, Qt::blue);
    QByteArray keyedFile;
    {
        QBuffer buffer(&keyedFile);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(keyed.save(&buffer, "BMP"));
    }
    WriteSkin(QStringLiteral("Test.zip"), {{QStringLiteral("FRMPASSGEN_TOOL_COPY.bmp"), WriteBitmapFile(withAlpha)},
                                           {QStringLiteral("frmlogin_virtualkeyboard.BMP"), keyedFile}});
    UseSkin(QStringLiteral("Test.zip"));
    const QImage copy = LoadSkinBitmap(QStringLiteral("FRMPASSGEN_TOOL_COPY")).toImage();
    EXPECT_EQ(copy.pixelColor(8, 8), QColor(Qt::green));
    EXPECT_EQ(copy.pixelColor(0, 0).alpha(), 0);
    // The entry is stored lower-case with ".BMP", so this also checks that the name is matched
    // without regard to case.
    const QImage save = LoadSkinBitmap(QStringLiteral("frmLogin_VirtualKeyboard")).toImage();
    EXPECT_EQ(save.pixelColor(8, 8), QColor(Qt::blue));
    // In a 16-pixel image (0, 15) is the bottom-left pixel, and (3, 3) is also magenta, so both
    // must become transparent.
    EXPECT_EQ(save.pixelColor(0, 15).alpha(), 0);
    EXPECT_EQ(save.pixelColor(3, 3).alpha(), 0);
    // Not in the skin: the built-in picture at the size asked.
    EXPECT_EQ(LoadSkinBitmap(QStringLiteral("FRMMAIN_DUMMY_OPTIONS"), QSize(20, 20)).size(), QSize(20, 20));
}

// Gone.zip was never written. Loading still gives a picture, and the option is stored as
// "Default.thm" exactly once. The second load finds the default already set and stores nothing.
TEST_F(SkinLoaderTest, ADeletedSkinBecomesTheDefaultOnce) {
    UseSkin(QStringLiteral("Gone.zip"));
    const QIcon icon = LoadSkinIcon(QStringLiteral("frmMain_tvwMain_Group"), QSize(16, 16));
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(FOption, QStringLiteral("Default.thm"));
    EXPECT_EQ(FStores, 1);
    LoadSkinIcon(QStringLiteral("frmMain_tvwMain_Group"), QSize(16, 16));
    EXPECT_EQ(FStores, 1);
}

TEST_F(SkinLoaderTest, ApplySkinChangesTheOpenFormsPictures) {
    // Red.zip overrides only the group icon and the copy bitmap with red images, so only those two
    // pictures change after the switch.
    WriteSkin(QStringLiteral("Red.zip"),
              {{QStringLiteral("FRMMAIN_TVWMAIN_GROUP.ico"), WriteIconFile({{Filled(Qt::red, 16), 32}})},
               {QStringLiteral("FRMPASSGEN_TOOL_COPY.bmp"), WriteBitmapFile(Filled(Qt::red, 16))}});
    UseSkin(QStringLiteral("Default.thm"));
    QWidget form;
    auto* button = new QToolButton(&form);
    // The button takes its picture from the current skin by name, so the broadcast below can
    // reload it.
    SetSkinPicture(button, QStringLiteral("FRMPASSGEN_TOOL_COPY"));
    int applied = 0;
    // Counts apply-skin events reaching the form; returning false lets the form still handle each
    // one.
    struct TCounter : QObject {
        int* Count;
        explicit TCounter(int* count) : Count(count) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == ApplySkinEventType())
                ++*Count;
            return false;
        }
    } counter(&applied);
    form.installEventFilter(&counter);
    form.show();
    // The default skin is still in use, so neither picture may be red yet.
    EXPECT_NE(MiddleOf(button->icon(), 16), QColor(Qt::red));
    EXPECT_NE(MiddleOf(TreeIcons().value(0), 16), QColor(Qt::red));

    // The getter returns the new value, so the broadcast loads Red.zip without calling UseSkin
    // again.
    FOption = QStringLiteral("Red.zip");
    BroadcastApplySkin();
    // The shown form must receive exactly one apply event.
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(MiddleOf(button->icon(), 16), QColor(Qt::red));
    EXPECT_EQ(MiddleOf(TreeIcons().value(0), 16), QColor(Qt::red));
}

class ChangeSkinDialogTest : public SkinLoaderTest {
protected:
    // FFolders is declared before FOptions, so it is constructed before FOptions is built from it.
    ChangeSkinDialogTest() : FOptions(FFolders) {
        WriteSkin(QStringLiteral("Ocean.zip"), {});
        WriteSkin(QStringLiteral("Forest.zip"), {});
        // Not a skin: offered nowhere.
        QFile broken(FFolder + QStringLiteral("Broken.zip"));
        broken.open(QIODevice::WriteOnly);
        // Its required entries hold "x" and pass their names through toLower; the dialog is
        // expected to leave it out of the list.
        broken.write(kvtest::ZipOf(kvtest::RequiredSkinEntries("x", [](const QString& n) { return n.toLower(); })));
    }
    TFolders FFolders;
    TOptions FOptions;
    int FSaves = 0;
};

// Each case opens the dialog with a stored option. The list is always Default followed by the two
// valid skins. "ocean.ZIP" matches Ocean without regard to case, and the missing Gone.zip selects
// Default.
TEST_F(ChangeSkinDialogTest, ListsTheDefaultThenTheValidSkinsAndStoresTheChoice) {
    const struct {
        QString Option;
        QString Selected;
    } cases[] = {{QStringLiteral("Default.thm"), QStringLiteral("Default")},
                 {QStringLiteral("ocean.ZIP"), QStringLiteral("Ocean")},
                 {QStringLiteral("Gone.zip"), QStringLiteral("Default")}};
    for (const auto& c : cases) {
        FOptions.GraphicsFileName = c.Option;
        // No platform is passed; the last argument is the save callback, which counts saves.
        TfrmChangeSkin dialog(FOptions, FFolder, nullptr, [this] { ++FSaves; });
        QComboBox* skins = dialog.Skins();
        ASSERT_EQ(skins->count(), 3);
        EXPECT_EQ(skins->itemText(0), QStringLiteral("Default"));
        // The order of the two skins is not fixed, so they are sorted before comparing.
        QStringList offered{skins->itemText(1), skins->itemText(2)};
        offered.sort();
        EXPECT_EQ(offered, (QStringList{QStringLiteral("Forest"), QStringLiteral("Ocean")}));
        EXPECT_EQ(skins->currentText(), c.Selected) << c.Option.toStdString();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Change skin"));
    }

    FOptions.GraphicsFileName = QStringLiteral("Default.thm");
    {
        TfrmChangeSkin dialog(FOptions, FFolder, nullptr, [this] { ++FSaves; });
        dialog.Skins()->setCurrentText(QStringLiteral("Forest"));
        // Rejecting must neither change the option nor call the save callback.
        dialog.reject();
    }
    EXPECT_EQ(FOptions.GraphicsFileName, QStringLiteral("Default.thm"));
    EXPECT_EQ(FSaves, 0);
    {
        TfrmChangeSkin dialog(FOptions, FFolder, nullptr, [this] { ++FSaves; });
        dialog.Skins()->setCurrentText(QStringLiteral("Forest"));
        // Accepting stores the chosen skin's file name and saves once.
        dialog.accept();
    }
    EXPECT_EQ(FOptions.GraphicsFileName, QStringLiteral("Forest.zip"));
    {
        TfrmChangeSkin dialog(FOptions, FFolder, nullptr, [this] { ++FSaves; });
        EXPECT_EQ(dialog.Skins()->currentText(), QStringLiteral("Forest"));
        // Index 0 is Default, which is stored as "Default.thm"; that gives the second save, so
        // FSaves ends at 2.
        dialog.Skins()->setCurrentIndex(0);
        dialog.accept();
    }
    EXPECT_EQ(FOptions.GraphicsFileName, QStringLiteral("Default.thm"));
    EXPECT_EQ(FSaves, 2);
}

TEST_F(ChangeSkinDialogTest, GetMoreSkinsOpensTheLanguagesAddressAndTriesOnceMore) {
    // The platform records every address it is asked to open and reports the result set in
    // OpenSucceeds.
    kvtest::TRecordingPlatform platform(FFolders);
    platform.OpenSucceeds = false;
    TfrmChangeSkin dialog(FOptions, FFolder, &platform, [] {});
    // When opening fails, OpenGetMoreSkins returns false after two attempts, and the first attempt
    // uses the skins address.
    EXPECT_FALSE(dialog.OpenGetMoreSkins());
    ASSERT_EQ(platform.OpenedUrls.size(), 2);
    EXPECT_EQ(platform.OpenedUrls[0], QUrl(QStringLiteral("https://korvane.example.org/skins")));
    platform.OpenSucceeds = true;
    platform.OpenedUrls.clear();
    // Once opening succeeds, clicking the link opens a single address and makes no second attempt.
    QTest::mouseClick(dialog.GetMoreSkinsLink(), Qt::LeftButton);
    EXPECT_EQ(platform.OpenedUrls.size(), 1);
}

} // namespace
} // namespace kv
