#pragma once

#include <QString>

namespace kv {

// Makes `path` and every missing folder above it with mode 0700, whatever the umask: the data,
// account and backup folders hold accounts and their copies, which no other user may list,
// replace or move away. Folders that exist already are left as they are. True when `path` is a
// folder afterwards.
bool MakeOwnFolder(const QString& path);

} // namespace kv
