// "Statistics report" in the Help menu: the wizard opens over the open account, and its report
// counts the account's own tree and backup files without any field value.
#include "gui/main/MainWindowFixture.h"
#include "gui/stats/StatManager.h"

#include "core/settings/Options.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace kv;

class StatCommandTest : public kvtest::TMainWindowFixture {};

TEST_F(StatCommandTest, HelpMenuReportCountsTheOpenAccount) {
    // Two empty files named after the account with two timestamps; the report must count them as
    // "Backups: 2".
    const QString backups = FOptions.DefaultBackupDir();
    QDir().mkpath(backups);
    for (const char* name : {"Home (2025.01.02_11-00-00).~pwd", "Home (2025.02.03_11-00-00).~pwd"}) {
        QFile file(backups + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    OpenWindow();
    QAction* action = FWindow->findChild<QAction*>(QStringLiteral("actGetStat"));
    ASSERT_NE(action, nullptr);
    // Action states are refreshed first, so the enabled check reflects the open account.
    FWindow->UpdateActions();
    ASSERT_TRUE(action->isEnabled());

    QString report;
    bool opened = false;
    // When the wizard becomes modal, three Next calls move it from the welcome page to the report
    // page; it then keeps the text and is rejected.
    const auto timer = kvtest::WhileModal<TfrmStatManager>([&](TfrmStatManager* wizard) {
        opened = true;
        wizard->SetUserData(QStringLiteral("Ann"), QStringLiteral("ann@example.org"), QString());
        for (int i = 0; i < 3; ++i)
            wizard->Next();
        report = wizard->ReportText();
        wizard->reject();
        return true;
    });
    action->trigger();
    // Waits at most 200 × 20 ms = 4 s for the modal callback to run.
    for (int i = 0; i < 200 && timer->isActive(); ++i)
        QTest::qWait(20);
    ASSERT_TRUE(opened);
    for (const char* line : {"Account type: standard\r\n", "Backups: 2\r\n", "Groups: 3\r\n", "Bookmarks: 1\r\n",
                             "Records: 5\r\n", "Items in the trash: 1\r\n", "Attached files: 1\r\n",
                             "    Record: Bank (Filled fields: 7)\r\n", "Encryption plug-in: Default-None\r\n"})
        EXPECT_TRUE(report.contains(QLatin1String(line))) << line << "\n" << report.toStdString();
    // No field value or attachment name of the account may appear in the report.
    for (const char* value : {"p4ss word", "shop-pw", "mail-pw", "old-pw", "joe@bank", "plain note", "statement.pdf"})
        EXPECT_FALSE(report.contains(QLatin1String(value))) << value;
}

} // namespace
