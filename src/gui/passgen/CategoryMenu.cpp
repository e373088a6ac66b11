#include "gui/passgen/CategoryMenu.h"

#include "core/settings/IniFile.h"
#include "core/tools/PassGenCategories.h"
#include "gui/passgen/PassGenWindow.h"

#include <QMenu>

namespace kv {
namespace {

// Adds the children of `parent` to `menu`; true when at least one entry was added.
bool AddChildren(QMenu* menu, const TPassGenTree& tree, int parent, const std::function<void(int)>& chosen, int depth) {
    bool any = false;
    for (const int index : tree.Children(parent)) {
        const TPassGenNode& node = tree.Node(index);
        if (node.IsEntry()) {
            QAction* item = menu->addAction(node.Name, menu, [chosen, index] { chosen(index); });
            item->setObjectName(QStringLiteral("itmCategory%1").arg(index));
            any = true;
        } else if (depth < TPassGenTree::kMaxNodes) {
            // Node ids are unique, but a damaged file could still make a parent its own child.
            auto* folder = new QMenu(node.Name, menu);
            folder->setObjectName(QStringLiteral("mnuCategory%1").arg(index));
            if (node.ItemId != parent && AddChildren(folder, tree, node.ItemId, chosen, depth + 1)) {
                menu->addMenu(folder);
                any = true;
            } else {
                delete folder;
            }
        }
    }
    return any;
}

} // namespace

void FillCategoryMenu(QMenu* menu, const TPassGenContext& context, const std::function<void(int number)>& chosen) {
    menu->clear();
    // The sub-menus of the last filling are children of the menu, not actions it owns.
    qDeleteAll(menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
    TIniFile ini;
    ini.Load(context.SettingsFile);
    TPassGenTree tree;
    tree.Load(ini);
    AddChildren(menu, tree, -1, chosen, 0);
}

} // namespace kv
