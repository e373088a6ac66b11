#pragma once

#include <QByteArray>
#include <QString>

namespace kv {

class TGlobalOptions;
class TOpenAccount;
class TOptions;
struct TFolders;

// Makes the account file `fileName` the open one: its folder and name, the password and the
// method. Unless `temporary` (a backup viewed read-only), a file that is one of the known
// accounts becomes the global "LastAccountName". The global options are then saved and the
// account's own options loaded from its settings file (the defaults when it has none).
void SetOpenAccount(TOpenAccount& account, TGlobalOptions& global, TOptions& options, const QString& fileName,
                    const QByteArray& password, const QString& method, bool temporary);

} // namespace kv
