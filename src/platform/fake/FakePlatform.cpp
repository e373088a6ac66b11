/*
 * An in-memory platform for tests. Several TFakePlatform copies share one TFakeDesktop, which
 * records which copy holds the instance lock and which one listens, so single-instance behaviour
 * runs without files or sockets. A copy must hold the lock before ListenForCommands succeeds.
 * SendToRunningInstance then hands a message straight to the listener's Received list and handler.
 * An end command releases the listener's lock when that copy ends when asked. The destructor
 * clears both roles, so a destroyed copy is never left as Holder or Listener.
 */
#include "platform/fake/FakePlatform.h"

namespace kv {

struct TFakeDesktop {
    TFakePlatform* Holder = nullptr;   // the copy holding the instance lock
    TFakePlatform* Listener = nullptr; // the copy taking commands
};

TFakePlatform::TFakePlatform(TFolders folders) : TFakePlatform(std::move(folders), std::make_shared<TFakeDesktop>()) {}

TFakePlatform::TFakePlatform(TFolders folders, std::shared_ptr<TFakeDesktop> desktop)
    : FFolders(std::move(folders)), FDesktop(std::move(desktop)) {}

TFakePlatform::~TFakePlatform() {
    ReleaseInstance();
}

std::unique_ptr<TFakePlatform> TFakePlatform::SecondCopy() const {
    return std::unique_ptr<TFakePlatform>(new TFakePlatform(FFolders, FDesktop));
}

bool TFakePlatform::AcquireInstance() {
    // A refused private folder wins over everything else; acquiring again while already holding
    // the lock succeeds.
    if (FFolderRefusal)
        return false;
    if (FDesktop->Holder && FDesktop->Holder != this)
        return false;
    FDesktop->Holder = this;
    return true;
}

bool TFakePlatform::HoldsInstance() const {
    return FDesktop->Holder == this;
}

bool TFakePlatform::WaitToAcquireInstance(int) {
    // Nothing runs in between: a holder that was asked to end has ended already or never will.
    return AcquireInstance();
}

void TFakePlatform::ReleaseInstance() {
    if (FDesktop->Holder == this)
        FDesktop->Holder = nullptr;
    if (FDesktop->Listener == this)
        FDesktop->Listener = nullptr;
}

bool TFakePlatform::ListenForCommands(std::function<void(const TInstanceMessage&)> handler) {
    if (!HoldsInstance())
        return false;
    FHandler = std::move(handler);
    FDesktop->Listener = this;
    return true;
}

void TFakePlatform::SetSilent(bool silent) {
    FSilent = silent;
}

bool TFakePlatform::SendToRunningInstance(const TInstanceMessage& message) {
    TFakePlatform* running = FDesktop->Listener;
    // A copy never sends to itself, and a silent listener counts as unreachable, so the sender
    // sees the same false as when no copy runs.
    if (FFolderRefusal || !running || running == this || running->FSilent)
        return false;
    running->Received.append(message);
    if (running->FHandler)
        running->FHandler(message);
    // Releasing clears both Holder and Listener, so the sender's next AcquireInstance succeeds.
    if ((message.Command == icSaveAndEnd || message.Command == icEnd) && running->FEndsWhenAsked)
        running->ReleaseInstance();
    return true;
}

bool TFakePlatform::OpenUrl(const QUrl& url) {
    OpenedUrls.append(url);
    return true;
}

bool TFakePlatform::SendMail(const TMailRequest& mail) {
    SentMails.append(mail);
    return MailProgram ? MailProgram(mail) : MailTaken;
}

bool TFakePlatform::OpenPath(const QString& path) {
    OpenedPaths.append(path);
    return true;
}

bool TFakePlatform::RemoveAutostartEntry() {
    // Only this flag is cleared; FakeDesktop's Autostart is left as it was.
    AutostartPresent = false;
    return true;
}

} // namespace kv
