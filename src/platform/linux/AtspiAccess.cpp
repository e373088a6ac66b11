/*
 * Reads a browser window's address bar and fills the focused text field through AT-SPI, the
 * accessibility bus, over a private D-Bus connection. Each public call takes the mutex and starts
 * one deadline of kAtspiTimeoutMs. It then finds the window's frame with FindFrame (application by
 * process id, frame by caption, active state when ambiguous) and walks that frame's tree breadth
 * first with Search for a matching object. Every bus call goes through Call, which gives up once
 * the shared deadline is spent, so the limit covers the whole operation, not each call. Enable
 * switches accessibility on in the session; the destructor switches it back off only when Enable
 * was the one that switched it on.
 */
#include "platform/linux/AtspiAccess.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QMap>
#include <QVariant>

#include <deque>

namespace kv {
namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kText = QStringLiteral("org.a11y.atspi.Text");
const QString kEditableText = QStringLiteral("org.a11y.atspi.EditableText");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// AT-SPI roles and states (atspi-constants.h).
constexpr uint kRoleComboBox = 11;
constexpr uint kRoleFrame = 23;
constexpr uint kRoleInternalFrame = 28;
constexpr uint kRolePasswordText = 40;
constexpr uint kRoleText = 61;
constexpr uint kRoleEntry = 79;
constexpr uint kRoleDocumentFrame = 82;
constexpr uint kRoleDocumentText = 94;
constexpr uint kRoleDocumentWeb = 95;
// State numbers are bit positions within the first word of the state set, tested with Has.
constexpr uint kStateActive = 1;
constexpr uint kStateEditable = 7;
constexpr uint kStateFocused = 12;

// A window's tree is walked at most this far: a browser's toolbar lies near its top.
constexpr int kMaxVisitedObjects = 3000;

using TObject = TAtspiAccess::TObject;

// Clamped to at least 1 ms, so the blocking call always gets a positive timeout even when the
// deadline runs out between the check and the call.
int Remaining(const QDeadlineTimer& deadline) {
    return int(std::max<qint64>(1, deadline.remainingTime()));
}

// One method call; nothing when it failed or the time is up.
std::optional<QList<QVariant>> Call(QDBusConnection& bus, const TObject& object, const QString& interface,
                                    const QString& method, const QList<QVariant>& arguments,
                                    const QDeadlineTimer& deadline) {
    // After expiry no call is sent, so each helper below quickly returns its empty value and the
    // walk winds down.
    if (deadline.hasExpired())
        return std::nullopt;
    QDBusMessage message = QDBusMessage::createMethodCall(object.Service, object.Path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus.call(message, QDBus::Block, Remaining(deadline));
    // Error replies and timed-out calls both count as failure.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    return reply.arguments();
}

std::optional<QVariant> First(const std::optional<QList<QVariant>>& values) {
    if (!values || values->isEmpty())
        return std::nullopt;
    return values->front();
}

// GetChildren answers an array of (bus name, object path) structures. A failed call or an
// unexpected type gives an empty list, which ends the walk below that object.
QList<TObject> Children(QDBusConnection& bus, const TObject& object, const QDeadlineTimer& deadline) {
    QList<TObject> children;
    const std::optional<QVariant> value =
        First(Call(bus, object, kAccessible, QStringLiteral("GetChildren"), {}, deadline));
    if (!value || !value->canConvert<QDBusArgument>())
        return children;
    const QDBusArgument argument = value->value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString service;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> service >> path;
        argument.endStructure();
        children.append({service, path.path()});
    }
    argument.endArray();
    return children;
}

uint Role(QDBusConnection& bus, const TObject& object, const QDeadlineTimer& deadline) {
    const std::optional<QVariant> value =
        First(Call(bus, object, kAccessible, QStringLiteral("GetRole"), {}, deadline));
    // A failed call reads as role 0, which none of the checks here match, so such an object is
    // neither a match nor a document and its children are still walked.
    return value ? value->toUInt() : 0;
}

// The first word of the state set (states 0 to 31).
uint States(QDBusConnection& bus, const TObject& object, const QDeadlineTimer& deadline) {
    const std::optional<QVariant> value =
        First(Call(bus, object, kAccessible, QStringLiteral("GetState"), {}, deadline));
    if (!value || !value->canConvert<QDBusArgument>())
        return 0;
    const QDBusArgument argument = value->value<QDBusArgument>();
    QList<uint> words;
    // Only the first 32-bit word is kept, so states from 32 up can't be seen here; the active,
    // editable and focused states used here lie below that.
    argument >> words;
    return words.isEmpty() ? 0 : words.front();
}

bool Has(uint states, uint state) {
    // Tests bit `state` of the word: states 0x1002 has bits 1 and 12 set, so active and focused
    // hold and editable (bit 7) does not.
    return (states >> state) & 1u;
}

QString Name(QDBusConnection& bus, const TObject& object, const QDeadlineTimer& deadline) {
    const std::optional<QVariant> value =
        First(Call(bus, object, kProperties, QStringLiteral("Get"), {kAccessible, QStringLiteral("Name")}, deadline));
    return value ? value->value<QDBusVariant>().variant().toString() : QString();
}

QMap<QString, QString> Attributes(QDBusConnection& bus, const TObject& object, const QDeadlineTimer& deadline) {
    QMap<QString, QString> attributes;
    const std::optional<QVariant> value =
        First(Call(bus, object, kAccessible, QStringLiteral("GetAttributes"), {}, deadline));
    if (!value || !value->canConvert<QDBusArgument>())
        return attributes;
    const QDBusArgument argument = value->value<QDBusArgument>();
    argument.beginMap();
    while (!argument.atEnd()) {
        QString key, text;
        argument.beginMapEntry();
        // GetAttributes answers a string-to-string map; a repeated key keeps its last value.
        argument >> key >> text;
        argument.endMapEntry();
        attributes.insert(key, text);
    }
    argument.endMap();
    return attributes;
}

std::optional<QString> Text(QDBusConnection& bus, const TObject& object, const QDeadlineTimer& deadline) {
    const std::optional<QVariant> value =
        First(Call(bus, object, kText, QStringLiteral("GetText"), {QVariant(0), QVariant(-1)}, deadline));
    if (!value)
        return std::nullopt;
    return value->toString();
}

// Whether an object is a browser's address bar: Firefox's "urlbar-input", Chromium's omnibox,
// or an entry named for the address in the browser's own words.
bool IsAddressBar(QDBusConnection& bus, const TObject& object, uint role, const QDeadlineTimer& deadline) {
    // The role filter comes first, so the extra attribute and name calls are made only for
    // text-like objects.
    if (role != kRoleEntry && role != kRoleComboBox && role != kRoleText)
        return false;
    const QMap<QString, QString> attributes = Attributes(bus, object, deadline);
    if (attributes.value(QStringLiteral("id")) == QLatin1String("urlbar-input") ||
        attributes.value(QStringLiteral("class")) == QLatin1String("OmniboxViewViews"))
        return true;
    // The name check is the fallback for entries that carry neither attribute.
    return Name(bus, object, deadline).contains(QLatin1String("address"), Qt::CaseInsensitive);
}

// Page content is never walked: an address bar there would be the page's own.
bool IsDocument(uint role) {
    return role == kRoleDocumentWeb || role == kRoleDocumentFrame || role == kRoleDocumentText ||
           role == kRoleInternalFrame;
}

// Walks the window's tree breadth first, not into pages, until `found` says yes.
std::optional<TObject> Search(QDBusConnection& bus, const TObject& frame, const QDeadlineTimer& deadline,
                              const std::function<bool(const TObject&, uint role)>& found) {
    std::deque<TObject> queue(1, frame);
    // The walk ends when the queue is empty, when kMaxVisitedObjects objects have been taken from
    // it, or at the deadline.
    for (int visited = 0; !queue.empty() && visited < kMaxVisitedObjects && !deadline.hasExpired(); ++visited) {
        const TObject object = queue.front();
        queue.pop_front();
        // The frame's role is not asked for; it is treated as a frame, so it is never itself a
        // match and its children are always walked.
        const uint role = object == frame ? kRoleFrame : Role(bus, object, deadline);
        if (object != frame && found(object, role))
            return object;
        // A document object may itself match, but its subtree is skipped.
        if (IsDocument(role))
            continue;
        for (const TObject& child : Children(bus, object, deadline))
            queue.push_back(child);
    }
    return std::nullopt;
}

} // namespace

