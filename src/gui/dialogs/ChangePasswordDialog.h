#pragma once

#include "gui/widgets/KeyboardButton.h"

#include <QByteArray>
#include <QDialog>

#include <functional>

class QPushButton;

namespace kv {

class TStealthEdit;

// "New password": the old master password, the new one and its confirmation, checked on OK in
// this order: the old one is the account's, the confirmation is the same, the new one is not
// empty.
class TfrmChangePassword : public QDialog {
    Q_OBJECT
public:
    // `isCurrent` says whether a password is the open account's. With `identify` (the password
    // a fingerprint gives, empty when none came) a button beside the old password fills it.
    explicit TfrmChangePassword(std::function<bool(const QByteArray&)> isCurrent, QWidget* parent = nullptr,
                                std::function<QByteArray(QWidget* parent)> identify = {});
    ~TfrmChangePassword() override;

    // The new password (after OK); the caller wipes it.
    QByteArray NewPassword() const;

    TStealthEdit* edtOldPassword;
    TStealthEdit* edtNewPassword;
    TStealthEdit* edtConfirmation;
    QPushButton* btnBiometric;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    // The on-screen keyboard of the three fields (the open account's layout choice); unset: the
    // program's default layout.
    TKeyboardSource Keyboard;

private:
    void OkClicked();
    std::function<bool(const QByteArray&)> FIsCurrent;
};

} // namespace kv
