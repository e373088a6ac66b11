/*
 * Connects the logon and enrolment windows to the biometric manager interface. Each call builds a
 * fresh TBiolanInterface from the global options through InterfaceFor. Errors are shown over the
 * parent, and the parent's window is the owner once it has been created. For the program's own
 * module, a waiting window stays up for the length of the manager call. Enrolment runs the name
 * dialog first, derives the password from the new key, and returns the password only when
 * registration succeeded.
 */
#include "gui/dialogs/BiometricLogon.h"

#include "core/plugins/QxInterfaceForBiolan.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/Language.h"
#include "core/util/SecureMemory.h"
#include "gui/dialogs/AddBiometricUserDialog.h"
#include "gui/widgets/QXDialogs.h"
#include "platform/Platform.h"

#include <QUrl>
#include <QWidget>

#include <memory>
#include <QWidget>

namespace kv {
namespace {

const QString kSection = QStringLiteral("Biometric");

TBiolanInterface InterfaceFor(const TGlobalOptions& global, QWidget* parent) {
    TBiometricPort port;
    port.ShowError = [parent](const QString& text) { QXDialogs::Error(text, parent); };
    // Only a window that exists already has an id; asking for one would create it.
    QWidget* window = parent ? parent->window() : nullptr;
    if (window && window->testAttribute(Qt::WA_WState_Created))
        port.OwnerWindow = quint64(window->winId());
    return TBiolanInterface(BiometricModulePath(global), port);
}

// The program's own fingerprint module has no window of its own: while it waits for a finger,
// a waiting window says what to do. A vendor's manager shows its own scan window.
std::unique_ptr<QXDialogs::TWaitWindow> ScanHint(const TGlobalOptions& global, QWidget* parent) {
    // A hint is shown only when the fingerprint service is in use and no module is named.
    // Otherwise the result is null and nothing appears.
    if (!global.UseFingerprintService || !global.BiometricModule.isEmpty())
        return nullptr;
    return QXDialogs::ShowWait(TBiolanInterface::ScanWindowCaption(), parent);
}

} // namespace

bool BiometricManagerInstalled(const TGlobalOptions& global) {
    return InterfaceFor(global, nullptr).IsBiometricManagerInstalled();
}

bool OfferBiometricManager(const TGlobalOptions& global, TPlatform* platform, QWidget* parent) {
    if (InterfaceFor(global, parent).IsBiometricManagerInstalled())
        return true;
    if (QXDialogs::WarningQuestion(GetText(kSection, QStringLiteral("msgDownloadBiolanManager")), parent) && platform)
        platform->OpenUrl(QUrl(GetText(kSection, QStringLiteral("strDownloadLibURL"))));
    return false;
}

QByteArray IdentifyBiometricPassword(const TGlobalOptions& global, QWidget* parent) {
    const TBiolanInterface manager = InterfaceFor(global, parent);
    // Held until the function returns, so the hint stays up while IdentifyBiometricUser blocks.
    std::unique_ptr<QXDialogs::TWaitWindow> hint = ScanHint(global, parent);
    return manager.IdentifyBiometricUser();
}

std::optional<QByteArray> EnrolBiometricPassword(const TGlobalOptions& global, QWidget* parent) {
    std::optional<TBiometricEnrolment> enrolment = EnrolBiometricUser(parent);
    if (!enrolment)
        return std::nullopt;
    // Wipes the key on every path out of this function, including after registration.
    TWipeOnExit wipeKey(enrolment->Key);
    QByteArray password = DeriveBiometricPassword(enrolment->Key);
    if (password.isEmpty())
        return std::nullopt;
    const TBiolanInterface manager = InterfaceFor(global, parent);
    std::unique_ptr<QXDialogs::TWaitWindow> hint = ScanHint(global, parent);
    const bool registered = manager.RegisterBiometricUser(enrolment->FirstName, enrolment->Surname, enrolment->Key);
    // The hint goes as soon as the manager returns, before the result is acted on.
    hint.reset();
    if (!registered) {
        WipeBytes(password);
        return std::nullopt;
    }
    return password;
}

std::function<std::optional<QByteArray>(QWidget*)> BiometricRegistration(const TGlobalOptions& global) {
    // An empty std::function tells the wizard that no registration is offered.
    if (!BiometricManagerInstalled(global))
        return {};
    return [&global](QWidget* parent) { return EnrolBiometricPassword(global, parent); };
}

QByteArray PromptedPassword(bool biometricPressed, const QString& typed, const TGlobalOptions& global,
                            QWidget* parent) {
    if (biometricPressed)
        return IdentifyBiometricPassword(global, parent);
    // The typed text passes through as UTF-8 with no check, so an empty field gives an empty
    // password.
    return typed.toUtf8();
}

} // namespace kv
