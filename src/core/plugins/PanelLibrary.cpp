/*
 * Checks that a panel name is safe to join to a folder, finds its library file, and binds the nine
 * panel functions by their export names.
 */
#include "core/plugins/PanelLibrary.h"

#include <QDir>
#include <QFile>

namespace kv {
namespace {

constexpr QLatin1String kPanelSuffix(".so");

} // namespace

bool IsBarePanelName(const QString& name) {
    // "notes" passes, but "a/b", "..", "." and "a..b" are all rejected.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0')) &&
           !name.contains(QLatin1String("..")) && name != QLatin1String(".");
}

QString FindPanelFile(const QString& folder, const QString& name) {
    if (!IsBarePanelName(name))
        return {};
    const QString wanted = name + kPanelSuffix;
    const QDir dir(folder);
    QString found;
    // An exact match is returned at once. Otherwise the first entry matching without regard to
    // case is kept, so "Notes.so" is returned for "notes" when "notes.so" is absent.
    for (const QString& entry : dir.entryList(QDir::Files, QDir::Unsorted)) {
        if (entry == wanted)
            return dir.filePath(entry);
        if (found.isEmpty() && entry.compare(wanted, Qt::CaseInsensitive) == 0)
            found = dir.filePath(entry);
    }
    return found;
}

TPanelLibrary::TPanelLibrary(const QString& path) : FLibrary(path) {
    About = FLibrary.Export<decltype(About)>("ShowFloatingPanelAbout");
    Info = FLibrary.Export<decltype(Info)>("GetFloatingPanelInfo");
    Initialize = FLibrary.Export<decltype(Initialize)>("InitializeFloatingPanel");
    Show = FLibrary.Export<decltype(Show)>("ShowFloatingPanel");
    Options = FLibrary.Export<decltype(Options)>("ShowFloatingPanelOptions");
    SetState = FLibrary.Export<decltype(SetState)>("SetFloatingPanelState");
    SetData = FLibrary.Export<decltype(SetData)>("SetFloatingPanelData");
    Hide = FLibrary.Export<decltype(Hide)>("HideFloatingPanel");
    Free = FLibrary.Export<decltype(Free)>("FreeFloatingPanel");
}

bool TPanelLibrary::Complete() const {
    // Any function not found leaves its pointer null, which makes Complete false.
    return About && Info && Initialize && Show && Options && SetState && SetData && Hide && Free;
}

} // namespace kv
