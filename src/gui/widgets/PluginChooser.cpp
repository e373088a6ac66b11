/*
 * Shows the encryption plug-ins the host finds in its plug-in folder as a list, with three labels
 * describing the current one. Reload reads the list anew, restores the earlier choice, refreshes
 * the labels and emits SelectionChanged once. It runs at construction, on demand, and from the
 * folder watch after changes settle. A change of row updates the labels and emits
 * SelectionChanged, and a click on an item emits Clicked as well.
 */
#include "gui/widgets/PluginChooser.h"

#include "core/settings/Language.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StorageError.h"
#include "gui/widgets/FolderWatch.h"
#include "gui/widgets/QXDialogs.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <memory>

namespace kv {

TPluginChooser::TPluginChooser(TPluginHost& plugins, const QString& textSection, QWidget* parent)
    : QWidget(parent), FPlugins(plugins), FTextSection(textSection) {
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("lvwPlugins"));
    FList->setMinimumHeight(80);
    FMethodText = new QLabel(this);
    FMethodText->setObjectName(QStringLiteral("lblPluginMethod"));
    FVersionText = new QLabel(this);
    FVersionText->setObjectName(QStringLiteral("lblPluginVersion"));
    FCopyrightText = new QLabel(this);
    FCopyrightText->setObjectName(QStringLiteral("lblPluginCopyright"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FList, 1);
    for (QLabel* label : {FMethodText, FVersionText, FCopyrightText}) {
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
    }

    // Plug-ins copied into, written over in or removed from the folder while the window is
    // open show up in the list.
    FWatch = new TFolderWatch(
        FPlugins.PluginFolder(), [this] { Reload(); }, this);
    connect(FList, &QListWidget::currentRowChanged, this, [this] {
        ShowInfo();
        Q_EMIT SelectionChanged();
    });
    connect(FList, &QListWidget::itemClicked, this, &TPluginChooser::Clicked);
    Reload();
}

void TPluginChooser::Reload() {
    // Taken before the list is cleared, so the same method can be chosen again by name.
    const QString selected = Selected();
    // Lives until Reload returns, so a wait window opened during listing closes once the list and
    // labels are filled.
    std::unique_ptr<QXDialogs::TWaitWindow> wait;
    const QStringList methods = FPlugins.ListEncryptionPlugins([&](int, int all) {
        // Testing many plug-ins takes a while: say so over the window.
        if (all > 5 && !wait)
            wait = QXDialogs::ShowWait(GetText(QStringLiteral("Global"), QStringLiteral("msgReadingPlugins")), this);
    });
    {
        // Blocks currentRowChanged during clearing, filling and reselecting, so listeners see one
        // SelectionChanged after the labels are right instead of several in between.
        const QSignalBlocker block(FList);
        FList->clear();
        FList->addItems(methods);
        // indexOf gives -1 for a method gone since the last read, and max turns that into row 0:
        // with methods A and B listed and C selected before, row 0 (A) is chosen.
        if (!methods.isEmpty())
            FList->setCurrentRow(std::max<int>(0, static_cast<int>(methods.indexOf(selected))));
    }
    ShowInfo();
    Q_EMIT SelectionChanged();
    // A folder that was missing at first is watched once it appears.
    FWatch->Rewatch();
}

QStringList TPluginChooser::Methods() const {
    QStringList methods;
    for (int i = 0; i < FList->count(); ++i)
        methods.append(FList->item(i)->text());
    return methods;
}

QString TPluginChooser::Selected() const {
    return FList->currentItem() ? FList->currentItem()->text() : QString();
}

bool TPluginChooser::Select(const QString& method) {
    const QStringList methods = Methods();
    for (int i = 0; i < methods.size(); ++i)
        if (methods[i].compare(method, Qt::CaseInsensitive) == 0) {
            // Not blocked here: a row change updates the labels and emits SelectionChanged, while
            // choosing the row that is already current emits nothing.
            FList->setCurrentRow(i);
            return true;
        }
    return false;
}

void TPluginChooser::SetReloadDelay(int ms) {
    FWatch->SetDelay(ms);
}

void TPluginChooser::ShowInfo() {
    QString parts[3];
    const QString method = Selected();
    if (!method.isEmpty()) {
        try {
            const TPluginInfo info = FPlugins.GetPluginInfo(method);
            parts[0] = info.Parts[1];
            parts[1] = info.Parts[3];
            parts[2] = info.Parts[5];
        } catch (const EStorageError&) {
            // A plug-in removed since the list was read: the labels stay empty until the reload.
        }
    }
    // With no row chosen, all three labels are set empty, headings included.
    const bool shown = !method.isEmpty();
    const auto line = [&](const char* key, const QString& part) {
        return shown ? GetText(FTextSection, QLatin1String(key)) + QLatin1Char(' ') + part : QString();
    };
    FMethodText->setText(line("strEncryptionMethod", parts[0]));
    FVersionText->setText(line("strVersion", parts[1]));
    FCopyrightText->setText(line("strCopyright", parts[2]));
}

} // namespace kv
