#include "core/storage/AccountFile.h"
#include "core/storage/LzhCodec.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StrongMethod.h"
#include "core/tree/Payload.h"
#include "core/tree/RecordModel.h"
#include "unit/TestSupport.h"
#include "unit/cli/CliRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using TRun = kvtest::TCliRun;

TRun RunCli(const QStringList& arguments, const QByteArray& input = QByteArray()) {
    return kvtest::RunCli(arguments, input);
}

class CliAccountTest : public ::testing::Test {
protected:
    QString File(const QString& name) const { return FDir.filePath(name); }
    QTemporaryDir FDir;
};

TEST_F(CliAccountTest, CreatesAndDescribesAnAccount) {
    const QString file = File(QStringLiteral("Home.pwd"));
    TRun run = RunCli({QStringLiteral("create"), file, QStringLiteral("--hint"), QStringLiteral("blue \u2116 7")},
                      " pass word \r\nignored second line\n");
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.isEmpty()) << "the strong method needs no warning";

    run = RunCli({QStringLiteral("info"), file});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, QStringLiteral("version: 2.900\nmethod: %1\ntype: 0\nhint: blue \u2116 7\ntrailer: 0\n")
                           .arg(QLatin1String(kv::kStrongMethod)));

    // The password is the first line with one CR dropped and its blanks kept.
    run = RunCli({QStringLiteral("info"), file, QStringLiteral("--verify")}, " pass word \n");
    EXPECT_EQ(run.Status, 0);
    EXPECT_TRUE(run.Out.endsWith(QStringLiteral("password: ok\npayload: ok\nattachments: ok (0)\n")))
        << run.Out.toStdString();
    run = RunCli({QStringLiteral("info"), file, QStringLiteral("--verify")}, "pass word\n");
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(run.Out.endsWith(QStringLiteral("password: wrong\n")));
}

TEST_F(CliAccountTest, DefaultNoneWarnsThatItOnlyObfuscates) {
    const QString file = File(QStringLiteral("Plain.pwd"));
    const TRun run =
        RunCli({QStringLiteral("create"), file, QStringLiteral("--method"), QStringLiteral("Default-None")}, "pw\n");
    ASSERT_EQ(run.Status, 0);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("warning"))) << run.Err.toStdString();
    EXPECT_EQ(kv::ReadAccountMethod(file), QStringLiteral("Default-None"));
}

TEST_F(CliAccountTest, RefusalsAndTheirExitStatus) {
    const QString existing = File(QStringLiteral("Existing.pwd"));
    kvtest::WriteAll(existing, "not an account, but it is there");
    struct Case {
        QStringList arguments;
        QByteArray input;
        int status;
        const char* why;
    };
    const QString create = QStringLiteral("create");
    const QString info = QStringLiteral("info");
    const Case cases[] = {
        {{}, "", 64, "no command"},
        {{QStringLiteral("frobnicate")}, "", 64, "unknown command"},
        {{create}, "pw\n", 64, "no file"},
        {{create, File(QStringLiteral("Home.txt"))}, "pw\n", 64, "not a .pwd name"},
        {{create, File(QStringLiteral("New.pwd")), QStringLiteral("--bogus")}, "pw\n", 64, "unknown option"},
        {{create, existing}, "pw\n", 3, "an existing file is never overwritten"},
        {{create, File(QStringLiteral("New.pwd"))}, "\n", 3, "empty password"},
        {{create, File(QStringLiteral("New.pwd"))}, "", 64, "nothing on standard input"},
        {{create, File(QStringLiteral("New.pwd")), QStringLiteral("--type"), QStringLiteral("autologon")},
         "pw\n",
         3,
         "only standard accounts"},
        {{create, File(QStringLiteral("New.pwd")), QStringLiteral("--hint"), QStringLiteral("h").repeated(41)},
         "pw\n",
         3,
         "hint too long"},
        {{create, File(QStringLiteral("New.pwd")), QStringLiteral("--method"), QStringLiteral("../evil")},
         "pw\n",
         2,
         "method not available"},
        {{info, File(QStringLiteral("missing.pwd"))}, "", 2, "missing file"},
        {{info, existing}, "", 2, "not an account file"},
    };
    for (const Case& c : cases) {
        const TRun run = RunCli(c.arguments, c.input);
        EXPECT_EQ(run.Status, c.status) << c.why << ": " << run.Err.toStdString();
        if (c.status != 0 && !c.arguments.isEmpty()) {
            EXPECT_TRUE(run.Err.startsWith(QStringLiteral("korvex-cli: "))) << c.why;
        }
    }
    EXPECT_FALSE(QFileInfo::exists(File(QStringLiteral("New.pwd"))));
    EXPECT_EQ(kvtest::ReadAll(existing), QByteArray("not an account, but it is there"));
}

