#pragma once

#include <QStringList>

namespace kv::cli {

// korvex-cli options FILE.pwd [--get SECTION/KEY] [--set SECTION/KEY=VALUE]
// Shows or changes the account options kept beside the account (FILE with ".ini").
class TOptionsCommand {
public:
    static int Run(const QStringList& arguments);
};

} // namespace kv::cli
