/*
 * Builds a six-page modal wizard that copies the program, chosen components and accounts into a
 * folder. The dialog's page stack and item model mirror an FTree of TComponentNode. Each model
 * item holds its node's address, and ticks in the view are written back to the tree and re-read
 * from it. Leaving the components page builds FPlan. Leaving the destination page checks the
 * folder and runs CopyPortable synchronously with the dialog as its callback target, so Progress,
 * CannotCopy and StopRequested update the copying page and read the user's answers. While a copy
 * runs, reject only sets FStop; the Finish button records the shutdown choice that
 * RunInstallOnRemovableDeviceWizard returns.
 */
#include "gui/wizards/InstallOnRemovableDeviceWizard.h"

#include "core/portable/PortableChecks.h"
#include "core/settings/Language.h"
#include "gui/skins/SkinLoader.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/QXFileDialogs.h"
#include "gui/widgets/TranslateForm.h"
#include "gui/widgets/WizardFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace kv {
namespace {

// Serves as both the dialog's object name and the language section that Text() reads every key
// from.
const QString kSection = QStringLiteral("frmInstallOnRemovableDeviceWizard");
// Role under which each model item stores its TComponentNode's address as a quintptr; NodeOf reads
// it back.
constexpr int kNodeRole = Qt::UserRole + 1;
// How much of the current destination the copying page shows.
constexpr int kShownPathLength = 50;

// Sets the object name and returns the same pointer, so a control can be created, named and
// assigned in one expression.
template <typename T>
T* Named(T* object, const char* name) {
    object->setObjectName(QLatin1String(name));
    return object;
}

// The English text is only the initial text; the label wraps so long sentences fit the fixed page
// width.
QLabel* Note(QWidget* parent, const char* name, const char* text) {
    auto* label = Named(new QLabel(QLatin1String(text), parent), name);
    label->setWordWrap(true);
    return label;
}

// A flat button that looks like a link but takes the focus and Return like any button.
QPushButton* LinkButton(QWidget* parent, const char* name, const char* text) {
    auto* button = Named(new QPushButton(QLatin1String(text), parent), name);
    button->setFlat(true);
    // Not auto-default, so focusing one of these links does not take the default role away from
    // Next or Finish.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); text-decoration: underline; "
                                         "border: none; padding: 2px 4px; }"));
    return button;
}

// Reverses the cast made in FillComponents; an item without the role gives an invalid variant,
// whose quintptr value is 0, so the result is null.
TComponentNode* NodeOf(const QStandardItem* item) {
    return reinterpret_cast<TComponentNode*>(item->data(kNodeRole).value<quintptr>());
}

// Maps the tree's three tick states onto Qt's; any state other than ticked or partly shows as
// unchecked.
Qt::CheckState CheckStateOf(TTickState state) {
    return state == tsTicked ? Qt::Checked : state == tsPartly ? Qt::PartiallyChecked : Qt::Unchecked;
}

} // namespace

// FTree is initialised from FContext.Accounts after the context has been moved in, so FContext
// must be declared before FTree. BuildControls has to run before TranslateForm and FillComponents,
// because both need the controls and FModel to exist.
TfrmInstallOnRemovableDeviceWizard::TfrmInstallOnRemovableDeviceWizard(TPortableWizardContext context, QWidget* parent)
    : QDialog(parent), FContext(std::move(context)), FTree(FContext.Accounts) {
    setObjectName(kSection);
    setWindowTitle(QStringLiteral("Install on Removable Device Wizard"));
    BuildControls();
    TranslateForm(this);
    FillComponents();
    ShowPage(pwWelcome);
}

TfrmInstallOnRemovableDeviceWizard::~TfrmInstallOnRemovableDeviceWizard() = default;

QString TfrmInstallOnRemovableDeviceWizard::Text(const QString& key) const {
    return GetText(kSection, key);
}

void TfrmInstallOnRemovableDeviceWizard::BuildControls() {
    const TWizardFrame frame = BuildWizardFrame(this);
    FTitle = frame.Title;
    FPages = frame.Pages;
    FBack = frame.Back;
    FNext = frame.Next;
    FFinish = frame.Finish;
    FCancel = frame.Cancel;
    // The order of these calls fixes the page indices that ShowPage, Next and Back compare with
    // the pw constants and that index the title keys.
    FPages->addWidget(BuildWelcomePage());
    FPages->addWidget(BuildActionPage());
    FPages->addWidget(BuildComponentsPage());
    FPages->addWidget(BuildDestinationPage());
    FPages->addWidget(BuildCopyingPage());
    FPages->addWidget(BuildFinishPage());
    setMinimumSize(560, 440);

    connect(FBack, &QPushButton::clicked, this, &TfrmInstallOnRemovableDeviceWizard::Back);
    connect(FNext, &QPushButton::clicked, this, [this] { Next(); });
    connect(FFinish, &QPushButton::clicked, this, &TfrmInstallOnRemovableDeviceWizard::FinishClicked);
    connect(FCancel, &QPushButton::clicked, this, &TfrmInstallOnRemovableDeviceWizard::reject);
}

