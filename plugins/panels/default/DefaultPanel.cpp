// The exports of KorvanePanelPlugin.h for the panel that ships with Korvane.
#include "KorvanePanelPlugin.h"
#include "PanelWindow.h"

#include <QApplication>
#include <QFile>

#include <memory>

// C linkage and default visibility let the host find these functions by their plain names, even
// when the rest of the library is built with hidden symbols.
#define KV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// This state is shared by all exports. InitializeFloatingPanel sets the two strings, and
// PanelWindow later passes them to the window it creates.
QString SettingsFile;
QString AutoFillCaption;
std::unique_ptr<kvpanel::TPanelWindow> Window;

// Widgets need the host's QApplication; without one (a program without windows) the panel
// does nothing.
bool HasWidgets() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// Creates the window the first time one is needed. It returns null without a QApplication, so
// every caller checks the pointer.
kvpanel::TPanelWindow* PanelWindow() {
    if (!Window && HasWidgets())
        Window = std::make_unique<kvpanel::TPanelWindow>(SettingsFile, AutoFillCaption);
    return Window.get();
}

// A null array or a count of zero or less gives an empty vector. The name is read up to
// KV_PANEL_NAME_SIZE bytes, so it needs no terminator when it fills the buffer. A null field name
// stays an empty string, and ShowMenu skips empty ones.
std::vector<kvpanel::TPanelNode> Copy(const KvPanelRecord* records, int32_t count) {
    std::vector<kvpanel::TPanelNode> nodes;
    if (!records || count <= 0)
        return nodes;
    nodes.reserve(std::size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const KvPanelRecord& record = records[i];
        kvpanel::TPanelNode node;
        node.Name = QString::fromUtf8(record.Name, qsizetype(qstrnlen(record.Name, KV_PANEL_NAME_SIZE)));
        node.Level = record.Level;
        node.Id = record.Id;
        node.Kind = record.Kind;
        node.State = record.State;
        for (int f = 0; f < KV_PANEL_FIELD_COUNT; ++f)
            if (record.FieldNames[f])
                node.Fields[std::size_t(f)] = QString::fromUtf8(record.FieldNames[f]);
        nodes.push_back(std::move(node));
    }
    return nodes;
}

} // namespace

KV_EXPORT void ShowFloatingPanelAbout(void) {
    if (HasWidgets())
        kvpanel::TPanelWindow::ShowAbout(SettingsFile);
}

KV_EXPORT const char* GetFloatingPanelInfo(void) {
    return "DefaultKVPanel\a\aThe floating panel of Korvane\a\a1.0\a\aKorvane\a\a";
}

KV_EXPORT void InitializeFloatingPanel(const char* settingsFile, const char* autoFillCaption) {
    SettingsFile = settingsFile ? QFile::decodeName(settingsFile) : QString();
    AutoFillCaption = autoFillCaption ? QString::fromUtf8(autoFillCaption) : QString();
    // The old window is dropped so that the next window is built with the new file and caption.
    Window.reset();
}

KV_EXPORT void ShowFloatingPanel(void) {
    if (kvpanel::TPanelWindow* window = PanelWindow())
        window->ShowPanel();
}

KV_EXPORT void ShowFloatingPanelOptions(void) {
    if (HasWidgets())
        kvpanel::TPanelWindow::ShowOptions(SettingsFile);
}

KV_EXPORT void SetFloatingPanelState(KvPanelHostCallback callback, void* context, int32_t message, int32_t readOnly) {
    if (kvpanel::TPanelWindow* window = PanelWindow())
        window->SetHost(callback, context, message, readOnly != 0);
}

KV_EXPORT void SetFloatingPanelData(const KvPanelRecord* records, int32_t recordCount, const KvPanelRecord* bookmarks,
                                    int32_t bookmarkCount) {
    if (kvpanel::TPanelWindow* window = PanelWindow())
        window->SetData(Copy(records, recordCount), Copy(bookmarks, bookmarkCount));
}

KV_EXPORT void HideFloatingPanel(void) {
    // Unlike the other exports, hiding never creates a window.
    if (Window)
        Window->HidePanel();
}

KV_EXPORT void FreeFloatingPanel(void) {
    // StorePosition only writes while the window is visible, so it must run before reset destroys
    // the window.
    if (Window)
        Window->StorePosition();
    Window.reset();
}
