/*
 * Keeps the floating-panel page of the options dialog in step with the panel folder and the
 * options. Reload asks the host for the panel file names and lists them by display name, keeping
 * the file name under kNameRole; the folder watch reruns Reload whenever the folder changes. Load
 * and Store move values between that list, the Enable box and TOptions. UpdateControls is rerun
 * after each change of list or row to enable the buttons. Configure and About pass the chosen file
 * name to the host and show any EPanelError in a message box.
 */
#include "gui/options/PanelsPage.h"

#include "core/plugins/FloatingPanelHost.h"
#include "core/plugins/PanelError.h"
#include "core/settings/Language.h"
#include "core/settings/Options.h"
#include "gui/widgets/FolderWatch.h"
#include "gui/widgets/QXDialogs.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>

namespace kv {
namespace {

// Item data role holding the panel's file name, which Selected, Load and Reload match on instead
// of the shown text.
constexpr int kNameRole = Qt::UserRole;

} // namespace

TPanelsPage::TPanelsPage(const TControls& controls, TFloatingPanelHost* host, QString settingsFile,
                         std::function<void(const QUrl&)> openUrl, QWidget* window)
    : QObject(window), FControls(controls), FHost(host), FSettingsFile(std::move(settingsFile)),
      FOpenUrl(std::move(openUrl)), FWindow(window) {
    // Without a host there is no folder to watch: FWatch stays null and Reload leaves the list
    // empty.
    if (FHost)
        FWatch = new TFolderWatch(
            FHost->Folder(), [this] { Reload(); }, this);
    connect(FControls.List, &QListWidget::currentRowChanged, this, [this] { UpdateControls(); });
    connect(FControls.Configure, &QPushButton::clicked, this, [this] { Configure(); });
    connect(FControls.About, &QPushButton::clicked, this, [this] { About(); });
    connect(FControls.GetMore, &QPushButton::clicked, this, [this] {
        if (FOpenUrl)
            FOpenUrl(QUrl(GetText(QStringLiteral("Global"), QStringLiteral("strDownloadUrl"))));
    });
}

void TPanelsPage::Load(const TOptions& options) {
    // Fills the list first so the stored name has rows to match; the loop does not stop at a hit,
    // so with several case-insensitive matches the last one becomes current.
    Reload();
    for (int i = 0; i < FControls.List->count(); ++i)
        if (FControls.List->item(i)->data(kNameRole).toString().compare(options.PanelName, Qt::CaseInsensitive) == 0)
            FControls.List->setCurrentRow(i);
    // An empty list forces the box off even when the options ask for a panel.
    FControls.Enable->setChecked(options.ShowPanel && FControls.List->count() > 0);
    UpdateControls();
}

void TPanelsPage::Store(TOptions& options) const {
    const QString chosen = Selected();
    options.ShowPanel = FControls.Enable->isChecked() && !chosen.isEmpty();
    options.PanelName = chosen.isEmpty() ? QStringLiteral("DefaultKVPanel") : chosen;
}

void TPanelsPage::Reload() {
    // Read before the list is cleared, since clearing drops the current item.
    const QString chosen = Selected();
    const QStringList panels = FHost ? FHost->ListPanels() : QStringList();
    {
        // Blocks currentRowChanged while rows are rebuilt, so UpdateControls does not run against
        // a half-filled list; it runs once at the end instead.
        const QSignalBlocker block(FControls.List);
        FControls.List->clear();
        for (const QString& name : panels) {
            QString shown = name;
            try {
                shown = FHost->PanelDisplayName(name);
            } catch (const EPanelError&) {
                // Listed a moment ago: show its file name.
            }
            auto* item = new QListWidgetItem(shown, FControls.List);
            item->setData(kNameRole, name);
        }
        if (!panels.isEmpty())
            FControls.List->setCurrentRow(std::max<int>(0, int(panels.indexOf(chosen))));
    }
    if (FWatch)
        FWatch->Rewatch();
    UpdateControls();
}

QString TPanelsPage::Selected() const {
    const QListWidgetItem* item = FControls.List->currentItem();
    return item ? item->data(kNameRole).toString() : QString();
}

void TPanelsPage::UpdateControls() {
    const bool any = FControls.List->count() > 0;
    if (!any)
        FControls.Enable->setChecked(false);
    FControls.Enable->setEnabled(any);
    FControls.List->setEnabled(true);
    const bool chosen = !Selected().isEmpty();
    FControls.Configure->setEnabled(chosen);
    FControls.About->setEnabled(chosen);
    FControls.GetMore->setEnabled(true);
}

void TPanelsPage::Configure() {
    const QString name = Selected();
    if (!FHost || name.isEmpty())
        return;
    try {
        // Load, ShowOptions and Free run in this order; an EPanelError from any of them ends the
        // sequence and is shown over FWindow.
        FHost->Load(FSettingsFile, name, GetText(QStringLiteral("Global"), QStringLiteral("strFloatingPanelAutofill")));
        FHost->ShowOptions();
        FHost->Free();
    } catch (const EPanelError& e) {
        QXDialogs::Error(QString::fromUtf8(e.what()), FWindow);
    }
}

void TPanelsPage::About() {
    const QString name = Selected();
    if (!FHost || name.isEmpty())
        return;
    try {
        FHost->ShowAbout(name);
    } catch (const EPanelError& e) {
        QXDialogs::Error(QString::fromUtf8(e.what()), FWindow);
    }
}

} // namespace kv
