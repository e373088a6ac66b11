// The strong encryption plug-in "XChaCha20-Argon2id": Argon2id derives a 256-bit key from the
// master password and a random salt, XChaCha20-Poly1305 (IETF AEAD) enciphers and
// authenticates the data under a random 192-bit nonce.
//
// Format notes. The output of EncryptString, numbers big-endian:
//
//   offset  size  content
//   0       1     format version, 1
//   1       4     Argon2id opslimit (passes over memory)
//   5       4     Argon2id memlimit in KiB
//   9       16    salt
//   25      24    nonce
//   49      n     the n input bytes, enciphered
//   49 + n  16    Poly1305 tag
//
// The 49 header bytes are the associated data of the AEAD, so a changed version, parameter,
// salt or nonce fails authentication like a changed ciphertext. The parameters travel with
// every output so that newer builds can raise them and still read older files; a reader refuses
// values above its caps (kMaxOpsLimit, kMaxMemKiB, kMaxWork) before deriving anything, so a
// crafted file cannot make it allocate gigabytes or work for minutes.
//
// Key cache. Deriving a key costs about 0.3 s on purpose, and an account is saved often, so
// while the plug-in stays loaded it keeps the derived keys of a few (password, salt,
// parameters) triples in locked memory (sodium_malloc, inaccessible between calls). The
// password itself is never stored: an entry holds a keyed BLAKE2b hash of it under a random
// per-process key. EncryptString with a cached password reuses that salt and key with a fresh
// nonce (random 192-bit nonces never repeat in practice); DecryptString uses the cache when
// the triple matches and caches a key once it has authenticated. ForgetKeys and unloading the
// plug-in wipe the cache.
//
// Results: a wrong password or malformed input is not a failure but an empty output (length 0),
// which the caller's check value then rejects; null means out of memory or no working libsodium.

#include "KorvaneCryptPlugin.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr unsigned char kFormatVersion = 1;

// The built-in default: one derivation takes about 0.3 s on the two-core development machine
// (128 MiB and two passes measured 0.29-0.34 s; 64 MiB needed eight passes for the same time);
// more memory rather than more passes, since memory is what makes guessing on graphics cards
// expensive. The host may set more passes (the cost) after measuring the machine.
constexpr std::uint32_t kDefaultOpsLimit = 2;
constexpr std::uint32_t kMemKiB = 128 * 1024;

// Caps on what an input may ask for. 1 GiB for 4 passes takes about 5 s here.
constexpr std::uint32_t kMaxOpsLimit = 10;
constexpr std::uint32_t kMaxMemKiB = 1024 * 1024;
constexpr std::uint64_t kMaxWork = std::uint64_t{4} * kMaxMemKiB; // passes x KiB
constexpr std::uint32_t kMinMemKiB = crypto_pwhash_argon2id_MEMLIMIT_MIN / 1024;
constexpr std::uint32_t kMinOpsLimit = crypto_pwhash_argon2id_OPSLIMIT_MIN;

constexpr std::size_t kSaltSize = crypto_pwhash_argon2id_SALTBYTES;
constexpr std::size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kKeySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t kPasswordTagSize = crypto_generichash_BYTES;

constexpr std::size_t kOpsOffset = 1;
constexpr std::size_t kMemOffset = 5;
constexpr std::size_t kSaltOffset = 9;
constexpr std::size_t kNonceOffset = kSaltOffset + kSaltSize;
constexpr std::size_t kHeaderSize = kNonceOffset + kNonceSize;
static_assert(kHeaderSize == 49);

constexpr char kInfo[] =
    "XChaCha20-Argon2id" KORVANE_PLUGIN_INFO_SEPARATOR
    "XChaCha20-Poly1305 with Argon2id key derivation" KORVANE_PLUGIN_INFO_SEPARATOR "1" KORVANE_PLUGIN_INFO_SEPARATOR
    "1.0" KORVANE_PLUGIN_INFO_SEPARATOR "Korvane developers" KORVANE_PLUGIN_INFO_SEPARATOR
    "Copyright (C) Korvane developers, GPL-3.0-or-later";

