#pragma once

#include "core/settings/Folders.h"
#include "core/settings/IniFile.h"
#include "core/settings/OptionTable.h"

#include <QString>

namespace kv {

// The options of the installation, kept in Korvex.ini in the data folder. That file also holds
// sections of other parts ("Handles", "SearchDirectories", "AdditionalAccounts"); saving reads
// the file again and changes only the keys below, so their entries are never overwritten with
// older ones.
class TGlobalOptions {
public:
    explicit TGlobalOptions(const TFolders& folders);

    // Every stored option, in the order they are written (see TOptions::Table).
    static const QList<TOptionRow<TGlobalOptions>>& Table();

    bool AutoLogonEnabled = false;
    QString AutoLogonAccountName;
    QString LastAccountName; // full path
    QString DefaultLanguage = QStringLiteral("eng.lng");
    bool MinimizeWhenStartWithWindows = true;
    bool AssociateWithPWDs = true;  // always false in portable mode
    bool AssociateWithTMPLs = true; // always false in portable mode
    bool ShowIconInSystrayWhenNotLoggingOn = true;
    bool ShowLargeDPIWarning = true;
    bool DoNotRememberLastAutoLoginAccount = false; // always false in portable mode
    bool ShowImageOnLoginScreen = true;
    QString VirtualKeyboardLayoutFileName; // written only; not read at start
    // The text that, typed as a password, stands for the derived auto-logon password; empty
    // switches that shortcut off.
    QString AutoLogonShortcutPassword = QStringLiteral("quib");
    // The password every record template file is sealed with (templates use no encryption).
    QString TemplatePassword = QStringLiteral("386");
    // The key-derivation cost new account files get, measured on this machine when an account
    // is created (see KeyDerivation.h); 0 until then: each plug-in's built-in default.
    int KeyDerivationCost = 0;
    // Use the program's own fingerprint module (fprintd and the desktop's keyring) instead of a
    // biometric manager installed system-wide.
    bool UseFingerprintService = false;
    // Not stored: a biometric manager module to load instead of the usual choice (a path); empty
    // for the usual choice. Tests name a simulated manager here.
    QString BiometricModule;

    // Reads the options from `path` (the defaults for a missing file or key, and for values
    // that are not numbers where numbers are expected). A default language that is not a bare
    // ".lng" name of the language folder reads as "eng.lng". True when the file was read.
    bool Load(const QString& path);
    // Writes the options to `path` in their order, keeping the file's other entries. Writes
    // nothing and gives false when the file lies on a read-only medium or in a folder this
    // user cannot write.
    bool Save(const QString& path, QString* error = nullptr);

    const TFolders& Folders() const { return FFolders; }

private:
    void ApplyPortableRules();

    TFolders FFolders;
};

} // namespace kv
