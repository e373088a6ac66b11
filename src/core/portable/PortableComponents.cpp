/*
 * Builds the wizard's tick tree: fixed top-level nodes, one account node per file under the
 * accounts node, and two plug-in children. Only leaves carry a meaningful Ticked; State derives a
 * parent's state from its children recursively, SetTicked pushes a value down, and TickedLeaves
 * collects the ticked leaves in depth-first order.
 */
#include "core/portable/PortableComponents.h"

#include <functional>

namespace kv {
namespace {

TComponentNode Node(TPortablePart part, const char* key, std::vector<TComponentNode> children = {}) {
    TComponentNode node;
    node.Part = part;
    node.CaptionKey = QLatin1String(key);
    node.Children = std::move(children);
    return node;
}

// Depth-first in child order, so leaves come out in the order the tree is built.
void VisitLeaves(const std::vector<TComponentNode>& nodes, const std::function<void(const TComponentNode&)>& visit) {
    for (const TComponentNode& node : nodes) {
        if (node.IsLeaf())
            visit(node);
        else
            VisitLeaves(node.Children, visit);
    }
}

} // namespace

TTickState TComponentNode::State() const {
    if (IsLeaf())
        return Ticked ? tsTicked : tsUnticked;
    // A node reaching here has children, so the loop sees at least one.
    bool any = false;
    bool all = true;
    for (const TComponentNode& child : Children) {
        const TTickState state = child.State();
        any = any || state != tsUnticked;
        all = all && state == tsTicked;
    }
    // E.g. one ticked and one unticked child: any is true, all is false, giving tsPartly; a
    // tsPartly child also sets any and clears all.
    return all ? tsTicked : any ? tsPartly : tsUnticked;
}

void TComponentNode::SetTicked(bool ticked) {
    Ticked = ticked;
    for (TComponentNode& child : Children)
        child.SetTicked(ticked);
}

TComponentTree::TComponentTree(const QStringList& accountFiles) {
    std::vector<TComponentNode> accounts;
    for (const QString& file : accountFiles) {
        TComponentNode account;
        account.Part = ppAccount;
        account.AccountFile = file;
        accounts.push_back(account);
    }
    // With an empty accountFiles the accounts node has no children, so it is itself a leaf and can
    // be ticked.
    TComponentNode accountsNode = Node(ppAccounts, "strAccounts", std::move(accounts));
    FRoots.push_back(std::move(accountsNode));
    FRoots.push_back(Node(ppProgram, "strProgramComponents"));
    FRoots.push_back(Node(ppSkins, "strSkins"));
    FRoots.push_back(Node(ppLanguages, "strLanguages"));
    FRoots.push_back(Node(ppLayouts, "strLayouts"));
    FRoots.push_back(Node(ppCommon, "strCommonComponents"));
    FRoots.push_back(Node(ppHelp, "strHelpFiles"));
    FRoots.push_back(Node(ppGlobalOptions, "strGlobalOptions"));
    FRoots.push_back(
        Node(ppPlugins, "strPlugins",
             {Node(ppEncryptionPlugins, "strEncryptionPlugins"), Node(ppFloatingPanels, "strFloatingPanels")}));
    FRoots.push_back(Node(ppGroupTemplates, "strGroupTemplates"));
    SelectDefault();
}

void TComponentTree::SelectAll() {
    for (TComponentNode& node : FRoots)
        node.SetTicked(true);
}

void TComponentTree::SelectNone() {
    for (TComponentNode& node : FRoots)
        node.SetTicked(false);
}

void TComponentTree::SelectDefault() {
    // SetTicked on a root also sets its descendants, so every account and both plug-in folders
    // follow their root.
    for (TComponentNode& node : FRoots)
        node.SetTicked(node.Part != ppGlobalOptions);
}

bool TComponentTree::AnyTicked() const {
    // Builds the whole leaf list to answer; after SelectDefault an accounts node without accounts
    // counts as a ticked leaf.
    return !TickedLeaves().empty();
}

std::vector<const TComponentNode*> TComponentTree::TickedLeaves() const {
    std::vector<const TComponentNode*> leaves;
    VisitLeaves(FRoots, [&leaves](const TComponentNode& node) {
        if (node.Ticked)
            leaves.push_back(&node);
    });
    return leaves;
}

} // namespace kv
