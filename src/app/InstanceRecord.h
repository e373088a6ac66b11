#pragma once

#include <QString>

namespace kv {

// This copy's "Handles" record in Korvex.ini, by which a second copy's user finds the running
// one: written as soon as this copy holds the instance lock, naming the window that takes the
// commands (none at first, then the log-on dialog's, then the main window's), and deleted when
// this copy ends.
class TInstanceRecord {
public:
    TInstanceRecord(QString globalSettingsFile, qint64 processId);

    // This copy holds the instance lock now: the record names it.
    void Claim();
    // The window that takes the commands from now on; written only while claimed.
    void SetWindow(quint64 windowId);
    // Leaves the file alone from now on (a read-only portable session does not write to its
    // medium); the record stays as it is.
    void Freeze() { FFrozen = true; }
    // Deletes the record when this copy claimed it and it still names this process.
    void Release();

    bool Claimed() const { return FClaimed; }

private:
    void Write();

    QString FFile;
    qint64 FProcessId;
    quint64 FWindowId = 0;
    bool FClaimed = false;
    bool FFrozen = false;
};

} // namespace kv
