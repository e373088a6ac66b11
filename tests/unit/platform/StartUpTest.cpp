/*
 * Runs TStartUp over a fake platform and checks what one program start does. This covers preparing
 * folders and required files, refusals of the private instance folder, the DPI warning, and
 * talking to an already running copy. It also covers the command-line switches and the account and
 * template file arguments. TRecorder supplies the hooks and records every error, warning, dialog,
 * log-on, check and command, so each test compares those lists. The standalone tests cover taking
 * the log-on password out of argv and the ini record of instance handles.
 */
#include "app/StartUp.h"

#include "app/InstanceRecord.h"
#include "app/LoginPasswordArgument.h"

#include "core/login/AutoLogon.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/Language.h"
#include "platform/fake/FakePlatform.h"
#include "unit/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kv {
namespace {

// One start of the program over the fake desktop, recording what it showed and asked.
struct TRecorder {
    // Texts given to ShowError, in the order they were shown.
    QStringList Errors;
    QStringList Warnings;
    QStringList LogonDialogs; // the fixed file of each log-on dialog shown
    // ShowLogonDialog returns this value, and false plays the part of pressing Cancel.
    bool LogonDialogAnswer = true;
    // One call's arguments, with a defaulted == so that whole lists of calls can be compared with
    // EXPECT_EQ.
    struct TLogon {
        QString Name;
        QByteArray Password;
        bool RequireAutoLogon;
        bool operator==(const TLogon&) const = default;
    };
    // Checks records CheckAccountLogon calls, and Logons records LogonWithoutDialog calls.
    QList<TLogon> Checks;
    QList<TLogon> Logons;
    // A non-empty text stops a second copy's log-on, and the text is sent to the running copy.
    QString CheckRefusal;        // what CheckAccountLogon answers
    QByteArray AcceptedPassword; // LogonWithoutDialog succeeds only with it (empty: any)
    QList<TInstanceMessage> Commands;
    int Associations = 0; // how often the file associations were applied

    // Every lambda captures this, so the recorder must outlive any TStartUp built from these
    // hooks. ProcessEvents does nothing because no event loop runs in these tests.
    TStartUpHooks Hooks() {
        TStartUpHooks hooks;
        hooks.ShowError = [this](const QString& text) { Errors.append(text); };
        hooks.ShowWarning = [this](const QString& text) { Warnings.append(text); };
        hooks.ProcessEvents = [] {};
        hooks.ShowLogonDialog = [this](const QString& file) {
            LogonDialogs.append(file);
            return LogonDialogAnswer;
        };
        hooks.CheckAccountLogon = [this](const QString& name, const QByteArray& password, bool require) {
            Checks.append({name, password, require});
            return CheckRefusal;
        };
        hooks.LogonWithoutDialog = [this](const QString& name, const QByteArray& password, bool require) {
            Logons.append({name, password, require});
            return AcceptedPassword.isEmpty() || password == AcceptedPassword;
        };
        hooks.OnCommand = [this](const TInstanceMessage& message) { Commands.append(message); };
        hooks.ApplyFileAssociations = [this] { ++Associations; };
        return hooks;
    }
};

class StartUpTest : public ::testing::Test {
protected:
    // The language and dictionary files are written because Run treats a missing one as a critical
    // error. The documents folder is named but not created.
    StartUpTest() {
        const QString root = FDir.path() + QLatin1Char('/');
        for (const char* folder : {"program", "resources/language", "resources/Dictionaries", "data"})
            QDir().mkpath(root + QLatin1String(folder));
        kvtest::WriteAll(root + QStringLiteral("resources/language/eng.lng"), "[Common]\n");
        kvtest::WriteAll(root + QStringLiteral("resources/Dictionaries/dic.dic"), "word\n");
        FFolders.Program = root + QStringLiteral("program/");
        FFolders.Resources = root + QStringLiteral("resources/");
        FFolders.Plugins = FFolders.Program;
        FFolders.Data = root + QStringLiteral("data/");
        FFolders.Documents = root + QStringLiteral("documents/");
        // Both members are heap objects so a test can reset the platform to drop the running first
        // copy. The options are shared by every Start in a test, so a changed option carries into
        // later starts.
        FPlatform = std::make_unique<TFakePlatform>(FFolders);
        FGlobal = std::make_unique<TGlobalOptions>(FFolders);
    }

