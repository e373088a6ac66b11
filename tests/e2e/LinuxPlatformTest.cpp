/*
 * Tests the Linux platform pieces one by one: the private runtime folder and why it can be
 * refused, the per-user identity secret and the SID built from it, the framing of instance
 * messages, and their delivery over a local socket. The last test joins these in two
 * TLinuxPlatform objects that hand the single instance from one to the other. A server answers
 * only while Qt's event loop runs on this thread, so each sender works on a std::async thread
 * while SpinUntil pumps events here.
 */
#include "platform/linux/LinuxPlatform.h"

#include "platform/linux/InstanceChannel.h"
#include "platform/linux/PrivateFolder.h"
#include "platform/linux/UserIdentity.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <future>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {
namespace {

// lstat reports a link's own mode, not its target's. Only the permission bits are kept, in octal:
// 0700 gives "700". If lstat fails, info stays zeroed and the result is "0".
QString Mode(const QString& path) {
    struct stat info {};
    lstat(QFile::encodeName(path).constData(), &info);
    return QString::number(info.st_mode & 0777, 8);
}

// Runs the event loop until `done` or 5 s passed.
template <typename TDone>
bool SpinUntil(TDone done) {
    // Each pass processes events for at most 20 ms. The final done() means a condition met just as
    // the deadline expires still counts.
    const QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(PrivateFolderTest, MadePrivateAndRefusedWhenNotOurs) {
    QTemporaryDir dir;
    // The folder is created as "korvane" under the given parent, and the returned path ends in a
    // slash.
    const std::optional<QString> folder = PrivateRuntimeFolder(dir.path(), getuid());
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, dir.path() + QStringLiteral("/korvane/"));
    EXPECT_EQ(Mode(*folder), QStringLiteral("700"));
    // A second call accepts the existing folder and returns the same path.
    EXPECT_EQ(PrivateRuntimeFolder(dir.path(), getuid()), folder); // found again

    const QString path = dir.path() + QStringLiteral("/korvane");
    TPrivateFolderRefusal refusal;
    // The folder belongs to us, so passing uid + 1 makes it look like another user's. The refusal
    // gives the path without the trailing slash and no system error.
    EXPECT_FALSE(PrivateRuntimeFolder(dir.path(), getuid() + 1, &refusal)) << "another user's folder";
    EXPECT_EQ(refusal, (TPrivateFolderRefusal{pffOtherOwner, path, {}}));
    // Mode 0750 lets the group read and enter the folder, which is enough to refuse it.
    chmod(QFile::encodeName(*folder).constData(), 0750);
    EXPECT_FALSE(PrivateRuntimeFolder(dir.path(), getuid(), &refusal)) << "open to the group";
    EXPECT_EQ(refusal.Fault, pffOpenToOthers);

    QTemporaryDir linked;
    // The link points at a valid private folder and is still refused as a link.
    ASSERT_EQ(symlink(QFile::encodeName(*folder).constData(),
                      QFile::encodeName(linked.path() + QStringLiteral("/korvane")).constData()),
              0);
    EXPECT_FALSE(PrivateRuntimeFolder(linked.path(), getuid(), &refusal)) << "a link";
    EXPECT_EQ(refusal, (TPrivateFolderRefusal{pffLink, linked.path() + QStringLiteral("/korvane"), {}}));

    QTemporaryDir filed;
    QFile file(filed.path() + QStringLiteral("/korvane"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_FALSE(PrivateRuntimeFolder(filed.path(), getuid(), &refusal)) << "a file";
    EXPECT_EQ(refusal.Fault, pffNotFolder);
    // The parent given here is a regular file, so the folder cannot be made inside it. The refusal
    // then carries the system's error text.
    EXPECT_FALSE(PrivateRuntimeFolder(filed.path() + QStringLiteral("/korvane"), getuid(), &refusal));
    EXPECT_EQ(refusal.Fault, pffCannotCreate) << "a folder inside a file";
    EXPECT_FALSE(refusal.SystemError.isEmpty());
}

TEST(UserIdentityTest, SecretIsMadeOnceAndPrivate) {
    QTemporaryDir dir;
    const QString secretFile = dir.filePath(QLatin1String(kIdentitySecretFile));
    // On the first call the secret is created with kIdentitySecretSize bytes and mode 600. The
    // second call loads the same bytes.
    const std::optional<QByteArray> made = LoadOrCreateIdentitySecret(secretFile, getuid());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->size(), kIdentitySecretSize);
    EXPECT_EQ(Mode(secretFile), QStringLiteral("600"));
    EXPECT_EQ(LoadOrCreateIdentitySecret(secretFile, getuid()), made);

    chmod(QFile::encodeName(secretFile).constData(), 0644);
    EXPECT_FALSE(LoadOrCreateIdentitySecret(secretFile, getuid())) << "readable by others";
    chmod(QFile::encodeName(secretFile).constData(), 0600);
    EXPECT_FALSE(LoadOrCreateIdentitySecret(secretFile, getuid() + 1)) << "another user's file";
    // Truncating the file to 5 bytes leaves a secret of the wrong size, which is refused.
    QFile::resize(secretFile, 5);
    EXPECT_FALSE(LoadOrCreateIdentitySecret(secretFile, getuid())) << "cut short";
}

TEST(UserIdentityTest, IdentityIsASidOfTheUserKeyedByTheSecret) {
    const QByteArray secret(kIdentitySecretSize, 'k');
    const QByteArray sid = IdentityFromSecret("0123456789abcdef", secret, 1000);
    // The SID is 28 bytes. The first 12 are the fixed S-1-5-21 header: revision 1, five
    // sub-authorities, authority 5, first sub-authority 21. The last 4 hold the uid in
    // little-endian order: 1000 = 0x3E8 gives e8 03 00 00. The 12 bytes in between come from the
    // secret and the machine id.
    ASSERT_EQ(sid.size(), 28);
    EXPECT_EQ(sid.left(12).toHex(), QByteArray("010500000000000515000000"));
    EXPECT_EQ(sid.right(4).toHex(), QByteArray("e8030000"));
    EXPECT_EQ(IdentityFromSecret("0123456789abcdef", secret, 1000), sid);
    // Knowing the machine id and the uid is not enough: another secret gives other numbers.
    EXPECT_NE(IdentityFromSecret("0123456789abcdef", QByteArray(kIdentitySecretSize, 'x'), 1000).mid(12, 12),
              sid.mid(12, 12));
    // A different machine id also changes the middle 12 bytes.
    EXPECT_NE(IdentityFromSecret("fedcba9876543210", secret, 1000).mid(12, 12), sid.mid(12, 12));

    QTemporaryDir dir;
    const QString machineId = dir.filePath(QStringLiteral("machine-id"));
    QFile file(machineId);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0123456789abcdef\n");
    file.close();
    const QString secretFile = dir.filePath(QLatin1String(kIdentitySecretFile));
    // ReadUserIdentity reads the machine-id file and creates the secret on first use. A repeated
    // call gives the same identity, and a missing machine-id file gives none.
    const auto first = ReadUserIdentity(machineId, secretFile, getuid());
    ASSERT_TRUE(first);
    EXPECT_EQ(ReadUserIdentity(machineId, secretFile, getuid()), first);
    EXPECT_FALSE(ReadUserIdentity(dir.filePath(QStringLiteral("missing")), secretFile, getuid()));
}

TEST(InstanceChannelTest, MessagesRoundTripAndBrokenFramesAreRefused) {
    // The non-ASCII "№" checks that the text survives encoding.
    const TInstanceMessage message{icCopyData, 3, QStringLiteral("*/home/u/Bank №1.tmpl")};
    const QByteArray frame = EncodeInstanceMessage(message);
    // broken starts true so the test can see that decoding clears it.
    bool broken = true;
    EXPECT_EQ(DecodeInstanceMessage(frame, broken), message);
    // A frame one byte short is incomplete, not broken: the decoder returns nothing and leaves
    // broken false, so the reader waits for more bytes.
    EXPECT_FALSE(DecodeInstanceMessage(frame.left(frame.size() - 1), broken));
    EXPECT_FALSE(broken) << "incomplete, not broken";
    EXPECT_FALSE(DecodeInstanceMessage(QByteArray("GET / HTTP/1.0"), broken));
    EXPECT_TRUE(broken);
    QByteArray huge = frame;
    // Raising byte 4 to 0x7F makes the declared size exceed the cap. The frame is refused as
    // broken rather than waited for.
    huge[4] = char(0x7F); // a size far beyond the cap
    EXPECT_FALSE(DecodeInstanceMessage(huge, broken));
    EXPECT_TRUE(broken);
}

TEST(InstanceChannelTest, RunningCopyAnswersAndThenActs) {
    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("instance.sock"));
    QList<TInstanceMessage> received;
    TInstanceServer server([&received](const TInstanceMessage& m) { received.append(m); });
    ASSERT_TRUE(server.Listen(socket));
    // The last two octal digits are 00, so group and others cannot reach the socket.
    EXPECT_EQ(Mode(socket).right(2), QStringLiteral("00")) << "same user only";

    // The send runs on another thread. Sending from this thread would block until the timeout,
    // because the server answers only while this thread processes events.
    auto sent = std::async(std::launch::async, [&socket] {
        return SendInstanceMessage(socket, {icErrorText, 0, QStringLiteral("Wrong password")}, 2000);
    });
    // Pumping events lets the server accept the connection, read the frame and call the handler.
    ASSERT_TRUE(SpinUntil([&] { return !received.isEmpty(); }));
    EXPECT_TRUE(sent.get());
    EXPECT_EQ(received, (QList<TInstanceMessage>{{icErrorText, 0, QStringLiteral("Wrong password")}}));
}

TEST(InstanceChannelTest, SilentOrMissingCopyIsUnreachableWithinTheTimeout) {
    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("instance.sock"));
    // No socket file exists yet, so the send fails.
    EXPECT_FALSE(SendInstanceMessage(socket, {}, 2000)) << "nobody listens";