struct TCacheEntry {
    bool Used;
    std::uint64_t LastUse;
    std::uint32_t OpsLimit;
    std::uint32_t MemKiB;
    unsigned char PasswordTag[kPasswordTagSize];
    unsigned char Salt[kSaltSize];
    unsigned char Key[kKeySize];
};

// Everything secret lives in this one sodium_malloc block: locked in memory, guarded, and
// inaccessible except during a call.
struct TKeyStore {
    unsigned char TagKey[crypto_generichash_KEYBYTES];
    TCacheEntry Entries[4];
    unsigned char Scratch[kKeySize];
    std::uint64_t Clock;
};

std::mutex StoreMutex;
TKeyStore* Store = nullptr;
// The passes new outputs get; read and written under StoreMutex.
std::uint32_t OpsLimit = kDefaultOpsLimit;

// Opens the store for one call, creating it at first use; null when memory runs out.
TKeyStore* OpenStore() {
    if (!Store) {
        Store = static_cast<TKeyStore*>(sodium_malloc(sizeof(TKeyStore)));
        if (!Store)
            return nullptr;
        sodium_memzero(Store, sizeof(TKeyStore));
        randombytes_buf(Store->TagKey, sizeof Store->TagKey);
        return Store;
    }
    sodium_mprotect_readwrite(Store);
    return Store;
}

void CloseStore() {
    if (Store) {
        sodium_memzero(Store->Scratch, sizeof Store->Scratch);
        sodium_mprotect_noaccess(Store);
    }
}

void WipeStore() {
    if (Store) {
        sodium_mprotect_readwrite(Store);
        sodium_free(Store); // zeroes the block before releasing it
        Store = nullptr;
    }
}

// Closes the store on every way out of a call.
class TStoreSession {
public:
    TStoreSession() : FLock(StoreMutex), FStore(OpenStore()) {}
    ~TStoreSession() { CloseStore(); }
    TStoreSession(const TStoreSession&) = delete;
    TStoreSession& operator=(const TStoreSession&) = delete;
    TKeyStore* Get() const { return FStore; }

private:
    std::lock_guard<std::mutex> FLock;
    TKeyStore* FStore;
};

void PutNumber(unsigned char* p, std::uint32_t value) {
    p[0] = static_cast<unsigned char>(value >> 24);
    p[1] = static_cast<unsigned char>(value >> 16);
    p[2] = static_cast<unsigned char>(value >> 8);
    p[3] = static_cast<unsigned char>(value);
}

std::uint32_t GetNumber(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

void MakePasswordTag(const TKeyStore& store, const char* password, unsigned char* tag) {
    crypto_generichash(tag, kPasswordTagSize, reinterpret_cast<const unsigned char*>(password), std::strlen(password),
                       store.TagKey, sizeof store.TagKey);
}

bool DeriveKey(unsigned char* key, const char* password, const unsigned char* salt, std::uint32_t opsLimit,
               std::uint32_t memKiB) {
    return crypto_pwhash(key, kKeySize, password, std::strlen(password), salt, opsLimit, std::size_t{memKiB} * 1024,
                         crypto_pwhash_ALG_ARGON2ID13) == 0;
}

// The entry to reuse for enciphering: the most recent one of this password whose parameters
// are at least the current ones.
TCacheEntry* FindForEncrypt(TKeyStore& store, const unsigned char* tag) {
    TCacheEntry* best = nullptr;
    for (auto& entry : store.Entries) {
        if (entry.Used && entry.OpsLimit >= OpsLimit && entry.MemKiB >= kMemKiB &&
            sodium_memcmp(entry.PasswordTag, tag, kPasswordTagSize) == 0 && (!best || entry.LastUse > best->LastUse))
            best = &entry;
    }
    return best;
}

TCacheEntry* FindExact(TKeyStore& store, const unsigned char* tag, const unsigned char* salt, std::uint32_t opsLimit,
                       std::uint32_t memKiB) {
    for (auto& entry : store.Entries) {
        if (entry.Used && entry.OpsLimit == opsLimit && entry.MemKiB == memKiB &&
            sodium_memcmp(entry.PasswordTag, tag, kPasswordTagSize) == 0 &&
            sodium_memcmp(entry.Salt, salt, kSaltSize) == 0)
            return &entry;
    }
    return nullptr;
}

// A free entry, or the least recently used one, wiped.
TCacheEntry& TakeEntry(TKeyStore& store) {
    TCacheEntry* oldest = &store.Entries[0];
    for (auto& entry : store.Entries) {
        if (!entry.Used) {
            oldest = &entry;
            break;
        }
        if (entry.LastUse < oldest->LastUse)
            oldest = &entry;
    }
    sodium_memzero(oldest, sizeof(TCacheEntry));
    return *oldest;
}

char* EmptyOutput(std::int32_t* length) {
    char* out = static_cast<char*>(std::malloc(1));
    if (out)
        *length = 0;
    return out;
}

} // namespace

