#pragma once

#include <QStringList>

namespace kv::cli {

// "import --from FORMAT FILE.pwd IN": adds the export of another password manager to the account
// as one new group and saves once. What cannot be carried over is listed on standard error; a
// refused file changes nothing and ends with the reason (exit status 3).
class TImportCommand {
public:
    static int Run(const QStringList& arguments);
    // The formats --from takes, for its help.
    static QStringList Values();
};

} // namespace kv::cli
