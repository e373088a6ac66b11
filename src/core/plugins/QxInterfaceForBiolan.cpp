/*
 * Talks to a biometric manager module loaded from a path, and turns the key it returns into a
 * password. Each call loads the module anew through TLoadedLibrary, looks up the functions it
 * needs, and reports failures through the port's ShowError with "Biometric" texts.
 * DeriveBiometricPassword parses a braced GUID key and mixes CRC texts of its parts by repeated
 * XOR. NewBiometricKey produces keys in exactly the form that ParseGuid accepts.
 */
#include "core/plugins/QxInterfaceForBiolan.h"

#include "core/settings/GlobalOptions.h"
#include "core/settings/Language.h"
#include "core/storage/Crc32.h"
#include "core/util/ResourceFolder.h"
#include "core/util/LoadedLibrary.h"
#include "core/util/SecureMemory.h"

#include "KorvaneBiometricManager.h"

#include <QFile>
#include <QUuid>

#include <array>
#include <cstring>

#include <sodium.h>

namespace kv {
namespace {

const QString kSection = QStringLiteral("Biometric");

// A GUID text "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" split into its four parts: a 32-bit
// number, two 16-bit numbers and 8 bytes (the last two groups, in text order).
struct TGuidParts {
    quint32 D1 = 0;
    quint16 D2 = 0;
    quint16 D3 = 0;
    std::array<unsigned char, 8> D4{};
};

// Returns -1 for any character that is not a hexadecimal digit, in either case.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads `digits` hexadecimal digits at `pos`; false when one is not a digit.
bool ReadHex(const QByteArray& text, int pos, int digits, quint32& value) {
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const int digit = HexDigit(text[pos + i]);
        if (digit < 0)
            return false;
        // Each digit shifts in four bits: "1A" gives 0x1 then 0x1A, which is 26.
        value = value << 4 | quint32(digit);
    }
    return true;
}

// For "{12345678-9ABC-DEF0-1122-334455667788}", D1 is 0x12345678, D2 is 0x9ABC, D3 is 0xDEF0, and
// D4 is the bytes 11 22 33 44 55 66 77 88.
bool ParseGuid(const QByteArray& key, TGuidParts& parts) {
    // The length and the five fixed characters are checked first, so ReadHex never reads past the
    // 38 bytes.
    if (key.size() != 38 || key[0] != '{' || key[37] != '}' || key[9] != '-' || key[14] != '-' || key[19] != '-' ||
        key[24] != '-')
        return false;
    quint32 value = 0;
    if (!ReadHex(key, 1, 8, parts.D1))
        return false;
    if (!ReadHex(key, 10, 4, value))
        return false;
    parts.D2 = quint16(value);
    if (!ReadHex(key, 15, 4, value))
        return false;
    parts.D3 = quint16(value);
    // Bytes 0 and 1 of the 8 come from the fourth group, bytes 2 to 7 from the fifth.
    static constexpr int kBytePositions[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(key, kBytePositions[i], 2, value))
            return false;
        parts.D4[std::size_t(i)] = static_cast<unsigned char>(value);
    }
    return true;
}

// `data` XOR `pad`, byte by byte, the pad repeated as needed.
QByteArray XorRepeated(const QByteArray& data, const QByteArray& pad) {
    QByteArray out(data.size(), '\0');
    for (qsizetype i = 0; i < data.size(); ++i)
        out[i] = char(data[i] ^ pad[i % pad.size()]);
    return out;
}

QByteArray CrcText(const QByteArray& data) {
    return CheckValueText(Crc32(data));
}

QString ManagerMessage(TKvGetErrorMessage getErrorMessage, int32_t code) {
    char buffer[KV_BIOMETRIC_MESSAGE_BUFFER] = {};
    getErrorMessage(code, buffer, sizeof buffer);
    // The last byte is forced to NUL, so fromUtf8 always stops inside the buffer.
    buffer[sizeof buffer - 1] = '\0'; // a module that forgot the terminator
    return QString::fromUtf8(buffer);
}

} // namespace

