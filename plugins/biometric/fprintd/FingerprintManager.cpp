// A biometric manager module for Linux desktops: the finger is checked by fprintd
// (net.reactivated.Fprint on the system bus), the user's key is kept in the desktop's keyring
// through the Secret Service (org.freedesktop.secrets on the session bus).
//
// The keyring item is readable by every program of the user while the keyring is unlocked, so
// this is a convenience of the same strength as automatic log-on, not a second factor.
//
// Calls run on the caller's thread and need a running QCoreApplication; the module stays loaded
// once loaded (linked with -z nodelete), because Qt D-Bus keeps a thread and static state.

#include "KorvaneBiometricManager.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QEventLoop>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <cstdio>
#include <cstring>

#include <pwd.h>
#include <unistd.h>

// extern "C" keeps the names unmangled so dlsym finds AddUser, Identify, GetErrorMessage and
// GetAvailability by those exact names, and default visibility exports them even when the library
// is built with hidden symbols.
#define KV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The module's error codes (GetErrorMessage explains each).
enum TFingerprintError : int32_t {
    // Zero is the interface's success value; the other codes are small positive numbers, so they
    // cannot collide with KV_BIOMETRIC_NOT_REGISTERED (-1007), which Read and Identify pass
    // through unchanged.
    feNone = 0,
    feNoFingerprintService = 1,
    feNoReader = 2,
    feNoEnrolledFinger = 3,
    feNoMatch = 4,
    feTimeout = 5,
    feNoSecretService = 6,
    feKeyringLocked = 7,
    feReaderBusy = 8,
    feReaderFailed = 9,
    feKeyringFailed = 10,
    feBadArguments = 11,
    feNoApplication = 12,
};

// Bus name and interfaces of fprintd on the system bus; the Secret Service names below are used on
// the session bus.
const QString kFprint = QStringLiteral("net.reactivated.Fprint");
const QString kFprintManager = QStringLiteral("net.reactivated.Fprint.Manager");
const QString kFprintDevice = QStringLiteral("net.reactivated.Fprint.Device");
const QString kSecrets = QStringLiteral("org.freedesktop.secrets");
const QString kSecretsPath = QStringLiteral("/org/freedesktop/secrets");
const QString kSecretService = QStringLiteral("org.freedesktop.Secret.Service");
const QString kSecretCollection = QStringLiteral("org.freedesktop.Secret.Collection");
const QString kSecretItem = QStringLiteral("org.freedesktop.Secret.Item");
const QString kSecretSession = QStringLiteral("org.freedesktop.Secret.Session");

// How long one verification may wait for a finger.
constexpr int kVerifyTimeoutMs = 30000;
// How long one D-Bus call may take.
constexpr int kCallTimeoutMs = 10000;

// explicit_bzero overwrites the bytes in place and, unlike a plain memset, is not dropped as a
// dead store before clear() releases the buffer; the empty check skips data() on an array that
// holds nothing.
void Wipe(QByteArray& secret) {
    if (!secret.isEmpty())
        explicit_bzero(secret.data(), std::size_t(secret.size()));
    secret.clear();
}

} // namespace

// A secret as the Secret Service passes it: (oayays).
struct TKvSecret {
    // Session is the path OpenSession returned, Parameters stays empty because the session uses
    // the "plain" algorithm, and Value carries the raw key bytes.
    QDBusObjectPath Session;
    QByteArray Parameters;
    QByteArray Value;
    QString ContentType;
};
// Lets QVariant::fromValue wrap a TKvSecret so it can be passed as a call argument; the two
// operators below do the actual marshalling.
Q_DECLARE_METATYPE(TKvSecret)

QDBusArgument& operator<<(QDBusArgument& argument, const TKvSecret& secret) {
    // The field order must follow the (oayays) signature: object path, byte array, byte array,
    // string; swapping two fields breaks both CreateItem and GetSecret.
    argument.beginStructure();
    argument << secret.Session << secret.Parameters << secret.Value << secret.ContentType;
    argument.endStructure();
    return argument;
}

