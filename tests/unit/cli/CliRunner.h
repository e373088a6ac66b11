#pragma once

#include "core/storage/AccountFile.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StrongMethod.h"
#include "core/tree/Payload.h"
#include "core/tree/Tree.h"

#include <QByteArray>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace kvtest {

// What a run of korvex-cli gave: exit status (-1 when it crashed) and its two outputs.
struct TCliRun {
    int Status = -1;
    QString Out;
    QString Err;
};

// Starts `program` with `arguments`, gives it `input` on standard input (then closed) and waits
// for its end.
inline TCliRun RunProcess(QProcess& process, const QString& program, const QStringList& arguments,
                          const QByteArray& input) {
    process.start(program, arguments);
    process.waitForStarted();
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// Runs korvex-cli with `input` on standard input (then closed). A non-empty `dataHome` becomes
// XDG_DATA_HOME, so the data folder lies inside the test's own folder.
inline TCliRun RunCli(const QStringList& arguments, const QByteArray& input = QByteArray(),
                      const QString& dataHome = QString()) {
    QProcess process;
    if (!dataHome.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        process.setProcessEnvironment(env);
    }
    return RunProcess(process, QStringLiteral(KORVANE_STAGE_DIR "/korvex-cli"), arguments, input);
}

// The account the command tests work on: "Home" in `folder`, with the master password "pw".
inline void SetCliAccount(kv::TOpenAccount& account, const QString& folder, const char* method) {
    account.SetFolder(folder);
    account.SetName(QStringLiteral("Home"));
    account.SetPassword("pw");
    account.SetMethod(QString::fromLatin1(method));
}

// Saves `tree` as that account (without a backup); its file.
inline QString WriteCliAccount(const QString& folder, kv::TKVTree& tree, const char* method = kv::kStrongMethod) {
    kv::TPluginHost plugins(QStringLiteral(KORVANE_PLUGIN_DIR));
    kv::TOpenAccount account;
    SetCliAccount(account, folder, method);
    kv::TStorageEnvironment env;
    env.Plugins = &plugins;
    env.Backup.Enabled = false;
    kv::SaveTree(tree, account, env, false);
    return account.AccountFile();
}

// The account in `file` as the program loads it.
inline std::unique_ptr<kv::TKVTree> LoadCliAccount(const QString& file, const char* method = kv::kStrongMethod) {
    kv::TPluginHost plugins(QStringLiteral(KORVANE_PLUGIN_DIR));
    kv::TOpenAccount account;
    SetCliAccount(account, QFileInfo(file).absolutePath(), method);
    auto tree = std::make_unique<kv::TKVTree>();
    kv::LoadTree(*tree, account, plugins);
    return tree;
}

// A command test over one account without encryption (quick to write and read) in a private
// folder, which also holds the data folder of the commands.
class TCliAccountTest : public ::testing::Test {
protected:
    // Runs the command `arguments[0]` on the account's file with its password typed.
    TCliRun Cli(QStringList arguments) const {
        arguments.insert(1, FFile);
        return RunCli(arguments, "pw\n", FDir.filePath(QStringLiteral("data")));
    }
    void Write(kv::TKVTree& tree) { FFile = WriteCliAccount(FDir.path(), tree, kv::kDefaultNoneMethod); }
    std::unique_ptr<kv::TKVTree> Load() const { return LoadCliAccount(FFile, kv::kDefaultNoneMethod); }

    QTemporaryDir FDir;
    QString FFile;
};

} // namespace kvtest
