#pragma once

#include <QByteArray>
#include <QString>

namespace kv {

// The file of the running program, absolute. Usually what /proc/self/exe names; but a portable
// copy on a stick without execute permissions is started through the dynamic loader
// ("ld-linux-x86-64.so.2 /media/stick/KVPortable"), and then /proc/self/exe names the loader.
// The file the loader mapped as the program is the one it was given, so the program's own
// mapping in /proc/self/maps (the one holding its program headers) is taken first.
QString RunningProgramPath();

// The file named by the mapping of `maps` (the text of /proc/<pid>/maps) that holds `address`;
// empty when no file mapping holds it.
QString MappedFileAt(const QByteArray& maps, quintptr address);

} // namespace kv
