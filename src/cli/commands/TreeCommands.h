#pragma once

#include <QStringList>

namespace kv::cli {

// "ls FILE": every node in tree order, two spaces per level, "[G]", "[F]", "[R]" or "[T]" and
// the name; " (expired)" and " (bookmarked)" after records.
class TListCommand {
public:
    static int Run(const QStringList& arguments);
};

// "show FILE PATH [--reveal]": the fields, comment, dates and auto-fill items of the node at
// PATH (names joined by "/"); passwords only with --reveal.
class TShowCommand {
public:
    static int Run(const QStringList& arguments);
};

} // namespace kv::cli
