#pragma once

#include <QStringList>

namespace kv::cli {

// "search FILE TEXT [--names] [--field-names] [--values] [--whole] [--wildcards] [--expired]
// [--changed-after YYYY-MM-DD]": the path (names joined by "/") of every matching item, once
// each, in tree order. Without any of --names, --field-names and --values all three are
// searched. A malformed mask ends with the matcher's error and lists nothing.
class TSearchCommand {
public:
    static int Run(const QStringList& arguments);
};

} // namespace kv::cli
