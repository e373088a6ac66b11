#include "core/util/ProcessHardening.h"

#include <malloc.h>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace kv {

bool CloseMemoryToOtherPrograms() {
    // Secrets live in this process's memory: keep them out of core dumps and debuggers of others.
    const rlimit noCore{0, 0};
    const bool coreOff = setrlimit(RLIMIT_CORE, &noCore) == 0;
    const bool notDumpable = prctl(PR_SET_DUMPABLE, 0) == 0;
    return coreOff && notDumpable;
}

void MapLargeBuffersApart() {
    // A fixed threshold also stops the allocator from raising it after the first large free.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

} // namespace kv
