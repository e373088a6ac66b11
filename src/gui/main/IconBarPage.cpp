/*
 * Builds the icon-bar page: a left bar of seven skin-pictured tool buttons beside an icon-mode
 * list of entries. SetEntries keeps a copy of the entries and stores each item's index in the
 * item, so Selected can map the current item back to its entry. Auto-fill and edit reach the owner
 * through the OnAutoFill and OnEdit callbacks with the selected entry, while the other five
 * buttons trigger the shared main actions. LoadPictures and Translate can run again after a skin
 * or language change.
 */
#include "gui/main/IconBarPage.h"

#include "core/settings/Language.h"
#include "gui/main/MainActions.h"
#include "gui/skins/SkinLoader.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPalette>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv {

namespace {

constexpr int kButtonSize = 48;
constexpr int kIconSize = 32;
// The height the list's wallpaper is stretched to in LoadPictures; its width stays the picture's
// own.
constexpr int kWallpaperHeight = 2048;

} // namespace

TIconBarPage::TIconBarPage(TMainActions& actions, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlDummy"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    FBar = bar;
    bar->setObjectName(QStringLiteral("pnlDummyLeftBar"));
    bar->setAutoFillBackground(true);
    auto* barLayout = new QVBoxLayout(bar);
    barLayout->setContentsMargins(6, 6, 6, 6);
    QToolButton* autoFill = Button("spdDummyAutofill", "FRMMAIN_DUMMY_AUTOFILL");
    QToolButton* edit = Button("spdDummyEdit", "FRMMAIN_DUMMY_EDIT");
    QToolButton* add = Button("spdDummyAdd", "FRMMAIN_DUMMY_ADD");
    QToolButton* remove = Button("spdDummyDelete", "FRMMAIN_DUMMY_DELETE");
    QToolButton* switchMode = Button("spdDummySwitchMode", "FRMMAIN_DUMMY_SWITCHMODE");
    QToolButton* options = Button("spdDummyOptions", "FRMMAIN_DUMMY_OPTIONS");
    QToolButton* logoff = Button("spdDummyLogoff", "FRMMAIN_DUMMY_LOGOFF");
    // The stretch between the two groups pushes switch mode, options and log off to the bottom of
    // the bar.
    for (QToolButton* button : {autoFill, edit, add, remove})
        barLayout->addWidget(button);
    barLayout->addStretch();
    for (QToolButton* button : {switchMode, options, logoff})
        barLayout->addWidget(button);

    lvwDummy = new QListWidget(this);
    lvwDummy->setObjectName(QStringLiteral("lvwDummy"));
    // Static movement keeps icons from being dragged, Adjust lays them out again on every resize,
    // and the 96 by 80 grid gives each icon and its wrapped caption a fixed cell.
    lvwDummy->setViewMode(QListView::IconMode);
    lvwDummy->setIconSize(QSize(kIconSize, kIconSize));
    lvwDummy->setResizeMode(QListView::Adjust);
    lvwDummy->setMovement(QListView::Static);
    lvwDummy->setWordWrap(true);
    lvwDummy->setGridSize(QSize(96, 80));
    lvwDummy->installEventFilter(this);
    layout->addWidget(bar);
    layout->addWidget(lvwDummy, 1);

    // Runs a hook with the selected entry only when the hook is set and an entry is selected; with
    // nothing selected, a click does nothing.
    const auto selected = [this](const std::function<void(const TIconBarEntry&)>& hook) {
        const TIconBarEntry entry = Selected();
        if (hook && entry.Record != kNoNode)
            hook(entry);
    };
    // OnAutoFill and OnEdit are read when the signal fires, not here, so the owner can assign them
    // after construction.
    connect(autoFill, &QToolButton::clicked, this, [this, selected] { selected(OnAutoFill); });
    connect(edit, &QToolButton::clicked, this, [this, selected] { selected(OnEdit); });
    connect(lvwDummy, &QListWidget::itemDoubleClicked, this, [this, selected] { selected(OnAutoFill); });
    connect(add, &QToolButton::clicked, actions.Action(mcAddRecordFromTemplate), &QAction::trigger);
    connect(remove, &QToolButton::clicked, actions.Action(mcDelete), &QAction::trigger);
    connect(switchMode, &QToolButton::clicked, actions.Action(mcSwitchToDummyMode), &QAction::trigger);
    connect(options, &QToolButton::clicked, actions.Action(mcAccountSettings), &QAction::trigger);
    connect(logoff, &QToolButton::clicked, actions.Action(mcLogoff), &QAction::trigger);
    // The buttons follow their commands' enabled state.
    const std::pair<QToolButton*, QAction*> followers[] = {{add, actions.Action(mcAddRecordFromTemplate)},
                                                           {options, actions.Action(mcAccountSettings)},
                                                           {logoff, actions.Action(mcLogoff)}};
    for (const auto& [button, action] : followers) {
        // The first sync is needed because changed only fires on later changes.
        button->setEnabled(action->isEnabled());
        connect(action, &QAction::changed, button,
                [button = button, action = action] { button->setEnabled(action->isEnabled()); });
    }
    Translate();
    LoadPictures();
}

