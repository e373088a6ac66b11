#pragma once

#include "platform/Platform.h"

#include <QString>

namespace kv {

// How long RunMailProgram waits for the mail program to hand the mail over. A mail client
// that was not running yet may keep the command busy until the client ends; after this time
// the mail counts as handed over and the command is left to run.
inline constexpr int kMailProgramWaitMs = 10000;

// Starts `program` (found on PATH) as `program --attach FILE --subject SUBJECT --body BODY
// ADDRESS`, with the arguments handed over as a list, never through a shell, and waits for it.
// True when it ended with exit code 0, or still runs after `waitMs`; false when it could not
// be started, crashed or ended with another code.
bool RunMailProgram(const TMailRequest& mail, const QString& program = QStringLiteral("xdg-email"),
                    int waitMs = kMailProgramWaitMs);

} // namespace kv
