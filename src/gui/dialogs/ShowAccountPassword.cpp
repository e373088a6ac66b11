/*
 * Builds and runs a modal dialog that shows a password in a read-only fixed-width box, with a Copy
 * button, a note and OK. The box is filled from the password's UTF-8 bytes. Copy sends the box's
 * text to the caller's copy function when one was given, and otherwise to
 * CopyMasterPasswordToClipboard. ShowAccountPassword creates the dialog on the stack and blocks in
 * exec until the user closes it.
 */
#include "gui/dialogs/ShowAccountPassword.h"

#include "gui/widgets/TranslateForm.h"
#include "gui/wizards/SecretClipboard.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {

TfrmShowAccountPassword::TfrmShowAccountPassword(const QByteArray& password, std::function<void(const QString&)> copy,
                                                 QWidget* parent)
    : QDialog(parent), FPassword(new QLineEdit(this)), FCopy(new QPushButton(this)), FNote(new QLabel(this)),
      FCopyText(std::move(copy)) {
    setObjectName(QStringLiteral("frmShowAccountPassword"));
    setWindowTitle(QStringLiteral("Account password"));

    auto* label = new QLabel(QStringLiteral("&Password:"), this);
    label->setObjectName(QStringLiteral("lblPassword"));
    label->setBuddy(FPassword);
    FPassword->setObjectName(QStringLiteral("edtPassword"));
    FPassword->setReadOnly(true);
    FPassword->setText(QString::fromUtf8(password));
    // Letters such as l, I and 1 must be told apart when the password is written down.
    FPassword->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    FPassword->setMinimumWidth(220);
    FCopy->setObjectName(QStringLiteral("btnCopy"));
    FCopy->setText(QStringLiteral("&Copy"));
    // Without auto-default, Copy never becomes the default while it has focus, so Enter keeps
    // reaching OK.
    FCopy->setAutoDefault(false);
    connect(FCopy, &QPushButton::clicked, this, [this] {
        // The copied text is the decoded box text, not the original bytes, and the choice of copy
        // route is made at each click.
        if (FCopyText)
            FCopyText(FPassword->text());
        else
            CopyMasterPasswordToClipboard(FPassword->text());
    });

    FNote->setObjectName(QStringLiteral("lblNote"));
    FNote->setText(QStringLiteral("Keep this password somewhere safe. You need it to open the account on another "
                                  "computer or after your user profile has changed."));
    FNote->setWordWrap(true);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(FPassword, 1);
    row->addWidget(FCopy);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(row);
    layout->addWidget(FNote);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // Runs after every child above exists and is named, so the whole form is covered.
    TranslateForm(this);
    setMinimumWidth(380);
    // Sizing comes after the minimum width and the translation, so the dialog fits the translated
    // texts.
    adjustSize();
}

void ShowAccountPassword(const QByteArray& password, const std::function<void(const QString&)>& copy, QWidget* parent) {
    // The result of exec is ignored, and the dialog is destroyed when the function returns.
    TfrmShowAccountPassword dialog(password, copy, parent);
    dialog.exec();
}

} // namespace kv
