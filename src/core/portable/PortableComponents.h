#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace kv {

// What a node of the component tree stands for.
enum TPortablePart {
    ppAccounts,          // parent of one node per known account
    ppAccount,           // one account: its ".pwd" and ".ini"
    ppProgram,           // the program as "KVPortable", its libraries, Qt plug-ins and launchers
    ppSkins,             // folder "skins"
    ppLanguages,         // folder "Language"
    ppLayouts,           // folder "Layouts"
    ppCommon,            // folder "Images" and "Dictionaries/dic.dic"
    ppHelp,              // folder "help"
    ppGlobalOptions,     // "Korvex.ini"
    ppPlugins,           // parent of the two plug-in folders
    ppEncryptionPlugins, // folder "Plugins/Encryption"
    ppFloatingPanels,    // folder "Plugins/FloatingPanels"
    ppGroupTemplates,    // folder "Templates"
};

// How a node is ticked; a parent is partly ticked when only some of its leaves are.
enum TTickState { tsUnticked, tsPartly, tsTicked };

struct TComponentNode {
    TPortablePart Part = ppProgram;
    QString CaptionKey;  // language key in "frmInstallOnRemovableDeviceWizard"; empty for an account
    QString AccountFile; // ppAccount: the ".pwd" file
    bool Ticked = false; // leaves only: a parent's state follows its leaves
    std::vector<TComponentNode> Children;

    bool IsLeaf() const { return Children.empty(); }
    TTickState State() const;
    // Ticks or unticks this node and every node below it.
    void SetTicked(bool ticked);
};

// The component tree of the wizard in its order, with one account node per file of
// `accountFiles`, and the default selection.
class TComponentTree {
public:
    explicit TComponentTree(const QStringList& accountFiles);

    std::vector<TComponentNode>& Roots() { return FRoots; }
    const std::vector<TComponentNode>& Roots() const { return FRoots; }

    void SelectAll();
    void SelectNone();
    // Everything a working copy of the program with the user's accounts needs; not the
    // installation's settings file, whose folders and additional accounts belong to this
    // machine.
    void SelectDefault();

    bool AnyTicked() const;
    // The ticked leaves, in tree order.
    std::vector<const TComponentNode*> TickedLeaves() const;

private:
    std::vector<TComponentNode> FRoots;
};

} // namespace kv
