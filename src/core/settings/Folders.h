#pragma once

#include <QString>

namespace kv {

// Where the program and the user's files live. Every folder ends with "/".
struct TFolders {
    QString Program;   // the executable's folder
    QString Resources; // Language/, Dictionaries/, Layouts/, Images/, skins/, Templates/ ...
    QString Plugins;   // holds Plugins/Encryption, Plugins/FloatingPanels
    QString Data;      // Korvex.ini, Accounts/, Accounts/Backup/, Templates/
    QString Documents; // the user's documents folder
    bool Portable = false;

    // The folders of the running program: portable when the executable is named "KVPortable"
    // (any case), which keeps everything under the program folder; otherwise the data folder
    // is $XDG_DATA_HOME/Korvane (default ~/.local/share/Korvane; an empty variable counts as
    // unset) and the documents folder the desktop's documents location.
    static TFolders Detect();

    // The same rules for an executable at `executablePath`, with the given environment values.
    static TFolders ForExecutable(const QString& executablePath, const QString& xdgDataHome, const QString& home,
                                  const QString& documents);

    QString GlobalSettingsFile() const { return Data + QStringLiteral("Korvex.ini"); }
    QString EncryptionPluginFolder() const;
    // The folder of the program's own biometric manager module (Plugins/Biometric).
    QString BiometricPluginFolder() const;
    QString LanguageFolder() const;
};

// Replaces "%KVRoot%" (any case) by the program folder without its trailing "/" and ends the
// result with "/"; used for folder options that travel with a portable copy.
QString ExpandRootPlaceholder(const QString& folder, const QString& programFolder);

// Copies the shipped group templates into the data folder's Templates/ when that folder does
// not exist yet. Returns false when it could not be created.
bool EnsureUserTemplates(const TFolders& folders);

} // namespace kv
