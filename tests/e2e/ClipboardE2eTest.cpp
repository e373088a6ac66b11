// The clipboard guard on a real X desktop, read from outside with xclip: a copied password is
// on the CLIPBOARD selection with the password-manager hint, gone after the clear interval,
// text another program copied later is left alone, and closing the window clears its own text.
// The window runs in the widget test program (ClipboardOnDesktop), driven over its standard
// input; it reports each period of the guard's timer, so nothing here waits a fixed time.
#include "e2e/KorvexProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using kvtest::WaitFor;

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

QString ClipboardText() {
    return Xclip({QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
}

QString ClipboardTargets() {
    return Xclip({QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                  QStringLiteral("TARGETS")});
}

class ClipboardE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/korvane-gui-tests");
        if (!QFileInfo::exists(program))
            GTEST_SKIP() << "the widget test program is not built";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("KV_CLIPBOARD_DESKTOP"), QStringLiteral("1"));
        // Long enough that the other program's copy below always comes before the first period ends.
        env.insert(QStringLiteral("KV_CLIPBOARD_INTERVAL"), QStringLiteral("2"));
        FWindow.setProcessEnvironment(env);
        FWindow.setProcessChannelMode(QProcess::SeparateChannels);
        FWindow.start(program, {QStringLiteral("--gtest_filter=ClipboardOnDesktop.*")});
        ASSERT_TRUE(ReadLine("ready"));
    }
    void TearDown() override {
        if (FWindow.state() == QProcess::NotRunning)
            return;
        FWindow.write("end\n");
        if (!FWindow.waitForFinished(10000))
            FWindow.kill();
    }

    // Reads the window's lines until `expected`; false when it does not come in time.
    bool ReadLine(const QByteArray& expected) {
        const QDeadlineTimer deadline(kvtest::kStartTimeoutMs);
        while (!deadline.hasExpired() && FWindow.state() != QProcess::NotRunning) {
            while (FWindow.canReadLine())
                if (FWindow.readLine().trimmed() == expected)
                    return true;
            FWindow.waitForReadyRead(static_cast<int>(qMin<qint64>(deadline.remainingTime(), 1000)));
        }
        return false;
    }

    void Copy() {
        FWindow.write("copy\n");
        ASSERT_TRUE(ReadLine("copied"));
        ASSERT_EQ(ClipboardText(), QStringLiteral("p4ss word"));
    }

    QProcess FWindow;
};

TEST_F(ClipboardE2eTest, PasswordCarriesTheHintAndIsClearedOnlyWhileItIsStillThere) {
    Copy();
    EXPECT_TRUE(ClipboardTargets().split(QLatin1Char('\n')).contains(QStringLiteral("x-kde-passwordManagerHint")))
        << ClipboardTargets().toStdString();
    EXPECT_EQ(Xclip({QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                     QStringLiteral("-t"), QStringLiteral("x-kde-passwordManagerHint")}),
              QStringLiteral("secret"));
    EXPECT_TRUE(ReadLine("ticked"));
    EXPECT_TRUE(WaitFor([] { return ClipboardText().isEmpty(); }, 5000)) << "cleared after the interval";

    // Another program copies after us: its text survives the guard's next period.
    Copy();
    Xclip({QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard")}, "copied elsewhere");
    ASSERT_EQ(ClipboardText(), QStringLiteral("copied elsewhere"));
    // A period that ended before the other copy was there does not count: skip what came so far.
    FWindow.waitForReadyRead(0);
    while (FWindow.canReadLine())
        FWindow.readLine();
    ASSERT_TRUE(ReadLine("ticked"));
    EXPECT_EQ(ClipboardText(), QStringLiteral("copied elsewhere"));

    // Closing the window clears only its own text.
    Copy();
    FWindow.write("end\n");
    ASSERT_TRUE(FWindow.waitForFinished(10000));
    EXPECT_TRUE(ClipboardText().isEmpty());
}

} // namespace
