/*
 * Creates a new standard account file. It first checks, before asking for anything, that the name
 * ends in .pwd, that the file does not exist, the type, the hint length and that the encryption
 * method is available. Then it reads the master password, asked twice on a terminal. It calibrates
 * the key derivation for this machine and writes the file. The global settings are saved only when
 * the file was written and calibration changed the stored cost.
 */
#include "commands/CreateCommand.h"

#include "commands/CliCommands.h"
#include "commands/CliCommon.h"
#include "core/settings/Folders.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/KeyDerivation.h"
#include "core/settings/NewAccount.h"
#include "core/storage/AccountFile.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StrongMethod.h"
#include "core/util/SecureMemory.h"

#include <QFileInfo>

namespace kv::cli {

QStringList TCreateCommand::Values() {
    return ValueLines(QStringLiteral("Values"),
                      {{QStringLiteral("--method NAME"),
                        QStringLiteral("a method \"korvex-cli plugins\" lists; the strong method when not given")},
                       {QStringLiteral("--type standard"), QStringLiteral("the only type created here")},
                       {QStringLiteral("--hint TEXT"), QStringLiteral("at most 40 characters")}});
}

int TCreateCommand::Run(const QStringList& arguments) {
    const TArguments args(arguments, {QStringLiteral("--method"), QStringLiteral("--type"), QStringLiteral("--hint")},
                          {});
    // Exactly one file is taken; none or several print the command's usage.
    if (args.Positional().size() != 1)
        Fail(esUsage, CommandUsage(QStringLiteral("create")));
    const QString file = args.Positional().first();
    // Compared without case, so "Bank.PWD" is accepted.
    if (!file.endsWith(QLatin1String(".pwd"), Qt::CaseInsensitive))
        Fail(esUsage, QStringLiteral("an account file's name ends in \".pwd\""));
    if (QFileInfo::exists(file))
        Fail(esRefused, QStringLiteral("\"%1\" exists already; it is left as it is").arg(file));

    const QString type = args.Value(QStringLiteral("--type")).value_or(QStringLiteral("standard"));
    // Also compared without case, so "Standard" passes; any other type is a refusal (3), not a
    // usage error.
    if (type.compare(QLatin1String("standard"), Qt::CaseInsensitive) != 0)
        Fail(esRefused, QStringLiteral("only standard accounts can be created from the command line"));
    const QString hint = args.Value(QStringLiteral("--hint")).value_or(QString());
    // QString::size counts UTF-16 units, so a character outside the Basic Multilingual Plane uses
    // two of the 40.
    if (hint.size() > 40)
        Fail(esRefused, QStringLiteral("the password hint may have at most 40 characters"));

    TPluginHost plugins(PluginFolder());
    const QString method = args.Value(QStringLiteral("--method")).value_or(QLatin1String(kStrongMethod));
    if (!plugins.IsPluginAvailable(method))
        Fail(esFileUnusable, QStringLiteral("the encryption method \"%1\" is not available").arg(method));
    // Only a warning; the account is still created with this method.
    if (IsDefaultNoneMethod(method))
        PrintWarning(QStringLiteral("\"Default-None\" only obfuscates the account: anybody with the file and the "
                                    "password check can read it without strong encryption"));

    QByteArray password = ReadPassword(QStringLiteral("Master password for the new account: "), true);
    // The emptiness check comes after confirmation, and a pipe supplies just one line, so an empty
    // line on standard input is refused here.
    if (password.isEmpty())
        Fail(esRefused, QStringLiteral("the master password must not be empty"));
    // New accounts get a key derivation measured for this machine; the measure is kept for the
    // next ones.
    const TFolders folders = TFolders::Detect();
    TGlobalOptions global(folders);
    global.Load(folders.GlobalSettingsFile());
    // The cost before calibration is kept so the settings file is rewritten only when calibration
    // changed it.
    const int storedCost = global.KeyDerivationCost;
    CalibrateKeyDerivation(plugins, global, method);
    const bool written = WriteNewAccountFile(plugins, file, password, method, atStandard, hint);
    if (written && global.KeyDerivationCost != storedCost)
        global.Save(folders.GlobalSettingsFile());
    // Wiped before the result is checked, so the password is cleared on the failing path as well.
    WipeBytes(password);
    if (!written)
        Fail(esFileUnusable, QStringLiteral("not enough free space on %1").arg(MountPointOf(file)));
    PrintLine(QStringLiteral("created %1 (method %2)").arg(file, method));
    return esSuccess;
}

} // namespace kv::cli
