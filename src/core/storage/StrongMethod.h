#pragma once

namespace kv {

// The strong encryption method new accounts and pass cards use unless the user picks another.
inline constexpr char kStrongMethod[] = "XChaCha20-Argon2id";

} // namespace kv