    // Each start gets a fresh TStartUp but the recorder's lists keep growing across starts.
    TStartUpResult Start(TFakePlatform& platform, TRecorder& recorder, const QStringList& arguments) {
        TStartUp startUp(platform, *FGlobal, recorder.Hooks());
        return startUp.Run(arguments);
    }

    // A running first copy, holding the instance and listening.
    void RunFirstCopy() {
        // FFirst keeps recording commands that later copies send to this first copy.
        FFirstResult = Start(*FPlatform, FFirst, {});
        ASSERT_TRUE(FFirstResult.Run);
        ASSERT_TRUE(FPlatform->HoldsInstance());
    }

    // Writes a one-byte file under the temporary folder and returns its full path.
    QString Touch(const QString& relative) {
        const QString path = FDir.path() + QLatin1Char('/') + relative;
        kvtest::WriteAll(path, "x");
        return path;
    }

    QTemporaryDir FDir;
    TFolders FFolders;
    std::unique_ptr<TFakePlatform> FPlatform;
    std::unique_ptr<TGlobalOptions> FGlobal;
    TRecorder FFirst;
    TStartUpResult FFirstResult;
};

TEST_F(StartUpTest, FirstCopyPreparesFoldersAndShowsTheLogonDialog) {
    TRecorder recorder;
    const TStartUpResult result = Start(*FPlatform, recorder, {});
    EXPECT_TRUE(result.Run);
    // A single dialog with an empty file means the dialog was shown without a fixed account file.
    EXPECT_EQ(recorder.LogonDialogs, QStringList{QString()});
    EXPECT_TRUE(recorder.Errors.isEmpty());
    EXPECT_TRUE(QFileInfo(FFolders.Data + QStringLiteral("Accounts")).isDir());
    EXPECT_TRUE(QFileInfo(FFolders.Program + QStringLiteral("Accounts")).isDir());
    EXPECT_TRUE(FPlatform->HoldsInstance());
    // The first copy applies the file associations exactly once.
    EXPECT_EQ(recorder.Associations, 1);

    // Cancel ends the program.
    auto again = std::make_unique<TFakePlatform>(FFolders);
    TRecorder cancelled;
    cancelled.LogonDialogAnswer = false;
    EXPECT_FALSE(Start(*again, cancelled, {}).Run);
}

// The real language is installed so the refusal text includes the translated reason.
TEST_F(StartUpTest, RefusedPrivateFolderIsSaidOnBothSidesAndEndsTheStart) {
    auto language = std::make_shared<TLanguage>(QStringLiteral(KORVANE_STAGE_DIR "/Language/"));
    language->SetDefaultLanguage(QStringLiteral("eng.lng"));
    SetLanguage(language);
    const QString folder = QStringLiteral("/run/user/1000/korvane");
    const struct {
        TPrivateFolderRefusal Refusal;
        const char* Reason;
        // Each refusal is paired with different arguments. In every case the start ends with exit
        // code 1, before any dialog, log-on, instance claim or folder preparation.
        QStringList Arguments;
    } cases[] = {
        {{pffLink, folder, {}}, "symbolic link", {}},
        {{pffNotFolder, folder, {}}, "not a folder", {"-unload"}},
        {{pffOtherOwner, folder, {}}, "another user", {"-login", "Home", "pw"}},
        {{pffOpenToOthers, folder, {}}, "opened by other users", {Touch(QStringLiteral("Home.pwd"))}},
        {{pffCannotCreate, folder, QStringLiteral("Permission denied")}, "(Permission denied)", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Reason);
        TFakePlatform platform(FFolders);
        platform.SetInstanceFolderRefusal(c.Refusal);
        TRecorder recorder;
        const TStartUpResult result = Start(platform, recorder, c.Arguments);
        EXPECT_FALSE(result.Run);
        EXPECT_EQ(result.ExitCode, 1);
        ASSERT_EQ(recorder.Errors.size(), 1);
        EXPECT_TRUE(recorder.Errors[0].contains(folder)) << recorder.Errors[0].toStdString();
        EXPECT_TRUE(recorder.Errors[0].contains(QLatin1String(c.Reason))) << recorder.Errors[0].toStdString();
        // The same text must go both to the error hook and to the platform's standard-error
        // warnings.
        EXPECT_EQ(platform.Warnings, recorder.Errors) << "the same text on standard error";
        EXPECT_TRUE(recorder.LogonDialogs.isEmpty());
        EXPECT_TRUE(recorder.Logons.isEmpty());
        EXPECT_FALSE(platform.HoldsInstance());
        EXPECT_FALSE(QFileInfo::exists(FFolders.Data + QStringLiteral("Accounts"))) << "nothing was prepared";
    }
    SetLanguage(nullptr);
}

TEST_F(StartUpTest, MissingRequiredFileIsACriticalError) {
    // Folder names are matched without regard to case; a missing file is named as looked for.
    struct TCase {
        const char* File;
        const char* Shown;
    };
    for (const TCase& c :
         {TCase{"language/eng.lng", "Language/eng.lng"}, TCase{"Dictionaries/dic.dic", "Dictionaries/dic.dic"}}) {
        SCOPED_TRACE(c.File);
        const QString path = FFolders.Resources + QLatin1String(c.File);
        const QString shown = FFolders.Resources + QLatin1String(c.Shown);
        // The content is kept so the file can be written back at the end, and the next case then
        // misses only its own file.
        const QByteArray content = kvtest::ReadAll(path);
        QFile::remove(path);
        TFakePlatform platform(FFolders);
        TRecorder recorder;
        const TStartUpResult result = Start(platform, recorder, {});
        EXPECT_FALSE(result.Run);
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_EQ(recorder.Errors,
                  QStringList{QStringLiteral("Critical Error! Can't load the file \"%1\"!").arg(shown)});
        EXPECT_TRUE(recorder.LogonDialogs.isEmpty());
        kvtest::WriteAll(path, content);
    }
}

TEST_F(StartUpTest, AccountsFolderThatCannotBeMadeIsACriticalError) {
    // A plain file named Accounts stands in the way of making the folder.
    kvtest::WriteAll(FFolders.Data + QStringLiteral("Accounts"), "a file in the way");
    TRecorder recorder;
    EXPECT_FALSE(Start(*FPlatform, recorder, {}).Run);
    EXPECT_EQ(recorder.Errors,
              QStringList{QStringLiteral("Critical Error! Can't create directory %1Accounts!").arg(FFolders.Data)});
}

TEST_F(StartUpTest, LargeDpiWarnsUnlessSwitchedOff) {
    // A DPI of 144 gives exactly one warning. With ShowLargeDPIWarning off, a fresh platform at
    // the same DPI gives none.
    FPlatform->SetDpi(144);
    TRecorder warned;
    Start(*FPlatform, warned, {});
    EXPECT_EQ(warned.Warnings.size(), 1);

    FGlobal->ShowLargeDPIWarning = false;
    TFakePlatform other(FFolders);
    other.SetDpi(144);
    TRecorder quiet;
    Start(other, quiet, {});
    EXPECT_TRUE(quiet.Warnings.isEmpty());
}

TEST_F(StartUpTest, SecondCopyRestoresTheRunningOneAndEnds) {
    RunFirstCopy();
    auto second = FPlatform->SecondCopy();
    TRecorder recorder;
    const TStartUpResult result = Start(*second, recorder, {});
    EXPECT_FALSE(result.Run);
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_TRUE(recorder.LogonDialogs.isEmpty());
    // With no arguments, the second copy only asks the running copy to restore itself. It then
    // ends with exit code 0 and the first copy keeps the instance.
    EXPECT_EQ(FFirst.Commands, (QList<TInstanceMessage>{{icRestore, 0, QString()}}));
    EXPECT_TRUE(FPlatform->HoldsInstance());
    EXPECT_EQ(recorder.Associations, 0) << "only the first copy looks after the associations";
}

TEST_F(StartUpTest, UnloadTellsTheRunningCopyToSaveAndEndAndWaitsForIt) {
    RunFirstCopy();
    FPlatform->SetAutostartEntry(true);
    auto second = FPlatform->SecondCopy();
    TRecorder recorder;
    // The uppercase switch is accepted. -deleterun also removes the autostart entry, as
    // AutostartPresent shows afterwards.
    const TStartUpResult result = Start(*second, recorder, {QStringLiteral("-UNLOAD"), QStringLiteral("-deleterun")});
    EXPECT_FALSE(result.Run);
    EXPECT_EQ(FFirst.Commands, (QList<TInstanceMessage>{{icSaveAndEnd, 0, QString()}}));
    EXPECT_FALSE(FPlatform->HoldsInstance());
    // The second copy holds the instance only after the first has released it.
    EXPECT_TRUE(second->HoldsInstance()); // it waited until the running copy was gone
    EXPECT_FALSE(second->AutostartPresent);
    EXPECT_TRUE(recorder.LogonDialogs.isEmpty());
}

TEST_F(StartUpTest, DummyAutoFillSwitchOnlyTellsTheRunningCopy) {
    RunFirstCopy();
    auto second = FPlatform->SecondCopy();
    TRecorder recorder;
    const TStartUpResult result = Start(*second, recorder, {QStringLiteral("-dummyautofill")});
    EXPECT_FALSE(result.Run);
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(FFirst.Commands, (QList<TInstanceMessage>{{icDummyAutoFill, 0, QString()}}));
    EXPECT_TRUE(FPlatform->HoldsInstance());
    EXPECT_TRUE(recorder.LogonDialogs.isEmpty());
}

TEST_F(StartUpTest, UnreachableRunningCopyLeavesTheSecondWithoutEffect) {
    RunFirstCopy();
    // When the running copy does not answer, the second copy ends quietly. This also holds with
    // -login: no dialog is shown and no command is recorded.
    FPlatform->SetSilent(true);
    auto second = FPlatform->SecondCopy();
    TRecorder recorder;
    EXPECT_FALSE(Start(*second, recorder, {}).Run);
    EXPECT_FALSE(Start(*second, recorder, {QStringLiteral("-login"), QStringLiteral("Home")}).Run);
    EXPECT_TRUE(recorder.LogonDialogs.isEmpty());
    EXPECT_TRUE(FFirst.Commands.isEmpty());
    EXPECT_TRUE(FPlatform->HoldsInstance());
}

TEST_F(StartUpTest, TemplateFileGoesToTheRunningCopyOrIsKeptForAfterTheLogon) {
    const QString tmpl = Touch(QStringLiteral("Bank.tmpl"));
    // The argument names Bank.txt but Bank.tmpl is what is found, because the extension is
    // replaced.
    const QString argument = FDir.path() + QStringLiteral("/Bank.txt"); // the extension is replaced
    auto second = FPlatform->SecondCopy();
    RunFirstCopy();
    TRecorder recorder;
    EXPECT_FALSE(Start(*second, recorder, {argument}).Run);
    // A template goes to the running copy as icCopyData with a '*' in front of the path.
    EXPECT_EQ(FFirst.Commands, (QList<TInstanceMessage>{{icCopyData, 0, QLatin1Char('*') + tmpl}}));

    TFakePlatform alone(FFolders);
    FPlatform.reset();
    TRecorder first;
    // With no running copy, the template is kept in the result for after the log-on, and the
    // dialog opens without a fixed file.
    const TStartUpResult result = Start(alone, first, {argument});
    EXPECT_TRUE(result.Run);
    EXPECT_TRUE(result.TemplateOnCommandLine);
    EXPECT_EQ(result.TemplateFile, tmpl);
    EXPECT_EQ(first.LogonDialogs, QStringList{QString()});
}

TEST_F(StartUpTest, AccountFileEndsTheRunningCopyThenShowsTheFixedDialog) {
    const QString account = Touch(QStringLiteral("Home.pwd"));
    RunFirstCopy();
    auto second = FPlatform->SecondCopy();
    TRecorder recorder;
    // An account file makes the running copy save and end. This copy then takes the instance and
    // shows the dialog fixed to that file.
    const TStartUpResult result = Start(*second, recorder, {account});
    EXPECT_TRUE(result.Run);
    EXPECT_EQ(FFirst.Commands, (QList<TInstanceMessage>{{icSaveAndEnd, 0, QString()}}));
    EXPECT_EQ(recorder.LogonDialogs, QStringList{account});
    EXPECT_TRUE(second->HoldsInstance());
    EXPECT_FALSE(result.ForceReadOnly);

    // A running copy that does not end in time leaves the account to this copy read-only.
    auto hung = second->SecondCopy();
    // The copy now running is told to ignore the end request. The next start therefore gives one
    // warning and opens the account read-only.
    second->SetEndsWhenAsked(false);
    TRecorder waiting;
    const TStartUpResult readOnly = Start(*hung, waiting, {account});
    EXPECT_TRUE(readOnly.Run);
    EXPECT_TRUE(readOnly.ForceReadOnly);
    EXPECT_EQ(waiting.LogonDialogs, QStringList{account});
    EXPECT_EQ(waiting.Warnings.size(), 1);
    hung.reset();

    // A bare name found in the program folder counts too; Cancel ends the program.
    Touch(QStringLiteral("program/Work.pwd"));
    TFakePlatform alone(FFolders);
    second.reset();
    TRecorder cancelled;
    cancelled.LogonDialogAnswer = false;
    // The bare name "Work" counts because Work.pwd exists in the program folder, and the dialog
    // gets the name exactly as given.
    EXPECT_FALSE(Start(alone, cancelled, {QStringLiteral("Work")}).Run);
    EXPECT_EQ(cancelled.LogonDialogs, QStringList{QStringLiteral("Work")});
}

TEST_F(StartUpTest, AutostartStartsMinimizedWhenTheOptionSaysSo) {
    TRecorder recorder;
    // The log-on dialog is the first window: it learns of the flag before it opens.
    QStringList order;
    TStartUpHooks hooks = recorder.Hooks();
    hooks.StartMinimized = [&order] { order.append(QStringLiteral("minimised")); };
    hooks.ShowLogonDialog = [&order](const QString&) {
        order.append(QStringLiteral("log-on dialog"));
        return true;
    };
    EXPECT_TRUE(TStartUp(*FPlatform, *FGlobal, hooks).Run({QStringLiteral("-autostart")}).StartMinimized);
    EXPECT_EQ(order, (QStringList{QStringLiteral("minimised"), QStringLiteral("log-on dialog")}));
    // The instance is released so the same platform can start again.
    FPlatform->ReleaseInstance();
    // With MinimizeWhenStartWithWindows off, -autostart no longer starts the program minimised.
    FGlobal->MinimizeWhenStartWithWindows = false;
    EXPECT_FALSE(Start(*FPlatform, recorder, {QStringLiteral("-autostart")}).StartMinimized);
}

TEST_F(StartUpTest, LoginReadsThePasswordFromStandardInputOrWarnsAboutTheArgument) {
    struct TCase {
        QStringList Arguments;
        std::optional<QByteArray> Stdin;
        QByteArray Password;
        bool Warned;
    };
    // Rows give arguments, standard input, expected password and whether a warning is given. With
    // only a name, the password comes from standard input. A third argument wins over standard
    // input but gives a warning. With nothing piped, the password is empty. With no name at all,
    // the log-on is still made, with an empty name.
    const TCase cases[] = {
        {{"-login", "Home"}, QByteArray("From Pipe"), "From Pipe", false},
        {{"-login", "Home", "MiXeD"}, QByteArray("ignored"), "MiXeD", true},
        {{"-login", "Home"}, std::nullopt, "", false}, // a terminal: missing counts as empty
        {{"-login"}, std::nullopt, "", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Arguments.join(QLatin1Char(' ')).toStdString());
        TFakePlatform platform(FFolders);
        platform.SetStdin(c.Stdin);
        TRecorder recorder;
        EXPECT_TRUE(Start(platform, recorder, c.Arguments).Run);
        ASSERT_EQ(recorder.Logons.size(), 1);
        // value(1) yields an empty name when the arguments hold only "-login", and
        // RequireAutoLogon is never set by -login.
        EXPECT_EQ(recorder.Logons[0], (TRecorder::TLogon{c.Arguments.value(1), c.Password, false}));
        EXPECT_EQ(platform.Warnings.size(), c.Warned ? 1 : 0);
        EXPECT_TRUE(recorder.LogonDialogs.isEmpty());
    }
}

// The password of "-login NAME PASSWORD" leaves the process's argument list before anything
// reads it; the start-up then takes it from the copy in place of the emptied argument.
TEST(LoginPasswordArgumentTest, TakesThePasswordOutOfTheArgumentList) {
    struct TCase {
        std::vector<const char*> Arguments;
        std::optional<QByteArray> Password;
        int Emptied; // the index of the argument overwritten, -1 for none
    };
    // Index 0 is the program name, so the first switch is at 1. In row 2 the switch is matched
    // without case, and "pw" at index 4 is emptied. Only the first -login is taken. An empty
    // password is still returned. A name or password slot that starts with '-' stops the take.
    // "-AutoLogin" and "login" without a dash are not matched.
    const TCase cases[] = {
        {{"-login", "Home", "s3cret Pw"}, QByteArray("s3cret Pw"), 3},
        {{"-autostart", "-LOGIN", "Home", "pw", "-x"}, QByteArray("pw"), 4},
        {{"-login", "A", "first", "-login", "B", "second"}, QByteArray("first"), 3},
        {{"-login", "Home", ""}, QByteArray(""), 3},
        {{"-login", "Home"}, std::nullopt, -1},
        {{"-login", "Home", "-autostart"}, std::nullopt, -1},
        {{"-login", "-autostart", "pw"}, std::nullopt, -1},
        {{"-AutoLogin", "Home", "pw"}, std::nullopt, -1},
        {{"Home.pwd", "login", "pw"}, std::nullopt, -1},
    };
    for (const TCase& c : cases) {
        std::vector<QByteArray> storage{QByteArray("korvex")};
        for (const char* argument : c.Arguments)
            storage.emplace_back(argument);
        std::vector<QByteArray> before;
        for (const QByteArray& argument : storage)
            before.emplace_back(argument.constData(), argument.size()); // a copy of its own
        std::vector<char*> argv;
        for (QByteArray& argument : storage)
            argv.push_back(argument.data());
        SCOPED_TRACE(QByteArrayList(before.begin(), before.end()).join(' ').toStdString());

        EXPECT_EQ(TakeLoginPasswordArgument(int(argv.size()), argv.data()), c.Password);
        for (std::size_t i = 0; i < storage.size(); ++i) {
            // Exactly the old length is read back: the emptied argument must be all zero bytes,
            // and every other argument must be unchanged.
            const QByteArray now(argv[i], before[i].size());
            if (int(i) == c.Emptied)
                EXPECT_EQ(now, QByteArray(before[i].size(), '\0')) << "argument " << i;
            else
                EXPECT_EQ(now, before[i]) << "argument " << i;
        }
    }
}

TEST_F(StartUpTest, LoginTakesTheTakenPasswordForTheEmptiedArgument) {
    TRecorder recorder;
    TStartUp startUp(*FPlatform, *FGlobal, recorder.Hooks());
    // The password taken out of argv replaces the empty third argument that Run receives.
    startUp.SetCommandLinePassword("MiXeD Case");
    EXPECT_TRUE(startUp.Run({QStringLiteral("-login"), QStringLiteral("Home"), QString()}).Run);
    ASSERT_EQ(recorder.Logons.size(), 1);
    EXPECT_EQ(recorder.Logons[0], (TRecorder::TLogon{QStringLiteral("Home"), "MiXeD Case", false}));
    EXPECT_EQ(FPlatform->Warnings.size(), 1) << "the warning about the argument stays";
}

TEST_F(StartUpTest, FailedLoginEndsTheProgram) {
    TRecorder recorder;
    // LogonWithoutDialog fails for any password but "right", so the start ends with exit code 1.
    recorder.AcceptedPassword = "right";
    const TStartUpResult result = Start(*FPlatform, recorder, {"-login", "Home", "wrong"});
    EXPECT_FALSE(result.Run);
    EXPECT_EQ(result.ExitCode, 1);
}

TEST_F(StartUpTest, SecondCopyLoginSendsARefusalOrTakesOver) {
    RunFirstCopy();
    auto second = FPlatform->SecondCopy();
    TRecorder refused;
    // A refused check is sent to the running copy as icErrorText. No log-on happens, and the first
    // copy keeps the instance.
    refused.CheckRefusal = QStringLiteral("The password is not correct.");
    EXPECT_FALSE(Start(*second, refused, {"-login", "Home", "pw"}).Run);
    EXPECT_TRUE(refused.Logons.isEmpty());
    EXPECT_EQ(FFirst.Commands,
              (QList<TInstanceMessage>{{icErrorText, 0, QStringLiteral("The password is not correct.")}}));
    EXPECT_TRUE(FPlatform->HoldsInstance());

    FFirst.Commands.clear();
    TRecorder accepted;
    // After an accepted check, the second copy ends the running one, logs on itself and takes the
    // instance. The check runs before that end, so the result is flagged with RunningCopyEnded.
    const TStartUpResult result = Start(*second, accepted, {"-login", "Home", "pw"});
    EXPECT_TRUE(result.Run);
    EXPECT_TRUE(result.RunningCopyEnded) << "what the checks saw of the first copy is out of date";
    EXPECT_EQ(accepted.Checks, (QList<TRecorder::TLogon>{{"Home", "pw", false}}));
    EXPECT_EQ(accepted.Logons, (QList<TRecorder::TLogon>{{"Home", "pw", false}}));
    EXPECT_EQ(FFirst.Commands, (QList<TInstanceMessage>{{icSaveAndEnd, 0, QString()}}));
    EXPECT_TRUE(second->HoldsInstance());
}

TEST_F(StartUpTest, AutoLoginUsesTheDerivedPasswordAndFallsBackToTheLegacyOne) {
    const QByteArray identity = QByteArray::fromHex("010500000000000515000000010000000200000003000000e8030000");
    // The identity is given as raw bytes, and the expected passwords are what the derivation
    // yields from them.
    FPlatform->SetIdentity(identity);
    TRecorder current;
    EXPECT_TRUE(Start(*FPlatform, current, {"-AutoLogin", "Home"}).Run);
    EXPECT_EQ(current.Checks, (QList<TRecorder::TLogon>{{"Home", "vX2TjTj4FW", true}}));
    EXPECT_EQ(current.Logons, (QList<TRecorder::TLogon>{{"Home", "vX2TjTj4FW", true}}));

    FPlatform->ReleaseInstance();
    TRecorder legacy;
    // When the check answers with the incorrect-password text, the log-on is made with a second
    // password derived from the same identity.
    legacy.CheckRefusal = GetText(QStringLiteral("frmLogin"), QStringLiteral("msgIncorrectPassword"));
    EXPECT_TRUE(Start(*FPlatform, legacy, {"-AutoLogin", "Home"}).Run);
    EXPECT_EQ(legacy.Logons, (QList<TRecorder::TLogon>{{"Home", "bTqb62Wq06", true}}));
}

TEST_F(StartUpTest, AutoLoginWithoutAnIdentityEnds) {
    TRecorder noIdentity;
    EXPECT_FALSE(Start(*FPlatform, noIdentity, {"-AutoLogin", "Home"}).Run);
    // Without an identity, or without identifiers, the start ends with the matching fixed error
    // text and no log-on.
    EXPECT_EQ(noIdentity.Errors, QStringList{QLatin1String(kNoIdentityText)});
    EXPECT_TRUE(noIdentity.Logons.isEmpty());

    FPlatform->ReleaseInstance();
    FPlatform->SetHasIdentifiers(false);
    TRecorder noIdentifiers;
    EXPECT_FALSE(Start(*FPlatform, noIdentifiers, {"-AutoLogin", "Home"}).Run);
    EXPECT_EQ(noIdentifiers.Errors, QStringList{QLatin1String(kNoIdentifiersText)});

    // Without a name the switch is ignored and the dialog shows.
    FPlatform->ReleaseInstance();
    TRecorder noName;
    EXPECT_TRUE(Start(*FPlatform, noName, {"-AutoLogin"}).Run);
    EXPECT_EQ(noName.LogonDialogs, QStringList{QString()});
}

// The record follows this copy's windows only while it is claimed, and its release leaves a
// record that a later copy wrote in place.
TEST(InstanceHandlesTest, TheRecordFollowsItsWindowsAndLeavesAnotherCopysRecord) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Korvex.ini"));
    const auto handles = [&ini] {
        TIniFile file;
        file.Load(ini);
        return QStringList{file.ReadString(QStringLiteral("Handles"), QStringLiteral("AppHandle")),
                           file.ReadString(QStringLiteral("Handles"), QStringLiteral("MainFormHandle"))};
    };
    // The record writes to this ini file, with 4242 as its own application handle.
    TInstanceRecord record(ini, 4242);
    record.SetWindow(7);
    // A window set before Claim is not written.
    EXPECT_EQ(handles(), (QStringList{QString(), QString()})) << "nothing before the instance is held";
    record.Claim();
    EXPECT_EQ(handles(), (QStringList{QStringLiteral("4242"), QStringLiteral("7")}));
    // While the record is claimed, every new window is written at once.
    record.SetWindow(9);
    EXPECT_EQ(handles(), (QStringList{QStringLiteral("4242"), QStringLiteral("9")}));
    record.Release();
    EXPECT_EQ(handles(), (QStringList{QString(), QString()}));

