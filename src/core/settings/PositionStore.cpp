/*
 * Keeps window and pane bounds, plus extra integers, in the account settings file in memory, with
 * one section per window and screen size. Saving empties that section and then writes each bounds
 * as four keys ("<name>.Top", ".Left", ".Width", ".Height") and the integers as "_Value1" onward.
 * Restoring reads the same keys back, using sentinel defaults so that missing values can be told
 * apart.
 */
#include "core/settings/PositionStore.h"

namespace kv {
namespace {

void WriteBounds(TIniFile& ini, const QString& section, const QString& name, const TBounds& bounds) {
    ini.WriteInteger(section, name + QStringLiteral(".Top"), bounds.Top);
    ini.WriteInteger(section, name + QStringLiteral(".Left"), bounds.Left);
    ini.WriteInteger(section, name + QStringLiteral(".Width"), bounds.Width);
    ini.WriteInteger(section, name + QStringLiteral(".Height"), bounds.Height);
}

// Reads the four values with `missing` as their default; `complete` tells whether all were there.
TBounds ReadBounds(const TIniFile& ini, const QString& section, const QString& name, int missing, bool* complete) {
    TBounds bounds;
    bounds.Top = ini.ReadInteger(section, name + QStringLiteral(".Top"), missing);
    bounds.Left = ini.ReadInteger(section, name + QStringLiteral(".Left"), missing);
    bounds.Width = ini.ReadInteger(section, name + QStringLiteral(".Width"), missing);
    bounds.Height = ini.ReadInteger(section, name + QStringLiteral(".Height"), missing);
    // A stored value equal to the sentinel also counts as missing, so a stored Top of -9999 leaves
    // the window incomplete.
    if (complete)
        *complete =
            bounds.Top != missing && bounds.Left != missing && bounds.Width != missing && bounds.Height != missing;
    return bounds;
}

} // namespace

QString PositionSection(const QString& formName, int screenWidth, int screenHeight) {
    return QStringLiteral("%1-%2x%3").arg(formName).arg(screenWidth).arg(screenHeight);
}

bool SavePositions(TIniFile& ini, bool readOnly, const QString& formName, int screenWidth, int screenHeight,
                   const TBounds& form, const QList<TPartBounds>& parts, const QList<int>& values) {
    if (readOnly)
        return false;
    const QString section = PositionSection(formName, screenWidth, screenHeight);
    // Erasing first drops keys of parts or extra values no longer passed in, so a later restore
    // cannot pick up stale entries.
    ini.EraseSection(section);
    WriteBounds(ini, section, formName, form);
    for (const TPartBounds& part : parts)
        WriteBounds(ini, section, part.Name, part.Bounds);
    for (int i = 0; i < values.size(); ++i)
        ini.WriteInteger(section, QStringLiteral("_Value%1").arg(i + 1), values[i]);
    return true;
}

TRestoredPositions RestorePositions(const TIniFile& ini, const QString& formName, int screenWidth, int screenHeight,
                                    const QStringList& partNames, const QList<int>& currentValues) {
    const QString section = PositionSection(formName, screenWidth, screenHeight);
    TRestoredPositions restored;
    restored.Form = ReadBounds(ini, section, formName, kMissingFormValue, &restored.FormComplete);
    for (const QString& name : partNames)
        restored.Parts.append({name, ReadBounds(ini, section, name, kMissingPartValue, nullptr)});
    for (int i = 0; i < currentValues.size(); ++i)
        restored.Values.append(ini.ReadInteger(section, QStringLiteral("_Value%1").arg(i + 1), currentValues[i]));
    return restored;
}

} // namespace kv
