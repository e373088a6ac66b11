/*
 * Builds the restore dialog: a list of accounts, the backups of the chosen account, the backup's
 * password, and the Restore and View actions. FillBackups lists the backups of the account at the
 * current index and keeps each row's path and size in its user data; changing the account refills
 * the list. RunAction checks for a row and a password, then runs the given TSetup action with the
 * account file, the backup path and the password. It accepts when the action reports success;
 * otherwise it refreshes the list and keeps the same backup selected.
 */
#include "gui/dialogs/RestoreBackupDialog.h"

#include "core/settings/Language.h"
#include "core/storage/BackupRestore.h"
#include "core/util/SecureMemory.h"
#include "gui/widgets/KeyboardButton.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/StealthEdit.h"
#include "gui/widgets/TranslateForm.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv {
namespace {

QString Text(const char* key) {
    return GetText(QStringLiteral("frmRestoreBackUp"), QLatin1String(key));
}

} // namespace

TfrmRestoreBackUp::TfrmRestoreBackUp(const TSetup& setup, QWidget* parent) : QDialog(parent), FSetup(setup) {
    setObjectName(QStringLiteral("frmRestoreBackUp"));
    setWindowTitle(QStringLiteral("Restore from backup"));

    cbbAccounts = new QComboBox(this);
    cbbAccounts->setObjectName(QStringLiteral("cbbAccounts"));
    cbbAccounts->addItems(setup.Names);
    const qsizetype preselected = setup.Names.indexOf(setup.Preselected);
    // A preselected name that is not in the list gives -1, so the first account is chosen.
    cbbAccounts->setCurrentIndex(preselected >= 0 ? int(preselected) : 0);
    auto* accountLabel = new QLabel(QStringLiteral("&Account:"), this);
    accountLabel->setObjectName(QStringLiteral("lblAccount"));
    accountLabel->setBuddy(cbbAccounts);

    lvwBackups = new QTreeWidget(this);
    lvwBackups->setObjectName(QStringLiteral("lvwBackups"));
    lvwBackups->setRootIsDecorated(false);
    lvwBackups->setHeaderLabels({QStringLiteral("Date"), QStringLiteral("Size")});
    lvwBackups->header()->setSectionResizeMode(0, QHeaderView::Stretch);

    edtPassword = new TStealthEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    auto* passwordLabel = new QLabel(QStringLiteral("&Password of the backup:"), this);
    passwordLabel->setObjectName(QStringLiteral("lblPassword"));
    passwordLabel->setBuddy(edtPassword);

    btnRestore = new QPushButton(QStringLiteral("&Restore"), this);
    btnRestore->setObjectName(QStringLiteral("btnRestore"));
    btnRestore->setDefault(true);
    btnOpenReadOnly = new QPushButton(QStringLiteral("&View read-only"), this);
    btnOpenReadOnly->setObjectName(QStringLiteral("btnOpenReadOnly"));
    // Read-only viewing and the fingerprint fill are offered only when the setup supplies their
    // functions.
    btnOpenReadOnly->setVisible(static_cast<bool>(setup.View));
    btnBiometric = new QPushButton(QStringLiteral("&Fingerprint"), this);
    btnBiometric->setObjectName(QStringLiteral("btnBiometric"));
    btnBiometric->setAutoDefault(false);
    btnBiometric->setVisible(static_cast<bool>(setup.Identify));
    connect(btnBiometric, &QPushButton::clicked, this, [this] {
        QByteArray password = FSetup.Identify(this);
        // An empty result leaves the field unchanged; the bytes are wiped either way.
        if (!password.isEmpty())
            edtPassword->SetPass(QString::fromUtf8(password));
        WipeBytes(password);
    });
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnRestore, &QPushButton::clicked, this, [this] { RunAction(FSetup.Restore); });
    connect(btnOpenReadOnly, &QPushButton::clicked, this, [this] { RunAction(FSetup.View); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The current index was set before this connection, so no fill happened then; the explicit
    // FillBackups call below does the first fill.
    connect(cbbAccounts, &QComboBox::currentIndexChanged, this, &TfrmRestoreBackUp::FillBackups);

    auto* form = new QFormLayout;
    form->addRow(accountLabel, cbbAccounts);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnRestore);
    buttons->addWidget(btnOpenReadOnly);
    buttons->addWidget(btnClose);
    auto* passwordRow = new QHBoxLayout;
    passwordRow->setSpacing(2);
    passwordRow->addWidget(edtPassword, 1);
    passwordRow->addWidget(NewKeyboardButton(this, edtPassword, setup.Keyboard));
    passwordRow->addSpacing(4);
    passwordRow->addWidget(btnBiometric);
    auto* password = new QFormLayout;
    password->addRow(passwordLabel, passwordRow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lvwBackups, 1);
    layout->addLayout(password);
    layout->addLayout(buttons);
    TranslateForm(this);
    // Set after TranslateForm, falling back to English for any column the language file leaves
    // empty.
    lvwBackups->setHeaderLabels({Text("strColDate").isEmpty() ? QStringLiteral("Date") : Text("strColDate"),
                                 Text("strColSize").isEmpty() ? QStringLiteral("Size") : Text("strColSize")});
    if (!Text("strViewHint").isEmpty())
        btnOpenReadOnly->setToolTip(Text("strViewHint"));
    FillBackups();
    resize(560, 380);
}