    record.Claim();
    // Another copy's handles are written over this record's while it is still claimed. Release
    // must leave them in place.
    ASSERT_TRUE(WriteInstanceHandles(ini, 5151, 11)); // a copy that runs now
    record.Release();
    EXPECT_EQ(handles(), (QStringList{QStringLiteral("5151"), QStringLiteral("11")}));
}

TEST(InstanceHandlesTest, WritesAndDeletesOnlyItsKeys) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Korvex.ini"));
    // An Options key is written first to show that writing and deleting the handles leaves other
    // sections alone.
    kvtest::WriteAll(ini, "[Options]\nDefaultLanguage=eng.lng\n");
    ASSERT_TRUE(WriteInstanceHandles(ini, 4242, 0x3a00007));
    TIniFile written;
    written.Load(ini);
    EXPECT_EQ(written.ReadString(QStringLiteral("Handles"), QStringLiteral("AppHandle")), QStringLiteral("4242"));
    EXPECT_EQ(written.ReadString(QStringLiteral("Handles"), QStringLiteral("MainFormHandle")),
              QString::number(0x3a00007));
    ASSERT_TRUE(DeleteInstanceHandles(ini));
    TIniFile deleted;
    deleted.Load(ini);
    EXPECT_FALSE(deleted.ValueExists(QStringLiteral("Handles"), QStringLiteral("AppHandle")));
    EXPECT_FALSE(deleted.ValueExists(QStringLiteral("Handles"), QStringLiteral("MainFormHandle")));
    EXPECT_EQ(deleted.ReadString(QStringLiteral("Options"), QStringLiteral("DefaultLanguage")),
              QStringLiteral("eng.lng"));
}

} // namespace
} // namespace kv
