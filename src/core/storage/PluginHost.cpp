/*
 * Loads encryption plug-ins, which are shared libraries named after their method in one folder,
 * and calls their C exports to encrypt, decrypt and tune the key-derivation cost. Method names are
 * checked before any file lookup. TestPlugin runs a round trip on a library loaded only for the
 * test and caches its verdict by path, size and modification time. Load keeps each plug-in it
 * loads for the life of the host, in FLoaded under its lower-case name. CallCipher is the single
 * path into the cipher exports, and SealAndEncrypt and DecryptAndCheck put an eight-character CRC
 * seal, keyed by the password, in front of the plaintext.
 */
#include "core/storage/PluginHost.h"

#include "core/storage/Crc32.h"
#include "core/storage/StorageError.h"
#include "core/util/LoadedLibrary.h"
#include "core/util/SecureMemory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <algorithm>
#include <atomic>
#include <climits>
#include <string>

#include <sodium.h>

namespace kv {
namespace {

// The exports of plugins/encryption/KorvaneCryptPlugin.h.
using TGetInfoFn = const char* (*)();
using TCipherFn = char* (*)(const char* data, const char* key, std::int32_t* length);
using TForgetKeysFn = void (*)();
using TSetCostFn = std::uint32_t (*)(std::uint32_t cost);
using TCalibrateFn = std::uint32_t (*)(std::uint32_t milliseconds);
using TCostOfFn = std::uint32_t (*)(const char* data, std::int32_t length);

// The key-derivation cost every plug-in puts into new outputs in this process (0: its own).
std::atomic<std::uint32_t> ProcessKeyCost{0};

// With the three-character suffix, a name of this length still fits within kMaxFileNameLength.
constexpr qsizetype kMaxMethodLength = 20;   // what the file header keeps
constexpr qsizetype kMaxFileNameLength = 24; // plug-in files with longer names are never offered
// This is the width of CheckValueText's output, which DecryptAndCheck strips from the front of the
// plaintext.
constexpr qsizetype kCheckValueLength = 8;
// It separates the fields of the text GetPluginInfo returns.
constexpr char kInfoSeparator[] = "\a\a";
constexpr QLatin1String kPluginSuffix(".so");

// The round-trip text of TestPlugin. It holds zero bytes, and as a zero-terminated key it is
// only its part before the first one.
QByteArray TestText() {
    // sizeof counts the implicit terminator, so subtracting one keeps the embedded zeros and the
    // final '.' but drops only the terminator.
    static constexpr char kBytes[] = "Korvane plug-in test\0\x01\x02\xFE\xFF key ends at the zero\0.";
    return QByteArray(kBytes, sizeof kBytes - 1);
}

// A method name read from a file header or a pass card: only a bare file name of a few safe
// characters may ever reach the file system.
bool IsValidMethodName(const QString& method) {
    // A leading dot is refused, and '/' is not among the allowed characters, so neither "..", a
    // hidden file nor a subfolder can be named.
    if (method.isEmpty() || method.size() > kMaxMethodLength || method.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : method) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
                        u == '_' || u == '.';
        if (!ok)
            return false;
    }
    return true;
}

QString MethodOfFile(const QString& fileName) {
    // The suffix is removed by length, whatever its case, so "Aes.SO" gives "Aes".
    return fileName.chopped(kPluginSuffix.size());
}

[[noreturn]] void Raise(const std::string& text) {
    throw EStorageError(text);
}

[[noreturn]] void RaiseInvalidName() {
    Raise("Invalid crypt plugin name");
}

// Calls EncryptString or DecryptString, copies the output and releases the plug-in's buffer
// (wiped first: it may hold the account's plaintext). Nothing when the plug-in returned null
// or a negative length.
std::optional<QByteArray> CallCipher(TCipherFn cipher, const QByteArray& data, const QByteArray& key) {
    // The plug-in takes an int32 length, so larger inputs cannot be described to it.
    if (data.size() > INT32_MAX)
        return std::nullopt;
    // The length is passed in and out: it holds the input size on the way in and the output size
    // on return.
    auto length = static_cast<std::int32_t>(data.size());
    // A deep copy is zero-terminated even when the caller's array wraps raw data.
    QByteArray terminatedKey(key.constData(), key.size());
    // The data travels with its length, but the key is read by the plug-in only up to its first
    // zero byte.
    char* output = cipher(data.constData(), terminatedKey.constData(), &length);
    WipeBytes(terminatedKey);
    if (!output)
        return std::nullopt;
    std::optional<QByteArray> result;
    // When the length is negative, no result is made, but the buffer is still freed; it is
    // released with std::free, so it must come from the C allocator.
    if (length >= 0) {
        result.emplace(output, length);
        sodium_memzero(output, static_cast<std::size_t>(length));
    }
    std::free(output);
    return result;
}

QStringList InfoParts(const char* text) {
    return QString::fromUtf8(text).split(QLatin1String(kInfoSeparator));
}

// The round trip of TestPlugin on a freshly loaded library.
bool PassesRoundTrip(const TLoadedLibrary& library) {
    const auto info = library.Export<TGetInfoFn>("GetPluginInfo");
    const auto encrypt = library.Export<TCipherFn>("EncryptString");
    const auto decrypt = library.Export<TCipherFn>("DecryptString");
    if (!info || !encrypt || !decrypt)
        return false;
    try {
        const char* text = info();
        // A plug-in whose info text has fewer than six fields fails the test.
        if (!text || InfoParts(text).size() < 6)
            return false;
        const QByteArray testText = TestText();
        // The text is used as its own key; the decryption must return every byte, including those
        // after the zeros, which only the length carries.
        const auto cipher = CallCipher(encrypt, testText, testText);
        if (!cipher)
            return false;
        const auto plain = CallCipher(decrypt, *cipher, testText);
        return plain && *plain == testText;
    } catch (...) {
        return false; // a plug-in written in C++ that lets an exception escape
    }
}

} // namespace

