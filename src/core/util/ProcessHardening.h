#pragma once

namespace kv {

// Closes this process's memory to other programs of the same user: no core files, and no
// ptrace or /proc/<pid>/mem reading by anything without the right to trace any process (the
// process is made non-dumpable). Call it first thing in main(); false when the system refused.
bool CloseMemoryToOtherPrograms();

} // namespace kv