QWidget* TfrmInstallOnRemovableDeviceWizard::BuildWelcomePage() {
    auto* page = Named(new QWidget(FPages), "tsWelcome");
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Note(page, "lblWelcome",
                           "This wizard copies Korvane, the parts you choose and your accounts into a folder, for "
                           "example on a USB stick, so that you can run Korvane from there on another computer."));
    layout->addWidget(Note(page, "lblWelcomeContinue", "Click \"Next >\" to continue."));
    layout->addStretch(1);
    return page;
}

QWidget* TfrmInstallOnRemovableDeviceWizard::BuildActionPage() {
    auto* page = Named(new QWidget(FPages), "tsAction");
    auto* layout = new QVBoxLayout(page);
    auto* copy = Named(new QRadioButton(QStringLiteral("Copy data to Removable device"), page), "rbCopyData");
    copy->setChecked(true);
    layout->addWidget(copy);
    auto* note = Note(page, "lblCopyDataInfo",
                      "The program, its components and your accounts are copied into a folder you choose.");
    note->setContentsMargins(24, 0, 0, 0);
    layout->addWidget(note);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmInstallOnRemovableDeviceWizard::BuildComponentsPage() {
    auto* page = Named(new QWidget(FPages), "tsComponents");
    auto* layout = new QVBoxLayout(page);
    auto* label = Note(page, "lblComponents", "Choose what to copy:");
    layout->addWidget(label);
    // The model belongs to the dialog rather than the page, and the view only displays it.
    FModel = new QStandardItemModel(this);
    FComponentView = Named(new QTreeView(page), "tvwComponents");
    FComponentView->setModel(FModel);
    FComponentView->setHeaderHidden(true);
    FComponentView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    label->setBuddy(FComponentView);
    layout->addWidget(FComponentView, 1);
    auto* links = new QHBoxLayout;
    QPushButton* all = LinkButton(page, "btnSelectAll", "&All");
    QPushButton* none = LinkButton(page, "btnSelectNone", "&None");
    QPushButton* standard = LinkButton(page, "btnSelectDefault", "&Default");
    links->addWidget(all);
    links->addWidget(none);
    links->addWidget(standard);
    links->addStretch(1);
    layout->addLayout(links);

    // Each shortcut changes the tree first, then copies every node's state back into the model.
    connect(all, &QPushButton::clicked, this, [this] {
        FTree.SelectAll();
        TreeToModel();
    });
    connect(none, &QPushButton::clicked, this, [this] {
        FTree.SelectNone();
        TreeToModel();
    });
    connect(standard, &QPushButton::clicked, this, [this] {
        FTree.SelectDefault();
        TreeToModel();
    });
    connect(FModel, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        // A parent ticks or unticks everything below it; a partly ticked one becomes ticked.
        TComponentNode* node = NodeOf(item);
        if (!node)
            return;
        // A partly ticked item counts as ticked. A partly ticked node that is clicked therefore
        // goes through SetTicked(true), and a ticked one that is cleared goes through
        // SetTicked(false). If the item and node already agree, the tree is left alone, and
        // TreeToModel still refreshes the parents' partial states.
        const bool ticked = item->checkState() != Qt::Unchecked;
        if (ticked != (node->State() == tsTicked))
            node->SetTicked(ticked);
        TreeToModel();
    });
    return page;
}

