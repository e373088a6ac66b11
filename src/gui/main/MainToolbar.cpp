/*
 * Puts the shared main actions on the toolbar, so each button follows its command's enabled and
 * visible state; only "Add..." is an action of the toolbar's own. AddButton keeps each action's
 * skin picture name and its button in order. LoadPictures swaps the built-in icons for skin icons
 * in that same order, and ApplyStyle restyles the buttons from the options. UpdateAddButton
 * recomputes Add's enabled state from the add menu and has to be called again when the commands'
 * states change.
 */
#include "gui/main/MainToolbar.h"

#include "core/settings/Language.h"
#include "core/settings/Options.h"
#include "gui/main/MainActions.h"
#include "gui/skins/SkinLoader.h"
#include "gui/widgets/BuiltInPictures.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace kv {

namespace {

constexpr int kIconSize = 32;
constexpr int kBareButtonSize = 35;

QString Text(const char* key) {
    return GetText(QStringLiteral("frmMain"), QLatin1String(key));
}

} // namespace

TMainToolbar::TMainToolbar(TMainActions& actions, QWidget* parent) : QToolBar(parent), FActions(actions) {
    setObjectName(QStringLiteral("tbrMain"));
    setMovable(false);
    setFloatable(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setIconSize(QSize(kIconSize, kIconSize));

    // "Add..." runs "Add record" and drops down all four add commands.
    FAdd = new QAction(QStringLiteral("Add..."), this);
    FAdd->setObjectName(QStringLiteral("tbbAdd"));
    FAdd->setMenu(actions.AddMenu());
    // A click on Add runs add record; the arrow beside it (MenuButtonPopup) opens the add menu.
    connect(FAdd, &QAction::triggered, actions.actAddRecord, &QAction::trigger);
    QToolButton* add = AddButton(FAdd, "frmMain_tbrMain_btnAdd", "btnAdd");
    add->setPopupMode(QToolButton::MenuButtonPopup);
    AddButton(actions.actEdit, "frmMain_tbrMain_btnEdit", "btnEdit");
    AddButton(actions.actDelete, "frmMain_tbrMain_btnDelete", "btnDelete");
    QToolButton* copy = AddButton(actions.actCopyFields, "frmMain_tbrMain_btnCopy", "btnCopy");
    // InstantPopup makes a click on Copy open the field menu instead of triggering the action.
    copy->setPopupMode(QToolButton::InstantPopup);
    addSeparator();
    AddButton(actions.Action(mcAutoFill), "frmMain_tbrMain_btnAutoFill", "btnAutoFill");
    addSeparator();
    AddButton(actions.Action(mcShowPassgenForm), "frmMain_tbrMain_btnPassgen", "btnPassgen");
    addSeparator();
    AddButton(actions.Action(mcSearch), "frmMain_tbrMain_btnSearch", "btnSearch");
    addSeparator();
    AddButton(actions.Action(mcLock), "frmMain_tbrMain_btnLock", "btnLock");
    AddButton(actions.Action(mcLogoff), "frmMain_tbrMain_btnLogoff", "btnLogoff");
    Translate();
}

QToolButton* TMainToolbar::AddButton(QAction* action, const char* picture, const char* name) {
    // The command's icon is the toolbar's picture; menus show it too.
    action->setIcon(BuiltInIcon(QLatin1String(picture)));
    action->setProperty("skinPicture", QLatin1String(picture));
    FPictureActions << action;
    addAction(action);
    // QToolBar has created a QToolButton for the action; the button is named and kept for
    // ApplyStyle.
    auto* button = qobject_cast<QToolButton*>(widgetForAction(action));
    button->setObjectName(QLatin1String(name));
    FButtons << button;
    return button;
}

void TMainToolbar::LoadPictures() {
    QStringList names;
    for (const QAction* action : FPictureActions)
        names << action->property("skinPicture").toString();
    // Qt greys a disabled button's picture itself, so the skin's disabled pictures are not needed.
    const QList<QIcon> icons = LoadSkinIcons(names, QSize(kIconSize, kIconSize));
    // value gives a null icon where the skin list is shorter, which clears that picture.
    for (int i = 0; i < FPictureActions.size(); ++i)
        FPictureActions[i]->setIcon(icons.value(i));
}

void TMainToolbar::UpdateAddButton() {
    // The button stays usable while any add command is: its menu offers the others.
    bool any = false;
    // For example, with only add record visible and enabled, Add stays enabled; it is disabled
    // only when none of the add commands is both visible and enabled.
    for (QAction* add : FActions.AddMenu()->actions())
        any = any || (add->isEnabled() && add->isVisible());
    FAdd->setEnabled(any);
}

void TMainToolbar::ApplyStyle(const TOptions& options) {
    Qt::ToolButtonStyle style = Qt::ToolButtonTextUnderIcon;
    // Any ToolbarCaptionsStyle other than 1 or 2, including 0, puts the captions under the
    // pictures.
    if (options.ToolbarCaptionsStyle == 1)
        style = Qt::ToolButtonTextBesideIcon;
    else if (options.ToolbarCaptionsStyle == 2)
        style = Qt::ToolButtonIconOnly;
    setToolButtonStyle(style);
    for (QToolButton* button : FButtons) {
        button->setAutoRaise(options.FlatToolbarButtons);
        // The 35 pixel minimum applies only without captions; otherwise it is reset to 0 so the
        // style decides the size.
        if (style == Qt::ToolButtonIconOnly)
            button->setMinimumSize(kBareButtonSize, kBareButtonSize);
        else
            button->setMinimumSize(0, 0);
    }
}

void TMainToolbar::Translate() {
    FAdd->setText(Text("tbbAdd"));
    FAdd->setToolTip(Text("strtbbAddHint"));
    const std::pair<TMainCommand, const char*> hints[] = {{mcEdit, "stractEditHint"},
                                                          {mcDelete, "stractDeleteeHint"},
                                                          {mcCopyFields, "stractCopyHint"},
                                                          {mcAutoFill, "stractAutoFillHint"},
                                                          {mcShowPassgenForm, "stractShowPassgenFormHint"},
                                                          {mcSearch, "stractSearchHint"},
                                                          {mcLock, "stractLockHint"},
                                                          {mcLogoff, "stractLogoffHint"}};
    // Set on the commands' actions, so the buttons show them as their tooltips.
    for (const auto& [command, key] : hints)
        FActions.Action(command)->setToolTip(Text(key));
}

} // namespace kv
