/*
 * Builds the card save dialog in code: a path row with a browser, a password group with the
 * account/own choice and its keyboard and generator buttons, and a plug-in group with a chooser.
 * UpdateControls brings the enabled states in line with the radio buttons on every toggle and once
 * at the end of construction. SaveClicked runs the path and input checks in a fixed order, stores
 * the checked path and accepts. Only after that should the caller read Path, OwnPassword, Password
 * and Method. The destructor clears the protected field.
 */
#include "gui/exchange/PassCardSaveDialog.h"

#include "core/exchange/PassCardFormat.h"
#include "core/exchange/PassCardSavePath.h"
#include "core/settings/Language.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StrongMethod.h"
#include "core/util/SecureMemory.h"
#include "gui/skins/SkinLoader.h"
#include "gui/widgets/PluginChooser.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/QXFileDialogs.h"
#include "gui/widgets/StealthEdit.h"
#include "gui/widgets/TranslateForm.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv {
namespace {

QString Text(const char* key) {
    return GetText(QString::fromLatin1(kPassCardSaveSection), QLatin1String(key));
}

// Returns the same pointer it was given, so creating, naming and storing a control fit in one
// expression.
template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

TfrmSavePasscard::TfrmSavePasscard(const TSetup& setup, QWidget* parent) : QDialog(parent), FSetup(setup) {
    // The dialog's object name is the save section, the same section the Text lookups use.
    setObjectName(QString::fromLatin1(kPassCardSaveSection));
    setWindowTitle(QStringLiteral("Save passcard..."));

    auto* path = Named(new QGroupBox(QStringLiteral("Saving path"), this), "grpPath");
    // Controls are parented to their group box, and Qt deletes them with it.
    edtPath = Named(new QLineEdit(setup.StartPath, path), "edtPath");
    edtPath->setMinimumWidth(360);
    btnBrowse = Named(new QPushButton(QStringLiteral("Browse..."), path), "btnBrowse");
    auto* pathRow = new QHBoxLayout(path);
    pathRow->addWidget(edtPath, 1);
    pathRow->addWidget(btnBrowse);

    auto* password = Named(new QGroupBox(QStringLiteral("Password"), this), "grpPassword");
    rbAccountPassword = Named(new QRadioButton(QStringLiteral("Use account password"), password), "rbAccountPassword");
    rbOwnPassword = Named(new QRadioButton(QStringLiteral("Use following password"), password), "rbOwnPassword");
    edtPassword = Named(new TStealthEdit(password), "edtPassword");
    btnKeyboard = Named(new QToolButton(password), "btnKeyboard");
    btnKeyboard->setText(QStringLiteral("\u2328"));
    SetSkinPicture(btnKeyboard, QStringLiteral("frmLogin_VirtualKeyboard"));
    btnKeyboard->setToolTip(Text("strKeyboardHint"));
    btnGenerator = Named(new QToolButton(password), "btnGenerator");
    btnGenerator->setText(QStringLiteral("\u2699"));
    SetSkinPicture(btnGenerator, QStringLiteral("frmEditRecord_spdGeneratePassword"));
    btnGenerator->setToolTip(Text("strGeneratorHint"));
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addSpacing(20);
    passwordRow->addWidget(edtPassword, 1);
    passwordRow->addWidget(btnKeyboard);
    passwordRow->addWidget(btnGenerator);
    auto* passwordBox = new QVBoxLayout(password);
    passwordBox->addWidget(rbAccountPassword);
    passwordBox->addWidget(rbOwnPassword);
    passwordBox->addLayout(passwordRow);
    // The account password is the starting choice, so the closing UpdateControls call starts the
    // own-password field and its buttons disabled.
    rbAccountPassword->setChecked(true);

    auto* plugins = Named(new QGroupBox(QStringLiteral("Encryption plugins"), this), "grpPlugins");
    rbNoPlugins = Named(new QRadioButton(QStringLiteral("Don't use encryption plugins"), plugins), "rbNoPlugins");
    rbUsePlugins = Named(new QRadioButton(QStringLiteral("Use plugins"), plugins), "rbUsePlugins");
    FPluginChooser = new TPluginChooser(*setup.Plugins, QString::fromLatin1(kPassCardSaveSection), plugins);
    auto* pluginBox = new QVBoxLayout(plugins);
    pluginBox->addWidget(rbNoPlugins);
    pluginBox->addWidget(rbUsePlugins);
    pluginBox->addWidget(FPluginChooser);
    // New cards take the strong plug-in unless the user picks another; without it, the
    // account's own method.
    if (FPluginChooser->Select(QString::fromLatin1(kStrongMethod)))
        rbUsePlugins->setChecked(true);
    else if (!IsDefaultNoneMethod(setup.AccountMethod) && FPluginChooser->Select(setup.AccountMethod))
        rbUsePlugins->setChecked(true);
    else
        rbNoPlugins->setChecked(true);

    btnSave = Named(new QPushButton(QStringLiteral("Save"), this), "btnSave");
    btnSave->setDefault(true);
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(path);
    layout->addWidget(password);
    layout->addWidget(plugins);
    layout->addLayout(buttons);

    connect(btnBrowse, &QPushButton::clicked, this, &TfrmSavePasscard::Browse);
    connect(btnSave, &QPushButton::clicked, this, &TfrmSavePasscard::SaveClicked);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Every toggle of any of the four radio buttons reruns UpdateControls. Both the button turning
    // on and the one turning off fire, which is harmless because UpdateControls only reads states.
    for (QRadioButton* button : {rbAccountPassword, rbOwnPassword, rbNoPlugins, rbUsePlugins})
        connect(button, &QRadioButton::toggled, this, &TfrmSavePasscard::UpdateControls);
    // Clicking in the chooser switches the group to "Use plugins".
    connect(FPluginChooser, &TPluginChooser::Clicked, this, [this] { rbUsePlugins->setChecked(true); });
    connect(btnKeyboard, &QToolButton::clicked, this, [this] {
        if (FSetup.ShowKeyboard)
            FSetup.ShowKeyboard(edtPassword);
    });
    connect(btnGenerator, &QToolButton::clicked, this, [this] {
        if (!FSetup.GeneratePassword)
            return;
        // An empty generator result leaves the field as it was. The returned text is wiped either
        // way once it has been copied.
        QString chosen = FSetup.GeneratePassword();
        if (!chosen.isEmpty())
            edtPassword->SetPass(chosen);
        WipeText(chosen);
    });
    // Texts are translated before the states are set and the size is computed, so the layout fits
    // the translated captions.
    TranslateForm(this);
    UpdateControls();
    adjustSize();
}

TfrmSavePasscard::~TfrmSavePasscard() {
    // The protected field is cleared when the dialog goes, so the typed password does not outlive
    // it there.
    edtPassword->Clear();
}

bool TfrmSavePasscard::OwnPassword() const {
    return rbOwnPassword->isChecked();
}

QByteArray TfrmSavePasscard::Password() const {
    // Empty when the account password is chosen. Otherwise the caller receives a byte copy that it
    // must wipe.
    return OwnPassword() ? edtPassword->Pass().toUtf8() : QByteArray();
}

QString TfrmSavePasscard::Method() const {
    // With plug-ins chosen this is the chooser's selection. SaveClicked refuses an empty
    // selection, so an accepted dialog never returns an empty method here.
    return rbUsePlugins->isChecked() ? FPluginChooser->Selected() : QString::fromLatin1(kDefaultNoneMethod);
}

void TfrmSavePasscard::UpdateControls() {
    const bool own = rbOwnPassword->isChecked();
    edtPassword->setEnabled(own);
    // A std::function tests true only when set, so these buttons stay disabled without a hook even
    // when the own password is chosen.
    btnKeyboard->setEnabled(own && FSetup.ShowKeyboard);
    btnGenerator->setEnabled(own && FSetup.GeneratePassword);
    FPluginChooser->setEnabled(rbUsePlugins->isChecked());
}

void TfrmSavePasscard::Browse() {
    const QString filter = Text("strsvdlPasscardPathFilter") + QStringLiteral(" (*") +
                           QLatin1String(kPassCardExtension) + QLatin1Char(')');
    QString chosen = QXFileDialogs::SaveFile(this, Text("strsvdlPasscardPathTitle"), edtPath->text(), filter);
    if (chosen.isEmpty())
        return;
    // The extension is added when the chosen name lacks it, so "x" becomes "x" plus the card
    // extension.
    if (!chosen.endsWith(QLatin1String(kPassCardExtension)))
        chosen += QLatin1String(kPassCardExtension);
    edtPath->setText(chosen);
}

void TfrmSavePasscard::SaveClicked() {
    // Check order: the path refusal, the overwrite question, creating the folder, the empty own
    // password, and the missing plug-in. The normalised path is written back to the field even
    // when a later check stops the save.
    const TPassCardSavePath path = CheckPassCardSavePath(edtPath->text().trimmed());
    if (!path.Refusal.isEmpty()) {
        QXDialogs::Warning(GetText(QString::fromLatin1(kPassCardSaveSection), path.Refusal), this);
        return;
    }
    edtPath->setText(path.Path);
    if (path.Exists && !QXDialogs::WarningQuestion(Text("MsgWarningPasscardAllreadyExists"), this))
        return;
    if (!MakePassCardFolder(path.Path)) {
        QXDialogs::Warning(Text("MsgWarningPasscardSavePathError"), this);
        return;
    }
    if (rbOwnPassword->isChecked() && edtPassword->Pass().isEmpty()) {
        QXDialogs::Warning(Text("MsgWarningPasswordIsEmpty"), this);
        return;
    }
    if (rbUsePlugins->isChecked() && FPluginChooser->Selected().isEmpty()) {
        QXDialogs::Warning(GetText(QStringLiteral("frmOptions"), QStringLiteral("msgNoCryptoPluginSelected")), this);
        return;
    }
    // FPath is set only here, so Path() stays empty unless the dialog was accepted through Save.
    FPath = path.Path;
    accept();
}

} // namespace kv
