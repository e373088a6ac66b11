#pragma once

#include "KorvanePanelPlugin.h"
#include "core/util/LoadedLibrary.h"

#include <QString>

namespace kv {

// A panel's name as it may reach the file system: a bare file name without ".so", not empty,
// without "/", NUL or "..". Anything else never names a panel.
bool IsBarePanelName(const QString& name);

// The library file of the panel `name` in `folder`, the name matched without regard to case
// (an exact match wins); empty when the name is not bare or there is no such file.
QString FindPanelFile(const QString& folder, const QString& name);

// One loaded panel library (dlopen with RTLD_LOCAL) and its nine functions; released with the
// object. Complete() is true only when the library loaded and offers all nine.
class TPanelLibrary {
public:
    explicit TPanelLibrary(const QString& path);
    TPanelLibrary(const TPanelLibrary&) = delete;
    TPanelLibrary& operator=(const TPanelLibrary&) = delete;

    bool IsLoaded() const { return FLibrary.IsLoaded(); }
    bool Complete() const;

    decltype(&ShowFloatingPanelAbout) About = nullptr;
    decltype(&GetFloatingPanelInfo) Info = nullptr;
    decltype(&InitializeFloatingPanel) Initialize = nullptr;
    decltype(&ShowFloatingPanel) Show = nullptr;
    decltype(&ShowFloatingPanelOptions) Options = nullptr;
    decltype(&SetFloatingPanelState) SetState = nullptr;
    decltype(&SetFloatingPanelData) SetData = nullptr;
    decltype(&HideFloatingPanel) Hide = nullptr;
    decltype(&FreeFloatingPanel) Free = nullptr;

private:
    TLoadedLibrary FLibrary;
};

} // namespace kv
