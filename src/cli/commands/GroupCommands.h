#pragma once

#include <QStringList>

namespace kv::cli {

// The commands for groups: add-group (a group with its fields, or the default template's) and
// mv (a folder or record moved or copied to another place, into another group with field
// links). Refusals by a rule of the program print the English text of their language key and
// exit with esRefused.
class TGroupCommands {
public:
    static int AddGroup(const QStringList& arguments);
    static int Move(const QStringList& arguments);
    // The values of add-group's field types and of mv's --link, for their help.
    static QStringList FieldTypes();
    static QStringList LinkValues();
};

} // namespace kv::cli
