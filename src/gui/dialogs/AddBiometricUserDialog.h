#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <optional>

class QLineEdit;
class QPushButton;

namespace kv {

// Who registers with the biometric manager, and the new key they get. The caller wipes Key.
struct TBiometricEnrolment {
    QString FirstName;
    QString Surname;
    QByteArray Key;
};

// "Register into biometric interface": first name and surname (at most 50 characters each);
// "Register" checks both and makes a new key. Control names are the keys of section
// "frmAddBiometricUser".
class TfrmAddBiometricUser : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxNameLength = 50;

    explicit TfrmAddBiometricUser(QWidget* parent = nullptr);
    ~TfrmAddBiometricUser() override;

    // After "Register": the names and the new key (taken once).
    TBiometricEnrolment TakeEnrolment();

private:
    void RegisterClicked();

    QLineEdit* FFirstName;
    QLineEdit* FSurname;
    QPushButton* FRegister;
    TBiometricEnrolment FEnrolment;
};

// Shows the dialog modally: the names and a new key, nothing when cancelled.
std::optional<TBiometricEnrolment> EnrolBiometricUser(QWidget* parent);

} // namespace kv
