/*
 * Tests the dialog that edits the list of folders searched for accounts. The fixture installs the
 * English language and writes a global settings file holding one user folder (Dir4) and an
 * unrelated key. The main test runs a fixed sequence of add, change and remove actions, where each
 * step depends on the list left by the earlier ones. It then saves and reads the settings file
 * back.
 */
#include "gui/wizards/SearchDirectories.h"

#include "core/settings/AccountRegistry.h"
#include "core/settings/Folders.h"
#include "core/settings/IniFile.h"
#include "core/settings/Language.h"
#include "gui/widgets/QXDialogs.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kv {
namespace {

QString Text(const char* key) {
    return GetText(QStringLiteral("frmSearchDirectories"), QLatin1String(key));
}

class SearchDirectoriesTest : public ::testing::Test {
protected:
    SearchDirectoriesTest() {
        const QString root = FDir.path() + QLatin1Char('/');
        FFolders.Program = root + QStringLiteral("program/");
        // Resources come from the source tree, so the real language files supply every text
        // checked.
        FFolders.Resources = QStringLiteral(KORVANE_RESOURCES_DIR "/");
        FFolders.Data = root + QStringLiteral("data/");
        FFolders.Documents = root + QStringLiteral("documents/");
        QDir().mkpath(FFolders.Data);
        auto language = std::make_shared<TLanguage>(QStringLiteral(KORVANE_RESOURCES_DIR "/Language/"));
        language->SetDefaultLanguage(QStringLiteral("eng.lng"));
        SetLanguage(language);
        // Clears answers or records left over from another test.
        QXDialogs::ResetScript();
        TIniFile settings;
        settings.WriteString(QStringLiteral("Other"), QStringLiteral("Key"), QStringLiteral("kept"));
        // The only user folder is stored under key Dir4. It still appears directly after the
        // predefined folders, at index 3.
        settings.WriteString(QStringLiteral("SearchDirectories"), QStringLiteral("Dir4"), QStringLiteral("/srv/keys"));
        settings.Save(FFolders.GlobalSettingsFile());
    }
    ~SearchDirectoriesTest() override {
        QXDialogs::ResetScript();
        // Removes the language so later tests do not inherit it.
        SetLanguage(nullptr);
    }

    QTemporaryDir FDir;
    TFolders FFolders;
};

TEST_F(SearchDirectoriesTest, RulesOfAddChangeRemoveAndWhatOkStores) {
    TfrmSearchDirectories dialog(FFolders);
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("lvwDirectories"));
    auto* path = dialog.findChild<QLineEdit*>(QStringLiteral("edtPath"));
    ASSERT_TRUE(list && path);
    ASSERT_EQ(dialog.Folders().size(), 4);
    EXPECT_EQ(dialog.Folders()[3], QStringLiteral("/srv/keys"));

    struct TStep {
        const char* Name;
        int Row;
        const char* Path;
        std::function<bool()> Action;
        const char* Refusal; // empty: done without a box
    };
    const auto add = [&] { return dialog.AddFolder(); };
    const auto change = [&] { return dialog.ChangeFolder(); };
    const auto remove = [&] { return dialog.RemoveFolder(); };
    // Order matters. "/mnt/usb" is added at row 4, then refused as the new name of row 3, and
    // finally removed from row 4. Trailing slashes are ignored, so "/srv/keys/" counts as already
    // listed.
    const TStep steps[] = {
        {"empty", -1, "", add, "msgPleaseEnterPath"},
        {"relative", -1, "keys", add, "msgInvalidPath"},
        {"listed", -1, "/srv/keys/", add, "msgDirectoryIsAlreadyExists"},
        {"added without trailing slashes", -1, "/mnt/usb//", add, ""},
        {"change nothing selected", -1, "/x", change, "msgNoItemsSelected"},
        {"remove nothing selected", -1, "", remove, "msgNoItemsSelected"},
        {"predefined changed", 1, "/x", change, "msgCanNotChangePredefinedDir"},
        {"predefined removed", 2, "", remove, "msgCanNotDeletePredefinedDir"},
        {"changed to another listed", 3, "/mnt/usb", change, "msgDirectoryIsAlreadyExists"},
        {"changed", 3, "/srv/more=keys/", change, ""},
        {"removed", 4, "", remove, ""},
    };
    for (const TStep& step : steps) {
        // Row -1 clears the selection, so change and remove have nothing to act on.
        list->setCurrentRow(step.Row);
        path->setText(QString::fromUtf8(step.Path));
        const bool done = step.Action();
        const QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
        // A refused step returns false and shows exactly one box with the expected text. An
        // accepted step shows none.
        if (*step.Refusal) {
            EXPECT_FALSE(done) << step.Name;
            ASSERT_EQ(shown.size(), 1) << step.Name;
            EXPECT_EQ(shown[0].Text, Text(step.Refusal)) << step.Name;
        } else {
            EXPECT_TRUE(done) << step.Name;
            EXPECT_TRUE(shown.isEmpty()) << step.Name;
        }
    }
    list->setCurrentRow(0);
    // Selecting a row copies its folder into the path field.
    EXPECT_EQ(path->text(), dialog.Folders()[0]) << "a selection fills the path";
    path->setText(QStringLiteral("/opt/accounts"));
    ASSERT_TRUE(dialog.AddFolder());

    const QString shots = qEnvironmentVariable("KORVANE_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        dialog.show();
        dialog.grab().save(shots + QStringLiteral("/directories.png"));
    }
    dialog.Save();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    TIniFile settings;
    settings.Load(FFolders.GlobalSettingsFile());
    EXPECT_EQ(settings.ReadString(QStringLiteral("Other"), QStringLiteral("Key")), QStringLiteral("kept"));
    // Only user folders are written, renumbered from Dir1 in list order. The '=' inside a value
    // survives, and other sections stay untouched.
    EXPECT_EQ(settings.SectionValues(QStringLiteral("SearchDirectories")),
              (QList<QPair<QString, QString>>{{QStringLiteral("Dir1"), QStringLiteral("/srv/more=keys")},
                                              {QStringLiteral("Dir2"), QStringLiteral("/opt/accounts")}}));
    // AccountFolders gives the predefined folders first and then the stored folders in the same
    // order.
    EXPECT_EQ(AccountFolders(FFolders, settings).mid(3),
              (QStringList{QStringLiteral("/srv/more=keys"), QStringLiteral("/opt/accounts")}));
}

} // namespace
} // namespace kv
