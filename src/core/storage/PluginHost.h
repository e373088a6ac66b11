#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace kv {

// The method that means "no encryption": no library is involved and data passes unchanged.
inline constexpr char kDefaultNoneMethod[] = "Default-None";
bool IsDefaultNoneMethod(const QString& method);

// The six parts of a plug-in's description text, in order. The program shows part 2 (index 1,
// the method's description), part 4 (version) and part 6 (copyright).
struct TPluginInfo {
    std::array<QString, 6> Parts;
};

// Finds, tests, describes and calls the encryption plug-ins of one plug-in folder.
//
// A plug-in is a shared object "<method>.so" exporting GetPluginInfo, EncryptString and
// DecryptString (see plugins/encryption/KorvaneCryptPlugin.h) and optionally ForgetKeys. The
// method name read from a file header is outside input: only "Default-None" or a bare name of
// at most 20 ASCII letters, digits, "-", "_" and "." (no leading ".") naming a plug-in found in
// the folder is ever loaded. Names are matched to files without regard to case.
//
// Loaded plug-ins may stay loaded for the host's lifetime; ForgetKeys() asks each to wipe
// the keys it cached (call it at lock, log-off and exit; the destructor does too).
class TPluginHost {
public:
    explicit TPluginHost(QString pluginFolder);
    ~TPluginHost();
    TPluginHost(const TPluginHost&) = delete;
    TPluginHost& operator=(const TPluginHost&) = delete;

    // The folder, with a trailing "/".
    QString PluginFolder() const;

    // Method names of every usable plug-in in the folder (each "*.so" that passes TestPlugin,
    // without ".so"), in the order the folder lists them. `progress` (may be empty) is called
    // after each file with (files done, files in all) so a window can show a wait message.
    QStringList ListEncryptionPlugins(const std::function<void(int, int)>& progress = {}) const;

    // True when the file (a name in the folder, with ".so") is a working plug-in: name of at
    // most 24 characters, loads, describes itself in at least 6 parts, and enciphers and
    // deciphers a test text holding zero bytes back to the same bytes.
    bool TestPlugin(const QString& fileName) const;

    // The description of a method. Raises EStorageError for a method that cannot be loaded.
    TPluginInfo GetPluginInfo(const QString& method);

    // True for "Default-None" (any case) and for a valid method name whose file exists.
    bool IsPluginAvailable(const QString& method) const;

    // The raw calls. Empty data and "Default-None" pass through unchanged. Failures raise
    // EStorageError: "Invalid crypt plugin name", "EncryptString: Invalid crypt plugin format.",
    // "DecryptString: Invalid crypt plugin format.", "Invalid plugin <method>".
    QByteArray EncryptWithPlugin(const QByteArray& data, const QByteArray& key, const QString& method);
    QByteArray DecryptWithPlugin(const QByteArray& data, const QByteArray& key, const QString& method);

    // The wrappers the account file uses. With `withCheck` the plaintext is prefixed with its
    // seal (SealCheckValue of data and key) before enciphering, and after deciphering the
    // prefix is split off and compared without regard to case. Every failure of the raw call
    // becomes EStorageError "Can't encrypt string using <method>" / "Can't decrypt string
    // with <method>". DecryptAndCheck returns whether the seal matched (always true without
    // the check) and puts the text without the prefix into `plain`.
    QByteArray SealAndEncrypt(const QByteArray& key, const QByteArray& data, const QString& method, bool withCheck);
    bool DecryptAndCheck(const QByteArray& key, const QByteArray& data, const QString& method, bool withCheck,
                         QByteArray& plain);

    // Asks every loaded plug-in that exports ForgetKeys to wipe its cached keys.
    void ForgetKeys();

    // ---- Key-derivation cost (plug-ins that support it; 0 everywhere else) ----------------
    // The cost, in each plug-in's own unit, of the key derivation of new outputs in this
    // process; 0 leaves each plug-in its built-in default. Set once at start from the global
    // settings; a cached key of a lower cost is never reused for enciphering.
    static void SetKeyDerivationCost(std::uint32_t cost);
    static std::uint32_t KeyDerivationCost();
    // The cost new outputs of `method` get now (the process's, brought within the plug-in's range).
    std::uint32_t CurrentKeyDerivationCost(const QString& method);
    // The cost at which one derivation of `method` takes about `milliseconds` on this machine.
    std::uint32_t CalibrateKeyDerivationCost(const QString& method, int milliseconds);
    // The cost `enciphered` (an output of `method`) was made with; 0 when the plug-in cannot tell.
    std::uint32_t KeyDerivationCostOf(const QByteArray& enciphered, const QString& method);

private:
    struct TLoadedPlugin;
    // A verdict of TestPlugin, valid while the file keeps its size and modification time.
    struct TTestVerdict {
        qint64 Size = 0;
        qint64 ModifiedMs = 0;
        bool Passed = false;
    };

    TLoadedPlugin& Load(const QString& method);
    QByteArray CallPlugin(const QByteArray& data, const QByteArray& key, const QString& method, bool encrypt);

    QString FFolder;
    std::map<QString, std::unique_ptr<TLoadedPlugin>> FLoaded; // by lower-case method name
    mutable std::map<QString, TTestVerdict> FVerdicts;         // by file path
};

} // namespace kv
