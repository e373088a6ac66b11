/*
 * Adds a record template's record to an account. The template file must exist, and the account is
 * opened for writing. LoadTemplate reads the template with the global template password and the
 * encryption plugins, and places its record in the tree, returning the group and the record. The
 * account is saved at once, and the new record's group/name path is printed.
 */
#include "commands/TemplateImportCommand.h"

#include "commands/CliCommands.h"
#include "commands/CliCommon.h"
#include "commands/CliSession.h"
#include "core/exchange/RecordTemplate.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/Language.h"
#include "core/storage/PluginHost.h"
#include "core/tree/Payload.h"

#include <QFileInfo>

namespace kv::cli {

int TTemplateImportCommand::Run(const QStringList& arguments) {
    const QString usage = CommandUsage(QStringLiteral("template-import"));
    const TArguments args(arguments, {QString::fromLatin1(kWaitOption)}, {}, usage);
    if (args.Positional().size() != 2)
        Fail(esUsage, usage);
    const QString templateFile = args.Positional()[1];
    if (!QFileInfo(templateFile).isFile())
        Fail(esFileUnusable, QStringLiteral("\"%1\" does not exist").arg(templateFile));
    TYesQuestions questions;
    TCliSession session(args.Positional()[0], TAccountUse::Writing(WaitSeconds(args)), questions);
    // The template password comes from the global settings, not from the account's options.
    TGlobalOptions global(session.Folders());
    global.Load(session.Folders().GlobalSettingsFile());
    TPluginHost plugins(session.Folders().EncryptionPluginFolder());
    const TTemplateLoad load = LoadTemplate(session.Tree(), session.StoreKey(), plugins, templateFile,
                                            global.TemplatePassword.toUtf8(), TrashCaption());
    // A result of kNoNode means nothing was added. A store error counts as a file problem;
    // otherwise ErrorKey names a refusal text in the Global section.
    if (load.Record == kNoNode) {
        if (!load.StoreError.isEmpty())
            Fail(esFileUnusable, load.StoreError);
        Fail(esRefused, GetText(QStringLiteral("Global"), load.ErrorKey));
    }
    // The record exists only in memory until this save; a failed save ends the command with the
    // session's last save error.
    if (!session.Session().Saver().SaveNow(true))
        Fail(esFileUnusable, session.Session().LastSaveError());
    PrintLine(TerminalText(session.Tree().Name(load.Group) + '/' + session.Tree().Name(load.Record)));
    return esSuccess;
}

} // namespace kv::cli
