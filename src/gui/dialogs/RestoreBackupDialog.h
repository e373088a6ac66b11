#pragma once

#include "gui/widgets/KeyboardButton.h"

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QPushButton;
class QTreeWidget;

namespace kv {

class TStealthEdit;

// "Restore from backup": an account, its backups (date and size, the newest first) and the
// backup's password; Restore puts the chosen backup back, View read-only opens a copy of it
// (the caller does both and says whether the dialog closes).
class TfrmRestoreBackUp : public QDialog {
    Q_OBJECT
public:
    struct TSetup {
        QStringList Names;   // the accounts, shown by name
        QStringList Files;   // their files, in the same order
        QString Preselected; // the name selected first when it matches exactly
        // The backup folder an account's settings name.
        std::function<QString(const QString& accountFile)> BackupFolder;
        // Puts the backup back; true when the dialog is done.
        using TAction =
            std::function<bool(const QString& accountFile, const QString& backup, const QByteArray& password)>;
        TAction Restore;
        // Opens a copy of the backup read-only; no button without it.
        TAction View;
        // The password of a fingerprint (empty when none came); no biometric button without it.
        std::function<QByteArray(QWidget* parent)> Identify;
        // The on-screen keyboard of the password field: the installation's layout choice from
        // the log-on dialog, the account's from the main window; unset: the default layout.
        TKeyboardSource Keyboard = {};
    };

    explicit TfrmRestoreBackUp(const TSetup& setup, QWidget* parent = nullptr);
    ~TfrmRestoreBackUp() override;

    // The dialog for the setup; "msgNoAccountToLoad" instead when there is no account. True when
    // a backup was restored.
    static bool Run(const TSetup& setup, QWidget* parent);

    // The backups are larger than this: the wait message shows while the action runs.
    static constexpr qint64 kWaitAboveBytes = 10000;

    QComboBox* cbbAccounts;
    QTreeWidget* lvwBackups;
    TStealthEdit* edtPassword;
    QPushButton* btnRestore;
    QPushButton* btnOpenReadOnly;
    QPushButton* btnBiometric;
    QPushButton* btnClose;

private:
    void FillBackups();
    void RunAction(const TSetup::TAction& action);
    TSetup FSetup;
};

} // namespace kv
