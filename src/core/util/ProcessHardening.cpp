#include "core/util/ProcessHardening.h"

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

} // namespace kv