// --verify opens the records and the attachment store, whose damage and whose missing files are
// each a line of their own and exit status 2.
TEST_F(CliAccountTest, VerifyChecksTheAttachmentStore) {
    const QByteArray id("\x05\xF0\x22", 3);
    auto entry = [](const QByteArray& name, const QByteArray& key, const QByteArray& content) {
        return name + kv::Mark() + key + kv::Mark() + kv::EscapeText(content);
    };
    // Damage to the compressed store: without encryption nothing else would notice it.
    using TDamage = QByteArray (*)(QByteArray);
    const TDamage whole = [](QByteArray z) { return z; };
    const TDamage cutShort = [](QByteArray z) { return z.left(z.size() - 3); };
    const TDamage longerLength = [](QByteArray z) { return z.replace(0, 1, QByteArray(1, char(z[0] + 1))); };
    const TDamage shorterLength = [](QByteArray z) { return z.replace(0, 1, QByteArray(1, char(z[0] - 1))); };
    const QByteArray store = entry("scan.pdf", id, "%PDF|#\r\n") + '\r' + entry("b.txt", "bbb", "b");
    const struct {
        const char* Name;
        QByteArray Store; // opened
        TDamage Damage;   // to its compressed text
        QByteArray Value; // of the record's File field
        int Status;
        QString Last; // line of standard output
    } cases[] = {
        {"whole", store, whole, kv::MakeAttachmentValue("scan.pdf", id), 0,
         QStringLiteral("attachments: not verifiable without encryption (2)")},
        {"damaged entry", entry("scan.pdf", id, "ok") + '\r' + "b.txt" + kv::Mark() + "bbb", whole,
         kv::MakeAttachmentValue("scan.pdf", id), 2,
         QStringLiteral("attachments: entry 2: \"b.txt\" has no separator after its attachment id")},
        {"missing file", entry("scan.pdf", id, "ok"), whole, kv::MakeAttachmentValue("gone.pdf", id), 2,
         QStringLiteral("attachments: \"Web/Bank\", field \"Scan\": the attached file \"gone.pdf\" is missing")},
        {"cut short", store, cutShort, kv::MakeAttachmentValue("scan.pdf", id), 2,
         QStringLiteral("attachments: the store cannot be opened: Compressed file is corrupt")},
        {"longer length stated", store, longerLength, kv::MakeAttachmentValue("scan.pdf", id), 2,
         QStringLiteral("attachments: the store cannot be opened: Compressed file is corrupt")},
        {"shorter length stated", store, shorterLength, kv::MakeAttachmentValue("scan.pdf", id), 2,
         QStringLiteral("attachments: the store cannot be opened: Compressed file is corrupt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        kv::TKVTree tree;
        const kv::TNodeId group = kvtest::AddTestGroup(tree, "Web", {{"Login", kv::ftLogin}, {"Scan", kv::ftFile}});
        kv::TPasswordEntry record;
        record.Kind = kv::nkRecord;
        record.Name = "Bank";
        record.Fields[1] = c.Value;
        tree.InsertNode(group, 0, record);
        kv::TPluginHost plugins(QStringLiteral(KORVANE_PLUGIN_DIR));
        tree.Attachments().SetHeld(
            plugins.SealAndEncrypt("pw", c.Damage(kv::CompressText(c.Store)), kv::kDefaultNoneMethod, false));
        const QString file = kvtest::WriteCliAccount(FDir.path(), tree, kv::kDefaultNoneMethod);

        const TRun run = RunCli({QStringLiteral("info"), file, QStringLiteral("--verify")}, "pw\n");
        EXPECT_EQ(run.Status, c.Status) << run.Err.toStdString();
        EXPECT_TRUE(run.Out.contains(QStringLiteral("password: ok\npayload: ok\n"))) << run.Out.toStdString();
        EXPECT_TRUE(run.Out.endsWith(c.Last + QLatin1Char('\n'))) << run.Out.toStdString();
        if (c.Status != 0) {
            EXPECT_EQ(run.Err, QStringLiteral("korvex-cli: the attachment store is damaged\n"));
        }
        // A store that does not decode whole gives no file out.
        if (c.Damage != whole) {
            const QString out = File(QStringLiteral("extracted.pdf"));
            const TRun extract = RunCli(
                {QStringLiteral("extract"), file, QStringLiteral("Web/Bank"), QStringLiteral("Scan"), out}, "pw\n");
            EXPECT_NE(extract.Status, 0) << extract.Out.toStdString();
            EXPECT_FALSE(QFileInfo::exists(out));
        }
    }

    // Records whose own check value fails behind a seal that matches.
    kv::TPluginHost plugins(QStringLiteral(KORVANE_PLUGIN_DIR));
    kv::TStorageEnvironment env;
    env.Plugins = &plugins;
    kv::TAccountFileContent content;
    content.Password = "pw";
    content.Payload = "DEADBEEF0000000";
    content.Method = QString::fromLatin1(kv::kDefaultNoneMethod);
    const QString file = File(QStringLiteral("Damaged.pwd"));
    kv::WriteAccountFile(env, file, content, false);
    const TRun run = RunCli({QStringLiteral("info"), file, QStringLiteral("--verify")}, "pw\n");
    EXPECT_EQ(run.Status, 2);
    EXPECT_TRUE(
        run.Out.endsWith(QStringLiteral("password: ok\npayload: damaged: Error loading file. CRC check failed!\n")))
        << run.Out.toStdString();
    EXPECT_EQ(run.Err, QStringLiteral("korvex-cli: the account's records are damaged\n"));
}

// The clear header's version, method, type, hint and reserved bytes are passed over by the
// readers; --verify names each damage, still checks the rest, and ends with exit status 2.
TEST_F(CliAccountTest, VerifyReportsDamageToTheHeaderBytes) {
    kv::TKVTree tree;
    const QString file = kvtest::WriteCliAccount(FDir.path(), tree, kv::kDefaultNoneMethod);
    const QByteArray sound = kvtest::ReadAll(file);
    const struct {
        const char* Name;
        int Offset;
        QByteArray Bytes;
        const char* Line; // after "header: "
    } cases[] = {
        {"sound", 0, "KV", "ok"},
        {"version", 2, "0x.9", "damaged: the version bytes are damaged (30 78 2e 39 30 30)"},
        {"type", 33, "\x07", "damaged: the account type byte is 7, not 0, 1 or 2"},
        {"hint after its padding", 34, QByteArray("ab\0cd", 5), "damaged: the hint bytes are damaged"},
        {"hint with a control character", 34, "a\x1b[2Jb", "damaged: the hint bytes are damaged"},
        {"hint on an auto-logon account", 33, "\x01hint",
         "damaged: the hint bytes are damaged: only a standard account stores a hint"},
        {"reserved", 90, "\x01", "damaged: the reserved bytes 74-99 are not zero"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QByteArray bytes = sound;
        bytes.replace(c.Offset, c.Bytes.size(), c.Bytes);
        kvtest::WriteAll(file, bytes);
        const TRun run = RunCli({QStringLiteral("info"), file, QStringLiteral("--verify")}, "pw\n");
        EXPECT_TRUE(
            run.Out.contains(QStringLiteral("\nheader: %1\npassword: ok\npayload: ok\n").arg(QLatin1String(c.Line))))
            << run.Out.toStdString();
        const bool damaged = QByteArray(c.Line) != "ok";
        EXPECT_EQ(run.Status, damaged ? 2 : 0) << run.Err.toStdString();
        EXPECT_EQ(run.Err, damaged ? QStringLiteral("korvex-cli: the account file's header is damaged\n") : QString());
        EXPECT_FALSE(run.Out.contains(QLatin1Char('\x1b'))) << "the hint is shown escaped";
    }
}

TEST_F(CliAccountTest, WritersLeaveAFileOfANewerVersionAlone) {
    kv::TKVTree tree;
    kvtest::AddTestGroup(tree, "Web", {{"Login", kv::ftLogin}});
    const QString file = kvtest::WriteCliAccount(FDir.path(), tree, kv::kDefaultNoneMethod);
    QByteArray bytes = kvtest::ReadAll(file);
    bytes.replace(0, 8, "KV02.901");
    kvtest::WriteAll(file, bytes);
    const QString data = FDir.filePath(QStringLiteral("data"));
    for (const QStringList& arguments : {QStringList{"add-folder", file, "Web/New"}, QStringList{"passwd", file}}) {
        const TRun run = kvtest::RunCli(arguments, "pw\nnew\nnew\n", data);
        EXPECT_EQ(run.Status, 3) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(QStringLiteral("newer version of the program (2.901)"))) << run.Err.toStdString();
    }
    EXPECT_EQ(kvtest::ReadAll(file), bytes);
    EXPECT_EQ(QDir(FDir.path()).entryList({QStringLiteral("*.pwd"), QStringLiteral("*.bak")}, QDir::Files),
              QStringList{QStringLiteral("Home.pwd")});
    // Reading it changes nothing and is not refused.
    const TRun listed = kvtest::RunCli({QStringLiteral("ls"), file}, "pw\n", data);
    EXPECT_EQ(listed.Status, 0) << listed.Err.toStdString();
    EXPECT_TRUE(listed.Out.startsWith(QStringLiteral("[G] Web\n"))) << listed.Out.toStdString();
}

// korvex-cli started by the shell with raw bytes in its arguments: "$1" is the test's folder.
TRun RunCliRaw(const QString& script, const QString& folder, const QByteArray& input) {
    QProcess process;
    return kvtest::RunProcess(process, QStringLiteral("/bin/sh"),
                              {QStringLiteral("-c"), script, QStringLiteral(KORVANE_STAGE_DIR "/korvex-cli"), folder},
                              input);
}

TEST_F(CliAccountTest, FileNamesOutsideTheFileNameEncodingAreRefused) {
    // A UTF-8 name is taken and given back byte for byte.
    const QString utf8 = File(QStringLiteral("Caf\u00e9.pwd"));
    ASSERT_EQ(RunCli({QStringLiteral("create"), utf8}, "pw\n").Status, 0);
    EXPECT_TRUE(QFile::exists(QFile::decodeName(QFile::encodeName(FDir.path()) + "/Caf\xc3\xa9.pwd")));
    const TRun described = RunCli({QStringLiteral("info"), utf8});
    EXPECT_EQ(described.Status, 0) << described.Err.toStdString();

    const auto entries = [this] {
        return QDir(FDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    };
    const QStringList before = entries();

    // A Latin-1 name ("Caf" and the byte E9) is refused before anything is written ...
    const QString latin1 = QStringLiteral("\"$1/Caf$(printf '\\351').pwd\"");
    TRun run = RunCliRaw(QStringLiteral("exec \"$0\" create ") + latin1, FDir.path(), "pw\n");
    EXPECT_EQ(run.Status, 2);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("not valid in this system's file-name encoding")))
        << run.Err.toStdString();
    EXPECT_EQ(entries(), before);

    // ... and an existing account at such a name is not reported as missing.
    const QByteArray raw = QFile::encodeName(FDir.path()) + "/Caf\xe9.pwd";
    ASSERT_EQ(::rename(QFile::encodeName(utf8).constData(), raw.constData()), 0);
    run = RunCliRaw(QStringLiteral("exec \"$0\" info ") + latin1, FDir.path(), "");
    EXPECT_EQ(run.Status, 2);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("not valid in this system's file-name encoding")))
        << run.Err.toStdString();
    EXPECT_FALSE(run.Err.contains(QStringLiteral("exist"))) << run.Err.toStdString();
}