QWidget* TfrmInstallOnRemovableDeviceWizard::BuildDestinationPage() {
    auto* page = Named(new QWidget(FPages), "tsDestination");
    auto* layout = new QVBoxLayout(page);
    auto* label = Named(new QLabel(QStringLiteral("&Destination folder:"), page), "lblDestination");
    layout->addWidget(label);
    auto* row = new QHBoxLayout;
    FDestination = Named(new QLineEdit(page), "edtDestination");
    label->setBuddy(FDestination);
    auto* browse = Named(new QPushButton(QStringLiteral("&Browse..."), page), "btnBrowse");
    browse->setAutoDefault(false);
    row->addWidget(FDestination, 1);
    row->addWidget(browse);
    layout->addLayout(row);
    FSpaceRequired = Named(new QLabel(page), "lblSpaceRequired");
    FFreeSpace = Named(new QLabel(page), "lblFreeSpace");
    layout->addWidget(FSpaceRequired);
    layout->addWidget(FFreeSpace);
    layout->addSpacing(8);
    FCopyAccounts = Named(new QRadioButton(QStringLiteral("&Copy accounts"), page), "rbCopyAccounts");
    FMoveAccounts =
        Named(new QRadioButton(QStringLiteral("&Move accounts to the new destination"), page), "rbMoveAccounts");
    // Copying is the default, and UpdateControls forces it back when the context is read-only.
    FCopyAccounts->setChecked(true);
    layout->addWidget(FCopyAccounts);
    layout->addWidget(FMoveAccounts);
    layout->addStretch(1);
    connect(browse, &QPushButton::clicked, this, &TfrmInstallOnRemovableDeviceWizard::BrowseClicked);
    // Every edit of the path recomputes the free-space line, so an invalid path simply blanks it.
    connect(FDestination, &QLineEdit::textChanged, this, &TfrmInstallOnRemovableDeviceWizard::UpdateFreeSpace);
    return page;
}

QWidget* TfrmInstallOnRemovableDeviceWizard::BuildCopyingPage() {
    auto* page = Named(new QWidget(FPages), "tsCopying");
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Note(page, "lblCopying", "Copying files..."));
    FCurrentFile = Named(new QLabel(page), "lblCurrentFile");
    FProgress = Named(new QProgressBar(page), "pbCopying");
    // The bar shows a percentage, computed in Progress.
    FProgress->setRange(0, 100);
    layout->addWidget(FCurrentFile);
    layout->addWidget(FProgress);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmInstallOnRemovableDeviceWizard::BuildFinishPage() {
    auto* page = Named(new QWidget(FPages), "tsFinish");
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Note(page, "lblFinish", "The copy is complete."));
    layout->addSpacing(8);
    FShutdownBox = Named(new QCheckBox(QStringLiteral("&Shutdown Korvane"), page), "chkShutdown");
    layout->addWidget(FShutdownBox);
    layout->addStretch(1);
    return page;
}

// Each item keeps the address of its node inside FTree's vectors, so those vectors must not be
// resized while the model exists.
void TfrmInstallOnRemovableDeviceWizard::FillComponents() {
    // The wizard's pictures: folders for the component groups, records for the accounts.
    const QList<QIcon> icons = LoadSkinIcons(
        {QStringLiteral("frmMain_tvwMain_Folder"), QStringLiteral("frmMain_tvwMain_Record")}, QSize(16, 16));
    // A std::function is used so the lambda can call itself for each node's Children.
    const std::function<void(QStandardItem*, std::vector<TComponentNode>&)> add =
        [&](QStandardItem* parent, std::vector<TComponentNode>& nodes) {
            for (TComponentNode& node : nodes) {
                // Accounts are shown by file name without the last suffix, for example
                // "/data/Home.kva" becomes "Home"; other nodes show their translated caption key.
                const QString caption =
                    node.Part == ppAccount ? QFileInfo(node.AccountFile).completeBaseName() : Text(node.CaptionKey);
                auto* item = new QStandardItem(caption);
                item->setCheckable(true);
                item->setEditable(false);
                if (node.Part == ppAccount)
                    item->setToolTip(node.AccountFile);
                // Index 1 is the record icon and 0 the folder icon; QList::value gives an empty
                // icon if fewer icons were loaded.
                item->setIcon(icons.value(node.Part == ppAccount ? 1 : 0));
                item->setData(QVariant::fromValue(reinterpret_cast<quintptr>(&node)), kNodeRole);
                parent->appendRow(item);
                add(item, node.Children);
            }
        };
    add(FModel->invisibleRootItem(), FTree.Roots());
    FComponentView->expandAll();
    // Sets the initial check states from the tree, since items are created unchecked.
    TreeToModel();
}

