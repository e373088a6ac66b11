// The clipboard guard on a real X desktop, read from outside with xclip: a copied password is
// on the CLIPBOARD selection with the password-manager hint, gone after the clear interval,
// text another program copied later is left alone, and closing the window clears its own text.
// The window runs in the widget test program (ClipboardOnDesktop), driven over its standard
// input.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace {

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

// Polls until `condition` holds or the time is over.
bool WaitFor(const std::function<bool()>& condition, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        if (condition())
            return true;
        QThread::msleep(100);
    }
    return condition();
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

    bool ReadLine(const QByteArray& expected) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 20000) {
            if (!FWindow.canReadLine() && !FWindow.waitForReadyRead(1000))
                continue;
            while (FWindow.canReadLine())
                if (FWindow.readLine().trimmed() == expected)
                    return true;
        }
        return false;
    }

    void Copy() {
        FWindow.write("copy\n");
        ASSERT_TRUE(ReadLine("copied"));
    }

    QProcess FWindow;
};

TEST_F(ClipboardE2eTest, PasswordCarriesTheHintAndIsClearedOnlyWhileItIsStillThere) {
    Copy();
    EXPECT_EQ(ClipboardText(), QStringLiteral("p4ss word"));
    EXPECT_TRUE(ClipboardTargets().split(QLatin1Char('\n')).contains(QStringLiteral("x-kde-passwordManagerHint")))
        << ClipboardTargets().toStdString();
    EXPECT_EQ(Xclip({QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                     QStringLiteral("-t"), QStringLiteral("x-kde-passwordManagerHint")}),
              QStringLiteral("secret"));
    EXPECT_TRUE(WaitFor([] { return ClipboardText().isEmpty(); }, 6000)) << "cleared after the interval";

    // Another program copies after us: its text survives the interval and the window's end.
    Copy();
    ASSERT_EQ(ClipboardText(), QStringLiteral("p4ss word"));
    Xclip({QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard")}, "copied elsewhere");
    QThread::msleep(3000);
    EXPECT_EQ(ClipboardText(), QStringLiteral("copied elsewhere"));

    // Closing the window clears only its own text.
    Copy();
    ASSERT_EQ(ClipboardText(), QStringLiteral("p4ss word"));
    FWindow.write("end\n");
    ASSERT_TRUE(FWindow.waitForFinished(10000));
    EXPECT_TRUE(ClipboardText().isEmpty());
}

} // namespace
