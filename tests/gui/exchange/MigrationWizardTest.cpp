// "Import from another password manager" from the File menu: the wizard's preview names the
// group, folders, records and what cannot be carried over; "Import" adds the group, shows it
// and saves at once; a refused file shows why and changes nothing.
#include "gui/exchange/MigrationWizard.h"
#include "gui/main/MainWindowFixture.h"

#include "core/exchange/MigrationTexts.h"
#include "core/settings/Language.h"
#include "core/storage/AccountFile.h"
#include "gui/widgets/QXDialogs.h"

#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace kv;

// Builds the path of a file in the migration folder of the fixtures directory fixed at build time;
// the name is appended as Latin-1.
QString Fixture(const char* name) {
    return QStringLiteral(KORVANE_FIXTURES_DIR "/migration/") + QLatin1String(name);
}

class MigrationWizardTest : public kvtest::TMainWindowFixture {
protected:
    // The window is opened first, and dialogs are then put under script, so any message box the
    // wizard shows is recorded for TakeShown instead of waiting for a user.
    void SetUp() override {
        OpenWindow();
        QXDialogs::SetScripted(true);
    }

    // Runs the menu command; `drive` works the wizard while it is open.
    void Run(std::function<void(TfrmMigrationWizard&)> drive) {
        // The watcher is set up before the menu action fires because the wizard runs modally
        // inside trigger(); the callback drives it and then closes it, which ends the modal loop
        // so trigger() can return.
        const auto timer = kvtest::WhileModal<TfrmMigrationWizard>([drive](TfrmMigrationWizard* wizard) {
            drive(*wizard);
            wizard->close();
            return true;
        });
        FWindow->findChild<QAction*>(QStringLiteral("actImportFromManager"))->trigger();
        // After the trigger, pending events are delivered and then up to 200 waits of 20 ms, about
        // four seconds, are allowed while the watcher's timer is still active, so a wizard that
        // opens late is still driven before the checks run.
        QCoreApplication::processEvents();
        for (int i = 0; i < 200 && timer->isActive(); ++i)
            QTest::qWait(20);
    }
};

TEST_F(MigrationWizardTest, PreviewImportAndReport) {
    // Bytes taken before the import so the last check can show the import wrote the file itself
    // rather than leaving a save waiting.
    const QByteArray before = ReadAccountFileBytes(FAccount.AccountFile());
    QString preview;
    QString report;
    QStringList losses;
    Run([&](TfrmMigrationWizard& wizard) {
        wizard.SetSource(mfBitwardenJson, Fixture("bitwarden.json"));
        kvtest::SaveScreenshot(&wizard, QStringLiteral("migration-source"));
        // An ASSERT here leaves only the lambda; Run's callback still closes the wizard, so a
        // failure cannot leave the modal loop hanging.
        ASSERT_TRUE(wizard.Next());
        preview = wizard.PreviewText();
        kvtest::SaveScreenshot(&wizard, QStringLiteral("migration-preview"));
        // The tree is not touched before "Import".
        EXPECT_EQ(FWindow->Tree().FindPath("Bitwarden"), kNoNode);
        ASSERT_TRUE(wizard.Import());
        EXPECT_EQ(wizard.CurrentPage(), mwReport);
        report = wizard.ReportText();
        losses = wizard.LossLines();
        kvtest::SaveScreenshot(&wizard, QStringLiteral("migration-report"));
    });
    // Results are checked after Run because the lambda ran inside the modal loop; each expected
    // text is built from the same section, key and arguments, so the checks hold in whichever
    // language is loaded.
    const QString section = QLatin1String(kMigrationSection);
    // Expected preview for this fixture: 4 records and 3 folders, each filled into its own text.
    EXPECT_TRUE(preview.contains(GetText(section, QStringLiteral("strPreviewRecords")).arg(4)))
        << preview.toStdString();
    EXPECT_TRUE(preview.contains(GetText(section, QStringLiteral("strPreviewFolders")).arg(3)));
    // The report has to begin with the done text filled in order with the group name, 3 folders
    // and 4 records.
    EXPECT_TRUE(report.startsWith(
        GetText(section, QStringLiteral("strReportDone")).arg(QStringLiteral("Bitwarden")).arg(3).arg(4)))
        << report.toStdString();
    // An item of a kind that cannot be carried over, here a card, must be listed as a loss line
    // with its name and its kind.
    EXPECT_TRUE(losses.contains(
        GetText(section, QStringLiteral("strLossItemType")).arg(QStringLiteral("Visa"), QStringLiteral("card"))));
    // A nested path shows that the source's folders became subgroups under the new top group.
    EXPECT_NE(FWindow->Tree().FindPath("Bitwarden/Shopping/Books"), kNoNode);
    // No pending save together with changed file bytes means the import saved at once instead of
    // scheduling a save.
    EXPECT_FALSE(FWindow->Saver().IsPending());
    EXPECT_NE(ReadAccountFileBytes(FAccount.AccountFile()), before) << "saved at once";
}

TEST_F(MigrationWizardTest, ARefusedFileShowsWhyAndChangesNothing) {
    const QByteArray before = ReadAccountFileBytes(FAccount.AccountFile());
    // Top-level groups are the children of kNoNode; their count is compared after the refusal to
    // show no group was added.
    const int groups = int(FWindow->Tree().Children(kNoNode).size());
    // Starts true so that, if the wizard never opened and the lambda never ran, the check that
    // Next failed still fails.
    bool moved = true;
    Run([&](TfrmMigrationWizard& wizard) {
        wizard.SetSource(mfFirefoxCsv, Fixture("BrokenQuoting.csv"));
        // A file the reader refuses makes Next return false, and the wizard must stay on the
        // source page.
        moved = wizard.Next();
        EXPECT_EQ(wizard.CurrentPage(), mwSource);
    });
    EXPECT_FALSE(moved);
    // TakeShown empties the record of shown boxes; the last one is the refusal, and only its
    // beginning is compared with the bad-quoting text.
    const QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.last().Text.startsWith(
        GetText(QLatin1String(kMigrationSection), QStringLiteral("msgMigrationBadQuoting"))));
    EXPECT_EQ(int(FWindow->Tree().Children(kNoNode).size()), groups);
    EXPECT_EQ(ReadAccountFileBytes(FAccount.AccountFile()), before);
}

TEST_F(MigrationWizardTest, TextsInBothLanguages) {
    // The wizard is built directly from a context of the tree, the documents folder and an empty
    // third value, without the menu command.
    TMigrationWizardContext context{FWindow->Tree(), FFolders.Documents, {}};
    // The factory lambda lets the helper build a fresh wizard for each language it checks.
    kvtest::ExpectTextsInBothLanguages(QLatin1String(kMigrationSection),
                                       {QStringLiteral("lblSource"), QStringLiteral("lblFormat"),
                                        QStringLiteral("lblFile"), QStringLiteral("btnBrowse"),
                                        QStringLiteral("btnNext"), QStringLiteral("btnCancel")},
                                       [&] { return std::make_unique<TfrmMigrationWizard>(context); });
}

} // namespace
