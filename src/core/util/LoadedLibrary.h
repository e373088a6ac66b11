#pragma once

#include <QFile>
#include <QString>

#include <dlfcn.h>

namespace kv {

// A shared library opened with dlopen (RTLD_NOW | RTLD_LOCAL, so plug-ins cannot see each
// other's symbols) and closed with the object. The library stays in memory while anyone else
// holds it too.
class TLoadedLibrary {
public:
    explicit TLoadedLibrary(const QString& path)
        : FHandle(dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL)) {}
    ~TLoadedLibrary() {
        if (FHandle)
            dlclose(FHandle);
    }
    TLoadedLibrary(const TLoadedLibrary&) = delete;
    TLoadedLibrary& operator=(const TLoadedLibrary&) = delete;

    bool IsLoaded() const { return FHandle != nullptr; }

    // The exported function `name`; nullptr when the library did not load or lacks it.
    template <typename TFunction>
    TFunction Export(const char* name) const {
        return FHandle ? reinterpret_cast<TFunction>(dlsym(FHandle, name)) : nullptr;
    }

private:
    void* FHandle;
};

} // namespace kv
