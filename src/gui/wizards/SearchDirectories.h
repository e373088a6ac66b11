#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace kv {

struct TFolders;

// The folders searched for accounts ("Directories"): the three predefined folders, which can
// be neither removed nor changed, and the user's own. OK rewrites "SearchDirectories" of the
// global settings file. Control names are the language keys of "frmSearchDirectories".
class TfrmSearchDirectories : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSearchDirectories(const TFolders& folders, QWidget* parent = nullptr);

    QStringList Folders() const;
    // The buttons' actions; each shows its refusal and leaves the list as it was.
    bool AddFolder();
    bool ChangeFolder();
    bool RemoveFolder();
    // OK: writes the section and closes the dialog.
    void Save();

private:
    void Refuse(const QString& key);
    void SelectionChanged();
    void BrowseClicked();
    // The path typed, checked as an entry of the list (`replacing` < 0: a new one); empty
    // after a refusal.
    QString CheckedPath(int replacing);

    const TFolders& FFolders;
    QListWidget* FList = nullptr;
    QLineEdit* FPath = nullptr;
};

// Runs the dialog modally; true when OK stored the list.
bool ShowSearchDirectories(const TFolders& folders, QWidget* parent = nullptr);

} // namespace kv
