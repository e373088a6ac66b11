// Loaded into a program under test with LD_PRELOAD, it makes a folder behave as a disk that
// fills up or as another file system, so that tests run the real program against both:
//   KV_FULL_DISK=BYTES:FOLDER  writes into regular files below FOLDER may add BYTES in all; the
//                              write that reaches the limit is cut short there and every later
//                              one fails with ENOSPC, as on a disk that filled up mid-save
//   KV_FULL_AT_FLUSH=FOLDER    fsync of a regular file below FOLDER fails with ENOSPC, as on a
//                              disk that allocates blocks late and finds it full at the flush
//   KV_OTHER_DISK=FOLDER       a hard link into FOLDER from outside it, or out of it, fails with
//                              EXDEV, as between two file systems
// FOLDER is an absolute path without symbolic links.
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TFaults {
    std::string FullFolder;
    std::atomic<long long> Left{-1};
    std::string FlushFolder;
    std::string OtherFolder;

    TFaults() {
        if (const char* full = std::getenv("KV_FULL_DISK")) {
            char* rest = nullptr;
            const long long bytes = std::strtoll(full, &rest, 10);
            if (rest && *rest == ':') {
                Left = bytes;
                FullFolder = rest + 1;
            }
        }
        if (const char* flush = std::getenv("KV_FULL_AT_FLUSH"))
            FlushFolder = flush;
        if (const char* other = std::getenv("KV_OTHER_DISK"))
            OtherFolder = other;
    }
};

TFaults& Faults() {
    static TFaults faults;
    return faults;
}

bool Below(const std::string& path, const std::string& folder) {
    return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

std::string PathOfFd(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t n = readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

std::string Absolute(const char* path) {
    if (path[0] == '/')
        return path;
    char folder[PATH_MAX];
    return getcwd(folder, sizeof folder) ? std::string(folder) + '/' + path : std::string(path);
}

bool IsFileBelow(int fd, const std::string& folder) {
    struct stat st {};
    return !folder.empty() && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && Below(PathOfFd(fd), folder);
}

} // namespace

extern "C" ssize_t write(int fd, const void* data, size_t count) {
    using TWrite = ssize_t (*)(int, const void*, size_t);
    static const auto real = reinterpret_cast<TWrite>(dlsym(RTLD_NEXT, "write"));
    TFaults& faults = Faults();
    if (faults.Left < 0 || count == 0 || !IsFileBelow(fd, faults.FullFolder))
        return real(fd, data, count);
    const long long left = faults.Left.load();
    if (left <= 0) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t written = real(fd, data, count < static_cast<size_t>(left) ? count : static_cast<size_t>(left));
    if (written > 0)
        faults.Left -= written;
    return written;
}

extern "C" int link(const char* from, const char* to) {
    using TLink = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<TLink>(dlsym(RTLD_NEXT, "link"));
    const std::string& other = Faults().OtherFolder;
    if (!other.empty() && Below(Absolute(from), other) != Below(Absolute(to), other)) {
        errno = EXDEV;
        return -1;
    }
    return real(from, to);
}

extern "C" int fsync(int fd) {
    using TSync = int (*)(int);
    static const auto real = reinterpret_cast<TSync>(dlsym(RTLD_NEXT, "fsync"));
    if (IsFileBelow(fd, Faults().FlushFolder)) {
        errno = ENOSPC;
        return -1;
    }
    return real(fd);
}
