#pragma once

#include <QByteArray>

#include <optional>

namespace kv {

// The password of "-login NAME PASSWORD", taken out of the process's own argument list before
// anything else reads it: its bytes are copied and then overwritten with zeros in `argv`, so
// other programs that read the command line (/proc/PID/cmdline, ps) see it only for the
// moment the program needs to start. The switch is found as the start-up finds it (the first
// whole argument "-login" in any case; its arguments run up to the next argument that starts
// with "-"). Nothing when the command line carries no password argument; the argument itself
// stays in place (empty), so the start-up still knows that one was given. The caller wipes
// the copy after use.
std::optional<QByteArray> TakeLoginPasswordArgument(int argc, char* argv[]);

} // namespace kv