void TIconBarPage::LoadPictures() {
    QPalette palette = FBar->palette();
    palette.setBrush(QPalette::Window, LoadSkinBitmap(QStringLiteral("FRMMAIN_DUMMY_LEFTBAR"), QSize(64, 512)));
    FBar->setPalette(palette);
    // The content area's wallpaper, stretched so that a gradient shows no seam, and captions
    // that read on it.
    const QPixmap background = LoadSkinBitmap(QStringLiteral("FRMMAIN_DUMMY_BACKGROUND"));
    QPalette listPalette = lvwDummy->palette();
    // Without a background picture, the list keeps its current Base brush and Text color.
    if (!background.isNull()) {
        listPalette.setBrush(QPalette::Base, background.scaled(QSize(background.width(), kWallpaperHeight),
                                                               Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        // Scaling to one pixel averages the picture: an average with lightness 60 gives white
        // captions, and 128 or more gives black.
        const QColor average =
            background.toImage().scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixelColor(0, 0);
        listPalette.setColor(QPalette::Text, average.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black));
    }
    lvwDummy->setPalette(listPalette);
    for (QToolButton* button : FButtons)
        button->setIcon(QIcon(LoadSkinBitmap(button->property("skinPicture").toString())));
    // Existing items get the same icon that SetEntries gives, index 2 of TreeIcons; value yields a
    // null icon when the list is shorter.
    const QIcon record = TreeIcons().value(2);
    for (int i = 0; i < lvwDummy->count(); ++i)
        lvwDummy->item(i)->setIcon(record);
}

QToolButton* TIconBarPage::Button(const char* name, const char* picture) {
    auto* button = new QToolButton(this);
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    // The picture name is kept on the button so that LoadPictures can fetch it from the skin again
    // later.
    button->setProperty("skinPicture", QLatin1String(picture));
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setFixedSize(kButtonSize, kButtonSize);
    FButtons << button;
    return button;
}

void TIconBarPage::SetEntries(const QList<TIconBarEntry>& entries) {
    FEntries = entries;
    // clear deletes the old items; the new ones take the list as their parent.
    lvwDummy->clear();
    const QIcon icon = TreeIcons().value(2);
    for (int i = 0; i < entries.size(); ++i) {
        auto* item = new QListWidgetItem(icon, entries[i].Caption, lvwDummy);
        // The item's row index, which Selected uses to look up the entry in FEntries.
        item->setData(Qt::UserRole, i);
    }
    if (lvwDummy->count() > 0) {
        lvwDummy->setCurrentRow(0);
        lvwDummy->setFocus();
    }
}

TIconBarEntry TIconBarPage::Selected() const {
    const QListWidgetItem* item = lvwDummy->currentItem();
    // A current item that is not selected counts as no selection; the default entry has Record
    // kNoNode.
    if (!item || !item->isSelected())
        return {};
    return FEntries.value(item->data(Qt::UserRole).toInt());
}

bool TIconBarPage::ListHasFocusAndSelection() const {
    return lvwDummy->hasFocus() && Selected().Record != kNoNode;
}

void TIconBarPage::Translate() {
    for (QToolButton* button : FButtons)
        button->setToolTip(GetText(QStringLiteral("frmMain"), button->objectName() + QStringLiteral("Hint")));
}

bool TIconBarPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lvwDummy && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter on a selected icon runs auto-fill and is consumed; any other key goes on to the
        // base filter.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && OnAutoFill && Selected().Record != kNoNode) {
            OnAutoFill(Selected());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kv
