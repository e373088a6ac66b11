#pragma once

#include <QStringList>

namespace kv::cli {

// korvex-cli info FILE [--verify]
class TInfoCommand {
public:
    static int Run(const QStringList& arguments);
};

} // namespace kv::cli
