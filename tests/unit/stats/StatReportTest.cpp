// The statistics report of a small account: its sections against a readable golden text, names
// hidden when asked, no field value anywhere, and the facts read from the account's files.
#include "core/stats/StatReport.h"

#include "core/settings/GlobalOptions.h"
#include "core/settings/Language.h"
#include "core/settings/Options.h"
#include "core/stats/StatDelivery.h"
#include "core/stats/StatFacts.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/tree/GroupTemplates.h"
#include "core/tree/RecordEditRules.h"
#include "core/tree/Tree.h"
#include "unit/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

namespace {

using namespace kv;

// The separator line between report sections, 67 equals signs long.
const QString kEqualLine(67, QLatin1Char('='));

// Every value the fixture puts into a field: none may reach the report.
const QList<QByteArray> kValues = {
    "alice@example.org", "S3cret!pass", "https://bank.example", "bob", "hunter2", "extra-Secret", "10.0.0.7", "carol",
    "Tr4shed!"};

class StatReportTest : public ::testing::Test {
protected:
    // FFolders is declared before FOptions, so it is already built when FOptions takes it.
    // BuildTree runs in the body, once every member exists.
    StatReportTest() : FOptions(FFolders) {
        auto language = std::make_shared<TLanguage>(QStringLiteral(KORVANE_STAGE_DIR "/Language/"));
        language->SetDefaultLanguage(QStringLiteral("eng.lng"));
        // Puts a global language in place; the destructor resets it to null so later tests do not
        // see it.
        SetLanguage(language);
        BuildTree();
        FOptions.Language = QStringLiteral("eng.lng");
        FOptions.WebStyle = true;
        FOptions.DefaultMainMenuClickAction = 2;
        // Together with the options around it, these set values other than the defaults, so the
        // settings part of the report has something to show.
        FOptions.DefaultTrayClickAction = 8; // copy field 3
        FOptions.ToolbarCaptionsStyle = 1;
        FOptions.DoubleClickTreeAction = 1;
        // Clears the Find Next shortcut.
        FOptions.LocalHotKeys[lhkFindNext] = TShortCut();
        FOptions.LocalHotKeys[lhkLock] = *TShortCut::FromText(QStringLiteral("Shift+Ctrl+K"));
        FOptions.GlobalHotKeys[ghkClearClipboard] = *TGlobalHotKey::FromText(QStringLiteral("Win + Q"));

        // The facts are fixed, so the golden text does not depend on the machine or on the current
        // date.
        FFacts.DestAddress = QStringLiteral("stats@korvane.example.org");
        FFacts.UserName = QStringLiteral("Ann Smith");
        FFacts.Today = QDate(2026, 12, 17);
        FFacts.AccountType = atAutoLogon;
        FFacts.AccountCreated = QDate(2024, 3, 5);
        FFacts.BackupCount = 2;
        FFacts.AutoRun = true;
        FFacts.EncryptionMethod = QStringLiteral("KorvaneStrong");
        FFacts.EncryptionPluginCount = 1;
        // A second template that differs from the built-in one in field 2 and in its expiry
        // settings.
        TPasswordEntry web = TGroupTemplates::BuiltInDefault();
        web.Fields[2] = "Address";
        web.FieldTypes[2] = ftURL;
        web.ExpirePeriod = 90;
        web.ExpireDate = ToDayNumber(QDateTime(QDate(2027, 1, 31), QTime(0, 0)));
        FFacts.Templates = {{QStringLiteral("Default template"), TGroupTemplates::BuiltInDefault()},
                            {QStringLiteral("Internet"), web}};
    }
    ~StatReportTest() override { SetLanguage(nullptr); }

    // Inserts an entry under parent, with values copied in order into its fields. An empty
    // element, as in Books' URL, leaves that field empty.
    TNodeId Add(TNodeId parent, TNodeKind kind, const QByteArray& name, const QList<QByteArray>& values = {},
                const QByteArray& comment = {}) {
        TPasswordEntry entry;
        entry.Kind = kind;
        entry.Name = name;
        entry.Comment = comment;
        // A fixed change date keeps the dates in the report stable.
        entry.LastChanged = ToDayNumber(QDateTime(QDate(2025, 6, 1), QTime(12, 0)));
        for (qsizetype i = 0; i < values.size(); ++i)
            entry.Fields[std::size_t(i)] = values[i];
        return FTree.InsertNode(parent, -1, entry);
    }