const char* GetPluginInfo(void) {
    return kInfo;
}

char* EncryptString(const char* data, const char* key, std::int32_t* length) {
    if (!length || !key || *length < 0 || (!data && *length > 0) || sodium_init() < 0)
        return nullptr;
    const auto dataSize = static_cast<std::size_t>(*length);
    const std::size_t outSize = kHeaderSize + dataSize + kTagSize;
    if (outSize > INT32_MAX)
        return nullptr;

    TStoreSession session;
    TKeyStore* store = session.Get();
    if (!store)
        return nullptr;
    unsigned char tag[kPasswordTagSize];
    MakePasswordTag(*store, key, tag);
    TCacheEntry* entry = FindForEncrypt(*store, tag);
    if (!entry) {
        entry = &TakeEntry(*store);
        randombytes_buf(entry->Salt, kSaltSize);
        if (!DeriveKey(entry->Key, key, entry->Salt, OpsLimit, kMemKiB)) {
            sodium_memzero(entry, sizeof(TCacheEntry));
            sodium_memzero(tag, sizeof tag);
            return nullptr;
        }
        entry->Used = true;
        entry->OpsLimit = OpsLimit;
        entry->MemKiB = kMemKiB;
        std::memcpy(entry->PasswordTag, tag, kPasswordTagSize);
    }
    sodium_memzero(tag, sizeof tag);
    entry->LastUse = ++store->Clock;

    auto* out = static_cast<unsigned char*>(std::malloc(outSize));
    if (!out)
        return nullptr;
    out[0] = kFormatVersion;
    PutNumber(out + kOpsOffset, entry->OpsLimit);
    PutNumber(out + kMemOffset, entry->MemKiB);
    std::memcpy(out + kSaltOffset, entry->Salt, kSaltSize);
    randombytes_buf(out + kNonceOffset, kNonceSize);
    unsigned long long cipherSize = 0;
    static const unsigned char kNothing = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(out + kHeaderSize, &cipherSize,
                                               data ? reinterpret_cast<const unsigned char*>(data) : &kNothing,
                                               dataSize, out, kHeaderSize, nullptr, out + kNonceOffset, entry->Key);
    *length = static_cast<std::int32_t>(kHeaderSize + cipherSize);
    return reinterpret_cast<char*>(out);
}

