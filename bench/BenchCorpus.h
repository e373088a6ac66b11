#pragma once

#include <QByteArray>

#include <cstddef>

namespace kvbench {

// A deterministic text shaped like an account payload: CR-separated node lines of groups,
// folders and records with names, logins, passwords, URLs, comments and escaped dates, about
// `bytes` long. The same size always gives the same bytes.
QByteArray AccountLikePayload(std::size_t bytes);

} // namespace kvbench
