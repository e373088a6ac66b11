// "Account settings..." on a real account: OK stores and applies the options at once, and a new
// method re-seals the account with its attached files in one write.
#include "gui/main/MainWindowFixture.h"

#include "core/storage/AccountFile.h"
#include "core/storage/StrongMethod.h"
#include "core/tree/AttachmentStore.h"
#include "gui/main/AccountCommands.h"
#include "gui/main/MainActions.h"
#include "gui/options/OptionsDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>

namespace kv {
namespace {

class AccountSettingsTest : public kvtest::TMainWindowFixture {
protected:
    // Runs the command; `act` sets the dialog's controls before OK.
    bool Run(const std::function<void(TfrmOptions&)>& act) {
        const auto answer = kvtest::WhileModal<TfrmOptions>([&](TfrmOptions* dialog) {
            act(*dialog);
            dialog->btnOK->click();
            return true;
        });
        return FWindow->RunAccountSettings([](const TGlobalHotKey&) { return true; });
    }
};

TEST_F(AccountSettingsTest, ANewMethodReSealsTheAccountAndItsAttachedFiles) {
    OpenWindow();
    ASSERT_EQ(FAccount.Method(), QStringLiteral("Default-None"));
    ASSERT_TRUE(Run([](TfrmOptions& dialog) {
        dialog.ShowPage(TfrmOptions::pgAccount);
        dialog.rbUseCryptoPlugin->setChecked(true);
    }));
    EXPECT_EQ(FAccount.Method(), QString::fromLatin1(kStrongMethod));
    EXPECT_EQ(ReadAccountMethod(FAccount.AccountFile()), QString::fromLatin1(kStrongMethod));

    // A fresh load with the new method opens the attached file to the same bytes.
    TOpenAccount again;
    again.SetFolder(FAccount.Folder());
    again.SetName(FAccount.Name());
    again.SetPassword("master");
    again.SetMethod(QString::fromLatin1(kStrongMethod));
    TKVTree tree;
    LoadTree(tree, again, FPlugins);
    bool found = false;
    const QByteArray content = FindAttachment(tree.Attachments(), {&FPlugins, again.Password(), again.Method()},
                                              "../../statement.pdf", "abc", found);
    EXPECT_TRUE(found);
    EXPECT_EQ(content, "PDF-CONTENT");
}

TEST_F(AccountSettingsTest, OptionsTakeEffectAtOnceAndAreStored) {
    OpenWindow();
    ASSERT_TRUE(Run([](TfrmOptions& dialog) {
        dialog.chkClearClipboard->setChecked(true);
        dialog.spnClipboardInterval->setValue(7);
        dialog.chkShowStatusBar->setChecked(false);
        dialog.chkAmp[ampAutoFill]->setChecked(true);
    }));
    EXPECT_EQ(FOptions.ClipBoardClearInterval, 7);
    EXPECT_FALSE(FWindow->statusBar()->isVisible()) << "the view follows at once";
    EXPECT_TRUE(FWindow->Tree().AsksMasterPassword(ampAutoFill));
    TOptions stored(FFolders);
    stored.Load(FAccount.SettingsFile());
    EXPECT_EQ(stored.ClipBoardClearInterval, 7);
    EXPECT_FALSE(stored.ShowStatusBar);

    // Cancel changes nothing.
    const auto cancel = kvtest::WhileModal<TfrmOptions>([](TfrmOptions* dialog) {
        dialog->chkShowStatusBar->setChecked(true);
        dialog->btnCancel->click();
        return true;
    });
    EXPECT_FALSE(FWindow->RunAccountSettings([](const TGlobalHotKey&) { return true; }));
    EXPECT_FALSE(FOptions.ShowStatusBar);
}

} // namespace
} // namespace kv
