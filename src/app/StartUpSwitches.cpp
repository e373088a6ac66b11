/*
 * Holds one static table of switches, with their names, usage arguments and manual texts, and one
 * table of file forms. It also answers lookups against the switch table. A switch id maps to its
 * name, and an argument matches an id when it equals "-" plus that name in any case. The start-up
 * parses through these lookups.
 */
#include "app/StartUpSwitches.h"

namespace kv {

const std::vector<TStartUpSwitch>& StartUpSwitches() {
    // The table is built on the first call and kept for the life of the process; its order is the
    // order the manual lists the switches.
    static const std::vector<TStartUpSwitch> switches = {
        {ssUnload, QStringLiteral("unload"), QString(),
         QStringLiteral("Asks the running copy to save its account and end, then ends. Counts only as the first "
                        "argument.")},
        {ssDeleteRun, QStringLiteral("DeleteRun"), QString(),
         QStringLiteral("After -unload as the second argument: also removes the entry that starts korvex with the "
                        "desktop session.")},
        {ssDummyAutoFill, QStringLiteral("DummyAutoFill"), QString(),
         QStringLiteral("Tells the running copy that the page of an icon-bar auto-fill is ready (called by a "
                        "browser add-on). Counts only as the first argument.")},
        {ssAutostart, QStringLiteral("autostart"), QString(),
         QStringLiteral("Marks a start with the desktop session: the first copy starts minimised when the option "
                        "to do so is on.")},
        {ssLogin, QStringLiteral("login"), QStringLiteral("NAME [PASSWORD]"),
         QStringLiteral("Logs on to the account NAME without the log-on dialog. Without PASSWORD the password is "
                        "read from standard input (its first line) when that is not a terminal; a password on the "
                        "command line can be read by other programs. A running copy saves and ends first.")},
        {ssAutoLogin, QStringLiteral("AutoLogin"), QStringLiteral("NAME"),
         QStringLiteral("Logs on to the auto-logon account NAME of the current user without the log-on dialog.")},
    };
    return switches;
}

QString StartUpSwitchName(TStartUpSwitchId id) {
    // A linear search; an id missing from the table gives an empty name.
    for (const TStartUpSwitch& entry : StartUpSwitches())
        if (entry.Id == id)
            return entry.Name;
    return QString();
}

bool IsStartUpSwitch(const QString& argument, TStartUpSwitchId id) {
    // Example: "-UNLOAD" and "-unload" both match ssUnload, while "unload" and "--unload" do not.
    return argument.compare(QLatin1Char('-') + StartUpSwitchName(id), Qt::CaseInsensitive) == 0;
}

const std::vector<TStartUpFileArgument>& StartUpFileArguments() {
    // Each form names an extension that Run tests a non-switch first argument against.
    static const std::vector<TStartUpFileArgument> files = {
        {QStringLiteral("FILE.pwd"),
         QStringLiteral("Shows the log-on dialog for this account file. A running copy saves and ends first.")},
        {QStringLiteral("FILE.tmpl"),
         QStringLiteral("Adds a record from this record template after the log-on; a running copy adds it at "
                        "once.")},
    };
    return files;
}

} // namespace kv
