/*
 * Builds the dialog that edits the folders searched for accounts, loading the list from the global
 * settings file when it is built. Rows below kPredefinedAccountFolders are shown in italics and
 * cannot be changed or removed. Add and Change check the typed path against the current list with
 * CheckSearchFolder and store its normalized form. Picking a row copies it into the path field. OK
 * reloads the settings file, writes the list into it with WriteSearchDirectories and closes the
 * dialog only when the file could be saved.
 */
#include "gui/wizards/SearchDirectories.h"

#include "gui/widgets/QXFileDialogs.h"
#include "core/settings/AccountRegistry.h"
#include "core/settings/Folders.h"
#include "core/settings/IniFile.h"
#include "core/settings/Language.h"
#include "core/settings/NewAccount.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/TranslateForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {
namespace {

// The dialog's object name and the language section that GetText reads the refusal texts from.
const QString kSection = QStringLiteral("frmSearchDirectories");

// Sets the object name and hands the object back, so each control is created and named in one
// expression.
template <typename T>
T* Named(T* object, const char* name) {
    object->setObjectName(QLatin1String(name));
    return object;
}

} // namespace

TfrmSearchDirectories::TfrmSearchDirectories(const TFolders& folders, QWidget* parent)
    : QDialog(parent), FFolders(folders) {
    setObjectName(kSection);
    setWindowTitle(QStringLiteral("Directories"));

    auto* layout = new QVBoxLayout(this);
    auto* listLabel = Named(new QLabel(QStringLiteral("&Folders searched for accounts:"), this), "lblDirectories");
    FList = Named(new QListWidget(this), "lvwDirectories");
    listLabel->setBuddy(FList);
    layout->addWidget(listLabel);
    layout->addWidget(FList, 1);

    auto* pathRow = new QHBoxLayout;
    auto* pathLabel = Named(new QLabel(QStringLiteral("&Path:"), this), "lblPath");
    FPath = Named(new QLineEdit(this), "edtPath");
    pathLabel->setBuddy(FPath);
    auto* browse = Named(new QPushButton(QStringLiteral("&Browse..."), this), "btnBrowse");
    pathRow->addWidget(pathLabel);
    pathRow->addWidget(FPath, 1);
    pathRow->addWidget(browse);
    layout->addLayout(pathRow);

    auto* buttons = new QHBoxLayout;
    auto* add = Named(new QPushButton(QStringLiteral("&Add"), this), "btnAdd");
    auto* change = Named(new QPushButton(QStringLiteral("&Change"), this), "btnChange");
    auto* remove = Named(new QPushButton(QStringLiteral("&Remove"), this), "btnDelete");
    auto* ok = Named(new QPushButton(QStringLiteral("OK"), this), "btnOK");
    auto* cancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
    // With auto-default off, Enter never presses Add, Change or Remove; it reaches OK, the only
    // default button.
    for (QPushButton* button : {add, change, remove}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    ok->setDefault(true);
    resize(560, 360);

    // The rows keep the order AccountFolders gives, and ChangeFolder and RemoveFolder treat the
    // first kPredefinedAccountFolders rows as the predefined ones, so that order must not change
    // here.
    TIniFile settings;
    settings.Load(FFolders.GlobalSettingsFile());
    const QStringList folderList = AccountFolders(FFolders, settings);
    for (int i = 0; i < folderList.size(); ++i) {
        auto* item = new QListWidgetItem(folderList[i], FList);
        if (i < kPredefinedAccountFolders) {
            // Predefined folders are shown in italics: they can be neither changed nor removed.
            QFont font = item->font();
            font.setItalic(true);
            item->setFont(font);
        }
    }

    connect(add, &QPushButton::clicked, this, [this] { AddFolder(); });
    connect(change, &QPushButton::clicked, this, [this] { ChangeFolder(); });
    connect(remove, &QPushButton::clicked, this, [this] { RemoveFolder(); });
    connect(browse, &QPushButton::clicked, this, &TfrmSearchDirectories::BrowseClicked);
    connect(ok, &QPushButton::clicked, this, &TfrmSearchDirectories::Save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FList, &QListWidget::currentRowChanged, this, &TfrmSearchDirectories::SelectionChanged);
    // Runs last, once every named control exists, so it can replace the English captions with the
    // language texts.
    TranslateForm(this);
}

// The rows in list order: what Save writes and what new paths are checked against.
QStringList TfrmSearchDirectories::Folders() const {
    QStringList folders;
    for (int i = 0; i < FList->count(); ++i)
        folders.append(FList->item(i)->text());
    return folders;
}

void TfrmSearchDirectories::Refuse(const QString& key) {
    QXDialogs::Warning(GetText(kSection, key), this);
}

// CheckSearchFolder gives a language key when it refuses, else an empty string. An empty return
// therefore means a refusal was shown and focus is back in the path field.
QString TfrmSearchDirectories::CheckedPath(int replacing) {
    const QString refusal = CheckSearchFolder(FPath->text(), Folders(), replacing);
    if (!refusal.isEmpty()) {
        Refuse(refusal);
        FPath->setFocus();
        return QString();
    }
    return NormalizedSearchFolder(FPath->text());
}

bool TfrmSearchDirectories::AddFolder() {
    // Passing -1 checks the path as a new entry. Selecting the new last row makes SelectionChanged
    // copy the stored form back into the path field.
    const QString path = CheckedPath(-1);
    if (path.isEmpty())
        return false;
    FList->addItem(path);
    FList->setCurrentRow(FList->count() - 1);
    return true;
}

bool TfrmSearchDirectories::ChangeFolder() {
    // A current row with no current item counts as no selection.
    const int row = FList->currentItem() ? FList->currentRow() : -1;
    if (row < 0) {
        Refuse(QStringLiteral("msgNoItemsSelected"));
        return false;
    }
    // With kPredefinedAccountFolders at 3, rows 0 to 2 are refused and row 3 is the first that can
    // be edited.
    if (row < kPredefinedAccountFolders) {
        Refuse(QStringLiteral("msgCanNotChangePredefinedDir"));
        return false;
    }
    const QString path = CheckedPath(row);
    if (path.isEmpty())
        return false;
    FList->item(row)->setText(path);
    return true;
}

bool TfrmSearchDirectories::RemoveFolder() {
    const int row = FList->currentItem() ? FList->currentRow() : -1;
    if (row < 0) {
        Refuse(QStringLiteral("msgNoItemsSelected"));
        return false;
    }
    if (row < kPredefinedAccountFolders) {
        Refuse(QStringLiteral("msgCanNotDeletePredefinedDir"));
        return false;
    }
    // takeItem gives the item to the caller, so it must be deleted here.
    delete FList->takeItem(row);
    return true;
}

// Fills the path field from the new selection, so Change starts from the row's current text.
void TfrmSearchDirectories::SelectionChanged() {
    if (const QListWidgetItem* item = FList->currentItem())
        FPath->setText(item->text());
}

void TfrmSearchDirectories::BrowseClicked() {
    // Starts the folder chooser at the typed path, or at the documents folder when the field is
    // empty.
    const QString start = FPath->text().isEmpty() ? FFolders.Documents : FPath->text();
    const QString folder = QXFileDialogs::ChooseFolder(
        this, GetText(QStringLiteral("Global"), QStringLiteral("strPleaseSpecifyDirectory")), start);
    // An empty answer means the chooser was cancelled, so the typed path stays.
    if (!folder.isEmpty())
        FPath->setText(folder);
}

void TfrmSearchDirectories::Save() {
    // The file as it is now: other dialogs and copies keep their own sections in it.
    TIniFile settings;
    settings.Load(FFolders.GlobalSettingsFile());
    WriteSearchDirectories(settings, Folders(), FFolders);
    QString error;
    // On failure the dialog stays open with its list, so the user can press OK again.
    if (!settings.Save(FFolders.GlobalSettingsFile(), &error)) {
        QXDialogs::Error(error, this);
        return;
    }
    accept();
}

// True only when Save wrote the file and accepted the dialog.
bool ShowSearchDirectories(const TFolders& folders, QWidget* parent) {
    TfrmSearchDirectories dialog(folders, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace kv
