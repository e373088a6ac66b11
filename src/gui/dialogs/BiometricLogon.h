#pragma once

#include <QByteArray>

#include <functional>
#include <optional>

class QWidget;

namespace kv {

class TGlobalOptions;
class TPlatform;

// The biometric manager as the program's windows use it: the module named by the global
// options, error boxes over `parent`, whose window owns the manager's windows. Every call
// blocks while the manager's window is open.

// True when the manager's module can be loaded; shows nothing.
bool BiometricManagerInstalled(const TGlobalOptions& global);

// True when the manager is there. Otherwise asks "msgDownloadBiolanManager" (yes/no, warning
// icon) and on yes opens "strDownloadLibURL"; false.
bool OfferBiometricManager(const TGlobalOptions& global, TPlatform* platform, QWidget* parent);

// Identification: the master password the manager's key gives, empty when it failed (the
// reason was shown). The caller wipes it.
QByteArray IdentifyBiometricPassword(const TGlobalOptions& global, QWidget* parent);

// Enrolment: the registration dialog, a new key, its password, AddUser. The new master password
// only when the manager registered the user; nothing when cancelled or refused. The caller
// wipes it.
std::optional<QByteArray> EnrolBiometricPassword(const TGlobalOptions& global, QWidget* parent);

// The new-account wizard's registration hook: EnrolBiometricPassword over the same options,
// or an empty function while no manager is installed.
std::function<std::optional<QByteArray>(QWidget*)> BiometricRegistration(const TGlobalOptions& global);

// The master password a prompt's answer stands for: with the biometric button pressed the
// password of an identification, else the typed text. The caller wipes it.
QByteArray PromptedPassword(bool biometricPressed, const QString& typed, const TGlobalOptions& global, QWidget* parent);

} // namespace kv
