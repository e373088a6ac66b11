#pragma once

#include <QStringList>

namespace kv::cli {

// korvex-cli plugins: the usable encryption methods, "Default-None" first.
class TPluginsCommand {
public:
    static int Run(const QStringList& arguments);
};

} // namespace kv::cli