TfrmRestoreBackUp::~TfrmRestoreBackUp() {
    edtPassword->Clear();
}

bool TfrmRestoreBackUp::Run(const TSetup& setup, QWidget* parent) {
    // With no accounts a warning is shown instead of the dialog, and the result is false.
    if (setup.Names.isEmpty()) {
        QXDialogs::Warning(Text("msgNoAccountToLoad"), parent);
        return false;
    }
    TfrmRestoreBackUp dialog(setup, parent);
    return dialog.exec() == QDialog::Accepted;
}

void TfrmRestoreBackUp::FillBackups() {
    lvwBackups->clear();
    const int index = cbbAccounts->currentIndex();
    // Names and Files are matched by index. An index past Files, or no BackupFolder function,
    // leaves the list empty.
    if (index < 0 || index >= FSetup.Files.size() || !FSetup.BackupFolder)
        return;
    const QString file = FSetup.Files[index];
    // Backups are looked up in the folder the setup gives for the account file, under the file's
    // name without its last suffix; for example "data/main.kvx" gives "main".
    for (const TBackupEntry& backup : AccountBackups(FSetup.BackupFolder(file), QFileInfo(file).completeBaseName())) {
        auto* row = new QTreeWidgetItem(lvwBackups, {backup.DateText, QString::number(backup.Size)});
        // Column 0 keeps the path and column 1 the byte count; RunAction reads these back instead
        // of parsing the shown text.
        row->setData(0, Qt::UserRole, backup.Path);
        row->setData(1, Qt::UserRole, backup.Size);
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    // The first row is selected, so Restore works without a click.
    if (lvwBackups->topLevelItemCount() > 0)
        lvwBackups->setCurrentItem(lvwBackups->topLevelItem(0));
}

void TfrmRestoreBackUp::RunAction(const TSetup::TAction& action) {
    const QTreeWidgetItem* row = lvwBackups->currentItem();
    if (!row) {
        QXDialogs::Warning(Text("msgAccountNotSelected"), this);
        return;
    }
    if (edtPassword->Pass().isEmpty()) {
        QXDialogs::Warning(Text("msgPasswordNotFound"), this);
        return;
    }
    // value() gives an empty string for an index outside Files.
    const QString file = FSetup.Files.value(cbbAccounts->currentIndex());
    const QString backup = row->data(0, Qt::UserRole).toString();
    QByteArray password = edtPassword->Pass().toUtf8();
    bool done = false;
    {
        // The wait window appears only for backups larger than kWaitAboveBytes. It closes when
        // this block ends, before the password is wiped and the result is handled.
        std::unique_ptr<QXDialogs::TWaitWindow> wait;
        if (row->data(1, Qt::UserRole).toLongLong() > kWaitAboveBytes)
            wait = QXDialogs::ShowWait(Text("msgWait"), this);
        // An unset action counts as not done.
        done = action && action(file, backup, password);
    }
    // Wiped on both outcomes, before accepting or refilling.
    WipeBytes(password);
    if (done) {
        accept();
        return;
    }
    // The list shows the folder as it is now (a restore that failed half-way, a new backup).
    const QString selected = backup;
    // Refilling clears the current item, so the earlier backup is found again by its path. If it
    // has gone, the first row stays selected.
    FillBackups();
    for (int i = 0; i < lvwBackups->topLevelItemCount(); ++i)
        if (lvwBackups->topLevelItem(i)->data(0, Qt::UserRole).toString() == selected)
            lvwBackups->setCurrentItem(lvwBackups->topLevelItem(i));
}

} // namespace kv
