// The options dialog's "Floating panels" page over a real panel folder: the list and its
// enable rules, "Configure" and "About" with the recording panel, the reload after a change of
// the folder, and what OK stores.
#include "gui/GuiFixture.h"

#include "PanelRecorder.h"
#include "core/plugins/FloatingPanelHost.h"
#include "gui/options/OptionsDialog.h"
#include "gui/options/PanelsPage.h"
#include "gui/widgets/FolderWatch.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace kv {
namespace {

class PanelsPageTest : public kvtest::TLogonTest {
protected:
    // The host is given the panel folder path, and the body then creates that folder. Links the
    // page opens are recorded in FOpened instead of being opened, and the settings file path
    // reappears in the panel's recorded Initialize call.
    PanelsPageTest() : FPanels(PanelFolder()) {
        QDir().mkpath(PanelFolder());
        FSetup.Options = &FOptions;
        FSetup.Plugins = &FPlugins;
        FSetup.Method = QStringLiteral("Default-None");
        FSetup.Panels = &FPanels;
        FSetup.SettingsFile = FFolders.Data + QStringLiteral("Accounts/Home.ini");
        FSetup.OpenUrl = [this](const QUrl& url) { FOpened << url; };
        QXDialogs::SetScripted(true);
    }

    QString PanelFolder() const { return FDir.path() + QStringLiteral("/panels/"); }
    // Copies a built test library into the panel folder; a failed ASSERT here returns only from
    // this helper, but the failure is still recorded for the test.
    void Install(const char* variant) {
        ASSERT_TRUE(QFile::copy(QStringLiteral(KORVANE_TEST_PANEL_DIR "/") + QLatin1String(variant) + ".so",
                                PanelFolder() + QLatin1String(variant) + ".so"));
    }
    std::unique_ptr<TfrmOptions> Open() {
        auto dialog = std::make_unique<TfrmOptions>(FSetup);
        dialog->ShowPage(TfrmOptions::pgFloatingPanels);
        return dialog;
    }

    TFloatingPanelHost FPanels;
    TOptionsDialogSetup FSetup;
    QList<QUrl> FOpened;
};

// The library copied here is not a panel, so the list stays empty; the stored "show" flag and the
// panel name "Gone" cannot survive, and OK stores the flag as off and the name "DefaultKVPanel".
TEST_F(PanelsPageTest, WithoutPanelsNothingCanBeEnabledAndOkStoresTheDefaultName) {
    Install("TestPanelNoHide"); // not a panel
    FOptions.ShowPanel = true;
    FOptions.PanelName = QStringLiteral("Gone");
    auto dialog = Open();
    EXPECT_EQ(dialog->lvwPanels->count(), 0);
    EXPECT_FALSE(dialog->chkShowPanel->isEnabled());
    EXPECT_FALSE(dialog->chkShowPanel->isChecked());
    EXPECT_FALSE(dialog->btnConfigurePanel->isEnabled());
    EXPECT_FALSE(dialog->btnAboutPanel->isEnabled());
    dialog->btnGetMorePanels->click();
    // "Get more" opens the download address taken from the Global texts.
    EXPECT_EQ(FOpened, QList<QUrl>({QUrl(GetText(QStringLiteral("Global"), QStringLiteral("strDownloadUrl")))}));
    dialog->btnOK->click();
    ASSERT_TRUE(dialog->Result().Options);
    EXPECT_FALSE(dialog->Result().Options->ShowPanel);
    EXPECT_EQ(dialog->Result().Options->PanelName, QStringLiteral("DefaultKVPanel"));
}

TEST_F(PanelsPageTest, ListsPanelsConfiguresAndDescribesTheChosenOneAndStoresIt) {
    Install("TestPanel");
    const kvtest::TPanelRecorder recorder(PanelFolder() + QStringLiteral("TestPanel.so"));
    FOptions.PanelName = QStringLiteral("TestPanel");
    auto dialog = Open();
    kvtest::SaveScreenshot(dialog.get(), QStringLiteral("options-floating-panels"));
    ASSERT_EQ(dialog->lvwPanels->count(), 1);
    // Each list entry is the panel's name followed by its version.
    EXPECT_EQ(dialog->lvwPanels->item(0)->text(), QStringLiteral("TestPanel v1.2"));
    EXPECT_TRUE(dialog->chkShowPanel->isEnabled());
    EXPECT_TRUE(dialog->btnConfigurePanel->isEnabled());

    recorder.Clear();
    dialog->btnConfigurePanel->click();
    // Configure loads the panel, initializes it with the settings file, opens its options, frees
    // it in that order, and leaves nothing loaded afterwards.
    EXPECT_EQ(recorder.Log(), "Initialize " + FSetup.SettingsFile.toStdString() + "|Auto-fill\nOptions\nFree\n");
    EXPECT_FALSE(FPanels.IsLoaded());
    recorder.Clear();
    dialog->btnAboutPanel->click();
    EXPECT_EQ(recorder.Log(), "About\n");

    // A panel copied into the folder shows up once the folder has been quiet for a moment.
    dialog->PanelsPage()->Watch()->SetDelay(50);
    Install("TestPanelOther");
    QTRY_COMPARE(dialog->lvwPanels->count(), 2);
    EXPECT_EQ(dialog->PanelsPage()->Selected(), QStringLiteral("TestPanel")); // the choice stays

    dialog->chkShowPanel->setChecked(true);
    dialog->btnOK->click();
    ASSERT_TRUE(dialog->Result().Options);
    EXPECT_TRUE(dialog->Result().Options->ShowPanel);
    EXPECT_EQ(dialog->Result().Options->PanelName, QStringLiteral("TestPanel"));
}

} // namespace
} // namespace kv
