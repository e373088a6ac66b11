#pragma once

#include "core/exchange/MigrationImport.h"
#include "core/exchange/MigrationSource.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace kv {

// What the wizard works with; the main window fills it in.
struct TMigrationWizardContext {
    TKVTree& Tree;
    QString DocumentsFolder;
    // Called once the group is in the tree: show it and save the account.
    std::function<void()> Imported;
};

enum TMigrationWizardPage : int {
    mwSource = 0,
    mwPreview,
    mwProgress,
    mwReport,
};

// "Import from another password manager": the format and the file, a preview of the group,
// folders and records to be created and of what cannot be carried over, the progress while the
// records are added, and the report. The file is read and checked whole before anything is
// shown; the tree changes only on "Import". Control names are the keys of "frmMigrationWizard".
class TfrmMigrationWizard : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMigrationWizard(TMigrationWizardContext& context, QWidget* parent = nullptr);
    ~TfrmMigrationWizard() override;

    int CurrentPage() const;
    void SetSource(TMigrationFormat format, const QString& file);
    // "Next >": reads and plans the file; true when the preview is shown (else an error box).
    bool Next();
    void Back();
    // "Import": adds the group, then shows the report; true when the group was added.
    bool Import();

    QString PreviewText() const;
    QString ReportText() const;
    QStringList LossLines() const;

private:
    QString Text(const char* key) const;
    void ShowPage(int page);
    void Browse();

    TMigrationWizardContext& FContext;
    std::optional<TMigrationSource> FSource;
    TMigrationPlan FPlan;
    TMigrationNames FNames;
    QStackedWidget* FPages = nullptr;
    QLabel* FTitle = nullptr;
    QComboBox* cbbFormat = nullptr;
    QLineEdit* edtFile = nullptr;
    QLabel* lblPreview = nullptr;
    QListWidget* lvwLosses = nullptr;
    QProgressBar* pbProgress = nullptr;
    QLabel* lblReport = nullptr;
    QListWidget* lvwReport = nullptr;
    QPushButton* btnBack = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnImport = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnClose = nullptr;
};

// Opens the wizard over `parent`.
void RunMigrationWizard(TMigrationWizardContext& context, QWidget* parent);

} // namespace kv