void TfrmInstallOnRemovableDeviceWizard::TreeToModel() {
    // Blocks itemChanged so that setting check states here does not re-enter the handler connected
    // in BuildComponentsPage.
    const QSignalBlocker blocker(FModel);
    const std::function<void(QStandardItem*)> update = [&](QStandardItem* parent) {
        for (int row = 0; row < parent->rowCount(); ++row) {
            QStandardItem* item = parent->child(row);
            item->setCheckState(CheckStateOf(NodeOf(item)->State()));
            update(item);
        }
    };
    update(FModel->invisibleRootItem());
    // Repaints explicitly, because the blocker also suppresses the model's change notifications to
    // the view.
    FComponentView->viewport()->update();
}

int TfrmInstallOnRemovableDeviceWizard::CurrentPage() const {
    return FPages->currentIndex();
}

void TfrmInstallOnRemovableDeviceWizard::ShowPage(int page) {
    FPages->setCurrentIndex(page);
    // Indexed by page, so the entries must follow the order in which BuildControls adds the pages.
    static const char* const keys[] = {"strWelcomeTitle",     "strActionTitle",  "strComponentsTitle",
                                       "strDestinationTitle", "strCopyingTitle", "strFinishTitle"};
    FTitle->setText(Text(QLatin1String(keys[page])));
    if (page == pwDestination) {
        // The required size comes from FPlan, which is rebuilt each time the components page is
        // left, so it is refreshed on every visit.
        FSpaceRequired->setText(Text("strSpaceRequired").arg(Megabytes(FPlan.RequiredBytes())));
        UpdateFreeSpace();
    }
    UpdateControls();
    // The copying and welcome pages fall back to Next; focus is set only if the chosen control is
    // enabled.
    QWidget* focus = page == pwComponents    ? static_cast<QWidget*>(FComponentView)
                     : page == pwDestination ? static_cast<QWidget*>(FDestination)
                     : page == pwFinish      ? static_cast<QWidget*>(FFinish)
                                             : FNext;
    if (focus->isEnabled())
        focus->setFocus();
}

void TfrmInstallOnRemovableDeviceWizard::UpdateControls() {
    const int page = CurrentPage();
    // Back and Next are hidden while the copy runs; nothing goes back once it is done.
    FBack->setVisible(page != pwCopying);
    FNext->setVisible(page != pwCopying);
    // Back works only from the action page through the destination page; the copying and finish
    // pages cannot go back.
    FBack->setEnabled(page > pwWelcome && page < pwCopying);
    FNext->setEnabled(page < pwCopying);
    FFinish->setEnabled(page == pwFinish);
    FCancel->setEnabled(page != pwFinish);
    (page == pwFinish ? FFinish : FNext)->setDefault(true);
    (page == pwFinish ? FNext : FFinish)->setDefault(false);
    // In read-only mode accounts cannot be moved, so the move option is disabled and copying is
    // forced.
    FMoveAccounts->setEnabled(!FContext.ReadOnly);
    if (FContext.ReadOnly)
        FCopyAccounts->setChecked(true);
}

// The destination page does not step to the next index. RunCopy shows the copying page and then
// either the finish page or closes the dialog, and true is returned in both cases.
bool TfrmInstallOnRemovableDeviceWizard::Next() {
    const int page = CurrentPage();
    if (page >= pwCopying)
        return false;
    if (page == pwComponents && !CheckComponents())
        return false;
    if (page == pwDestination) {
        if (!CheckDestination())
            return false;
        RunCopy();
        return true;
    }
    ShowPage(page + 1);
    return true;
}

void TfrmInstallOnRemovableDeviceWizard::Back() {
    const int page = CurrentPage();
    if (page > pwWelcome && page < pwCopying)
        ShowPage(page - 1);
}

bool TfrmInstallOnRemovableDeviceWizard::CheckComponents() {
    if (!FTree.AnyTicked()) {
        QXDialogs::Warning(Text("msgNoItemsSelected"), this);
        FComponentView->setFocus();
        return false;
    }
    // Built here, so the plan always matches the ticks at the moment the components page was left.
    FPlan = BuildPortablePlan(FTree, FContext.Sources);
    return true;
}

bool TfrmInstallOnRemovableDeviceWizard::CheckDestination() {
    // Collects the plan's account paths so the destination check can judge a move against the
    // accounts themselves.
    QStringList accounts;
    for (const TPortableItem& item : FPlan.Items) {
        if (item.Kind == ikAccount)
            accounts << item.Account;
    }
    const TDestinationProblem problem =
        kv::CheckDestination(FDestination->text(), FPlan.RequiredBytes(), FMoveAccounts->isChecked(), accounts);
    if (problem == dpNone)
        return true;
    QXDialogs::Warning(Text(DestinationMessageKey(problem)), this);
    FDestination->setFocus();
    return false;
}

