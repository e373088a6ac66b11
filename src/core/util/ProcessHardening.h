#pragma once

namespace kv {

// Closes this process's memory to other programs of the same user: no core files, and no
// ptrace or /proc/<pid>/mem reading by anything without the right to trace any process (the
// process is made non-dumpable). Call it first thing in main(); false when the system refused.
bool CloseMemoryToOtherPrograms();

// Large buffers (an account file and its deciphered and decompressed forms) are mapped apart
// and go back to the system once freed, instead of staying in the heap beside the next open's
// tree: the peak of a large open stays near its payload and tree. Call it first thing in main().
void MapLargeBuffersApart();

} // namespace kv
