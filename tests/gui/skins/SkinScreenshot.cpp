// Not a check: saves pictures of the main window (usual and icon-bar modes), the generator and
// the log-on dialog with each shipped skin, for a person to look at.
//   korvane-gui-tests --gtest_also_run_disabled_tests --gtest_filter='*SkinScreenshot*'
// writes into /tmp/korvane-skins (KV_SCREENSHOT names another folder).
#include "gui/main/FieldList.h"
#include "gui/main/MainWindowFixture.h"
#include "gui/login/LoginDialog.h"
#include "gui/passgen/PassGenWindow.h"
#include "gui/skins/SkinLoader.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>

namespace kv {
namespace {

// KV_SCREENSHOT overrides the default folder. The folder is created on each call, and the trailing
// slash lets file names be appended.
QString ShotFolder() {
    const QString folder = qEnvironmentVariableIsSet("KV_SCREENSHOT") ? qEnvironmentVariable("KV_SCREENSHOT")
                                                                      : QStringLiteral("/tmp/korvane-skins");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/');
}

// The shipped skins in a resource folder of the test's own.
QString CopyShippedSkins(const QString& resources) {
    // Copies Light.zip and Dark.zip from the staged skins folder into resources/skins; it returns
    // the resources root, which ends with a slash as passed in.
    QDir().mkpath(resources + QStringLiteral("skins"));
    for (const char* skin : {"Light.zip", "Dark.zip"})
        QFile::copy(QStringLiteral(KORVANE_STAGE_DIR "/skins/") + QLatin1String(skin),
                    resources + QStringLiteral("skins/") + QLatin1String(skin));
    return resources;
}

class SkinScreenshot : public kvtest::TMainWindowFixture {};

TEST_F(SkinScreenshot, DISABLED_SaveScreenshots) {
    // Points the window's resource folder at the copies so the skin options below can find them.
    FFolders.Resources = CopyShippedSkins(FDir.path() + QStringLiteral("/resources/"));
    FOptions.ShowExpireRecordsWarning = false;
    for (const QString& skin :
         {QStringLiteral("Default.thm"), QStringLiteral("Light.zip"), QStringLiteral("Dark.zip")}) {
        // The text before the first dot names the pictures, e.g. "Default.thm" gives "Default".
        const QString name = skin.left(skin.indexOf(QLatin1Char('.')));
        FOptions.GraphicsFileName = skin;
        // Mode 0 is the usual main window; mode 1 below is the icon-bar mode.
        FOptions.DummyMode = 0;
        OpenWindow();
        FWindow->resize(820, 520);
        FWindow->TreeView().expandAll();
        Focus(N.Bank);
        FWindow->FieldList().SelectRow(1);
        // Pending events are handled before grab so that the expanded tree and the selected row
        // appear in the picture.
        QApplication::processEvents();
        EXPECT_TRUE(FWindow->grab().save(ShotFolder() + QStringLiteral("main-%1.png").arg(name)));

        FOptions.DummyMode = 1;
        // The new mode is applied to the already open window instead of reopening it.
        FWindow->ApplyViewOptions();
        QApplication::processEvents();
        EXPECT_TRUE(FWindow->grab().save(ShotFolder() + QStringLiteral("iconbar-%1.png").arg(name)));

        TPassGenContext context{FDir.path() + QStringLiteral("/passgen.ini"), false, FDir.path()};
        TfrmPassGen generator(context, false);
        generator.show();
        QApplication::processEvents();
        EXPECT_TRUE(generator.grab().save(ShotFolder() + QStringLiteral("generator-%1.png").arg(name)));
        // The window is dropped at the end of each pass so that the next skin opens a new one.
        FWindow.reset();
    }
}

class SkinLogonScreenshot : public kvtest::TLogonTest {};

TEST_F(SkinLogonScreenshot, DISABLED_SaveScreenshots) {
    WriteAccount(QStringLiteral("Home"), "secret");
    const QString resources = CopyShippedSkins(FDir.path() + QStringLiteral("/resources/"));
    for (const QString& skin :
         {QStringLiteral("Default.thm"), QStringLiteral("Light.zip"), QStringLiteral("Dark.zip")}) {
        QString option = skin;
        // The getter refers to the loop's local option and the storer discards writes; each pass
        // installs a new source, and ClearSkinSource after the loop drops the last one.
        SetSkinSource({resources + QStringLiteral("skins/"), [&option] { return option; }, [](const QString&) {}});
        TfrmLogin dialog(FContext, nullptr);
        dialog.SetupLogon();
        dialog.show();
        QApplication::processEvents();
        EXPECT_TRUE(
            dialog.grab().save(ShotFolder() + QStringLiteral("logon-%1.png").arg(skin.left(skin.indexOf(u'.')))));
    }
    ClearSkinSource();
}

} // namespace
} // namespace kv
