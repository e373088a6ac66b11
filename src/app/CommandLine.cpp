/*
 * Finds a "-name" switch among the arguments and collects the plain arguments after it, up to the
 * next argument that starts with "-".
 */
#include "app/CommandLine.h"

namespace kv {

bool IsSwitch(const QString& argument) {
    return argument.startsWith(QLatin1Char('-'));
}

bool FindSwitch(const QStringList& arguments, const QString& name, QStringList* switchArguments) {
    if (switchArguments)
        switchArguments->clear();
    const QString wanted = QLatin1Char('-') + name;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i].compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        // Example: "-LOGIN bob -autostart" with the name "login" gives ["bob"]; with no output
        // list this loop collects nothing.
        for (qsizetype j = i + 1; switchArguments && j < arguments.size() && !IsSwitch(arguments[j]); ++j)
            switchArguments->append(arguments[j]);
        return true;
    }
    return false;
}

} // namespace kv