bool IsDefaultNoneMethod(const QString& method) {
    return method.compare(QLatin1String(kDefaultNoneMethod), Qt::CaseInsensitive) == 0;
}

struct TPluginHost::TLoadedPlugin {
    // The library is opened here; the export pointers stay null until Load fills them, and they
    // remain null for any export the library lacks.
    explicit TLoadedPlugin(const QString& path) : Library(path) {}

    TLoadedLibrary Library;
    TGetInfoFn Info = nullptr;
    TCipherFn Encrypt = nullptr;
    TCipherFn Decrypt = nullptr;
    TForgetKeysFn Forget = nullptr;
    TSetCostFn SetCost = nullptr;
    TCalibrateFn Calibrate = nullptr;
    TCostOfFn CostOf = nullptr;
};

// The folder is made absolute with a trailing slash, so FFolder + fileName is a full path.
TPluginHost::TPluginHost(QString pluginFolder) : FFolder(QFileInfo(pluginFolder).absoluteFilePath()) {
    if (!FFolder.endsWith(QLatin1Char('/')))
        FFolder += QLatin1Char('/');
}

TPluginHost::~TPluginHost() {
    // ForgetKeys runs before the clear, so each plug-in drops its keys while its library is still
    // loaded.
    ForgetKeys();
    FLoaded.clear();
}

QString TPluginHost::PluginFolder() const {
    return FFolder;
}

namespace {

// The file of a method in the folder, its name matched without regard to case (an exact match
// wins); empty when the name is not a valid method name or there is no such file.
QString FindPluginFile(const QString& folder, const QString& method) {
    if (!IsValidMethodName(method))
        return {};
    const QString wanted = method + kPluginSuffix;
    const QDir dir(folder);
    QString found;
    // An exact match returns at once; otherwise the first case-insensitive match is kept. With
    // Unsorted, which of several case variants wins depends on directory order.
    for (const QString& name : dir.entryList(QDir::Files, QDir::Unsorted)) {
        if (name == wanted)
            return dir.filePath(name);
        if (found.isEmpty() && name.compare(wanted, Qt::CaseInsensitive) == 0)
            found = dir.filePath(name);
    }
    return found;
}

} // namespace

QStringList TPluginHost::ListEncryptionPlugins(const std::function<void(int, int)>& progress) const {
    QStringList files;
    // Files are picked by a case-insensitive suffix only; TestPlugin then applies the name and
    // length rules to each one.
    for (const QString& name : QDir(FFolder).entryList(QDir::Files, QDir::Unsorted)) {
        if (name.endsWith(kPluginSuffix, Qt::CaseInsensitive))
            files << name;
    }
    QStringList methods;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (TestPlugin(files[i]))
            methods << MethodOfFile(files[i]);
        // The progress callback gets (done, total) after every file, whether that file passed or
        // not.
        if (progress)
            progress(static_cast<int>(i + 1), static_cast<int>(files.size()));
    }
    return methods;
}

