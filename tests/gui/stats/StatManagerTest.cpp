// The statistics report wizard: the user data checks, the report page, sending through a
// stand-in mail program on PATH (its arguments and the attachment as it saw them), a refusing
// mail program, and saving to a file.
#include "gui/stats/StatManager.h"

#include "gui/GuiFixture.h"
#include "core/settings/Language.h"
#include "core/settings/Options.h"
#include "core/stats/StatDelivery.h"
#include "core/tree/Tree.h"
#include "platform/fake/FakePlatform.h"
#include "platform/linux/MailProgram.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace kv;
using QXDialogs::TDialogKind;
using QXDialogs::TShownDialog;

// Looks up the wizard's own text for a key, so the checks compare against the strings the wizard
// shows.
QString Text(const char* key) {
    return GetText(QStringLiteral("frmStatManager"), QLatin1String(key));
}

// Returns an empty array when the file cannot be opened, so a missing log never matches expected
// content.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps only the permission bits, e.g. a mode of 0100600 gives 0600, and returns 0 when stat
// fails.
unsigned ModeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? unsigned(info.st_mode & 0777) : 0u;
}

class StatManagerTest : public ::testing::Test {
protected:
    // FContext is declared after the tree, options, platform and folder, so all of them exist when
    // it is built.
    StatManagerTest() : FOptions(FFolders), FContext{FTree, FOptions, FPlatform, {}, FDir.path()} {
        // Dialogs are scripted, and the tests read back what was shown through Shown().
        QXDialogs::SetScripted(true);
        TPasswordEntry group;
        group.Kind = nkGroup;
        group.Name = "Websites";
        group.Fields[0] = "Login";
        group.FieldTypes[0] = ftLogin;
        group.Fields[1] = "Password";
        group.FieldTypes[1] = ftPassword;
        // A top-level group with login and password fields, its trash, and the record Bank whose
        // password the report must never contain.
        const TNodeId web = FTree.InsertNode(kNoNode, -1, group);
        FTree.AddTrash(web, "Trash");
        TPasswordEntry record;
        record.Name = "Bank";
        record.Fields[0] = "alice";
        record.Fields[1] = "S3cret!pass";
        FTree.InsertNode(web, -1, record);
        // Facts always reports the same day as Today, so the report does not depend on when the
        // test runs.
        FContext.Facts = [] {
            TStatFacts facts;
            facts.Today = QDate(2026, 12, 17);
            return facts;
        };
        // The attachment is written into this private folder.
        FPrivate = FDir.path() + QStringLiteral("/private");
        QDir().mkpath(FPrivate);
        FPlatform.SetPrivateFolder(FPrivate);
    }
    ~StatManagerTest() override {
        // FOldPath stays null unless InstallMailProgram saved PATH, so PATH is restored only after
        // a change.
        if (!FOldPath.isNull())
            qputenv("PATH", FOldPath);
    }

    // A stand-in "xdg-email" first on PATH: it keeps its arguments (NUL-separated), the mode and
    // the content of the attachment, and ends with `exitCode`.
    void InstallMailProgram(int exitCode) {
        const QString bin = FDir.path() + QStringLiteral("/bin");
        QDir().mkpath(bin);
        const QString script = bin + QStringLiteral("/xdg-email");
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray log = QFile::encodeName(FDir.path() + QStringLiteral("/mail"));
        // The script writes its arguments, each ended by NUL, to mail.args. It writes the mode of
        // its second argument, the attachment path after "--attach", to mail.mode and that file's
        // content to mail.content, then exits with exitCode.
        file.write("#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + log + ".args'\nstat -c %a \"$2\" > '" + log +
                   ".mode'\ncat \"$2\" > '" + log + ".content'\nexit " + QByteArray::number(exitCode) + "\n");
        file.close();
        // Owner-only read, write and execute, so the shell can run the script.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        FOldPath = qgetenv("PATH");
        // Putting bin before the saved PATH makes this xdg-email the one found first.
        qputenv("PATH", QFile::encodeName(bin) + ':' + FOldPath);
        // The platform hands mail to RunMailProgram, which finds the script through PATH.
        FPlatform.MailProgram = [](const TMailRequest& mail) { return RunMailProgram(mail); };
    }

    QByteArray MailLog(const char* part) const { return ReadAll(FDir.path() + QStringLiteral("/mail.") + part); }

    // Walks from the welcome page to the delivery page with valid user data.
    void ToDelivery(TfrmStatManager& wizard) {
        wizard.SetUserData(QStringLiteral("Ann Smith"), QStringLiteral("ann@example.org"),
                           QStringLiteral("first line\nsecond line"));
        // Four steps: welcome to user data, then options, then report, then delivery.
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(wizard.Next());
        ASSERT_EQ(wizard.CurrentPage(), swDelivery);
    }

    // Takes the recorded dialogs, so each check sees only those shown since the previous call.
    QList<TShownDialog> Shown() { return QXDialogs::TakeShown(); }

