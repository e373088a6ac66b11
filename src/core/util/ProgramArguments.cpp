/*
 * Decodes argv into file-name text and records the index of the first argument that would not
 * survive the round trip, so callers can refuse it.
 */
#include "core/util/ProgramArguments.h"

#include <QFile>

namespace kv {

bool IsFileNameEncodable(const QByteArray& name) {
    return QFile::encodeName(QFile::decodeName(name)) == name;
}

TProgramArguments DecodeProgramArguments(int argc, const char* const* argv) {
    TProgramArguments result;
    for (int i = 1; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        // Only the first such index is kept; later undecodable arguments are still appended like
        // the rest.
        if (!result.Undecodable && !IsFileNameEncodable(bytes))
            result.Undecodable = result.Arguments.size();
        result.Arguments << QFile::decodeName(bytes);
    }
    return result;
}

} // namespace kv
