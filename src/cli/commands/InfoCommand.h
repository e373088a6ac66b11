#pragma once

#include <QStringList>

namespace kv::cli {

// korvex-cli info FILE [--verify]: the header's values; with --verify also the password, the
// payload with its check value and the attachment store, entry by entry (exit status 1 for a
// wrong password, 2 for damage).
class TInfoCommand {
public:
    static int Run(const QStringList& arguments);
};

} // namespace kv::cli