    kvtest::TEnglishTexts FTexts;
    QTemporaryDir FDir;
    TFolders FFolders;
    TKVTree FTree;
    TOptions FOptions;
    TFakePlatform FPlatform;
    TStatWizardContext FContext;
    QString FPrivate;
    QByteArray FOldPath;
};

// Blank or whitespace-only names, an empty address, and addresses lacking a dot after "@" or any
// text before it are each refused. Each refusal shows exactly one warning and keeps the user data
// page.
TEST_F(StatManagerTest, UserDataIsCheckedBeforeTheNextPage) {
    TfrmStatManager wizard(FContext);
    wizard.show();
    kvtest::SaveScreenshot(&wizard, QStringLiteral("stats-welcome"));
    ASSERT_TRUE(wizard.Next());
    ASSERT_EQ(wizard.CurrentPage(), swUserData);
    const struct {
        const char* Name;
        const char* EMail;
        const char* Message;
    } refused[] = {
        {"", "ann@example.org", "strUserNameFieldEmpty"},
        {"   ", "ann@example.org", "strUserNameFieldEmpty"},
        {"Ann", "", "strEMailFieldEmpty"},
        {"Ann", "ann@example", "strEMailNotCorrect"},
        {"Ann", "@example.org", "strEMailNotCorrect"},
    };
    for (const auto& c : refused) {
        wizard.SetUserData(QLatin1String(c.Name), QLatin1String(c.EMail), QString());
        EXPECT_FALSE(wizard.Next()) << c.Message;
        EXPECT_EQ(wizard.CurrentPage(), swUserData);
        const QList<TShownDialog> shown = Shown();
        ASSERT_EQ(shown.size(), 1) << c.Message;
        EXPECT_EQ(shown[0].Kind, TDialogKind::dkWarning);
        EXPECT_EQ(shown[0].Text, Text(c.Message));
    }
    wizard.SetUserData(QStringLiteral("Ann Smith"), QStringLiteral("ann@example.org"), QStringLiteral("Hello"));
    kvtest::SaveScreenshot(&wizard, QStringLiteral("stats-user-data"));
    ASSERT_TRUE(wizard.Next());
    EXPECT_EQ(wizard.CurrentPage(), swOptions);
    // Real names start switched on.
    EXPECT_TRUE(wizard.findChild<QCheckBox*>(QStringLiteral("chkUseRealNames"))->isChecked()) << "on by default";
    kvtest::SaveScreenshot(&wizard, QStringLiteral("stats-options"));
    wizard.Back();
    EXPECT_EQ(wizard.CurrentPage(), swUserData);
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(StatManagerTest, ReportPageShowsTheBuiltReport) {
    // Runs the report once with real names and once without; only the record name may change.
    for (bool realNames : {true, false}) {
        TfrmStatManager wizard(FContext);
        wizard.show();
        wizard.SetUserData(QStringLiteral("Ann Smith"), QStringLiteral("ann@example.org"), QString());
        wizard.Next();
        wizard.Next();
        wizard.SetUseRealNames(realNames);
        // Moving on from the options page builds the report with the chosen setting.
        ASSERT_TRUE(wizard.Next());
        ASSERT_EQ(wizard.CurrentPage(), swReport);
        const QString report = wizard.ReportText();
        auto* memo = wizard.findChild<QPlainTextEdit*>(QStringLiteral("memReport"));
        EXPECT_TRUE(memo->isReadOnly());
        // The memo shows the report with "\r\n" turned into "\n".
        EXPECT_EQ(memo->toPlainText(), QString(report).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        // The report page sets the progress bar to 50.
        EXPECT_EQ(wizard.findChild<QProgressBar*>(QStringLiteral("pbProgress"))->value(), 50);
        EXPECT_TRUE(
            report.startsWith(GetText(QStringLiteral("Stat"), QStringLiteral("strReport")) + QStringLiteral("\r\n")));
        EXPECT_TRUE(report.contains(QStringLiteral("Name: \"Ann Smith\"\r\n")));
        EXPECT_TRUE(report.contains(QStringLiteral("For: ") + Text("strDestMail")));
        EXPECT_EQ(report.contains(QStringLiteral("Record: Bank (")), realNames);
        EXPECT_FALSE(report.contains(QStringLiteral("S3cret!pass")));
        if (realNames)
            kvtest::SaveScreenshot(&wizard, QStringLiteral("stats-report"));
        // On the delivery page the Next button reads Finish.
        ASSERT_TRUE(wizard.Next());
        EXPECT_EQ(wizard.findChild<QPushButton*>(QStringLiteral("btnNext"))->text(), Text("strFinish"));
        if (realNames)
            kvtest::SaveScreenshot(&wizard, QStringLiteral("stats-delivery"));
    }
}

TEST_F(StatManagerTest, SendHandsTheReportToTheMailProgram) {
    InstallMailProgram(0);
    QString attachment;
    QString report;
    {
        TfrmStatManager wizard(FContext);
        ToDelivery(wizard);
        report = wizard.ReportText();
        // Finishing on the delivery page sends the mail, closes the wizard as accepted and shows
        // no dialog.
        ASSERT_TRUE(wizard.Next());
        EXPECT_EQ(wizard.result(), QDialog::Accepted);
        EXPECT_TRUE(Shown().isEmpty());
        ASSERT_EQ(FPlatform.SentMails.size(), 1);
        attachment = FPlatform.SentMails[0].Attachment;
        EXPECT_EQ(attachment, FPrivate + QStringLiteral("/KorvaneReport.txt"));
    }
    // The attachment is still there after the wizard has gone.
    EXPECT_TRUE(QFile::exists(attachment)) << "the mail program may read it when the mail goes out";
    // printf ends every argument with NUL, so the split leaves an empty last element, hence the
    // trailing "" expected.
    const QList<QByteArray> args = MailLog("args").split('\0');
    // The message's "\n" arrives as "\r\n" in the body.
    const QString body = QStringLiteral("Name: Ann Smith\r\nE-mail: ann@example.org\r\n"
                                        "Additional information: first line\r\nsecond line");
    const QList<QByteArray> expected = {
        "--attach",    QFile::encodeName(attachment), "--subject", Text("msgSubj").toUtf8(), "--body",
        body.toUtf8(), Text("strDestMail").toUtf8(),  ""};
    EXPECT_EQ(args, expected);
    // The script saw the attachment with mode 600.
    EXPECT_EQ(MailLog("mode").trimmed(), "600");
    EXPECT_EQ(MailLog("content"), report.toUtf8());
}

TEST_F(StatManagerTest, ARefusedMailKeepsTheWizardOnTheDeliveryPage) {
    InstallMailProgram(1);
    TfrmStatManager wizard(FContext);
    ToDelivery(wizard);
    // Exit code 1 makes Next fail: the wizard stays on delivery, is not accepted and shows one
    // error.
    EXPECT_FALSE(wizard.Next());
    EXPECT_EQ(wizard.CurrentPage(), swDelivery);
    EXPECT_NE(wizard.result(), QDialog::Accepted);
    const QList<TShownDialog> shown = Shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Kind, TDialogKind::dkError);
    EXPECT_EQ(shown[0].Text, Text("msgCanNotSendFile"));
    EXPECT_EQ(MailLog("mode").trimmed(), "600") << "the stand-in ran";
    // After the failure the attachment is gone from the private folder.
    EXPECT_FALSE(QFile::exists(FPrivate + QStringLiteral("/KorvaneReport.txt")));

    // Without a private folder nothing is written anywhere else.
    FPlatform.SetPrivateFolder(QString());
    // With no private folder, sending fails again with one dialog.
    EXPECT_FALSE(wizard.Next());
    EXPECT_EQ(Shown().size(), 1);
}

TEST_F(StatManagerTest, SaveWritesAPrivateTextFile) {
    TfrmStatManager wizard(FContext);
    ToDelivery(wizard);
    // Switching from mail to saving makes Next ask for a file path instead of sending.
    wizard.SetSendByMail(false);
    const QString report = wizard.ReportText();

    // A folder that does not exist: the message, and the wizard stays.
    QXFileDialogs::ScriptPath(FDir.path() + QStringLiteral("/missing/report.txt"));
    // The missing folder gives one error, and the wizard stays on the delivery page.
    EXPECT_FALSE(wizard.Next());
    EXPECT_EQ(wizard.CurrentPage(), swDelivery);
    QList<TShownDialog> shown = Shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Kind, TDialogKind::dkError);
    EXPECT_EQ(shown[0].Text, Text("msgCanNotSaveFile"));

    // ".txt" appended names another file that exists: it stays unless the user agrees.
    const QString notes = FDir.path() + QStringLiteral("/notes.txt");
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    QXFileDialogs::ScriptPath(FDir.path() + QStringLiteral("/notes"));
    // "notes" becomes "notes.txt", which exists; the question is shown and the file keeps "keep".
    EXPECT_FALSE(wizard.Next());
    EXPECT_EQ(ReadAll(notes), "keep");
    shown = Shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Kind, TDialogKind::dkQuestion);

    QXFileDialogs::ScriptPath(FDir.path() + QStringLiteral("/report.doc"));
    // "report.doc" is saved as "report.doc.txt", so ".txt" is appended to any other extension. The
    // file has mode 0600, and the path was asked for three times in all.
    ASSERT_TRUE(wizard.Next());
    EXPECT_EQ(QXFileDialogs::TakeAsked(), QStringList(3, Text("strSelectSavePath")));
    const QString saved = FDir.path() + QStringLiteral("/report.doc.txt");
    EXPECT_EQ(ReadAll(saved), report.toUtf8());
    EXPECT_EQ(ModeOf(saved), 0600u);
    EXPECT_FALSE(QFile::exists(FDir.path() + QStringLiteral("/report.doc")));
    shown = Shown();
    ASSERT_EQ(shown.size(), 1);
    // A successful save shows one information message, accepts the wizard and sends no mail.
    EXPECT_EQ(shown[0].Kind, TDialogKind::dkInformation);
    EXPECT_EQ(shown[0].Text, Text("strFileSaveSuccessfully"));
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_TRUE(FPlatform.SentMails.isEmpty());
}

} // namespace
