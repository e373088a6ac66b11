#pragma once

#include "platform/Platform.h"

#include <QString>

#include <optional>

#include <sys/types.h>

namespace kv {

// The private per-user folder of the running program: `runtimeDir` + "/korvane" (the user's
// $XDG_RUNTIME_DIR), or a folder of our own under /tmp named by the uid when that is unset.
// It is created with mode 0700; an existing one is refused when it is not a directory of
// `uid`'s own (a link included) or when others may enter it, since the single-instance lock
// and socket live there. The folder with a trailing "/", or nothing with `refusal` set.
std::optional<QString> PrivateRuntimeFolder(const QString& runtimeDir, uid_t uid,
                                            TPrivateFolderRefusal* refusal = nullptr);

} // namespace kv
