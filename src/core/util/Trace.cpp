/*
 * Prints trace events to standard error when KORVANE_TRACE is set, checked once at the first call.
 */
#include "core/util/Trace.h"

#include <QtGlobal>

#include <cstdio>

namespace kv {

void TraceEvent(const char* event) {
    static const bool enabled = qEnvironmentVariableIsSet("KORVANE_TRACE");
    if (!enabled)
        return;
    std::fprintf(stderr, "korvane-trace: %s\n", event);
    std::fflush(stderr);
}

} // namespace kv