// Bus opens the accessibility bus under this fixed name, and the destructor closes it by the same
// name.
TAtspiAccess::TAtspiAccess() : FConnectionName(QStringLiteral("korvane-atspi")) {}

TAtspiAccess::~TAtspiAccess() {
    QMutexLocker lock(&FMutex);
    // The desktop's setting goes back to what it was before this program changed it.
    if (FWasEnabled && !*FWasEnabled) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), kProperties, QStringLiteral("Set"));
        message.setArguments(
            {QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"), QVariant::fromValue(QDBusVariant(false))});
        // A fixed one-second timeout is used because no deadline exists here; the reply is not
        // checked.
        QDBusConnection::sessionBus().call(message, QDBus::Block, 1000);
    }
    // The private connection is closed only when Bus actually made it.
    if (FConnected)
        QDBusConnection::disconnectFromBus(FConnectionName);
}

bool TAtspiAccess::Enable() {
    QMutexLocker lock(&FMutex);
    // The enabled flag lives on the session bus's org.a11y.Bus object, not on the accessibility
    // bus itself.
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return false;
    const TObject bus{QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus")};
    const QDeadlineTimer deadline(kAtspiTimeoutMs);
    const std::optional<QVariant> enabled =
        First(Call(session, bus, kProperties, QStringLiteral("Get"),
                   {QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled")}, deadline));
    if (!enabled)
        return false;
    const bool was = enabled->value<QDBusVariant>().variant().toBool();
    // Already on: FWasEnabled stays empty, so the destructor leaves the setting alone.
    if (was)
        return true;
    if (!Call(session, bus, kProperties, QStringLiteral("Set"),
              {QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"), QVariant::fromValue(QDBusVariant(true))},
              deadline))
        return false;
    // Only the first switch is remembered. A later Enable, after something else turned the flag
    // off again, keeps the first record.
    if (!FWasEnabled)
        FWasEnabled = was;
    return true;
}

std::optional<QDBusConnection> TAtspiAccess::Bus() {
    // After the first success the named connection is looked up again rather than reconnected.
    if (FConnected)
        return QDBusConnection(FConnectionName);
    // A failed attempt is remembered for the object's lifetime: later calls return nothing at once
    // without retrying.
    if (FNoBus)
        return std::nullopt;
    QDBusConnection session = QDBusConnection::sessionBus();
    const QDeadlineTimer deadline(kAtspiTimeoutMs);
    const std::optional<QVariant> address =
        session.isConnected() ? First(Call(session, {QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus")},
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"), {}, deadline))
                              : std::nullopt;
    if (!address || address->toString().isEmpty()) {
        FNoBus = true;
        return std::nullopt;
    }
    // The accessibility bus is a separate bus whose address the session bus hands out. It is
    // opened under FConnectionName so later calls and the destructor can find it by name.
    QDBusConnection bus = QDBusConnection::connectToBus(address->toString(), FConnectionName);
    if (!bus.isConnected()) {
        // connectToBus keeps the name registered even when it fails to connect, so the name is
        // removed here.
        QDBusConnection::disconnectFromBus(FConnectionName);
        FNoBus = true;
        return std::nullopt;
    }
    FConnected = true;
    return bus;
}

std::optional<TObject> TAtspiAccess::FindFrame(const TWindowInfo& window, const QDeadlineTimer& deadline,
                                               TBrowserAddress::TResult& failure) {
    // failure starts as brNoAccessibility and is narrowed as each step succeeds, so the caller
    // learns how far the search got.
    failure = TBrowserAddress::brNoAccessibility;
    std::optional<QDBusConnection> connection = Bus();
    // An empty caption can't be matched against frame names, so the search ends here.
    if (!connection || window.Caption.isEmpty())
        return std::nullopt;
    QDBusConnection& bus = *connection;
    // The registry's root lists one child per application on the accessibility bus.
    const TObject root{QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};
    QList<TObject> frames;
    bool applicationFound = false;
    for (const TObject& application : Children(bus, root, deadline)) {
        // With a process id, only applications whose bus connection belongs to that process count,
        // as the bus daemon reports it. With 0, every application's frames are checked by caption.
        if (window.ProcessId != 0) {
            const std::optional<QVariant> pid =
                First(Call(bus, {QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus")},
                           QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"),
                           {application.Service}, deadline));
            if (!pid || qint64(pid->toUInt()) != window.ProcessId)
                continue;
        }
        applicationFound = true;
        // Top-level windows are frames, dialogs or (plain Qt windows) fillers: the caption decides.
        for (const TObject& child : Children(bus, application, deadline))
            if (Name(bus, child, deadline) == window.Caption)
                frames.append(child);
    }
    // Expiry is checked after the loop because helpers return empty values on timeout, which would
    // otherwise look like no match.
    if (deadline.hasExpired()) {
        failure = TBrowserAddress::brTimedOut;
        return std::nullopt;
    }
    // No application of the window's process was found, so the failure stays brNoAccessibility.
    if (!applicationFound)
        return std::nullopt;
    // From here on, failing means the application was found but not the window.
    failure = TBrowserAddress::brNoWindow;
    // Two windows with one caption: only the active one is this window; otherwise none is.
    if (frames.size() > 1) {
        QList<TObject> active;
        for (const TObject& frame : frames)
            if (Has(States(bus, frame, deadline), kStateActive))
                active.append(frame);
        frames = active;
    }
    // Zero or several frames remain: for example, two frames with the same name that are both
    // active, or both inactive, give brNoWindow.
    if (frames.size() != 1)
        return std::nullopt;
    return frames.front();
}

TBrowserAddress TAtspiAccess::ReadBrowserAddress(const TWindowInfo& window) {
    QMutexLocker lock(&FMutex);
    const QDeadlineTimer deadline(kAtspiTimeoutMs);
    TBrowserAddress address;
    const std::optional<TObject> frame = FindFrame(window, deadline, address.Result);
    if (!frame)
        return address;
    // Bus succeeded inside FindFrame, so this returns the already open named connection.
    QDBusConnection bus = *Bus();
    const std::optional<TObject> bar = Search(bus, *frame, deadline, [&](const TObject& object, uint role) {
        return IsAddressBar(bus, object, role, deadline);
    });
    if (!bar) {
        // A search ended by the deadline is told apart from one that simply found no bar.
        address.Result = deadline.hasExpired() ? TBrowserAddress::brTimedOut : TBrowserAddress::brNoAddressBar;
        return address;
    }
    // A combo box holds its text in an entry of its own.
    std::optional<QString> text = Text(bus, *bar, deadline);
    // Only the bar's direct children are tried; the first child with the Text interface wins, even
    // when its text is empty.
    if (!text)
        for (const TObject& child : Children(bus, *bar, deadline))
            if ((text = Text(bus, child, deadline)))
                break;
    if (!text) {
        address.Result = deadline.hasExpired() ? TBrowserAddress::brTimedOut : TBrowserAddress::brNoAddressBar;
        return address;
    }
    address.Result = TBrowserAddress::brRead;
    // Surrounding blanks are dropped from the text read.
    address.Url = text->trimmed();
    return address;
}

bool TAtspiAccess::SetFocusedText(const TWindowInfo& window, const QString& text) {
    QMutexLocker lock(&FMutex);
    const QDeadlineTimer deadline(kAtspiTimeoutMs);
    // The reason for a failure is not needed here; only success is reported.
    TBrowserAddress::TResult failure;
    const std::optional<TObject> frame = FindFrame(window, deadline, failure);
    if (!frame)
        return false;
    QDBusConnection bus = *Bus();
    const std::optional<TObject> field = Search(bus, *frame, deadline, [&](const TObject& object, uint role) {
        // A match needs a text-like role plus both the focused and editable states, so read-only
        // or unfocused fields are passed over.
        if (role != kRoleEntry && role != kRoleText && role != kRolePasswordText)
            return false;
        const uint states = States(bus, object, deadline);
        return Has(states, kStateFocused) && Has(states, kStateEditable);
    });
    if (!field)
        return false;
    const std::optional<QVariant> set =
        First(Call(bus, *field, kEditableText, QStringLiteral("SetTextContents"), {text}, deadline));
    // The call must answer true; a missing reply or false counts as failure.
    if (!set || !set->toBool())
        return false;
    // The caret goes to the end of the new text, as after typing it.
    Call(bus, *field, kText, QStringLiteral("SetCaretOffset"), {QVariant(int(text.size()))}, deadline);
    // The result does not depend on the caret move.
    return true;
}

} // namespace kv
