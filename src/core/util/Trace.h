#pragma once

namespace kv {

// Writes "korvane-trace: <event>" as one line to standard error when the environment variable
// KORVANE_TRACE is set, so that a benchmark can time the program from outside (its start, an auto-fill). Events
// carry no account data.
void TraceEvent(const char* event);

} // namespace kv
