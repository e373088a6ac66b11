/*
 * Hosts one floating-panel library at a time, loaded from a single folder. Load, SetState, SetData
 * and Show must come in that order, and the F* flags guard it by raising EPanelError. SetData
 * converts the tree into C records and keeps FNodeOfId, which maps each record id to its node. The
 * panel calls back through the static Callback with `this` as context, and Dispatch turns the raw
 * message into a TPanelRequest for OnRequest. Listing, describing and the about box of panels that
 * are not loaded use a temporary TPanelLibrary, which is released when it goes out of scope.
 */
#include "core/plugins/FloatingPanelHost.h"

#include "core/plugins/PanelError.h"
#include "core/plugins/PanelLibrary.h"
#include "core/tree/Tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace kv {
namespace {

constexpr char kInfoSeparator[] = "\a\a";
constexpr QLatin1String kPanelSuffix(".so");

[[noreturn]] void Raise(const char* text) {
    throw EPanelError(text);
}

// A null text gives five empty parts. Parts beyond five are dropped, and missing ones stay empty:
// "Notes\a\aAuthor\a\a1.2" fills [0] "Notes", [1] "Author" and [2] "1.2".
TFloatingPanelInfo InfoOf(const char* text) {
    TFloatingPanelInfo info;
    if (!text)
        return info;
    const QStringList parts = QString::fromUtf8(text).split(QLatin1String(kInfoSeparator));
    for (qsizetype i = 0; i < parts.size() && i < qsizetype(info.Parts.size()); ++i)
        info.Parts[std::size_t(i)] = parts[i];
    return info;
}

// The C form of the records: the names are copied in, the field names point into `records`,
// which must outlive the result's use.
std::vector<KvPanelRecord> CRecords(const TPasswordRecords& records) {
    std::vector<KvPanelRecord> result(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const TPasswordRecord& from = records[i];
        KvPanelRecord& to = result[i];
        // Zeroing first means a name shorter than KV_PANEL_NAME_SIZE is followed by NUL bytes, and
        // unused fields hold zero.
        std::memset(&to, 0, sizeof to);
        std::memcpy(to.Name, from.Name.constData(),
                    std::size_t(std::min<qsizetype>(from.Name.size(), KV_PANEL_NAME_SIZE)));
        to.Level = from.Level;
        // The handle is narrowed to 32 bits; Dispatch later treats it as an index into FNodeOfId.
        to.Id = std::int32_t(from.Handle);
        to.Kind = from.Kind;
        to.State = from.State;
        for (int f = 0; f < KV_PANEL_FIELD_COUNT; ++f)
            to.FieldNames[f] = from.FieldNames[std::size_t(f)].constData(); // "" for an empty name
    }
    return result;
}

} // namespace

// The folder is made absolute and given a trailing "/", so that FFolder + file name forms a full
// path.
TFloatingPanelHost::TFloatingPanelHost(QString panelFolder) : FFolder(QFileInfo(panelFolder).absoluteFilePath()) {
    if (!FFolder.endsWith(QLatin1Char('/')))
        FFolder += QLatin1Char('/');
}

TFloatingPanelHost::~TFloatingPanelHost() {
    // The check is needed because Free raises when nothing is loaded.
    if (FLibrary)
        Free();
}

QStringList TFloatingPanelHost::ListPanels() const {
    QStringList panels;
    for (const QString& file : QDir(FFolder).entryList(QDir::Files, QDir::Unsorted)) {
        if (!file.endsWith(kPanelSuffix, Qt::CaseInsensitive))
            continue;
        const QString name = file.chopped(kPanelSuffix.size());
        if (!IsBarePanelName(name))
            continue;
        // The loaded panel is listed without opening its library a second time.
        if (FLibrary && name == FName) {
            panels << name;
            continue;
        }
        const TPanelLibrary library(FFolder + file);
        if (library.Complete())
            panels << name;
    }
    return panels;
}

TFloatingPanelInfo TFloatingPanelHost::PanelInfo(const QString& name) const {
    // This match ignores case, whereas Load and ShowAbout match the loaded name exactly.
    if (FLibrary && name.compare(FName, Qt::CaseInsensitive) == 0)
        return InfoOf(FLibrary->Info());
    const QString path = FindPanelFile(FFolder, name);
    if (path.isEmpty())
        Raise("Unable to load Floating Panel");
    const TPanelLibrary library(path);
    if (!library.IsLoaded())
        Raise("Unable to load Floating Panel");
    // Only Info is required here; a panel missing other functions can still be described.
    if (!library.Info)
        Raise("Invalid floating panel format");
    return InfoOf(library.Info());
}

QString TFloatingPanelHost::PanelDisplayName(const QString& name) const {
    const TFloatingPanelInfo info = PanelInfo(name);
    // A name part of "Notes" and a version part of "1.2" give "Notes v1.2".
    return info.Parts[0] + QStringLiteral(" v") + info.Parts[2];
}

bool TFloatingPanelHost::PanelExists(const QString& name) const {
    return !FindPanelFile(FFolder, name).isEmpty();
}