// Reads the fields in the same order the writer above puts them in.
const QDBusArgument& operator>>(const QDBusArgument& argument, TKvSecret& secret) {
    argument.beginStructure();
    argument >> secret.Session >> secret.Parameters >> secret.Value >> secret.ContentType;
    argument.endStructure();
    return argument;
}

using TKvAttributes = QMap<QString, QString>;
// Declared so the attribute map can travel inside a QVariant and be marshalled as a{ss} for
// SearchItems and the Attributes property.
Q_DECLARE_METATYPE(TKvAttributes)

namespace {

// The function-local static is initialised exactly once, even if several threads call here first,
// so each export can call this cheaply; it must run before any call marshals these types.
void RegisterTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<TKvSecret>();
        qDBusRegisterMetaType<TKvAttributes>();
        // Needed for the ao arguments of Unlock and for the object path lists that SearchItems and
        // Unlock return.
        qDBusRegisterMetaType<QList<QDBusObjectPath>>();
        return true;
    }();
    (void)registered;
}

// Waits for the reply for at most kCallTimeoutMs without running the caller's event loop; a
// timeout or a missing connection comes back as an error message, not as an exception.
QDBusMessage Call(QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QList<QVariant>& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, kCallTimeoutMs);
}

// Anything other than a method reply counts as failure, including the error messages Qt builds
// itself for timeouts or a dead connection.
bool IsError(const QDBusMessage& reply) {
    return reply.type() != QDBusMessage::ReplyMessage;
}

// These names mean nobody owns the bus name or the bus itself is unreachable, so callers report
// "service not running" instead of "the service reported an error".
bool ServiceMissing(const QDBusMessage& reply) {
    const QString name = reply.errorName();
    return name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
           name == QLatin1String("org.freedesktop.DBus.Error.NoServer") ||
           name == QLatin1String("org.freedesktop.DBus.Error.Disconnected");
}

// Falls back to the decimal uid (for example "1000") when there is no passwd entry.
QString UserName() {
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name) : QString::number(getuid());
}

// The keyring item's attributes: the program's application identifier and the user.
TKvAttributes ItemAttributes(const char* applicationId) {
    // SearchItems matches every attribute, so Identify finds only the item that AddUser stored for
    // the same application identifier and the same user name.
    TKvAttributes attributes;
    attributes.insert(QStringLiteral("xdg:schema"), QStringLiteral("org.korvane.BiometricKey"));
    attributes.insert(QStringLiteral("application-id"), QString::fromUtf8(applicationId));
    attributes.insert(QStringLiteral("user"), UserName());
    return attributes;
}

// Waits for the device's VerifyStatus signal until a result is final.
class TVerifyWaiter : public QObject {
    Q_OBJECT
public:
    // Result holds the latest status string, including intermediate ones; Done becomes true only
    // on a final status.
    QString Result;
    bool Done = false;
    QEventLoop Loop;

public Q_SLOTS:
    // Connected to fprintd's VerifyStatus(s result, b done); a status that is not final only
    // overwrites Result and leaves the loop running, while a final one ends Loop.exec in Verify.
    void Status(const QString& result, bool done) {
        Result = result;
        if (done) {
            Done = true;
            Loop.quit();
        }
    }
};

