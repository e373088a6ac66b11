#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace kv {

class TGlobalOptions;

// The biometric manager module, loaded by this name through the system's library search path
// (a vendor's manager installed system-wide), or from the program's own plug-in folder when the
// user turned on the fingerprint service module.
inline constexpr char kBiometricModuleName[] = "libManagerSDK.so";

// The identifier that names this program's users inside the manager, for enrolment and
// identification alike.
inline constexpr char kBiometricApplicationId[] = "{6A3F0C52-8B1D-4E97-A2C4-51D7E09B3F86}";

// The lowest and highest user number handed to the manager at enrolment.
inline constexpr int kBiometricMinUserNumber = 1;
inline constexpr int kBiometricMaxUserNumber = 700000;

// The master password of a biometric account: 16 upper-case hexadecimal digits derived from the
// user's key (a GUID text of exactly 38 characters with braces). Empty for any other key.
QByteArray DeriveBiometricPassword(const QByteArray& key);

// A fresh user key: a random GUID in text form with braces (38 characters).
QByteArray NewBiometricKey();

// A random user number from kBiometricMinUserNumber to kBiometricMaxUserNumber.
int RandomBiometricUserNumber();

// The module the program loads: `global.BiometricModule` when it names one, else the fingerprint
// service module of the plug-in folder when `global.UseFingerprintService` is on, else the bare
// module name for the system's library search path.
QString BiometricModulePath(const TGlobalOptions& global);

// What the interface needs from a window: where its error boxes go and the window the
// manager's own windows belong to.
struct TBiometricPort {
    std::function<void(const QString& text)> ShowError; // may be empty: no message
    quint64 OwnerWindow = 0;                            // X11 window id, 0 for none
};

// The calls into the biometric manager module. Each call loads the module and unloads it again,
// runs on the calling (GUI) thread and blocks while the manager's window is open. Failures are
// shown through the port with the texts of section "Biometric"; keys and passwords that passed
// through are wiped.
class TBiolanInterface {
public:
    TBiolanInterface(QString modulePath, TBiometricPort port);

    // True when the module can be loaded (it is unloaded again at once).
    bool IsBiometricManagerInstalled() const;

    // Why the manager cannot work now, shown nowhere: the "not installed" text when the module
    // cannot be loaded, the module's own text when it reports that its reader or services are
    // missing; empty when it can work (or cannot tell).
    QString Unavailability() const;

    // Registers the user with the manager under a random user number; true when AddUser
    // succeeded.
    bool RegisterBiometricUser(const QString& firstName, const QString& surname, const QByteArray& key) const;

    // Scans a finger and derives the master password from the key the manager hands back;
    // empty when anything failed (the reason was shown) or the key is not a valid one (no
    // message). The caller wipes the result.
    QByteArray IdentifyBiometricUser() const;

    // The caption of the manager's scan window.
    static QString ScanWindowCaption();

private:
    void ShowError(const QString& key, const QString& argument = QString()) const;

    QString FModulePath;
    TBiometricPort FPort;
};

} // namespace kv
