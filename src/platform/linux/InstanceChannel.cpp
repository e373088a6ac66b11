/*
 * Carries one message from a second copy to the running copy over a local socket. A frame is the
 * magic, the payload size as four big-endian bytes, then the QDataStream payload. The server drops
 * peers of another user, keeps a partial frame on the socket between reads, answers one byte and
 * only later calls the handler. The sender checks the listener's user too, then writes the frame
 * and waits for that byte, all under one deadline.
 */
#include "platform/linux/InstanceChannel.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QIODevice>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <sys/socket.h>
#include <unistd.h>

namespace kv {
namespace {

constexpr char kMagic[] = "KVI1";
// Four magic bytes followed by the four size bytes.
constexpr int kHeaderSize = 8;
constexpr char kAnswer = 0x06;

// The caller must make sure four bytes exist from `offset`; bytes 00 00 01 02 give 258.
quint32 BigEndian(const QByteArray& bytes, int offset) {
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

} // namespace

QByteArray EncodeInstanceMessage(const TInstanceMessage& message) {
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    // Both ends fix the stream version, so the same fields always encode alike.
    out << qint32(message.Command) << qint32(message.Param) << message.Text;
    QByteArray frame(kMagic, 4);
    // Most significant byte first: a 300-byte payload gives 00 00 01 2C.
    for (int shift = 24; shift >= 0; shift -= 8)
        frame += static_cast<char>((payload.size() >> shift) & 0xFF);
    return frame + payload;
}

std::optional<TInstanceMessage> DecodeInstanceMessage(const QByteArray& buffer, bool& broken) {
    broken = false;
    // Testing the buffer as a prefix of the magic lets a short start such as "KV" (or nothing yet)
    // wait for more, while "KX" is broken at once.
    if (!QByteArray(kMagic).startsWith(buffer.left(4))) {
        broken = true;
        return std::nullopt;
    }
    if (buffer.size() < kHeaderSize)
        return std::nullopt;
    const quint32 size = BigEndian(buffer, 4);
    // Checked before the payload arrives, so a peer announcing too much is cut off instead of
    // buffered.
    if (size > quint32(kMaxInstanceMessageSize)) {
        broken = true;
        return std::nullopt;
    }
    if (buffer.size() < kHeaderSize + qsizetype(size))
        return std::nullopt;
    QDataStream in(buffer.mid(kHeaderSize, size));
    in.setVersion(QDataStream::Qt_6_0);
    qint32 command = 0;
    qint32 param = 0;
    QString text;
    in >> command >> param >> text;
    // A payload whose fields cannot be read is broken; bytes after the frame are ignored.
    if (in.status() != QDataStream::Ok) {
        broken = true;
        return std::nullopt;
    }
    return TInstanceMessage{command, param, text};
}

long PeerUid(int socketDescriptor) {
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    // A negative descriptor or a failed query gives -1, which no uid from getuid() matches.
    if (socketDescriptor < 0 || getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return -1;
    return long(credentials.uid);
}

TInstanceServer::TInstanceServer(std::function<void(const TInstanceMessage&)> handler, QObject* parent)
    : QObject(parent), FHandler(std::move(handler)), FServer(new QLocalServer(this)) {
    // The socket file is then restricted to its owner.
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer, &QLocalServer::newConnection, this, &TInstanceServer::Accept);
}

TInstanceServer::~TInstanceServer() {
    FServer->close();
}

bool TInstanceServer::Listen(const QString& socketPath) {
    // Removes a stale socket file that would make listen() fail.
    QLocalServer::removeServer(socketPath);
    return FServer->listen(socketPath);
}

void TInstanceServer::Accept() {
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        // Set before any abort, so rejected and finished sockets alike are freed.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (PeerUid(int(socket->socketDescriptor())) != long(getuid())) {
            socket->abort();
            continue;
        }
        Serve(socket);
    }
}

void TInstanceServer::Serve(QLocalSocket* socket) {
    // A peer that does not finish its message in time is dropped.
    QTimer::singleShot(kInstanceAnswerTimeoutMs, socket, [socket] { socket->abort(); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        // The bytes received so far live on the socket as a property, so several readyRead calls
        // build one frame.
        QByteArray buffer = socket->property("kvBuffer").toByteArray() + socket->readAll();
        bool broken = false;
        const std::optional<TInstanceMessage> message = DecodeInstanceMessage(buffer, broken);
        if (broken) {
            socket->abort();
            return;
        }
        if (!message) {
            socket->setProperty("kvBuffer", buffer);
            return;
        }
        socket->setProperty("kvBuffer", QVariant());
        // Answer first, then act: the sender must not wait for what the command does.
        socket->write(&kAnswer, 1);
        socket->flush();
        socket->disconnectFromServer();
        QPointer<TInstanceServer> self(this);
        // Deferred to the event loop, so the handler runs after this slot has returned.
        QTimer::singleShot(0, this, [self, received = *message] {
            // The handler may end the listening (and destroy this server): call a copy.
            const auto handler = self ? self->FHandler : nullptr;
            if (handler)
                handler(received);
        });
    });
}

bool SendInstanceMessage(const QString& socketPath, const TInstanceMessage& message, int timeoutMs) {
    // One deadline for connecting, writing and reading: the whole call waits at most `timeoutMs`.
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    // The listener must belong to this user too, or nothing is sent.
    if (PeerUid(int(socket.socketDescriptor())) != long(getuid()))
        return false;
    socket.write(EncodeInstanceMessage(message));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    while (socket.bytesAvailable() < 1)
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == kAnswer;
}

} // namespace kv
