#pragma once

#include <QStringList>

namespace kv::cli {

// korvex-cli accounts: every known account, one per line: the name, a tab, the file.
class TAccountsCommand {
public:
    static int Run(const QStringList& arguments);
};

} // namespace kv::cli
