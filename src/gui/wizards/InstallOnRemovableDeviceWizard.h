#pragma once

#include "core/portable/PortableCopy.h"
#include "core/portable/PortablePlan.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QStandardItem;
class QStandardItemModel;
class QTreeView;

namespace kv {

// What the wizard copies from. The callers (log-on dialog, main window) fill it in.
struct TPortableWizardContext {
    QStringList Accounts;     // the known account files
    TPortableSources Sources; // the running installation (RunningSources)
    // A read-only session only reads: it may copy but not move accounts.
    bool ReadOnly = false;
};

// The wizard's pages in order.
enum TPortableWizardPage : int {
    pwWelcome = 0,
    pwAction,
    pwComponents,
    pwDestination,
    pwCopying,
    pwFinish,
};

// The removable-device wizard: welcome, what to do, components, destination, copying, finish.
// Every rule is decided in the core (core/portable); control names are the language keys of
// "frmInstallOnRemovableDeviceWizard". The copy runs on the window's thread and lets the
// window process its events after each file, so it stays responsive and Cancel can stop it.
class TfrmInstallOnRemovableDeviceWizard : public QDialog, private TCopyFeedback {
    Q_OBJECT
public:
    explicit TfrmInstallOnRemovableDeviceWizard(TPortableWizardContext context, QWidget* parent = nullptr);
    ~TfrmInstallOnRemovableDeviceWizard() override;

    int CurrentPage() const;
    // "Next >": true when the page's checks passed and the next page is shown. On the
    // destination page this runs the copy, and the wizard is on the finish page afterwards
    // (or closed, when the copy was aborted or stopped).
    bool Next();
    void Back();
    // "Shutdown Korvane" was ticked when the wizard was finished.
    bool ShutdownRequested() const { return FShutdown; }

    // The component tree as the user sees it.
    QStandardItemModel* Components() const { return FModel; }
    const TCopyResult& CopyResult() const { return FResult; }

    void reject() override;

private:
    void BuildControls();
    QWidget* BuildWelcomePage();
    QWidget* BuildActionPage();
    QWidget* BuildComponentsPage();
    QWidget* BuildDestinationPage();
    QWidget* BuildCopyingPage();
    QWidget* BuildFinishPage();
    void FillComponents();
    void TreeToModel();
    void ModelToTree();
    void ShowPage(int page);
    void UpdateControls();
    bool CheckComponents();
    bool CheckDestination();
    void RunCopy();
    void UpdateFreeSpace();
    void BrowseClicked();
    void FinishClicked();
    QString Text(const QString& key) const;

    // TCopyFeedback
    void Progress(int index, int count, const QString& destination) override;
    TCopyAnswer CannotCopy(const QString& source) override;
    bool StopRequested() override;

    TPortableWizardContext FContext;
    TComponentTree FTree;
    TPortablePlan FPlan;
    TCopyResult FResult;
    bool FCopying = false;
    bool FStop = false;
    bool FShutdown = false;
    std::vector<QStandardItem*> FLeafItems; // parallel to the tree's leaves

    QStackedWidget* FPages = nullptr;
    QLabel* FTitle = nullptr;
    QPushButton* FBack = nullptr;
    QPushButton* FNext = nullptr;
    QPushButton* FFinish = nullptr;
    QPushButton* FCancel = nullptr;

    QStandardItemModel* FModel = nullptr;
    QTreeView* FComponentView = nullptr;
    QLineEdit* FDestination = nullptr;
    QLabel* FSpaceRequired = nullptr;
    QLabel* FFreeSpace = nullptr;
    QRadioButton* FCopyAccounts = nullptr;
    QRadioButton* FMoveAccounts = nullptr;
    QLabel* FCurrentFile = nullptr;
    QProgressBar* FProgress = nullptr;
    QCheckBox* FShutdownBox = nullptr;
};

// Runs the wizard modally; true when the user asked to shut the program down.
bool RunInstallOnRemovableDeviceWizard(TPortableWizardContext context, QWidget* parent = nullptr);

} // namespace kv