// The copy runs on this thread inside this call. FCopying diverts Cancel to a stop request, and
// FStop is cleared so a refusal from an earlier run cannot stop this one.
void TfrmInstallOnRemovableDeviceWizard::RunCopy() {
    ShowPage(pwCopying);
    FCopying = true;
    FStop = false;
    // cleanPath normalises the typed folder, for example "/media/usb//kv/" becomes
    // "/media/usb/kv".
    FResult = CopyPortable(FPlan, QDir::cleanPath(FDestination->text()), FMoveAccounts->isChecked(), *this);
    FCopying = false;
    if (FResult.Outcome != coDone) {
        // Any outcome other than coDone closes the dialog through the base reject, with no finish
        // page.
        QDialog::reject();
        return;
    }
    if (FResult.AccountSettingsCopied)
        QXDialogs::Information(Text("msgAccountChanges"), this);
    ShowPage(pwFinish);
}

void TfrmInstallOnRemovableDeviceWizard::Progress(int index, int count, const QString& destination) {
    FCurrentFile->setText(ShortenedPath(destination, kShownPathLength));
    // Shows the share of files done including this one: index 0 of 4 gives 25 and index 3 gives
    // 100; a count of 0 shows 100.
    FProgress->setValue(count > 0 ? (index + 1) * 100 / count : 100);
    // Pumps events so the labels repaint and a Cancel click can reach reject during the
    // synchronous copy.
    QApplication::processEvents();
}

TCopyAnswer TfrmInstallOnRemovableDeviceWizard::CannotCopy(const QString& source) {
    // Retry and Ignore are passed through; Abort and any other answer abort the copy.
    switch (QXDialogs::AbortRetryIgnore(Text("msgCannotCopyFile").arg(source), this)) {
    case QXDialogs::TAbortRetryIgnore::ariRetry:
        return caRetry;
    case QXDialogs::TAbortRetryIgnore::ariIgnore:
        return caIgnore;
    case QXDialogs::TAbortRetryIgnore::ariAbort:
        break;
    }
    return caAbort;
}

bool TfrmInstallOnRemovableDeviceWizard::StopRequested() {
    // Processes pending events first, so a close or Cancel that is waiting can set FStop before it
    // is read.
    QApplication::processEvents();
    return FStop;
}

void TfrmInstallOnRemovableDeviceWizard::reject() {
    // While copying, the dialog never closes here. After confirmation it only sets FStop, and
    // later requests are ignored once the stop is pending.
    if (FCopying) {
        // The copy stops after the current file once the user confirms.
        if (!FStop && QXDialogs::Question(Text("msgConfirmExit"), this))
            FStop = true;
        return;
    }
    QDialog::reject();
}

void TfrmInstallOnRemovableDeviceWizard::UpdateFreeSpace() {
    const QString path = FDestination->text();
    // -1 stands for an invalid path and blanks the label. Otherwise the free space is shown in
    // whole megabytes, for example 1,610,612,736 bytes shows as 1536.
    const qint64 free = IsValidDestinationPath(path) ? FreeBytes(path) : -1;
    FFreeSpace->setText(free < 0 ? QString() : Text("strFreeSpace").arg(free / (1024 * 1024)));
}

void TfrmInstallOnRemovableDeviceWizard::BrowseClicked() {
    // Starts the folder dialog in the home folder when nothing has been typed yet.
    const QString start = FDestination->text().isEmpty() ? QDir::homePath() : FDestination->text();
    const QString folder = QXFileDialogs::ChooseFolder(
        this, GetText(QStringLiteral("Global"), QStringLiteral("strPleaseSpecifyDirectory")), start);
    // An empty result means the dialog was cancelled, and the typed path is kept.
    if (!folder.isEmpty())
        FDestination->setText(folder);
}

void TfrmInstallOnRemovableDeviceWizard::FinishClicked() {
    // Guards against Finish being triggered on any page other than the last one.
    if (CurrentPage() != pwFinish)
        return;
    FShutdown = FShutdownBox->isChecked();
    accept();
}

// The shutdown choice is recorded only by FinishClicked, and the caller reads it after exec
// returns, whatever way the dialog was closed.
bool RunInstallOnRemovableDeviceWizard(TPortableWizardContext context, QWidget* parent) {
    TfrmInstallOnRemovableDeviceWizard wizard(std::move(context), parent);
    wizard.exec();
    return wizard.ShutdownRequested();
}

} // namespace kv
