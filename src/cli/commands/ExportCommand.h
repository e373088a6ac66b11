#pragma once

#include <QStringList>

namespace kv::cli {

// "export FILE --format csv|html|txt [--delimiter D] [--line-end windows|unix|mac]
// [--select PATH ...] [--replace] OUT": writes the account, or the items at the given paths
// with everything below them, into OUT as the export wizard does (a new file of mode 0600).
// An existing OUT is refused unless --replace is given.
class TExportCommand {
public:
    static int Run(const QStringList& arguments);
    // The formats, delimiters and line ends it takes, for its help.
    static QStringList Values();
};

} // namespace kv::cli
