#pragma once

#include <QString>

namespace kv {

// What the options dialog lets a user type, beyond what a stored value may be.
inline constexpr int kIntervalMin = 5; // seconds: auto-lock, clipboard, hiding to the tray
inline constexpr int kIntervalMax = 9999;
inline constexpr int kTrayIntervalStep = 5;
inline constexpr int kAutoLockShownWhenOff = 30;
inline constexpr int kClipboardShownWhenOff = 60;
inline constexpr int kTrayShownWhenOff = 60;
inline constexpr int kBackupDepthMax = 999;
inline constexpr int kAutoFillDelayMax = 9999; // ms
inline constexpr int kFontSizeMax = 36;

// An interval option as a check box and a spin edit: checked when the stored value is not 0,
// the edit then shows the value (within the dialog's range), else `shownWhenOff`.
struct TIntervalControl {
    bool Checked = false;
    int Shown = 0;
};
TIntervalControl IntervalControl(int stored, int shownWhenOff, int min = kIntervalMin, int max = kIntervalMax);
// The stored value: 0 when unchecked.
int StoredInterval(bool checked, int shown);

// Whether `folder` may be the backup folder once "%KVRoot%" is replaced by `programFolder`: an
// absolute path, not blank, without control characters or empty parts ("//").
bool IsValidBackupFolder(const QString& folder, const QString& programFolder);

} // namespace kv
