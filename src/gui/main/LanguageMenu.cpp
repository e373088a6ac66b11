/*
 * Builds the language menu from the loaded language's list and sends language-change events to
 * top-level windows. FillLanguageMenu clears and refills the menu on each call; with no language
 * loaded, the menu stays empty.
 */
#include "gui/main/LanguageMenu.h"

#include "core/settings/Language.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QTimer>
#include <QWidget>

namespace kv {

void FillLanguageMenu(QMenu& menu, const QString& current, const std::function<void(const QString&)>& choose) {
    menu.clear();
    const std::shared_ptr<TLanguage> language = Language();
    if (!language)
        return;
    // The group, a child of the menu, makes the items' checks exclusive.
    auto* group = new QActionGroup(&menu);
    for (const TLanguageEntry& entry : language->Languages()) {
        QAction* item = menu.addAction(entry.Name);
        item->setCheckable(true);
        item->setChecked(entry.FileName.compare(current, Qt::CaseInsensitive) == 0);
        group->addAction(item);
        // The file name is copied so that the lambda does not refer to the loop's entry after the
        // loop.
        const QString file = entry.FileName;
        // The choice runs once the menu has closed and pending events are handled.
        QObject::connect(item, &QAction::triggered, &menu,
                         [&menu, file, choose] { QTimer::singleShot(0, &menu, [file, choose] { choose(file); }); });
    }
}

void BroadcastLanguageChange(const QWidget* except) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == except)
            continue;
        QEvent event(QEvent::LanguageChange);
        QCoreApplication::sendEvent(window, &event);
    }
}

} // namespace kv
