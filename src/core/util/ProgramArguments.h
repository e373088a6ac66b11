#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace kv {

// Qt holds file names as text and gives them to the system in the file-name encoding, which Qt 6
// on Linux always takes to be UTF-8 (QFile::encodeName/decodeName). Bytes that are not valid
// UTF-8 decode to U+FFFD and would come back as another name, so such a name cannot be carried
// byte for byte: it is refused instead of opening, creating or reporting another file.

// True when `name` comes back unchanged through the file-name encoding.
bool IsFileNameEncodable(const QByteArray& name);

// The program's arguments (argv without the program itself), decoded as file names.
struct TProgramArguments {
    QStringList Arguments;
    // The index in Arguments of the first argument that is not valid in the file-name encoding.
    std::optional<qsizetype> Undecodable;
};

TProgramArguments DecodeProgramArguments(int argc, const char* const* argv);

} // namespace kv
