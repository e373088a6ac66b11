#pragma once

#include <QString>

#include <functional>

class QMenu;
class QWidget;

namespace kv {

// Fills the language menu: one checkable item per installed language of this product,
// captioned with its display name and checked when its file is `current` (any case). Choosing
// an item calls `choose` with the entry's file name after the menu has closed.
void FillLanguageMenu(QMenu& menu, const QString& current, const std::function<void(const QString&)>& choose);

// Sends every open top-level window the language-change event, so that each translates itself
// again; `except` (the main window, which translates itself with its view options) is skipped.
void BroadcastLanguageChange(const QWidget* except);

} // namespace kv
