#pragma once

#include <QStringList>

namespace kv::cli {

// "analyze FILE.pwd": one line per password field of every record, in tree order: the record's
// path, the field name, the strength in bits and its percentage of the reference, separated by
// tabs.
class TAnalyzeCommand {
public:
    static int Run(const QStringList& arguments);
};

} // namespace kv::cli