QByteArray DeriveBiometricPassword(const QByteArray& key) {
    TGuidParts parts;
    // A key not in the braced GUID form yields an empty password.
    if (!ParseGuid(key, parts))
        return {};
    // The three numbers count as their unsigned decimal texts.
    const QByteArray t1 = CrcText(QByteArray::number(parts.D1));
    const QByteArray t2 = CrcText(QByteArray::number(parts.D2));
    const QByteArray t3 = CrcText(QByteArray::number(parts.D3));
    // a is the CRC text of D1 followed by the eight raw D4 bytes, and b is the CRC texts of D2 and
    // D3 joined.
    QByteArray a = t1 + QByteArray(reinterpret_cast<const char*>(parts.D4.data()), 8);
    QByteArray b = t2 + t3;
    QByteArray x1 = XorRepeated(a, b);
    QByteArray p1 = CrcText(x1);
    // The second round XORs b + p1 with b again, and the password is the two CRC texts p1 and p2
    // joined.
    QByteArray bp1 = b + p1;
    QByteArray x2 = XorRepeated(bp1, b);
    QByteArray p2 = CrcText(x2);
    QByteArray password = p1 + p2;
    // Every intermediate is wiped before returning, and sodium_memzero clears the parsed parts.
    for (QByteArray* secret : {&a, &b, &x1, &p1, &bp1, &x2, &p2})
        WipeBytes(*secret);
    sodium_memzero(&parts, sizeof parts);
    return password;
}

QByteArray NewBiometricKey() {
    // Braces and upper case give 38 characters in the form that ParseGuid accepts.
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toLatin1();
}

int RandomBiometricUserNumber() {
    // randombytes_uniform returns a value below its bound, so the result lies from
    // kBiometricMinUserNumber to kBiometricMaxUserNumber, inclusive.
    return kBiometricMinUserNumber +
           int(randombytes_uniform(std::uint32_t(kBiometricMaxUserNumber - kBiometricMinUserNumber + 1)));
}

QString BiometricModulePath(const TGlobalOptions& global) {
    // A configured module path wins; otherwise the plug-in folder is used when the service option
    // is on, and the bare module name is used last.
    if (!global.BiometricModule.isEmpty())
        return global.BiometricModule;
    if (global.UseFingerprintService)
        return global.Folders().BiometricPluginFolder() + QLatin1String(kBiometricModuleName);
    return QLatin1String(kBiometricModuleName);
}

TBiolanInterface::TBiolanInterface(QString modulePath, TBiometricPort port)
    : FModulePath(std::move(modulePath)), FPort(std::move(port)) {}

QString TBiolanInterface::ScanWindowCaption() {
    return GetText(kSection, QStringLiteral("strScanWindowCaption"));
}

void TBiolanInterface::ShowError(const QString& key, const QString& argument) const {
    if (!FPort.ShowError)
        return;
    QString text = GetText(kSection, key);
    if (!argument.isNull())
        text = text.arg(argument);
    FPort.ShowError(text);
}

bool TBiolanInterface::IsBiometricManagerInstalled() const {
    // The module is loaded only for the test and released again when the temporary object ends.
    return TLoadedLibrary(FModulePath).IsLoaded();
}

QString TBiolanInterface::Unavailability() const {
    const TLoadedLibrary module(FModulePath);
    if (!module.IsLoaded())
        return GetText(kSection, QStringLiteral("msgBiolanManagerNotInstalled"));
    const auto availability = module.Export<TKvGetAvailability>("GetAvailability");
    // A module without GetAvailability is treated as available.
    if (!availability)
        return QString();
    char buffer[KV_BIOMETRIC_MESSAGE_BUFFER] = {};
    const int32_t code = availability(buffer, sizeof buffer);
    buffer[sizeof buffer - 1] = '\0';
    // Code 0 means available. A nonzero code with an empty message gives the generic unknown-error
    // text.
    if (code == 0)
        return QString();
    const QString text = QString::fromUtf8(buffer);
    return text.isEmpty() ? GetText(kSection, QStringLiteral("msgUnknownError")) : text;
}

