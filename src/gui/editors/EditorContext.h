#pragma once

#include "core/tree/AttachmentStore.h"
#include "gui/passgen/PassGenWindow.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;

namespace kv {

class TOptions;
class TTreeOperations;
struct TFolders;

// What the group and record editors work with. Everything referenced outlives the editors.
struct TEditorContext {
    TTreeOperations& Ops;
    TOptions& Options;
    const TFolders& Folders;
    // The key of the attachment store: extracting files, moves between groups, change logs.
    std::function<TStoreKey()> StoreKey;
    // The generator of the password fields (the account's categories).
    TPassGenContext PassGen;

    // Desktop functions the editors offer; while one is missing its button says that the
    // function is not available here.
    // The window catcher: true with the caption of the window the user made active.
    std::function<bool(QWidget* parent, QString& caption)> CatchWindow;
    // The address the active browser shows; "###" when no browser is in front, empty when it
    // could not be read.
    std::function<QString()> BrowserUrl;

    // New attachment ids; three random bytes by default.
    std::function<QByteArray()> NewId;
    // The clock of "last changed" (day numbers); the local time by default.
    std::function<double()> Now;
    // The master-password question the account asks before a field is copied or a file is
    // extracted; true to go on. Unset: nothing is asked.
    std::function<bool()> AskToExtract;
    // Puts a shown password that the user copies on the clipboard through the clipboard guard
    // (secret hint, timed clear, cleared at lock and log off). Unset: such copies go nowhere.
    std::function<void(const QString& secret)> CopySecret = {};
};

// The context's clock and id source with their defaults, and the file chooser.
double EditorNow(const TEditorContext& context);
QByteArray EditorNewId(const TEditorContext& context);
QString EditorChooseFile(const TEditorContext& context, QWidget* parent, bool save, const QString& suggested);

} // namespace kv