bool TPluginHost::TestPlugin(const QString& fileName) const {
    // A file the header could not name whole is never offered.
    if (fileName.size() > kMaxFileNameLength || !fileName.endsWith(kPluginSuffix, Qt::CaseInsensitive) ||
        !IsValidMethodName(MethodOfFile(fileName)))
        return false;
    const QFileInfo file(FFolder + fileName);
    if (!file.isFile())
        return false;

    // Testing the strong plug-in costs a key derivation; a file that has not changed keeps its
    // verdict.
    const QString path = file.absoluteFilePath();
    const qint64 size = file.size();
    const qint64 modified = file.lastModified().toMSecsSinceEpoch();
    const auto known = FVerdicts.find(path);
    // A cached verdict is reused only when both the size and the millisecond modification time are
    // unchanged; otherwise the file is tested again and the entry is overwritten.
    if (known != FVerdicts.end() && known->second.Size == size && known->second.ModifiedMs == modified)
        return known->second.Passed;

    bool passed = false;
    {
        // The library exists only inside this block.
        const TLoadedLibrary library(path);
        passed = library.IsLoaded() && PassesRoundTrip(library);
    }
    FVerdicts[path] = TTestVerdict{size, modified, passed};
    return passed;
}

TPluginInfo TPluginHost::GetPluginInfo(const QString& method) {
    // A plug-in the session holds answers directly; any other is loaded for this call only.
    std::optional<TLoadedLibrary> transient;
    TGetInfoFn info = nullptr;
    // The lookup uses the lower-cased name, the same key that Load stores under.
    if (const auto loaded = FLoaded.find(method.toLower()); loaded != FLoaded.end()) {
        info = loaded->second->Info;
    } else {
        const QString path = FindPluginFile(FFolder, method);
        if (path.isEmpty())
            RaiseInvalidName();
        // The transient library lives until the return, and InfoParts copies the plug-in's text
        // into QStrings before that.
        transient.emplace(path);
        if (!transient->IsLoaded())
            RaiseInvalidName();
        info = transient->Export<TGetInfoFn>("GetPluginInfo");
    }
    if (!info)
        Raise("GetPluginInfo: Invalid crypt plugin format.");
    const char* text = info();
    if (!text)
        Raise("Invalid plugin " + method.toStdString());

    TPluginInfo result;
    const QStringList parts = InfoParts(text);
    // Fields beyond the size of Parts are dropped, and missing ones stay default.
    for (qsizetype i = 0; i < parts.size() && i < static_cast<qsizetype>(result.Parts.size()); ++i)
        result.Parts[static_cast<std::size_t>(i)] = parts[i];
    return result;
}

bool TPluginHost::IsPluginAvailable(const QString& method) const {
    // Only the presence of a file is checked; the plug-in is neither loaded nor tested.
    return IsDefaultNoneMethod(method) || !FindPluginFile(FFolder, method).isEmpty();
}

TPluginHost::TLoadedPlugin& TPluginHost::Load(const QString& method) {
    const QString id = method.toLower();
    // Once a plug-in is loaded, this instance answers every later call, so a changed file on disk
    // is not picked up.
    if (const auto loaded = FLoaded.find(id); loaded != FLoaded.end())
        return *loaded->second;

    const QString path = FindPluginFile(FFolder, method);
    if (path.isEmpty())
        RaiseInvalidName();
    auto plugin = std::make_unique<TLoadedPlugin>(path);
    if (!plugin->Library.IsLoaded())
        RaiseInvalidName();
    plugin->Info = plugin->Library.Export<TGetInfoFn>("GetPluginInfo");
    plugin->Encrypt = plugin->Library.Export<TCipherFn>("EncryptString");
    plugin->Decrypt = plugin->Library.Export<TCipherFn>("DecryptString");
    plugin->Forget = plugin->Library.Export<TForgetKeysFn>("ForgetKeys");
    plugin->SetCost = plugin->Library.Export<TSetCostFn>("SetKeyDerivationCost");
    plugin->Calibrate = plugin->Library.Export<TCalibrateFn>("CalibrateKeyDerivationCost");
    plugin->CostOf = plugin->Library.Export<TCostOfFn>("KeyDerivationCostOf");
    // The unique_ptr keeps the plug-in's address stable, so the reference returned here stays
    // valid while FLoaded grows.
    return *FLoaded.emplace(id, std::move(plugin)).first->second;
}

