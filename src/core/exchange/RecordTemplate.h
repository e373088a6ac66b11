#pragma once

#include "core/tree/AttachmentStore.h"
#include "core/tree/Tree.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace kv {

class TPluginHost;
struct TPassCard;

// The name of the groups that receive records from templates.
inline constexpr char kTemplateGroupName[] = "Shortcut Template";

// What loading a template did. On a refusal nothing in the tree or its store changed.
struct TTemplateLoad {
    TNodeId Record = kNoNode; // the new record; kNoNode when refused
    TNodeId Group = kNoNode;  // the template group that received it
    bool NewGroup = false;    // the group was made for this template
    // The refusal's language key (section "Global"): "msgPasscardHiaderFailed",
    // "strPasscardLoadError" or "msgLoadTemplateError"; empty after a load.
    QString ErrorKey;
    bool WrongPassword = false; // the seal did not match: the caller waits a moment
    QString StoreError;         // the attachment store could not be opened or sealed
};

// Reads the template file `fileName` (a record card sealed with `templatePassword`, without an
// encryption plug-in) and adds its record, without saving, to the first top-level group whose
// name contains "Shortcut Template" and whose fields are the template's, index by index, or to
// a new such group ("Shortcut Template", then " (1)", " (2)" ... for a free name) with its
// trash `trashName`. A record name taken in the group gets " (n)". Its attached files are stored
// under fresh attachment ids.
TTemplateLoad LoadTemplate(TKVTree& tree, const TStoreKey& key, TPluginHost& plugins, const QString& fileName,
                           const QByteArray& templatePassword, const QByteArray& trashName,
                           const std::function<QByteArray()>& newId = {});

// The same on a card already read.
TTemplateLoad AddTemplateRecord(TKVTree& tree, const TStoreKey& key, const TPassCard& card, const QByteArray& trashName,
                                const std::function<QByteArray()>& newId = {});

// Takes a template's record out again (the user cancelled its editor): the record and the
// files it brought are deleted for good; a template group made for it stays.
void RemoveTemplateRecord(TKVTree& tree, const TStoreKey& key, TNodeId record);

} // namespace kv
