/*
 * Hands a mail to an external mail command, passing the request's fields as separate arguments,
 * and judges success from how the command starts and ends within the wait.
 */
#include "platform/linux/MailProgram.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

namespace kv {

bool RunMailProgram(const TMailRequest& mail, const QString& program, int waitMs) {
    // On the heap, so that a program still running after the wait is not killed with it.
    auto* process = new QProcess(QCoreApplication::instance());
    // The process deletes itself once it finishes or fails to start, whether or not this function
    // is still waiting. Its parent is the application object, not this call.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    // Output and input are shared with this program's own streams, so a command that prompts can
    // use the terminal.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
    process->start(program, {QStringLiteral("--attach"), mail.Attachment, QStringLiteral("--subject"), mail.Subject,
                             QStringLiteral("--body"), mail.Body, mail.Address});
    if (!process->waitForStarted(waitMs))
        return false;
    // A command still running after the wait counts as handed over, for example a client that
    // stays open.
    if (!process->waitForFinished(waitMs))
        return process->state() == QProcess::Running;
    return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
}

} // namespace kv
