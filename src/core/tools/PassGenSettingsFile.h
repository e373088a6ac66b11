#pragma once

#include <QString>

namespace kv {

// The file the generator keeps its categories in: the account settings file, or, while the
// account is open read-only and that file does not already hold more than 8 "PassGen"
// sections, a private copy that is deleted when this object goes away. The copy is created
// exclusively with mode 0600 under a unique name in `privateFolder` (the user's private
// runtime folder); without one, or when it cannot be made, Path() is empty and the
// categories live in memory only.
class TPassGenSettingsFile {
public:
    TPassGenSettingsFile(const QString& settingsFile, bool readOnly, const QString& privateFolder);
    ~TPassGenSettingsFile();
    TPassGenSettingsFile(const TPassGenSettingsFile&) = delete;
    TPassGenSettingsFile& operator=(const TPassGenSettingsFile&) = delete;

    QString Path() const { return FPath; }
    bool IsTemporary() const { return FTemporary; }
    // Nothing may be stored in the account's own file while it is open read-only.
    bool Writable() const { return !FPath.isEmpty() && (FTemporary || !FReadOnly); }

private:
    QString FPath;
    bool FTemporary = false;
    bool FReadOnly = false;
};

} // namespace kv
