/*
 * Builds the auto-fill defaults from a group's field names and types. The script names the first
 * Login and first Password fields, and DefaultAutoFill wraps it with window-caption matching and a
 * mask of one space.
 */
#include "core/tree/DefaultAutoFillScript.h"

namespace kv {

QByteArray DefaultAutoFillScript(const TRecordFields& names, const TFieldTypes& types) {
    int login = -1;
    int password = -1;
    // Stops at the first empty name; e.g. "User" (Login) and "Pass" (Password) give
    // "%User%{Tab}%Pass%{Enter}".
    for (int i = 0; i < kMaxFields && !names[i].isEmpty(); ++i) {
        if (types[i] == ftLogin && login < 0)
            login = i;
        if (types[i] == ftPassword && password < 0)
            password = i;
    }
    QByteArray script;
    if (login >= 0)
        script += '%' + names[login] + '%';
    if (login >= 0 && password >= 0)
        script += "{Tab}";
    if (password >= 0)
        script += '%' + names[password] + '%';
    if (!script.isEmpty())
        script += "{Enter}";
    return script;
}

TAutoFillOptions DefaultAutoFill(const TRecordFields& groupNames, const TFieldTypes& types) {
    TAutoFillOptions options;
    options.AutoFillType = aftWindowCaption;
    options.Mask = " ";
    options.Script = DefaultAutoFillScript(groupNames, types);
    return options;
}

} // namespace kv
