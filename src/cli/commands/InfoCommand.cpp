/*
 * Prints an account file's clear header without asking for a password; with --verify it checks the
 * file step by step. The order is header bytes, then the master password, then the payload with
 * its tree, then the attachment store. A wrong password or a damaged payload or attachment store
 * stops at once with its own exit status. Header problems are printed first but turn into a
 * failure only at the end, so the later checks still run.
 */
#include "commands/InfoCommand.h"

#include "commands/CliCommands.h"
#include "commands/CliCommon.h"
#include "core/storage/AccountFile.h"
#include "core/storage/AccountHeaderCheck.h"
#include "core/storage/PluginHost.h"
#include "core/tree/AttachmentCheck.h"
#include "core/tree/Payload.h"
#include "core/util/SecureMemory.h"

#include <QFileInfo>

namespace kv::cli {

int TInfoCommand::Run(const QStringList& arguments) {
    const TArguments args(arguments, {}, {QStringLiteral("--verify")});
    if (args.Positional().size() != 1)
        Fail(esUsage, CommandUsage(QStringLiteral("info")));
    const QString file = args.Positional().first();
    // A missing file and a file that is not an account file are told apart, both ending with
    // esFileUnusable.
    if (!QFileInfo(file).isFile())
        Fail(esFileUnusable, QStringLiteral("\"%1\" does not exist").arg(file));
    if (!IsAccountFile(file))
        Fail(esFileUnusable, QStringLiteral("\"%1\" is not an account file").arg(file));

    const QByteArray bytes = ReadAccountFileBytes(file);
    const TAccountFileHeader header = *ParseAccountHeader(bytes);
    // The version is printed with three decimals.
    PrintLine(QStringLiteral("version: %1").arg(AccountFileVersion(header.Magic), 0, 'f', 3));
    PrintLine(QStringLiteral("method: %1").arg(TerminalText(header.Method)));
    PrintLine(QStringLiteral("type: %1").arg(header.AccountType));
    PrintLine(QStringLiteral("hint: %1").arg(TerminalText(header.Hint)));
    PrintLine(QStringLiteral("trailer: %1").arg(header.TrailerPosition));
    if (!args.Flag(QStringLiteral("--verify")))
        return esSuccess;

    // The clear header's bytes that no reader refuses; the rest of the check goes on.
    const QStringList headerProblems = AccountHeaderProblems(bytes);
    for (const QString& problem : headerProblems)
        PrintLine(QStringLiteral("header: damaged: %1").arg(problem));
    if (headerProblems.isEmpty())
        PrintLine(QStringLiteral("header: ok"));

    TPluginHost plugins(PluginFolder());
    // Without the header's encryption method, the password cannot be checked.
    if (!plugins.IsPluginAvailable(header.Method))
        Fail(esFileUnusable, QStringLiteral("the encryption method \"%1\" is not available").arg(header.Method));
    QByteArray password = ReadPassword(QStringLiteral("Master password: "), false);
    const TWipeOnExit wipePassword(password);
    const bool ok = VerifyAccountPasswordBytes(plugins, password, bytes, header.Method);
    PrintLine(ok ? QStringLiteral("password: ok") : QStringLiteral("password: wrong"));
    // "password: wrong" is printed before the command ends with esWrongPassword.
    if (!ok)
        return esWrongPassword;

    // The payload with its check value and the tree it holds, then the attachment store, which
    // has no check value of its own without encryption.
    TKVTree tree;
    try {
        TAccountContent content = OpenAccountBytes(plugins, bytes, password, header.Method);
        const TWipeOnExit wipeBody(content.Body);
        // Reading the body builds the tree, and the trailer becomes the attachment store that is
        // checked below.
        ReadBody(tree, content.Body, "Trash");
        tree.Attachments().SetHeld(content.Trailer);
    } catch (const std::exception& failure) {
        PrintLine(QStringLiteral("payload: damaged: %1").arg(QString::fromUtf8(failure.what())));
        Fail(esFileUnusable, QStringLiteral("the account's records are damaged"));
    }
    PrintLine(QStringLiteral("payload: ok"));
    const TAttachmentCheck check = VerifyAttachmentStore(tree, {&plugins, password, header.Method});
    if (!check.Problems.isEmpty()) {
        for (const QString& problem : check.Problems)
            PrintLine(QStringLiteral("attachments: %1").arg(problem));
        Fail(esFileUnusable, QStringLiteral("the attachment store is damaged"));
    }
    // Zero entries count as ok even when the store is not verifiable.
    PrintLine(check.Verifiable || check.Entries == 0
                  ? QStringLiteral("attachments: ok (%1)").arg(check.Entries)
                  : QStringLiteral("attachments: not verifiable without encryption (%1)").arg(check.Entries));
    // Header damage fails only here, after every other check has run and printed its result.
    if (!headerProblems.isEmpty())
        Fail(esFileUnusable, QStringLiteral("the account file's header is damaged"));
    return esSuccess;
}

} // namespace kv::cli