// The default reader, claimed for the current user; released with the object.
class TClaimedReader {
public:
    // Runs GetDefaultDevice and then Claim; each failure sets FError and returns early with
    // FClaimed still false, so the destructor never releases a device this object did not claim.
    explicit TClaimedReader(QDBusConnection& bus) : FBus(bus) {
        if (!FBus.isConnected()) {
            FError = feNoFingerprintService;
            return;
        }
        const QDBusMessage device = Call(FBus, kFprint, QStringLiteral("/net/reactivated/Fprint/Manager"),
                                         kFprintManager, QStringLiteral("GetDefaultDevice"));
        // A missing fprintd becomes feNoFingerprintService, NoSuchDevice becomes feNoReader, and
        // every other error becomes feReaderFailed.
        if (IsError(device)) {
            FError = ServiceMissing(device) ? feNoFingerprintService
                     : device.errorName() == QLatin1String("net.reactivated.Fprint.Error.NoSuchDevice")
                         ? feNoReader
                         : feReaderFailed;
            return;
        }
        FPath = device.arguments().value(0).value<QDBusObjectPath>().path();
        // Claim takes a user name; an empty string asks fprintd to claim the device for the user
        // who owns the calling process.
        const QDBusMessage claim = Call(FBus, kFprint, FPath, kFprintDevice, QStringLiteral("Claim"), {QString()});
        if (IsError(claim)) {
            FError = claim.errorName() == QLatin1String("net.reactivated.Fprint.Error.AlreadyInUse") ? feReaderBusy
                                                                                                     : feReaderFailed;
            return;
        }
        FClaimed = true;
    }
    // Releasing in the destructor covers every early return of Verify, so the reader is not left
    // claimed for other programs.
    ~TClaimedReader() {
        if (FClaimed)
            Call(FBus, kFprint, FPath, kFprintDevice, QStringLiteral("Release"));
    }
    // Copying is forbidden so that one claim cannot be released twice.
    TClaimedReader(const TClaimedReader&) = delete;
    TClaimedReader& operator=(const TClaimedReader&) = delete;

    int32_t Error() const { return FError; }

    // Whether the user has enrolled at least one finger.
    int32_t CheckEnrolled() {
        // An empty user name again means the claiming user; both the NoEnrolledPrints error and an
        // empty finger list are reported as feNoEnrolledFinger.
        const QDBusMessage fingers =
            Call(FBus, kFprint, FPath, kFprintDevice, QStringLiteral("ListEnrolledFingers"), {QString()});
        if (IsError(fingers))
            return fingers.errorName() == QLatin1String("net.reactivated.Fprint.Error.NoEnrolledPrints")
                       ? feNoEnrolledFinger
                       : feReaderFailed;
        return fingers.arguments().value(0).toStringList().isEmpty() ? feNoEnrolledFinger : feNone;
    }

    // One verification of any enrolled finger.
    int32_t Verify() {
        if (const int32_t enrolled = CheckEnrolled(); enrolled != feNone)
            return enrolled;
        TVerifyWaiter waiter;
        // The subscription is made before VerifyStart so that no status sent right after the start
        // is lost; the slot runs when the event loop delivers the signal.
        FBus.connect(kFprint, FPath, kFprintDevice, QStringLiteral("VerifyStatus"), &waiter,
                     SLOT(Status(QString, bool)));
        const QDBusMessage start =
            Call(FBus, kFprint, FPath, kFprintDevice, QStringLiteral("VerifyStart"), {QStringLiteral("any")});
        if (IsError(start)) {
            FBus.disconnect(kFprint, FPath, kFprintDevice, QStringLiteral("VerifyStatus"), &waiter,
                            SLOT(Status(QString, bool)));
            return start.errorName() == QLatin1String("net.reactivated.Fprint.Error.NoEnrolledPrints")
                       ? feNoEnrolledFinger
                       : feReaderFailed;
        }
        // The timer is parented to the loop's lifetime, so if a final status ends the wait first,
        // the pending timer is discarded together with the waiter.
        QTimer::singleShot(kVerifyTimeoutMs, &waiter.Loop, &QEventLoop::quit);
        // exec runs only if no final status has arrived yet, because quit() called before exec
        // does not end a later exec.
        if (!waiter.Done)
            waiter.Loop.exec();
        // VerifyStop is sent after a match, a mismatch or a timeout alike, so the device leaves
        // verification before the destructor releases it.
        Call(FBus, kFprint, FPath, kFprintDevice, QStringLiteral("VerifyStop"));
        FBus.disconnect(kFprint, FPath, kFprintDevice, QStringLiteral("VerifyStatus"), &waiter,
                        SLOT(Status(QString, bool)));
        // Done still false means only the 30 s timer ended the loop; a final status other than the
        // three named below maps to feReaderFailed.
        if (!waiter.Done)
            return feTimeout;
        if (waiter.Result == QLatin1String("verify-match"))
            return feNone;
        if (waiter.Result == QLatin1String("verify-no-match"))
            return feNoMatch;
        if (waiter.Result == QLatin1String("verify-disconnected"))
            return feNoReader;
        return feReaderFailed;
    }

private:
    // A reference to the caller's connection; in VerifyAnyFinger the connection is declared before
    // the reader, so it is destroyed after the reader's Release call.
    QDBusConnection& FBus;
    QString FPath;
    bool FClaimed = false;
    int32_t FError = feNone;
};