TEST_F(CliAccountTest, ListsMethodsDefaultNoneFirst) {
    const TRun run = RunCli({QStringLiteral("plugins")});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    const QStringList lines = run.Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Default-None\t")));
    EXPECT_TRUE(lines[1].startsWith(QLatin1String(kv::kStrongMethod) + QLatin1Char('\t')));
}

} // namespace

namespace {

TEST(CliAccountsTest, ListsTheKnownAccountsOfTheDataAndDocumentsFolders) {
    QTemporaryDir home;
    const QString documents = home.filePath(QStringLiteral("Documents/Korvane"));
    const QString data = home.filePath(QStringLiteral("data/Korvane/Accounts"));
    QDir().mkpath(documents);
    QDir().mkpath(data);
    kvtest::WriteAll(documents + QStringLiteral("/Private.pwd"), "x");
    kvtest::WriteAll(data + QStringLiteral("/Family.pwd"), "x");
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), home.filePath(QStringLiteral("Documents")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(KORVANE_STAGE_DIR "/korvex-cli"), {QStringLiteral("accounts")});
    ASSERT_TRUE(process.waitForFinished());
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()),
              QStringLiteral("Family\t%1/Family.pwd\nPrivate\t%2/Private.pwd\n").arg(data, documents));
}

} // namespace
