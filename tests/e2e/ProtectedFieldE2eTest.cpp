// A protected field on a real X desktop, read from outside with xclip: selecting the shown
// password in the record editor with the mouse or the keyboard never makes it the X11 primary
// selection, while an ordinary box of the same window does; Ctrl+C puts it on the clipboard with
// the password-manager hint. The window runs in the widget test program
// (ProtectedFieldOnDesktop), which prints where its boxes are.
#include "e2e/KorvexProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRect>

#include <utility>

#include <gtest/gtest.h>

namespace {

using kvtest::WaitFor;
using kvtest::Xdotool;

QString Xclip(const QStringList& arguments, const QByteArray& input = QByteArray()) {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), arguments);
    if (!input.isNull()) {
        xclip.write(input);
        xclip.closeWriteChannel();
    }
    xclip.waitForFinished(5000);
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

QString Selection(const char* name, const char* target = nullptr) {
    QStringList arguments = {QStringLiteral("-o"), QStringLiteral("-selection"), QLatin1String(name)};
    if (target)
        arguments << QStringLiteral("-t") << QLatin1String(target);
    return Xclip(arguments);
}

void SetPrimary(const QByteArray& text) {
    Xclip({QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("primary")}, text);
}

QString Number(int value) {
    return QString::number(value);
}

class ProtectedFieldE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/korvane-gui-tests");
        if (!QFileInfo::exists(program))
            GTEST_SKIP() << "the widget test program is not built";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("KV_PROTECTED_FIELD_DESKTOP"), QStringLiteral("1"));
        FWindow.setProcessEnvironment(env);
        FWindow.setProcessChannelMode(QProcess::SeparateChannels);
        FWindow.start(program, {QStringLiteral("--gtest_filter=ProtectedFieldOnDesktop.*")});
        const std::pair<QRect*, QString> rects[] = {{&FPassword, QStringLiteral("password ")},
                                                    {&FLogin, QStringLiteral("login ")}};
        for (const auto& [rect, prefix] : rects) {
            const QStringList parts = ReadLine(prefix).split(QLatin1Char(' '));
            ASSERT_EQ(parts.size(), 5) << prefix.toStdString();
            *rect = QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt());
        }
        ASSERT_EQ(ReadLine(QStringLiteral("ready")), QStringLiteral("ready"));
    }
    void TearDown() override {
        if (FWindow.state() == QProcess::NotRunning)
            return;
        FWindow.write("end\n");
        if (!FWindow.waitForFinished(10000))
            FWindow.kill();
    }

    // The window's next line that begins with `prefix` (the test program prints its own lines
    // too), without its end; empty when none comes in time.
    QString ReadLine(const QString& prefix) {
        const QDeadlineTimer deadline(kvtest::kStartTimeoutMs);
        while (!deadline.hasExpired() && FWindow.state() != QProcess::NotRunning) {
            while (FWindow.canReadLine()) {
                const QString line = QString::fromUtf8(FWindow.readLine().trimmed());
                if (line.startsWith(prefix))
                    return line;
            }
            FWindow.waitForReadyRead(static_cast<int>(qMin<qint64>(deadline.remainingTime(), 1000)));
        }
        return QString();
    }

    // Drags the mouse across `box` with the left button down, selecting its text.
    static void DragAcross(const QRect& box) {
        const int y = box.center().y();
        ASSERT_TRUE(Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), Number(box.left() + 3), Number(y),
                             QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
                             QStringLiteral("--sync"), Number(box.right() - 3), Number(y), QStringLiteral("mouseup"),
                             QStringLiteral("1")}));
    }

    QProcess FWindow;
    QRect FPassword;
    QRect FLogin;
};

TEST_F(ProtectedFieldE2eTest, SelectingTheShownPasswordNeverSetsThePrimarySelection) {
    SetPrimary("before");
    ASSERT_EQ(Selection("primary"), QStringLiteral("before"));

    // A drag, a double and a triple click, and a selection made with the keys.
    DragAcross(FPassword);
    const QString middle = Number(FPassword.center().x());
    const QString row = Number(FPassword.center().y());
    ASSERT_TRUE(Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), middle, row, QStringLiteral("click"),
                         QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                         QStringLiteral("60"), QStringLiteral("1")}));
    ASSERT_TRUE(Xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("3"),
                         QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1")}));
    ASSERT_TRUE(Xdotool(
        {QStringLiteral("key"), QStringLiteral("End"), QStringLiteral("shift+Home"), QStringLiteral("ctrl+a")}));
    // Ctrl+C comes after all of them: once the copy is there, they have been handled.
    ASSERT_TRUE(Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+c")}));
    EXPECT_TRUE(WaitFor([] { return Selection("clipboard") == QStringLiteral("p4ssw0rd"); }, 10000))
        << "Ctrl+C copies the shown password";
    EXPECT_EQ(Selection("clipboard", "x-kde-passwordManagerHint"), QStringLiteral("secret"));
    EXPECT_EQ(Selection("primary"), QStringLiteral("before"));

    // The same drag across the login box does set the primary selection: the check above could
    // have failed.
    DragAcross(FLogin);
    EXPECT_TRUE(WaitFor([] { return Selection("primary") == QStringLiteral("joe"); }, 10000));
}

} // namespace
