#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace kvtest {

// What a run of korvex-cli gave: exit status (-1 when it crashed) and its two outputs.
struct TCliRun {
    int Status = -1;
    QString Out;
    QString Err;
};

// Runs korvex-cli with `input` on standard input (then closed). A non-empty `dataHome` becomes
// XDG_DATA_HOME, so the data folder lies inside the test's own folder.
inline TCliRun RunCli(const QStringList& arguments, const QByteArray& input = QByteArray(),
                      const QString& dataHome = QString()) {
    QProcess process;
    if (!dataHome.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        process.setProcessEnvironment(env);
    }
    process.start(QStringLiteral(KORVANE_STAGE_DIR "/korvex-cli"), arguments);
    process.waitForStarted();
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

} // namespace kvtest
