#pragma once

#include "core/stats/StatReport.h"

#include <QDate>
#include <QString>

namespace kv {

class TGlobalOptions;
class TKVTree;
class TOpenAccount;
class TOptions;
class TPluginHost;
struct TFolders;

// The facts of the report about the open account and this installation: its type, an estimate
// of its creation day, its backups ("*.~pwd" in its backup folder), the encryption plug-ins,
// the automatic log-on and the group templates. `autoRun` says whether the program starts with
// the desktop session (the desktop knows it, not the core).
TStatFacts CollectStatFacts(const TOpenAccount& account, const TKVTree& tree, const TOptions& options,
                            const TGlobalOptions& global, const TFolders& folders, const TPluginHost& plugins,
                            bool autoRun);

// The day the account was created, as far as it can be told: an account file carries no such
// date and every save writes the file anew, so this is the earliest of the file's birth, its
// oldest backup and the dates its items were last changed. Invalid when none is known.
QDate AccountCreationDay(const QString& accountFile, const QStringList& backupPaths, const TKVTree& tree);

} // namespace kv