// A plain-text session with the Secret Service (the bus is private to this user's session);
// closed with the object.
class TSecretSession {
public:
    // OpenSession takes the algorithm name and an input variant (an empty string for "plain"); its
    // reply is (output variant, session path), so the path is argument 1.
    explicit TSecretSession(QDBusConnection& bus) : FBus(bus) {
        if (!FBus.isConnected()) {
            FError = feNoSecretService;
            return;
        }
        const QDBusMessage reply = Call(FBus, kSecrets, kSecretsPath, kSecretService, QStringLiteral("OpenSession"),
                                        {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
        if (IsError(reply)) {
            FError = ServiceMissing(reply) ? feNoSecretService : feKeyringFailed;
            return;
        }
        // The path stays empty when OpenSession failed, and the destructor relies on that to skip
        // Close.
        FPath = reply.arguments().value(1).value<QDBusObjectPath>();
    }
    ~TSecretSession() {
        // Closes only a session that was actually opened.
        if (!FPath.path().isEmpty())
            Call(FBus, kSecrets, FPath.path(), kSecretSession, QStringLiteral("Close"));
    }
    TSecretSession(const TSecretSession&) = delete;
    TSecretSession& operator=(const TSecretSession&) = delete;

    int32_t Error() const { return FError; }

    // Stores `key` as the item of `attributes` in the default collection, replacing an older one.
    int32_t Store(const TKvAttributes& attributes, const QString& label, const QByteArray& key) {
        // ReadAlias returns "/" when no default collection exists, which this method treats like a
        // locked keyring.
        const QDBusMessage alias = Call(FBus, kSecrets, kSecretsPath, kSecretService, QStringLiteral("ReadAlias"),
                                        {QStringLiteral("default")});
        if (IsError(alias))
            return feKeyringFailed;
        const QString collection = alias.arguments().value(0).value<QDBusObjectPath>().path();
        if (collection.isEmpty() || collection == QLatin1String("/"))
            return feKeyringLocked;
        // The collection is unlocked only if that needs no password; otherwise the method reports
        // feKeyringLocked and no password dialog is shown.
        if (!UnlockedWithoutPrompt({QDBusObjectPath(collection)}))
            return feKeyringLocked;
        QVariantMap properties;
        properties.insert(QStringLiteral("org.freedesktop.Secret.Item.Label"), label);
        properties.insert(QStringLiteral("org.freedesktop.Secret.Item.Attributes"), QVariant::fromValue(attributes));
        // Parameters stay empty for a plain session; the session path tells the service how to
        // read Value.
        TKvSecret secret{FPath, QByteArray(), key, QStringLiteral("text/plain")};
        // The final true asks the service to replace an existing item with the same attributes, so
        // registering again overwrites the old key instead of adding a second item.
        const QDBusMessage created = Call(FBus, kSecrets, collection, kSecretCollection, QStringLiteral("CreateItem"),
                                          {properties, QVariant::fromValue(secret), true});
        Wipe(secret.Value);
        if (IsError(created))
            return created.errorName() == QLatin1String("org.freedesktop.Secret.Error.IsLocked") ? feKeyringLocked
                                                                                                 : feKeyringFailed;
        // CreateItem replies (item, prompt); a prompt path other than "/" means the service wants
        // user interaction, which this module does not start, so it reports feKeyringLocked.
        const QString prompt = created.arguments().value(1).value<QDBusObjectPath>().path();
        return prompt.isEmpty() || prompt == QLatin1String("/") ? feNone : feKeyringLocked;
    }

    // The key of the item of `attributes`; KV_BIOMETRIC_NOT_REGISTERED when there is none.
    int32_t Read(const TKvAttributes& attributes, QByteArray& key) {
        // The reply has two lists: matching items that are unlocked now (argument 0) and matching
        // items that are locked (argument 1).
        const QDBusMessage found = Call(FBus, kSecrets, kSecretsPath, kSecretService, QStringLiteral("SearchItems"),
                                        {QVariant::fromValue(attributes)});
        if (IsError(found))
            return feKeyringFailed;
        QList<QDBusObjectPath> unlocked = Paths(found.arguments().value(0));
        const QList<QDBusObjectPath> locked = Paths(found.arguments().value(1));
        // The locked items are used only when there is no unlocked match, and only after they
        // could be unlocked without a prompt.
        if (unlocked.isEmpty() && !locked.isEmpty()) {
            if (!UnlockedWithoutPrompt(locked))
                return feKeyringLocked;
            unlocked = locked;
        }
        // No match in either list means AddUser never stored a key for this application and user.
        if (unlocked.isEmpty())
            return KV_BIOMETRIC_NOT_REGISTERED;
        // When several items match, the first one is read; GetSecret takes the session path so the
        // secret comes back in the plain format.
        const QDBusMessage reply = Call(FBus, kSecrets, unlocked.first().path(), kSecretItem,
                                        QStringLiteral("GetSecret"), {QVariant::fromValue(FPath)});
        if (IsError(reply))
            return reply.errorName() == QLatin1String("org.freedesktop.Secret.Error.IsLocked") ? feKeyringLocked
                                                                                               : feKeyringFailed;
        TKvSecret secret;
        // The struct arrives as a QDBusArgument, not already demarshalled, and the operator>>
        // above unpacks it.
        reply.arguments().value(0).value<QDBusArgument>() >> secret;
        key = secret.Value;
        Wipe(secret.Value);
        return feNone;
    }

private:
    // Depending on how Qt demarshalled the reply, an ao value arrives either as a raw
    // QDBusArgument or as a ready QList; both cases give the same list.
    static QList<QDBusObjectPath> Paths(const QVariant& value) {
        QList<QDBusObjectPath> paths;
        if (value.canConvert<QDBusArgument>())
            value.value<QDBusArgument>() >> paths;
        else
            paths = value.value<QList<QDBusObjectPath>>();
        return paths;
    }

    // Unlocks what needs no password; false when the keyring would ask for one (a prompt).
    bool UnlockedWithoutPrompt(const QList<QDBusObjectPath>& objects) {
        // Unlock returns (unlocked objects, prompt); if it unlocked fewer objects than it was
        // given, the rest would need a prompt, so the answer is false.
        const QDBusMessage reply = Call(FBus, kSecrets, kSecretsPath, kSecretService, QStringLiteral("Unlock"),
                                        {QVariant::fromValue(objects)});
        if (IsError(reply))
            return false;
        return Paths(reply.arguments().value(0)).size() == objects.size();
    }

    QDBusConnection& FBus;
    QDBusObjectPath FPath;
    int32_t FError = feNone;
};

// Qt D-Bus calls and QEventLoop need a QCoreApplication; without one, AddUser, Identify and
// GetAvailability return feNoApplication before any D-Bus call.
bool HasApplication() {
    return QCoreApplication::instance() != nullptr;
}

// One verification of any enrolled finger on the default reader; feNone on a match.
int32_t VerifyAnyFinger() {
    if (!HasApplication())
        return feNoApplication;
    RegisterTypes();
    // fprintd lives on the system bus; the connection object is declared before the reader, which
    // holds a reference to it.
    QDBusConnection system = QDBusConnection::systemBus();
    TClaimedReader reader(system);
    if (reader.Error() != feNone)
        return reader.Error();
    return reader.Verify();
}

} // namespace

KV_EXPORT int32_t AddUser(const char* applicationId, const char* fullName, const char* surname, const char* firstName,
                          int32_t userNumber, const char* key, uint64_t ownerWindow) {
    (void)surname;
    (void)firstName;
    (void)userNumber;
    (void)ownerWindow;
    // The key must be exactly 38 bytes (a braced GUID); a longer or shorter key is rejected rather
    // than truncated, and the other ignored arguments are never read.
    if (!applicationId || !fullName || !key || std::strlen(key) != 38)
        return feBadArguments;
    // The finger first: only a user with an enrolled finger that matches now reaches the key.
    if (const int32_t verified = VerifyAnyFinger(); verified != feNone)
        return verified;
    // The keyring is reached only after the finger matched; the session bus is the one of the
    // desktop session the keyring runs in.
    QDBusConnection session = QDBusConnection::sessionBus();
    TSecretSession secrets(session);
    if (secrets.Error() != feNone)
        return secrets.Error();
    // Copies the 38 characters without their terminator; the copy is wiped after Store whether or
    // not storing succeeded.
    QByteArray value(key, 38);
    const int32_t stored =
        secrets.Store(ItemAttributes(applicationId),
                      QStringLiteral("Korvane fingerprint key (%1)").arg(QString::fromUtf8(fullName)), value);
    Wipe(value);
    return stored;
}

KV_EXPORT int32_t Identify(const char* applicationId, const char* caption, uint64_t ownerWindow, int32_t reserved,
                           int32_t* userNumber, char* keyBuffer, size_t keyBufferSize) {
    (void)caption;
    (void)ownerWindow;
    (void)reserved;
    (void)userNumber;
    // The buffer must hold at least 39 bytes: 38 characters of the key and the zero written at
    // index 38.
    if (!applicationId || !keyBuffer || keyBufferSize < KV_BIOMETRIC_KEY_BUFFER)
        return feBadArguments;
    // The finger first: only a user with an enrolled finger that matches now reaches the key.
    if (const int32_t verified = VerifyAnyFinger(); verified != feNone)
        return verified;
    QDBusConnection session = QDBusConnection::sessionBus();
    TSecretSession secrets(session);
    if (secrets.Error() != feNone)
        return secrets.Error();
    // The key is wiped on every return path below, after a failure as well as after the copy.
    QByteArray key;
    const int32_t read = secrets.Read(ItemAttributes(applicationId), key);
    if (read != feNone) {
        Wipe(key);
        return read;
    }
    // A stored value of any other length is rejected, so at most 38 bytes are ever copied into
    // keyBuffer.
    if (key.size() != 38) {
        Wipe(key);
        return feKeyringFailed;
    }
    // Copies exactly 38 bytes and terminates at index 38, which is inside the buffer because
    // keyBufferSize is at least 39.
    std::memcpy(keyBuffer, key.constData(), 38);
    keyBuffer[38] = '\0';
    Wipe(key);
    return feNone;
}

// Declared here because GetAvailability calls it before its definition below.
KV_EXPORT void GetErrorMessage(int32_t code, char* buffer, size_t bufferSize);

// Whether a reader and a keyring are there now, without touching the reader: 0, else the error
// code, whose text goes into `buffer`.
KV_EXPORT int32_t GetAvailability(char* buffer, size_t bufferSize) {
    // Asks only for the default device and the default collection alias; it neither claims the
    // reader nor checks enrolled fingers or the lock state, and the keyring is checked only after
    // a reader was found, so the first missing piece is the one reported.
    int32_t code = feNone;
    if (!HasApplication()) {
        code = feNoApplication;
    } else {
        RegisterTypes();
        QDBusConnection system = QDBusConnection::systemBus();
        QDBusConnection session = QDBusConnection::sessionBus();
        // A missing bus connection is turned into a NoServer error so that ServiceMissing maps it
        // to the same "service not running" code as an unowned bus name.
        const QDBusMessage device =
            system.isConnected()
                ? Call(system, kFprint, QStringLiteral("/net/reactivated/Fprint/Manager"), kFprintManager,
                       QStringLiteral("GetDefaultDevice"))
                : QDBusMessage::createError(QStringLiteral("org.freedesktop.DBus.Error.NoServer"), QString());
        if (IsError(device)) {
            code = ServiceMissing(device) ? feNoFingerprintService
                   : device.errorName() == QLatin1String("net.reactivated.Fprint.Error.NoSuchDevice") ? feNoReader
                                                                                                      : feReaderFailed;
        } else {
            const QDBusMessage alias =
                session.isConnected()
                    ? Call(session, kSecrets, kSecretsPath, kSecretService, QStringLiteral("ReadAlias"),
                           {QStringLiteral("default")})
                    : QDBusMessage::createError(QStringLiteral("org.freedesktop.DBus.Error.NoServer"), QString());
            // Any successful ReadAlias reply, even "/", counts as available here, unlike in Store.
            if (IsError(alias))
                code = ServiceMissing(alias) ? feNoSecretService : feKeyringFailed;
        }
    }
    // On success the buffer gets an empty string so the caller reads no stale text; on failure
    // GetErrorMessage fills it and itself handles a null or empty buffer.
    if (code != feNone)
        GetErrorMessage(code, buffer, bufferSize);
    else if (buffer && bufferSize > 0)
        buffer[0] = '\0';
    return code;
}

// Writes nothing at all when there is no room, not even a terminating zero.
KV_EXPORT void GetErrorMessage(int32_t code, char* buffer, size_t bufferSize) {
    if (!buffer || bufferSize == 0)
        return;
    const char* text = nullptr;
    switch (code) {
    case feNoFingerprintService:
        text = "The fingerprint service (fprintd) is not running or not installed.";
        break;
    case feNoReader:
        text = "No fingerprint reader was found.";
        break;
    case feNoEnrolledFinger:
        text = "No finger is enrolled for this user. Enrol a finger in the desktop's user settings or with "
               "\"fprintd-enroll\", then try again.";
        break;
    case feNoMatch:
        text = "The finger did not match.";
        break;
    case feTimeout:
        text = "No finger was placed on the reader in time.";
        break;
    case feNoSecretService:
        text = "No keyring (Secret Service) is running in this desktop session.";
        break;
    case feKeyringLocked:
        text = "The keyring is locked. Unlock it (log on to the desktop again) and try again.";
        break;
    case feReaderBusy:
        text = "The fingerprint reader is in use by another program.";
        break;
    case feReaderFailed:
        text = "The fingerprint reader reported an error.";
        break;
    case feKeyringFailed:
        text = "The keyring reported an error.";
        break;
    case feNoApplication:
        text = "The fingerprint module needs the program's event loop.";
        break;
    case KV_BIOMETRIC_NOT_REGISTERED:
        text = "No key of this program is stored in the keyring.";
        break;
    // Covers every code without its own text, feBadArguments and feNone included.
    default:
        text = "The fingerprint module failed.";
        break;
    }
    // snprintf truncates and always terminates: with a bufferSize of 10, the first 9 characters
    // and the zero are written.
    std::snprintf(buffer, bufferSize, "%s", text);
}

#include "FingerprintManager.moc"
