#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kv {

// Shows an account's master password once, so that the user can keep it: a read-only box
// with the password, a Copy button and a note to store it somewhere safe.
class TfrmShowAccountPassword : public QDialog {
    Q_OBJECT
public:
    // `copy` places the password on the clipboard (as a secret that clipboard managers skip);
    // without it the password is copied with the master-password hint and cleared at the end.
    TfrmShowAccountPassword(const QByteArray& password, std::function<void(const QString&)> copy,
                            QWidget* parent = nullptr);

    QLineEdit* PasswordBox() const { return FPassword; }
    QPushButton* CopyButton() const { return FCopy; }

private:
    QLineEdit* FPassword;
    QPushButton* FCopy;
    QLabel* FNote;
    std::function<void(const QString&)> FCopyText;
};

// Shows the dialog modally.
void ShowAccountPassword(const QByteArray& password, const std::function<void(const QString&)>& copy, QWidget* parent);

} // namespace kv