    // A server whose event loop never runs: it accepts in the kernel but never answers.
    TInstanceServer server([](const TInstanceMessage&) {});
    ASSERT_TRUE(server.Listen(socket));
    const auto started = std::chrono::steady_clock::now();
    // The server accepts in the kernel but never answers. The sender must give up within its 2000
    // ms, and the 4 s bound checks that it does not hang.
    EXPECT_FALSE(SendInstanceMessage(socket, {}, 2000));
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_LT(waited, std::chrono::seconds(4));
}

TEST(LinuxPlatformTest, OneCopyHoldsTheInstanceUntilItEnds) {
    QTemporaryDir runtime;
    // The runtime folder is restricted to its owner, as XDG_RUNTIME_DIR normally is, before both
    // platforms are pointed at it.
    chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    TLinuxPlatform first;
    TLinuxPlatform second;
    ASSERT_TRUE(first.AcquireInstance());
    EXPECT_FALSE(second.AcquireInstance());
    EXPECT_FALSE(second.WaitToAcquireInstance(200));

    QList<TInstanceMessage> received;
    // On icSaveAndEnd the handler releases the instance, which is what lets second take it over
    // afterwards.
    ASSERT_TRUE(first.ListenForCommands([&](const TInstanceMessage& m) {
        received.append(m);
        if (m.Command == icSaveAndEnd)
            first.ReleaseInstance();
    }));
    auto sent = std::async(std::launch::async, [&second] {
        return second.SendToRunningInstance({icSaveAndEnd, 0, QString()});
    });
    ASSERT_TRUE(SpinUntil([&] { return !received.isEmpty(); }));
    EXPECT_TRUE(sent.get());
    // second acquires the instance within 2000 ms once first has released it, and first cannot
    // take it back.
    EXPECT_TRUE(second.WaitToAcquireInstance(2000));
    EXPECT_FALSE(first.AcquireInstance());
    // The new running copy listens where the old one did.
    EXPECT_TRUE(second.ListenForCommands([](const TInstanceMessage&) {}));
    // Restores the environment for the tests that follow.
    qunsetenv("XDG_RUNTIME_DIR");
}

} // namespace
} // namespace kv
