#pragma once

#include "platform/Platform.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace kv {

// The channel between copies of the program: the running copy listens on a local socket in
// the private per-user folder; a second copy connects, sends one message and waits for the
// one-byte answer, which the running copy gives before it acts.
//
// A message on the wire: "KVI1", the payload's size (32-bit big-endian), then the payload
// (command, parameter and UTF-16 text as QDataStream writes them). The size is capped so that
// a stray peer cannot make the running copy allocate much.
inline constexpr int kMaxInstanceMessageSize = 64 * 1024;

QByteArray EncodeInstanceMessage(const TInstanceMessage& message);
// Decodes one whole message from the front of `buffer`. Nothing while it is incomplete;
// `broken` is set when the bytes can never be a message.
std::optional<TInstanceMessage> DecodeInstanceMessage(const QByteArray& buffer, bool& broken);

// The running copy's end. Only peers of the same user (SO_PEERCRED) are served.
class TInstanceServer : public QObject {
public:
    explicit TInstanceServer(std::function<void(const TInstanceMessage&)> handler, QObject* parent = nullptr);
    ~TInstanceServer() override;

    // Listens at `socketPath`; a socket file left there by an ended copy is removed first (the
    // caller holds the instance lock, so nobody else listens there).
    bool Listen(const QString& socketPath);

private:
    void Accept();
    void Serve(QLocalSocket* socket);

    std::function<void(const TInstanceMessage&)> FHandler;
    QLocalServer* FServer;
};

// A second copy's end: true when the copy listening at `socketPath` took the message within
// `timeoutMs`.
bool SendInstanceMessage(const QString& socketPath, const TInstanceMessage& message, int timeoutMs);

// The uid of a connected local socket's peer, or -1.
long PeerUid(int socketDescriptor);

} // namespace kv
