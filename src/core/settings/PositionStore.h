#pragma once

#include "core/settings/IniFile.h"

#include <QList>
#include <QString>

namespace kv {

// A window's or a pane's bounds in logical pixels.
struct TBounds {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TBounds&) const = default;
};

// A named part of a window (a panel or pane) whose bounds are kept with the window's.
struct TPartBounds {
    QString Name;
    TBounds Bounds;
};

// What was read back for a window.
struct TRestoredPositions {
    // True when all four of the window's values were stored; otherwise the window is centred.
    bool FormComplete = false;
    // Values that were missing read as kMissingFormValue.
    TBounds Form;
    // In the order asked; values that were missing read as kMissingPartValue.
    QList<TPartBounds> Parts;
    // The extra integers: the stored ones, the caller's current values where none was stored.
    QList<int> Values;
};

inline constexpr int kMissingFormValue = -9999;
inline constexpr int kMissingPartValue = -1;

// The section of a window on a screen of the given size ("frmMain-1024x768"): every screen
// size keeps its own positions.
QString PositionSection(const QString& formName, int screenWidth, int screenHeight);

// Stores the window's bounds, its parts' bounds and the extra integers ("_Value1", ...) in the
// window's section, which is emptied first. Does nothing and gives false while `readOnly`.
// The file in memory changes; writing it out is the caller's (the account options' Save).
bool SavePositions(TIniFile& ini, bool readOnly, const QString& formName, int screenWidth, int screenHeight,
                   const TBounds& form, const QList<TPartBounds>& parts = {}, const QList<int>& values = {});

// Reads back what SavePositions stored for the parts named in `partNames` and as many extra
// integers as `currentValues` holds.
TRestoredPositions RestorePositions(const TIniFile& ini, const QString& formName, int screenWidth, int screenHeight,
                                    const QStringList& partNames = {}, const QList<int>& currentValues = {});

} // namespace kv