void TFloatingPanelHost::Load(const QString& dataFile, const QString& name, const QString& caption) {
    // Loading the same name again keeps the state, the data and the shown flag.
    if (FLibrary && name == FName)
        return;
    // The old panel is freed before the new one is looked up, so a failed load leaves no panel
    // loaded.
    if (FLibrary)
        Free();
    const QString path = FindPanelFile(FFolder, name);
    if (path.isEmpty())
        Raise("Invalid floating panel name");
    auto library = std::make_unique<TPanelLibrary>(path);
    if (!library->IsLoaded())
        Raise("Invalid floating panel name");
    // Every later call needs its function: a library lacking one is never used.
    if (!library->Complete())
        Raise("Invalid floating panel format");
    FLibrary = std::move(library);
    FName = name;
    // A new panel starts with nothing given, so SetState and SetData must be called again.
    FHasState = FHasData = FShown = false;
    // The data file path is encoded for the file system, while the caption is passed as UTF-8.
    FLibrary->Initialize(QFile::encodeName(dataFile).constData(), caption.toUtf8().constData());
}

void TFloatingPanelHost::RequireLoaded() const {
    if (!FLibrary)
        Raise("Initialize panel first");
}

void TFloatingPanelHost::RequireState() const {
    RequireLoaded();
    if (!FHasState)
        Raise("Call state first");
}

void TFloatingPanelHost::SetState(bool readOnly) {
    RequireLoaded();
    // Passing `this` lets Callback route the panel's calls back to this host.
    FLibrary->SetState(&TFloatingPanelHost::Callback, this, kPanelCommandMessage, readOnly ? 1 : 0);
    FHasState = true;
}

void TFloatingPanelHost::SetData(const TKVTree& tree, double now) {
    RequireState();
    TPanelData data = BuildPanelData(tree, now);
    // The C records point into `data`, which stays alive until this method returns and so covers
    // the SetData call.
    const std::vector<KvPanelRecord> records = CRecords(data.Records);
    const std::vector<KvPanelRecord> bookmarks = CRecords(data.Bookmarks);
    // The ids of this data are the ones the panel will name from now on.
    FNodeOfId = std::move(data.NodeOfId);
    FLibrary->SetData(records.data(), std::int32_t(records.size()), bookmarks.data(), std::int32_t(bookmarks.size()));
    FHasData = true;
}

void TFloatingPanelHost::Show() {
    RequireState();
    if (!FHasData)
        Raise("No data set");
    FLibrary->Show();
    FShown = true;
}

void TFloatingPanelHost::Hide() {
    // Hide is a silent no-op when nothing is loaded or shown, unlike the other calls.
    if (!FLibrary || !FShown)
        return;
    FLibrary->Hide();
    FShown = false;
}

void TFloatingPanelHost::ShowOptions() {
    RequireLoaded();
    FLibrary->Options();
}

void TFloatingPanelHost::ShowAbout(const QString& name) {
    if (FLibrary && name == FName) {
        FLibrary->About();
        return;
    }
    const QString path = FindPanelFile(FFolder, name);
    if (path.isEmpty())
        Raise("Invalid floating panel name");
    const TPanelLibrary library(path);
    if (!library.IsLoaded())
        Raise("Invalid floating panel name");
    if (!library.Complete())
        Raise("Invalid floating panel format");
    library.About();
}

void TFloatingPanelHost::Free() {
    // The destructor checks FLibrary itself, because this raises when nothing is loaded.
    if (!FLibrary)
        Raise("Have no initialized panels");
    FLibrary->Free();
    FLibrary.reset();
    FName.clear();
    FHasState = FHasData = FShown = false;
    FNodeOfId.clear();
}

std::int64_t TFloatingPanelHost::Callback(void* context, std::int32_t message, std::int64_t a, std::int64_t b,
                                          std::int64_t c) {
    return static_cast<TFloatingPanelHost*>(context)->Dispatch(message, a, b, c);
}

std::int64_t TFloatingPanelHost::Dispatch(std::int32_t message, std::int64_t a, std::int64_t b, std::int64_t c) {
    TPanelRequest request;
    request.Message = message;
    request.Command = a;
    if (message == kPanelCommandMessage) {
        // An id outside the last data gives kNoNode, and a field outside 0 to kMaxFields - 1 gives
        // -1.
        request.Node = b >= 0 && b < std::int64_t(FNodeOfId.size()) ? FNodeOfId[std::size_t(b)] : kNoNode;
        request.Field = c >= 0 && c < kMaxFields ? int(c) : -1;
    } else if (message == kPanelMenuMessage) {
        // Only the two known menus are answered by the window.
        if (a != KV_PANEL_MENU_TREE && a != KV_PANEL_MENU_BOOKMARKS)
            return 1;
        request.X = b;
        request.Y = c;
    } else {
        // Unknown messages are answered with 1 and never reach OnRequest.
        return 1;
    }
    // Without a handler the answer is 0.
    return OnRequest ? OnRequest(request) : 0;
}

} // namespace kv
