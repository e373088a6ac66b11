#pragma once

#include <QString>
#include <QStringList>

namespace kv {

// The command line as given (argv without the program): a switch is a whole argument "-name",
// the name compared without regard to case; its arguments are the arguments that follow, up to
// the next argument that starts with "-". "/" never starts a switch, since it starts every
// absolute path. True when `arguments` holds the switch; `switchArguments` (may be null) gets
// the arguments of its first occurrence.
bool FindSwitch(const QStringList& arguments, const QString& name, QStringList* switchArguments = nullptr);

// Whether an argument is a switch (starts with "-").
bool IsSwitch(const QString& argument);

} // namespace kv