bool TBiolanInterface::RegisterBiometricUser(const QString& firstName, const QString& surname,
                                             const QByteArray& key) const {
    try {
        const TLoadedLibrary module(FModulePath);
        if (!module.IsLoaded()) {
            ShowError(QStringLiteral("msgBiolanManagerNotInstalled"));
            return false;
        }
        const auto addUser = module.Export<TKvAddUser>("AddUser");
        const auto getErrorMessage = module.Export<TKvGetErrorMessage>("GetErrorMessage");
        if (!addUser || !getErrorMessage) {
            ShowError(QStringLiteral("msgUnknownError"));
            return false;
        }
        const QByteArray first = firstName.toUtf8();
        const QByteArray last = surname.toUtf8();
        // The full name is the first name, a space, then the surname: "Ann" and "Lee" give "Ann
        // Lee".
        const QByteArray full = first + ' ' + last;
        QByteArray keyText = key;
        // The copy of the key passed to AddUser is guarded by TWipeOnExit on every return path.
        TWipeOnExit wipeKey(keyText);
        const int32_t result = addUser(kBiometricApplicationId, full.constData(), last.constData(), first.constData(),
                                       RandomBiometricUserNumber(), keyText.constData(), FPort.OwnerWindow);
        if (result != 0) {
            ShowError(QStringLiteral("msgErrorWithErrorCode"), ManagerMessage(getErrorMessage, result));
            return false;
        }
        return true;
    } catch (...) {
        ShowError(QStringLiteral("strUnknownError"));
        return false;
    }
}

QByteArray TBiolanInterface::IdentifyBiometricUser() const {
    try {
        const TLoadedLibrary module(FModulePath);
        if (!module.IsLoaded()) {
            ShowError(QStringLiteral("msgBiolanManagerNotInstalled"));
            return {};
        }
        const auto identify = module.Export<TKvIdentify>("Identify");
        const auto getErrorMessage = module.Export<TKvGetErrorMessage>("GetErrorMessage");
        if (!identify || !getErrorMessage) {
            ShowError(QStringLiteral("msgUnknownError"));
            return {};
        }
        const QByteArray caption = ScanWindowCaption().toUtf8();
        // The extra byte beyond the size given to Identify keeps the buffer NUL-terminated.
        char buffer[KV_BIOMETRIC_KEY_BUFFER + 1] = {};
        int32_t userNumber = 0;
        const int32_t result = identify(kBiometricApplicationId, caption.constData(), FPort.OwnerWindow, 0, &userNumber,
                                        buffer, KV_BIOMETRIC_KEY_BUFFER);
        if (result != 0) {
            // On failure the buffer is cleared before anything else is done with it.
            sodium_memzero(buffer, sizeof buffer);
            // Only the not-registered code gets its own text; other codes show the module's own
            // message.
            if (result == KV_BIOMETRIC_NOT_REGISTERED)
                ShowError(QStringLiteral("strErrorNotRegistered"));
            else if (FPort.ShowError)
                FPort.ShowError(ManagerMessage(getErrorMessage, result));
            return {};
        }
        // The key is the first 38 bytes, whatever the module left behind them.
        QByteArray key(buffer, qsizetype(strnlen(buffer, 38)));
        sodium_memzero(buffer, sizeof buffer);
        // The key text is wiped once derived, so only the password leaves this method.
        QByteArray password = DeriveBiometricPassword(key);
        WipeBytes(key);
        return password;
    } catch (...) {
        ShowError(QStringLiteral("strUnknownError"));
        return {};
    }
}

} // namespace kv
