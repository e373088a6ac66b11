/*
 * Builds the change-password dialog and checks its fields on OK. Each of the three stealth fields
 * gets an on-screen keyboard button that asks the Keyboard member when it is clicked, so a source
 * set after construction still applies. The optional fingerprint button fills the old-password
 * field through identify. OkClicked validates and accepts; the caller then reads NewPassword, and
 * the destructor clears all three fields.
 */
#include "gui/dialogs/ChangePasswordDialog.h"

#include "core/settings/Language.h"
#include "core/util/SecureMemory.h"
#include "gui/widgets/KeyboardButton.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/StealthEdit.h"
#include "gui/widgets/TranslateForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {
namespace {

QString Text(const char* key) {
    return GetText(QStringLiteral("frmChangePassword"), QLatin1String(key));
}

} // namespace

TfrmChangePassword::TfrmChangePassword(std::function<bool(const QByteArray&)> isCurrent, QWidget* parent,
                                       std::function<QByteArray(QWidget* parent)> identify)
    : QDialog(parent), FIsCurrent(std::move(isCurrent)) {
    setObjectName(QStringLiteral("frmChangePassword"));
    setWindowTitle(QStringLiteral("New password"));
    auto* form = new QFormLayout;
    // Writes the new edit through the reference, so the public pointer members are set before the
    // dialog uses them. It puts the edit and its keyboard button into one row under the label.
    const auto field = [this, form](TStealthEdit*& edit, const char* name, const char* label, const char* caption) {
        edit = new TStealthEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setMinimumWidth(240);
        auto* text = new QLabel(QString::fromUtf8(caption), this);
        text->setObjectName(QLatin1String(label));
        text->setBuddy(edit);
        auto* row = new QHBoxLayout;
        row->setSpacing(2);
        row->addWidget(edit, 1);
        row->addWidget(
            NewKeyboardButton(this, edit, [this] { return Keyboard ? Keyboard() : TKeyboardSetup::ProgramDefault(); }));
        form->addRow(text, row);
    };
    field(edtOldPassword, "edtOldPassword", "lblOldPassword", "&Old password:");
    field(edtNewPassword, "edtNewPassword", "lblNewPassword", "&New password:");
    field(edtConfirmation, "edtConfirmation", "lblConfirmation", "&Confirm the new password:");

    btnBiometric = new QPushButton(QStringLiteral("&Fingerprint"), this);
    btnBiometric->setObjectName(QStringLiteral("btnBiometric"));
    // Not auto-default, so giving it focus does not take Enter away from OK.
    btnBiometric->setAutoDefault(false);
    const bool offered = static_cast<bool>(identify);
    btnBiometric->setVisible(offered);
    connect(btnBiometric, &QPushButton::clicked, this, [this, identify = std::move(identify)] {
        QByteArray password = identify(this);
        // An empty result from a failed or cancelled identification leaves the field as it was.
        // The bytes are wiped either way.
        if (!password.isEmpty())
            edtOldPassword->SetPass(QString::fromUtf8(password));
        WipeBytes(password);
    });
    // The row is added only when identify exists, so no empty row takes up space.
    if (offered)
        form->addRow(QString(), btnBiometric);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmChangePassword::OkClicked);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    TranslateForm(this);
    adjustSize();
}

TfrmChangePassword::~TfrmChangePassword() {
    for (TStealthEdit* edit : {edtOldPassword, edtNewPassword, edtConfirmation})
        edit->Clear();
}

QByteArray TfrmChangePassword::NewPassword() const {
    return edtNewPassword->Pass().toUtf8();
}

void TfrmChangePassword::OkClicked() {
    QByteArray old = edtOldPassword->Pass().toUtf8();
    // With no isCurrent function, every password counts as wrong and OK can never accept.
    const bool current = FIsCurrent && FIsCurrent(old);
    WipeBytes(old);
    // Only the first failing check is reported. For example, a wrong old password together with
    // mismatched new ones shows only msgPasswordIncorrect.
    const char* refusal = nullptr;
    if (!current)
        refusal = "msgPasswordIncorrect";
    else if (edtNewPassword->Pass() != edtConfirmation->Pass())
        refusal = "msgPasswordNotConfirmed";
    else if (edtNewPassword->Pass().isEmpty())
        refusal = "msgPasswordBlank";
    if (refusal) {
        QXDialogs::Warning(Text(refusal), this);
        return;
    }
    // NewPassword reads the field after this, so the fields are cleared only in the destructor,
    // once the caller has taken it.
    accept();
}

} // namespace kv
