#include "core/plugins/PanelLibrary.h"

#include <QDir>
#include <QFile>

#include <dlfcn.h>

namespace kv {
namespace {

constexpr QLatin1String kPanelSuffix(".so");

template <typename TFunction>
void Resolve(void* handle, TFunction& function, const char* name) {
    function = handle ? reinterpret_cast<TFunction>(dlsym(handle, name)) : nullptr;
}

} // namespace

bool IsBarePanelName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0')) &&
           !name.contains(QLatin1String("..")) && name != QLatin1String(".");
}

QString FindPanelFile(const QString& folder, const QString& name) {
    if (!IsBarePanelName(name))
        return {};
    const QString wanted = name + kPanelSuffix;
    const QDir dir(folder);
    QString found;
    for (const QString& entry : dir.entryList(QDir::Files, QDir::Unsorted)) {
        if (entry == wanted)
            return dir.filePath(entry);
        if (found.isEmpty() && entry.compare(wanted, Qt::CaseInsensitive) == 0)
            found = dir.filePath(entry);
    }
    return found;
}

TPanelLibrary::TPanelLibrary(const QString& path)
    : FHandle(dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL)) {
    Resolve(FHandle, About, "ShowFloatingPanelAbout");
    Resolve(FHandle, Info, "GetFloatingPanelInfo");
    Resolve(FHandle, Initialize, "InitializeFloatingPanel");
    Resolve(FHandle, Show, "ShowFloatingPanel");
    Resolve(FHandle, Options, "ShowFloatingPanelOptions");
    Resolve(FHandle, SetState, "SetFloatingPanelState");
    Resolve(FHandle, SetData, "SetFloatingPanelData");
    Resolve(FHandle, Hide, "HideFloatingPanel");
    Resolve(FHandle, Free, "FreeFloatingPanel");
}

TPanelLibrary::~TPanelLibrary() {
    if (FHandle)
        dlclose(FHandle);
}

bool TPanelLibrary::Complete() const {
    return About && Info && Initialize && Show && Options && SetState && SetData && Hide && Free;
}

} // namespace kv
