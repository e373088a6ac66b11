#pragma once

#include <QRect>
#include <QString>

namespace kvpanel {

// What the panel keeps in its own section "DefaultKVPanel" of the account settings file, and
// the one thing it reads from the program's part: the language ("Common"/"Language").
struct TPanelSettings {
    int Opacity = 100; // percent, 30-100
    bool RememberPosition = true;
    QRect Bounds; // empty: not stored yet
    bool German = false;
};

TPanelSettings ReadPanelSettings(const QString& file);
// Replaces the panel's section and leaves every other byte of the file as it was; the file is
// replaced whole (written beside it, then renamed), so it is never left half written.
bool WritePanelSettings(const QString& file, const TPanelSettings& settings);

} // namespace kvpanel
