#pragma once

#include <QString>

namespace kv {

class TFileLock;

// Holds an account file that no session of this copy holds, while a backup is put back in its
// place (the restore offered by the log-on dialog): another copy of the program working on the
// account would write its own tree over the restored one. False, with nothing held, when
// another holder has the file locked (access state 1 or 2): the restore is refused then with
// "msgAccountInUse". A missing file, a read-only folder or a file system that refuses locks is
// no refusal: the restore itself reports what fails there. `lock` keeps the file until released.
bool HoldAccountForRestore(const QString& accountFile, TFileLock& lock);

} // namespace kv
