#pragma once

#include <QFile>
#include <QString>

#include <cstdint>
#include <string>

#include <dlfcn.h>

namespace kvtest {

// The recording test panel (plugins/panels/test), opened by the test as well: its log
// survives the host's release, and the test can make it call the host back. Open the same
// file the host will load.
class TPanelRecorder {
public:
    explicit TPanelRecorder(const QString& path)
        : FHandle(dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL)) {
        Clear();
    }
    ~TPanelRecorder() {
        if (FHandle)
            dlclose(FHandle);
    }
    TPanelRecorder(const TPanelRecorder&) = delete;
    TPanelRecorder& operator=(const TPanelRecorder&) = delete;

    bool Opened() const { return FHandle != nullptr; }
    // One line per call of the host, in order.
    std::string Log() const { return reinterpret_cast<const char* (*)()>(dlsym(FHandle, "TestPanelLog"))(); }
    void Clear() const {
        if (FHandle)
            reinterpret_cast<void (*)()>(dlsym(FHandle, "TestPanelClearLog"))();
    }
    // Calls the host's callback as the panel would; message 0 is the command message the host gave.
    std::int64_t Send(std::int32_t message, std::int64_t a, std::int64_t b, std::int64_t c) const {
        using TSend = std::int64_t (*)(std::int32_t, std::int64_t, std::int64_t, std::int64_t);
        return reinterpret_cast<TSend>(dlsym(FHandle, "TestPanelSend"))(message, a, b, c);
    }

private:
    void* FHandle;
};

// Whether the process has this very file loaded right now (without loading it).
inline bool IsLibraryLoaded(const QString& path) {
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

} // namespace kvtest