    // Two groups: "Websites" (login, password, URL, additional password) sorted, with a folder, a
    // sub-folder, records with and without values, a bookmark, auto-fill items and an item in
    // the trash; "Servers" (login, IP address) with one record.
    void BuildTree() {
        const TNodeId web = kvtest::AddTestGroup(
            FTree, "Websites",
            {{"Login", ftLogin}, {"Password", ftPassword}, {"URL", ftURL}, {"PIN", ftAdditionalPassword}});
        TPasswordEntry group = *FTree.Entry(web);
        group.Flag = 1;
        group.DefaultValues[2] = "https://";
        // This group comment holds CR LF, and Router's comment holds a bare LF and a bare CR. The
        // golden test still allows only CR LF line ends in the report.
        group.Comment = "Sites\r\nand shops";
        FTree.SetEntry(web, group);
        const TNodeId bank = Add(web, nkRecord, "Bank", {"alice@example.org", "S3cret!pass", "https://bank.example"});
        TPasswordEntry bankEntry = *FTree.Entry(bank);
        bankEntry.Flag = 1;
        TAutoFillItem caption;
        caption.AutoFillType = aftWindowCaption;
        caption.Target = "Bank*";
        caption.Script = "{login}{tab}{password}{enter}";
        caption.UseWildcards = true;
        // A copy of the caption item changed into a URL item without wildcards, so the record
        // carries one auto-fill item of each type.
        TAutoFillItem address = caption;
        address.AutoFillType = aftURL;
        address.UseWildcards = false;
        bankEntry.AutoFill = PackAutoFillItems({caption, address});
        FTree.SetEntry(bank, bankEntry);
        const TNodeId shops = Add(web, nkFolder, "Shops", {}, "Where I buy");
        Add(shops, nkRecord, "Books", {"bob", "hunter2", {}, "extra-Secret"});
        const TNodeId old = Add(shops, nkFolder, "Archive");
        Add(old, nkRecord, "Blank");
        // Puts a record with values into Websites' trash.
        const TNodeId trashed = Add(FTree.TrashOf(web), nkRecord, "Gone", {"carol", "Tr4shed!"});
        FTree.SetTrashPath(trashed, "\r");
        const TNodeId servers = kvtest::AddTestGroup(FTree, "Servers", {{"User", ftLogin}, {"Address", ftIPAddress}});
        Add(servers, nkRecord, "Router", {{}, "10.0.0.7"}, "line 1\nline 2\rline 3");
        TAmpFlags flags{};
        flags[ampChangeSettings] = true;
        flags[ampAutoFill] = true;
        FTree.SetAmpFlags(flags);
    }

    QString Report(bool realNames = true, const std::function<void(int)>& progress = {}) {
        // A fixed English UK locale keeps the dates in the golden text stable.
        return BuildStatReport(FTree, FOptions, FFacts, realNames, QLocale(QLocale::English, QLocale::UnitedKingdom),
                               progress);
    }

    // The report split into its sections at the "=" lines: the head, then each title with the
    // lines below it.
    static QStringList Sections(const QString& report) {
        // Worked example: the parts [head, "Title\r\n", body, ...] become the sections [head,
        // "Title\r\n\nbody", ...]. The head never becomes a title, because the check needs more
        // than one section first. Empty parts, such as the one before a leading separator, are
        // skipped.
        QStringList sections;
        bool title = false;
        for (const QString& part : report.split(kEqualLine + QStringLiteral("\r\n"))) {
            // The previous part was a title, so this part is its body.
            if (title)
                sections.last() += QLatin1Char('\n') + part;
            else if (!part.isEmpty())
                sections << part;
            // A part of one line is the title of the part that follows.
            title = !title && sections.size() > 1 && part.count(QStringLiteral("\r\n")) == 1;
        }
        return sections;
    }