QByteArray TPluginHost::CallPlugin(const QByteArray& data, const QByteArray& key, const QString& method, bool encrypt) {
    // Empty data and the default none method pass the data through unchanged, so empty plaintext
    // never reaches a plug-in.
    if (data.isEmpty() || IsDefaultNoneMethod(method))
        return data;
    const TLoadedPlugin& plugin = Load(method);
    const TCipherFn cipher = encrypt ? plugin.Encrypt : plugin.Decrypt;
    if (!cipher)
        Raise(encrypt ? "EncryptString: Invalid crypt plugin format." : "DecryptString: Invalid crypt plugin format.");
    // The process-wide cost is pushed before each encryption; a cost of 0 lets the plug-in choose
    // its own.
    if (encrypt && plugin.SetCost)
        plugin.SetCost(ProcessKeyCost.load());
    auto output = CallCipher(cipher, data, key);
    if (!output)
        Raise("Invalid plugin " + method.toStdString());
    return std::move(*output);
}

QByteArray TPluginHost::EncryptWithPlugin(const QByteArray& data, const QByteArray& key, const QString& method) {
    return CallPlugin(data, key, method, true);
}

QByteArray TPluginHost::DecryptWithPlugin(const QByteArray& data, const QByteArray& key, const QString& method) {
    return CallPlugin(data, key, method, false);
}

QByteArray TPluginHost::SealAndEncrypt(const QByteArray& key, const QByteArray& data, const QString& method,
                                       bool withCheck) {
    try {
        if (!withCheck)
            return EncryptWithPlugin(data, key, method);
        // The layout is eight hex characters of CRC-32(data then key), followed by the data. For
        // example, three data bytes become eleven bytes before encryption.
        QByteArray sealed = SealCheckValue(data, key) + data;
        QByteArray cipher = EncryptWithPlugin(sealed, key, method);
        // sealed holds the plaintext, so it is wiped as soon as the cipher exists.
        WipeBytes(sealed);
        return cipher;
    } catch (const std::exception&) {
        Raise("Can't encrypt string using " + method.toStdString());
    }
}

bool TPluginHost::DecryptAndCheck(const QByteArray& key, const QByteArray& data, const QString& method, bool withCheck,
                                  QByteArray& plain) {
    QByteArray output;
    try {
        output = DecryptWithPlugin(data, key, method);
    } catch (const std::exception&) {
        Raise("Can't decrypt string with " + method.toStdString());
    }
    if (!withCheck) {
        plain = output;
        return true;
    }
    // Output shorter than a seal cannot have been sealed, so plain is cleared and the result is
    // false.
    if (output.size() < kCheckValueLength) {
        plain.clear();
        WipeBytes(output);
        return false;
    }
    // plain is filled before the seal is compared, so a mismatch still leaves the decrypted text
    // in plain.
    plain = output.mid(kCheckValueLength);
    const QByteArray expected = SealCheckValue(plain, key);
    // The comparison ignores case, so a seal written in lower-case hex also matches.
    const bool matches = output.left(kCheckValueLength).compare(expected, Qt::CaseInsensitive) == 0;
    WipeBytes(output);
    return matches;
}

void TPluginHost::SetKeyDerivationCost(std::uint32_t cost) {
    ProcessKeyCost.store(cost);
}

std::uint32_t TPluginHost::KeyDerivationCost() {
    return ProcessKeyCost.load();
}

std::uint32_t TPluginHost::CurrentKeyDerivationCost(const QString& method) {
    if (IsDefaultNoneMethod(method))
        return 0;
    const TLoadedPlugin& plugin = Load(method);
    // SetCost is called with the process cost and its return value is reported; the result is 0
    // when the plug-in has no such export.
    return plugin.SetCost ? plugin.SetCost(ProcessKeyCost.load()) : 0;
}

std::uint32_t TPluginHost::CalibrateKeyDerivationCost(const QString& method, int milliseconds) {
    if (IsDefaultNoneMethod(method))
        return 0;
    const TLoadedPlugin& plugin = Load(method);
    // Milliseconds below 1 are raised to 1 before the call.
    return plugin.Calibrate ? plugin.Calibrate(std::uint32_t(std::max(milliseconds, 1))) : 0;
}

std::uint32_t TPluginHost::KeyDerivationCostOf(const QByteArray& enciphered, const QString& method) {
    if (IsDefaultNoneMethod(method) || enciphered.isEmpty() || enciphered.size() > INT32_MAX)
        return 0;
    const TLoadedPlugin& plugin = Load(method);
    // The result is 0 when the plug-in lacks the export; the guard above keeps the size within
    // int32.
    return plugin.CostOf ? plugin.CostOf(enciphered.constData(), std::int32_t(enciphered.size())) : 0;
}

void TPluginHost::ForgetKeys() {
    // Only plug-ins held in FLoaded are told to forget their keys; those loaded for a test or for
    // a single GetPluginInfo call are not.
    for (const auto& [id, plugin] : FLoaded) {
        if (plugin->Forget)
            plugin->Forget();
    }
}

} // namespace kv
