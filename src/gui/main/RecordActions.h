#pragma once

#include "core/tree/Tree.h"
#include "gui/main/FieldList.h"

#include <QObject>
#include <QStringList>

#include <functional>

class QWidget;

namespace kv {

class TKVClipboard;
class TOptions;
class TPlatform;
struct TStoreKey;

// What the main window does with a record's values: copies through the clipboard guard, opens
// addresses and folders through the platform, runs command lines without a shell, mails, and
// saves attached files. Copies and opens ask the master-password question first when the
// account asks for it.
class TRecordActions : public QObject {
    Q_OBJECT
public:
    TRecordActions(TKVClipboard& clipboard, const TOptions& options, TPlatform& platform, QWidget* window);

    // The tree in use (null: none) and the key of its attachment store.
    void SetTree(TKVTree* tree, const TStoreKey* storeKey);

    // The master-password question ("copy fields, extract files"); true without one.
    std::function<bool()> MasterPasswordQuestion;
    // Starts a program detached; QProcess::startDetached by default.
    std::function<bool(const QString& program, const QStringList& arguments)> StartProcess;
    // The auto-fill command (record action 4), started 120 ms later.
    std::function<void(TNodeId record)> OnAutoFill;

    // Places a value on the clipboard through the guard with the account's clear interval;
    // nothing for an empty value. No question is asked here.
    void PutOnClipboard(const QString& value);

    // "Copy login" / "Copy password": the first value of that type; nothing when empty.
    void CopyFirstOfType(TNodeId record, std::uint8_t type);
    // One field of the advanced copy menu (URL, command-line and e-mail values expanded, the
    // file name of an attached file).
    void CopyField(TNodeId record, int field);
    // The comment pane's double click.
    void CopyComment(const QString& comment);
    // A record action of the options' list (1 login, 2 password, 3 comment, 4 auto-fill,
    // 5 open URLs, 6-25 field 1-20); 0 does nothing.
    void PerformRecordAction(TNodeId record, int action);
    // Opens every URL field of a record outside the trashes.
    void OpenUrls(TNodeId record);

    // A field list row: double click (and the first task link) acts by its type; the right
    // button, Ctrl+C and the second task link copy it.
    void ActivateRow(TNodeId record, const TFieldRow& row);
    void CopyRow(TNodeId record, const TFieldRow& row);
    // The master-password question before a field is copied, dragged out or a file extracted,
    // when the account asks it; true to go on.
    bool AskToCopy();

private:
    bool OpenUrlOrHttp(const QString& value);
    void RunCommandLine(TNodeId record, int field);
    void SaveAttachment(TNodeId record, int field);

    TKVClipboard& FClipboard;
    const TOptions& FOptions;
    TPlatform& FPlatform;
    QWidget* FWindow;
    TKVTree* FTree = nullptr;
    const TStoreKey* FStoreKey = nullptr;
};

} // namespace kv