    TFolders FFolders;
    TKVTree FTree;
    TOptions FOptions;
    TStatFacts FFacts;
};

TEST_F(StatReportTest, SectionsMatchTheGoldenText) {
    const QString report = Report();
    QFile golden(QStringLiteral(KORVANE_FIXTURES_DIR "/stats/report-real-names.txt"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    // The golden text is kept with plain line ends, so that it reads and diffs well.
    const QString expected = QString::fromUtf8(golden.readAll());
    // The report must end in CR LF and contain no LF without a CR before it.
    ASSERT_TRUE(report.endsWith(QStringLiteral("\r\n")));
    EXPECT_FALSE(report.contains(QRegularExpression(QStringLiteral("[^\r]\n")))) << "every line ends in CR LF";
    QString plain = report;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The golden file is turned to CR LF, so both texts can be split on the same separator.
    QString expectedCrLf = expected;
    expectedCrLf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    const QStringList got = Sections(report);
    const QStringList want = Sections(expectedCrLf);
    // Sections are compared one by one so a failure names the section. The whole text is compared
    // at the end to catch anything between sections.
    ASSERT_EQ(got.size(), 7) << plain.toStdString();
    ASSERT_EQ(want.size(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(got[i].toStdString(), want[i].toStdString()) << "section " << i + 1;
    EXPECT_EQ(plain, expected);
}

TEST_F(StatReportTest, NoFieldValueAndNoHiddenNameAppears) {
    const QStringList names = {"Websites", "Servers", "Bank", "Shops", "Books", "Archive", "Blank", "Gone", "Router"};
    // Field values must be missing in both modes. Names must be missing only when real names are
    // off.
    for (bool realNames : {true, false}) {
        const QString report = Report(realNames);
        for (const QByteArray& value : kValues)
            EXPECT_FALSE(report.contains(QString::fromUtf8(value))) << value.constData() << " real names " << realNames;
        if (realNames)
            continue;
        // The word-boundary regex matches whole names only.
        for (const QString& name : names)
            EXPECT_FALSE(report.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(name))))
                << name.toStdString();
        // Neutral names count each kind in tree order.
        for (const char* line :
             {"Group: Group 1 (", "Group: Group 2 (", "    Folder: Folder 1 (", "        Folder: Folder 2 (",
              "    Record: Record 1 (", "            Record: Record 3 ("})
            EXPECT_TRUE(report.contains(QLatin1String(line))) << line;
    }
}

TEST_F(StatReportTest, ProgressRunsUpToFiftyInOrder) {
    QList<int> steps;
    // Keeps every value the progress callback reports.
    Report(true, [&steps](int value) { steps << value; });
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_EQ(steps.front(), 0);
    EXPECT_EQ(steps.back(), kStatProgressMax);
    // is_sorted allows repeated values, so the steps only have to rise or stay the same from 0 up
    // to kStatProgressMax.
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
}

TEST_F(StatReportTest, DatesFollowTheLocale) {
    const QString german = BuildStatReport(FTree, FOptions, FFacts, true, QLocale(QLocale::German, QLocale::Germany));
    // The German locale prints the date as day, month and two-digit year.
    EXPECT_TRUE(german.contains(QStringLiteral("Created on: 17.12.26\r\n"))) << german.left(200).toStdString();
    // An invalid creation date is reported as "unknown".
    FFacts.AccountCreated = QDate();
    EXPECT_TRUE(Report().contains(QStringLiteral("Account created on: unknown\r\n")));
}

// The facts read from the account's files: backups beside other files, templates, the type.
TEST(StatFactsTest, ReadsBackupsTemplatesAndType) {
    QTemporaryDir dir;
    TFolders folders;
    folders.Program = dir.path() + QStringLiteral("/program/");
    folders.Data = dir.path() + QStringLiteral("/data/");
    folders.Resources = QStringLiteral(KORVANE_STAGE_DIR "/");
    const QString accounts = folders.Data + QStringLiteral("Accounts/");
    TOptions options(folders);
    const QString backups = options.DefaultBackupDir();
    ASSERT_TRUE(QDir().mkpath(backups));
    QDir().mkpath(folders.Data + QStringLiteral("Templates"));
    // Of these four files, only the two "Home (...).~pwd" names are expected to count. The ".pwd"
    // file and the one for "Other" are left out.
    for (const char* name : {"Home (2024.03.05_10-00-00).~pwd", "Home (2025.01.02_11-00-00).~pwd",
                             "Home (2025.01.03_11-00-00).pwd", "Other (2025.01.02_11-00-00).~pwd"})
        kvtest::WriteAll(backups + QLatin1String(name), "x");
    TGroupTemplates templates = TGroupTemplates::ForFolders(folders);
    // Saves one template, and only this one is expected in the facts; the built-in default is not.
    ASSERT_TRUE(templates.Save(TGroupTemplates::BuiltInDefault(), QStringLiteral("Mail")));
    TOpenAccount account;
    account.SetFolder(accounts);
    account.SetName(QStringLiteral("Home"));
    account.SetType(atBiometric);
    account.SetMethod(QStringLiteral("Default-None"));
    QDir().mkpath(accounts);
    kvtest::WriteAll(account.AccountFile(), "account");
    TKVTree tree;
    const TNodeId group = kvtest::AddTestGroup(tree, "Web", {{"Login", ftLogin}});
    TPasswordEntry old = *tree.Entry(group);
    // A leap-day date older than every backup stamp, and expected to become the creation date.
    old.LastChanged = ToDayNumber(QDateTime(QDate(2020, 2, 29), QTime(9, 0)));
    tree.SetEntry(group, old);
    TGlobalOptions global(folders);
    // AutoEnter is expected to come out true with this option on.
    global.AutoLogonEnabled = true;
    TPluginHost plugins(QStringLiteral(KORVANE_TEST_PLUGIN_DIR));

    // The last argument passed is false, and AutoRun is expected to be false.
    const TStatFacts facts = CollectStatFacts(account, tree, options, global, folders, plugins, false);
    EXPECT_EQ(facts.BackupCount, 2);
    EXPECT_EQ(facts.AccountType, atBiometric);
    EXPECT_EQ(facts.AccountCreated, QDate(2020, 2, 29)) << "the oldest item date is older than the files";
    EXPECT_TRUE(facts.AutoEnter);
    EXPECT_FALSE(facts.AutoRun);
    EXPECT_EQ(facts.EncryptionMethod, QStringLiteral("Default-None"));
    EXPECT_EQ(facts.EncryptionPluginCount, plugins.ListEncryptionPlugins().size());
    ASSERT_EQ(facts.Templates.size(), 1);
    EXPECT_EQ(facts.Templates[0].Name, QStringLiteral("Mail"));
}

TEST(StatDeliveryTest, EMailTest) {
    const struct {
        const char* Text;
        bool Correct;
    } cases[] = {
        {"ann@example.org", true}, {"a@b.c", true},
        {"@example.org", false},   {"ann", false},
        {"ann@.org", false},       {"ann@example", false},
        {"ann@example.", true},    {"ann@example.org@", false},
        {"ann@ex.org@x", true},    {"", false},
        {"a@@b.c", true},          {"ann@b.c@@", true},
    };
    // The table pins down accepted cases that may look odd. A trailing dot after the domain is
    // accepted, and so are a doubled "@" and text after a second "@". A bare domain, a dot right
    // after the "@" and a final "@" are refused.
    for (const auto& c : cases)
        EXPECT_EQ(IsEMailCorrect(QString::fromUtf8(c.Text)), c.Correct) << c.Text;
}

TEST(StatDeliveryTest, SaveNameAndPrivateFile) {
    const struct {
        const char* Chosen;
        const char* Saved;
    } names[] = {{"/d/report.txt", "/d/report.txt"},
                 {"/d/report.TXT", "/d/report.TXT"},
                 {"/d/report", "/d/report.txt"},
                 {"/d/report.doc", "/d/report.doc.txt"}};
    // ".txt" in any case is kept. Any other name gains ".txt", even one that already has an
    // extension.
    for (const auto& n : names)
        EXPECT_EQ(StatSaveFileName(QLatin1String(n.Chosen)), QLatin1String(n.Saved));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.txt"));
    ASSERT_TRUE(WriteStatReport(path, QStringLiteral("Group: Küche\r\n")));
    // The report is written as UTF-8, and its CR LF line ends are kept.
    EXPECT_EQ(kvtest::ReadAll(path), QByteArray("Group: K\xc3\xbc"
                                                "che\r\n"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The saved report is readable and writable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    QString error;
    // Writing into a folder that does not exist fails and fills in the error text.
    EXPECT_FALSE(WriteStatReport(dir.filePath(QStringLiteral("missing/report.txt")), QStringLiteral("x"), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
