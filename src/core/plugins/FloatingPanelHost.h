#pragma once

#include "core/plugins/PanelRecords.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace kv {

class TKVTree;
class TPanelLibrary;

// The five parts of a panel's description: [0] name, [2] version; the others are not read.
struct TFloatingPanelInfo {
    std::array<QString, 5> Parts;
};

// The message number commands of the panel arrive with.
inline constexpr std::int32_t kPanelCommandMessage = 1803;
// The message asking for a popup menu at a screen position.
inline constexpr std::int32_t kPanelMenuMessage = 0x070C;

// A command or menu request of the shown panel, as it arrived.
struct TPanelRequest {
    std::int32_t Message = 0;
    // Commands: the command, the node it names (kNoNode when the id names none) and the field
    // index (-1: none). Menus: the kind (1 tree, 2 bookmarks) in Command, the position in X, Y.
    qint64 Command = 0;
    TNodeId Node = kNoNode;
    int Field = -1;
    qint64 X = 0;
    qint64 Y = 0;
};

// The host of one floating panel at a time: lists the panels of its folder, loads one, hands
// it the tree and shows or hides it, and passes its requests on.
//
// States: none loaded -> loaded (Load) -> state given (SetState) -> data given (SetData) ->
// shown (Show). A call out of order raises EPanelError with a fixed text: "Initialize panel
// first" (no panel loaded), "Call state first" (data or show before the state), "No data set"
// (show before data), "Have no initialized panels" (free without a panel); loading raises
// "Invalid floating panel name" (no such panel, or it does not load) and "Invalid floating
// panel format" (a function is missing); describing raises "Unable to load Floating Panel".
// Hiding a panel that is not shown does nothing.
class TFloatingPanelHost {
public:
    explicit TFloatingPanelHost(QString panelFolder);
    // Frees a loaded panel.
    ~TFloatingPanelHost();
    TFloatingPanelHost(const TFloatingPanelHost&) = delete;
    TFloatingPanelHost& operator=(const TFloatingPanelHost&) = delete;

    // The folder, with a trailing "/".
    QString Folder() const { return FFolder; }

    // Names of the panels of the folder (each "*.so" that loads and offers all nine functions),
    // in the order the folder lists them. Each library is released again.
    QStringList ListPanels() const;
    // The description of a panel (the loaded one answers directly; another is loaded for the call).
    TFloatingPanelInfo PanelInfo(const QString& name) const;
    // The name, " v" and the version of the description.
    QString PanelDisplayName(const QString& name) const;
    // Whether `name` is a bare name whose library file lies in the folder.
    bool PanelExists(const QString& name) const;

    // Loads and initialises a panel with the account settings file and the auto-fill caption.
    // The panel already loaded under this name is kept as it is; another one is freed first.
    void Load(const QString& dataFile, const QString& name, const QString& caption);
    // Gives the panel the host's callback, the command message number and the read-only flag.
    void SetState(bool readOnly);
    // Gives the panel the tree (again whenever it changes).
    void SetData(const TKVTree& tree, double now);
    void Show();
    void Hide();
    // The loaded panel's options dialog.
    void ShowOptions();
    // The about box of a panel: the loaded one directly, another loaded for the call only.
    void ShowAbout(const QString& name);
    // Hides nothing itself: calls FreeFloatingPanel and releases the library.
    void Free();

    bool IsLoaded() const { return FLibrary != nullptr; }
    QString LoadedName() const { return FName; }
    bool HasState() const { return FHasState; }
    bool HasData() const { return FHasData; }
    bool IsShown() const { return FShown; }

    // Receives the panel's requests on the GUI thread, while the panel waits; the result is
    // its answer. It must not free the panel (queue such work for later).
    std::function<qint64(const TPanelRequest&)> OnRequest;

private:
    static std::int64_t Callback(void* context, std::int32_t message, std::int64_t a, std::int64_t b, std::int64_t c);
    std::int64_t Dispatch(std::int32_t message, std::int64_t a, std::int64_t b, std::int64_t c);
    void RequireLoaded() const;
    void RequireState() const;

    QString FFolder;
    std::unique_ptr<TPanelLibrary> FLibrary;
    QString FName;
    bool FHasState = false;
    bool FHasData = false;
    bool FShown = false;
    // Which node each id of the data last given names.
    std::vector<TNodeId> FNodeOfId;
};

} // namespace kv
