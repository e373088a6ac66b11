/*
 * Builds the registration dialog and turns its two names into an enrolment with a fresh key.
 * RegisterClicked validates the trimmed names, makes the key and accepts. EnrolBiometricUser runs
 * the dialog modally and then calls TakeEnrolment, which copies the enrolment out and wipes the
 * dialog's own key. The destructor wipes that key once more, for the case where it was never
 * taken.
 */
#include "gui/dialogs/AddBiometricUserDialog.h"

#include "core/plugins/QxInterfaceForBiolan.h"
#include "core/settings/Language.h"
#include "core/util/SecureMemory.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/TranslateForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {
namespace {

const QString kSection = QStringLiteral("frmAddBiometricUser");

// Sets the object name that TranslateForm and the section keys go by, and returns the same
// pointer, so a widget can be created and named inside the constructor's initializer list.
template <typename T>
T* Named(T* object, const char* name) {
    object->setObjectName(QLatin1String(name));
    return object;
}

} // namespace

TfrmAddBiometricUser::TfrmAddBiometricUser(QWidget* parent)
    : QDialog(parent), FFirstName(Named(new QLineEdit(this), "edtName")),
      FSurname(Named(new QLineEdit(this), "edtSurname")),
      FRegister(Named(new QPushButton(QStringLiteral("&Register"), this), "btnRegister")) {
    setObjectName(kSection);
    setWindowTitle(QStringLiteral("Register into biometric interface"));

    auto* info = Named(new QLabel(QStringLiteral("Your name is registered with the biometric manager, which then "
                                                 "asks for your fingerprint."),
                                  this),
                       "lblInfo");
    info->setWordWrap(true);
    auto* firstLabel = Named(new QLabel(QStringLiteral("&First name:"), this), "lblName");
    auto* surnameLabel = Named(new QLabel(QStringLiteral("&Surname:"), this), "lblSurname");
    firstLabel->setBuddy(FFirstName);
    surnameLabel->setBuddy(FSurname);
    FFirstName->setMaxLength(kMaxNameLength);
    FSurname->setMaxLength(kMaxNameLength);
    FFirstName->setMinimumWidth(220);

    auto* grid = new QGridLayout;
    grid->addWidget(firstLabel, 0, 0);
    grid->addWidget(FFirstName, 0, 1);
    grid->addWidget(surnameLabel, 1, 0);
    grid->addWidget(FSurname, 1, 1);

    FRegister->setDefault(true);
    auto* cancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FRegister);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(FRegister, &QPushButton::clicked, this, &TfrmAddBiometricUser::RegisterClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    TranslateForm(this);
    // Runs after TranslateForm, so the section's strFormCaption replaces the English title set
    // above.
    setWindowTitle(GetText(kSection, QStringLiteral("strFormCaption")));
    setMinimumWidth(360);
    adjustSize();
}

TfrmAddBiometricUser::~TfrmAddBiometricUser() {
    WipeBytes(FEnrolment.Key);
}

void TfrmAddBiometricUser::RegisterClicked() {
    const QString first = FFirstName->text().trimmed();
    const QString surname = FSurname->text().trimmed();
    // The names are trimmed first, so a name of spaces alone counts as missing. The first name is
    // checked before the surname, so when both are empty the warning and the focus go to the first
    // name.
    if (first.isEmpty() || surname.isEmpty()) {
        QLineEdit* missing = first.isEmpty() ? FFirstName : FSurname;
        QXDialogs::Warning(
            GetText(kSection, first.isEmpty() ? QStringLiteral("strEnterName") : QStringLiteral("strEnterSurname")),
            this);
        missing->setFocus();
        return;
    }
    FEnrolment.FirstName = first;
    FEnrolment.Surname = surname;
    // A key left from an earlier click is wiped before the new one replaces it.
    WipeBytes(FEnrolment.Key);
    FEnrolment.Key = NewBiometricKey();
    accept();
}

TBiometricEnrolment TfrmAddBiometricUser::TakeEnrolment() {
    // The copy goes to the caller, who wipes it. The dialog's own key is wiped at once, so a later
    // call finds only the names and a wiped key.
    TBiometricEnrolment taken = FEnrolment;
    WipeBytes(FEnrolment.Key);
    return taken;
}

std::optional<TBiometricEnrolment> EnrolBiometricUser(QWidget* parent) {
    TfrmAddBiometricUser dialog(parent);
    // Cancel, Escape or closing the window give nothing, so TakeEnrolment is reached only after
    // Register has accepted.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.TakeEnrolment();
}

} // namespace kv
