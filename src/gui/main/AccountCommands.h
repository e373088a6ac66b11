#pragma once

#include "gui/main/MainContext.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "core/settings/ShortCut.h"

class QWidget;

namespace kv {

class TAccountSession;
class TFloatingPanelHost;
class TMainActions;
struct TCommandFacts;

// The main window's commands on the account as a whole: read-only mode, the hint, the master
// password, the auto-logon password, copies of the account's files, the desktop launcher and
// the account and backup folders. Each rule is decided in the core; this class asks, shows
// and calls the window back through the hooks below.
class TAccountCommands : public QObject {
    Q_OBJECT
public:
    TAccountCommands(TMainContext& context, QWidget* parent);
    ~TAccountCommands() override;

    // --- hooks the window sets ---

    // The master-password question of the account options; true when it was answered right.
    // Unset: the question counts as answered.
    std::function<bool()> AskMasterPassword;
    // Loads the account file into the tree again; false (after showing the error) when the
    // file does not load, in which case the current tree must stay as it is.
    std::function<bool()> ReloadTree;
    // Read-only mode was entered (true) or left (false): update the commands and the caption.
    std::function<void(bool readOnly)> OnReadOnlyChanged;
    // The change-password dialog: the new master password, nothing when cancelled.
    std::function<std::optional<QByteArray>()> AskNewMasterPassword;
    // Shows a newly derived account password (TfrmShowAccountPassword by default).
    std::function<void(const QByteArray& password)> ShowAccountPassword;
    // Places a secret on the clipboard through the window's clipboard guard. Unset: copied
    // with the password-manager hint and cleared when the program ends.
    std::function<void(const QString& text)> CopySecret;

    // The open account's session: its flags say which commands ask the master password first,
    // it writes the account, and every change of the account's password goes through it.
    TAccountSession* Session = nullptr;
    // The floating panels the options dialog lists, and what runs just before it opens (the
    // shown panel is hidden and freed).
    TFloatingPanelHost* Panels = nullptr;
    std::function<void()> BeforeOptionsDialog;
    // The session came from the backup viewer: read-only for good.
    bool FromBackupViewer = false;

    // Connects the catalogue's account commands to the commands below; each runs after its
    // menu has closed and is followed by `afterEach` (the window's enable rules).
    void ConnectCommands(const TMainActions& actions, std::function<void()> afterEach);

    // --- commands ---

    void ToggleReadOnly();
    void ChangeHint();
    void ChangeMasterPassword();
    void UpdateAutoLoginPassword();
    // "Update the biometric password": a fingerprint or the typed master password proves the
    // master password, a new registration with the manager gives the new one.
    void UpdateBiometricPassword();
    void CopyAccountFiles();
    void CreateDesktopShortcut();
    void OpenAccountFolder();
    void OpenBackupsFolder();
    // "Install on a removable device...": pending changes are saved first, then the wizard
    // runs over the known accounts. True when the user asked to shut the program down.
    bool InstallOnRemovableDevice();
    // "Account settings...": the master-password question when the account asks it, the
    // options dialog, then its outcome stored: options, questions, the lock's mode, and a new
    // type, password or method written to the account with the attachment store in one step
    // (else the tree saved with a backup). True after OK. `testHotKey` answers whether a
    // combination could be taken system-wide now.
    bool AccountSettings(const std::function<bool(const TGlobalHotKey&)>& testHotKey);

    // --- what the command rules look at ---

    // The session's account facts: read-only, backup viewer, portable copy, user identifiers
    // and the account's type. The rules themselves are the core's (CommandState).
    void FillCommandFacts(TCommandFacts& facts) const;

private:
    QString Text(const char* key) const;
    bool MasterPasswordAnswered() const;
    // The master-password question when the account's flag asks for it; true to go on.
    bool ProtectedBy(int ampFlag) const;
    // Switches the account to `password` through the session's one routine; shows the error
    // and gives false when the file could not be written (the old password stays).
    bool SwitchPassword(const QByteArray& password);
    bool Save() const;

    TMainContext& FContext;
    QWidget* FParent;
};

} // namespace kv
