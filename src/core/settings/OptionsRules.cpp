/*
 * Converts interval options between their stored seconds and the dialog's check box and spin edit,
 * and checks a backup folder path once the root placeholder is expanded.
 */
#include "core/settings/OptionsRules.h"

#include "core/settings/Folders.h"

#include <algorithm>

namespace kv {

TIntervalControl IntervalControl(int stored, int shownWhenOff, int min, int max) {
    if (stored <= 0)
        return {false, shownWhenOff};
    // With the default range, a stored 3 shows as 5 and a stored 12000 as 9999. A negative stored
    // value counts as off.
    return {true, std::clamp(stored, min, max)};
}

int StoredInterval(bool checked, int shown) {
    return checked ? shown : 0;
}

bool IsValidBackupFolder(const QString& folder, const QString& programFolder) {
    if (folder.trimmed().isEmpty())
        return false;
    const QString expanded = ExpandRootPlaceholder(folder, programFolder);
    if (!expanded.startsWith(QLatin1Char('/')))
        return false;
    for (const QChar c : expanded)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    // The trailing "/" that the expansion adds is not an empty part.
    return !expanded.chopped(1).contains(QLatin1String("//"));
}

} // namespace kv
