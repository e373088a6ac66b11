#pragma once

#include <functional>

class QMenu;

namespace kv {

struct TPassGenContext;

// Fills `menu` with the generator's stored categories as the generator's tree shows them:
// folders become sub-menus, entries become items that call `chosen` with the entry's stored
// number; folders without an entry below them are left out. The menu is emptied first.
void FillCategoryMenu(QMenu* menu, const TPassGenContext& context, const std::function<void(int number)>& chosen);

} // namespace kv
