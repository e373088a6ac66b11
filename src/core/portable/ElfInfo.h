#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kv {

// What the dynamic loader reads from a 64-bit little-endian ELF file: the library's own name
// (DT_SONAME, the name other objects ask for), the program interpreter (PT_INTERP, the loader a
// program is started with) and the libraries it needs (DT_NEEDED).
struct TElfInfo {
    QString Soname;
    QString Interpreter;
    QStringList Needed;
};

// Nothing when the file cannot be read or is not such an ELF file.
std::optional<TElfInfo> ReadElfInfo(const QString& path);

} // namespace kv