char* DecryptString(const char* data, const char* key, std::int32_t* length) {
    if (!length || !key || *length < 0 || (!data && *length > 0) || sodium_init() < 0)
        return nullptr;
    const auto inSize = static_cast<std::size_t>(*length);
    if (inSize < kHeaderSize + kTagSize)
        return EmptyOutput(length);
    const auto* in = reinterpret_cast<const unsigned char*>(data);
    const std::uint32_t opsLimit = GetNumber(in + kOpsOffset);
    const std::uint32_t memKiB = GetNumber(in + kMemOffset);
    if (in[0] != kFormatVersion || opsLimit < kMinOpsLimit || opsLimit > kMaxOpsLimit || memKiB < kMinMemKiB ||
        memKiB > kMaxMemKiB || std::uint64_t{opsLimit} * memKiB > kMaxWork)
        return EmptyOutput(length);
    const unsigned char* salt = in + kSaltOffset;

    TStoreSession session;
    TKeyStore* store = session.Get();
    if (!store)
        return nullptr;
    unsigned char tag[kPasswordTagSize];
    MakePasswordTag(*store, key, tag);
    TCacheEntry* entry = FindExact(*store, tag, salt, opsLimit, memKiB);
    const unsigned char* derived = entry ? entry->Key : store->Scratch;
    if (!entry && !DeriveKey(store->Scratch, key, salt, opsLimit, memKiB)) {
        sodium_memzero(tag, sizeof tag);
        return nullptr;
    }

    const std::size_t plainSize = inSize - kHeaderSize - kTagSize;
    auto* out = static_cast<unsigned char*>(std::malloc(plainSize ? plainSize : 1));
    if (!out) {
        sodium_memzero(tag, sizeof tag);
        return nullptr;
    }
    unsigned long long outSize = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(out, &outSize, nullptr, in + kHeaderSize, inSize - kHeaderSize, in,
                                                   kHeaderSize, in + kNonceOffset, derived) != 0) {
        sodium_memzero(tag, sizeof tag);
        std::free(out);
        return EmptyOutput(length);
    }
    if (!entry) {
        entry = &TakeEntry(*store);
        entry->Used = true;
        entry->OpsLimit = opsLimit;
        entry->MemKiB = memKiB;
        std::memcpy(entry->PasswordTag, tag, kPasswordTagSize);
        std::memcpy(entry->Salt, salt, kSaltSize);
        std::memcpy(entry->Key, store->Scratch, kKeySize);
    }
    sodium_memzero(tag, sizeof tag);
    entry->LastUse = ++store->Clock;
    *length = static_cast<std::int32_t>(outSize);
    return reinterpret_cast<char*>(out);
}

std::uint32_t SetKeyDerivationCost(std::uint32_t cost) {
    std::lock_guard<std::mutex> lock(StoreMutex);
    const std::uint32_t highest = std::min<std::uint64_t>(kMaxOpsLimit, kMaxWork / kMemKiB);
    OpsLimit = cost == 0 ? kDefaultOpsLimit : std::clamp<std::uint32_t>(cost, kMinOpsLimit, highest);
    return OpsLimit;
}

std::uint32_t CalibrateKeyDerivationCost(std::uint32_t milliseconds) {
    if (sodium_init() < 0)
        return kDefaultOpsLimit;
    // One pass over the memory, timed; passes cost about the same each, and the first also pays
    // for filling the memory, so the estimate errs on the cheap side.
    unsigned char key[kKeySize];
    unsigned char salt[kSaltSize] = {};
    const auto start = std::chrono::steady_clock::now();
    const bool derived = DeriveKey(key, "calibration", salt, 1, kMemKiB);
    const double onePass = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    sodium_memzero(key, sizeof key);
    if (!derived || onePass <= 0)
        return kDefaultOpsLimit;
    const std::uint32_t highest = std::min<std::uint64_t>(kMaxOpsLimit, kMaxWork / kMemKiB);
    const auto passes = static_cast<std::uint32_t>(std::lround(double(milliseconds) / onePass));
    return std::clamp<std::uint32_t>(passes, kDefaultOpsLimit, highest);
}

std::uint32_t KeyDerivationCostOf(const char* data, std::int32_t length) {
    if (!data || length < static_cast<std::int32_t>(kHeaderSize + kTagSize))
        return 0;
    const auto* in = reinterpret_cast<const unsigned char*>(data);
    if (in[0] != kFormatVersion)
        return 0;
    // Outputs made with less memory than new ones get count as the cheapest.
    if (GetNumber(in + kMemOffset) < kMemKiB)
        return 1;
    return GetNumber(in + kOpsOffset);
}

void ForgetKeys(void) {
    std::lock_guard<std::mutex> lock(StoreMutex);
    WipeStore();
}

// Unloading the plug-in must not leave keys behind in memory that the process keeps.
__attribute__((destructor)) static void WipeAtUnload() {
    ForgetKeys();
}
