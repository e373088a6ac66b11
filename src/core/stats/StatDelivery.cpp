/*
 * Helpers for delivering the statistics report: the e-mail test of the user data page, the mail
 * body with CR LF line ends, the save name with its ".txt" suffix, and the atomic UTF-8 write of
 * the report.
 */
#include "core/stats/StatDelivery.h"

#include "core/settings/Language.h"
#include "core/util/AtomicFile.h"

#include <QFileInfo>
#include <QStringList>

namespace kv {

bool IsEMailCorrect(const QString& text) {
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at < 1)
        return false;
    QString rest = text.mid(at + 1);
    if (rest.indexOf(QLatin1Char('.')) < 1)
        return false;
    rest = rest.mid(rest.indexOf(QLatin1Char('@')) + 1);
    return !rest.isEmpty();
}

QString StatMailBody(const QString& name, const QString& eMail, const QString& additionalInfo) {
    const auto text = [](const char* key) { return GetText(QStringLiteral("frmStatManager"), QLatin1String(key)); };
    QString info = additionalInfo;
    // CR LF becomes LF first, so it does not turn into two line ends. Every end (CR LF, lone CR,
    // lone LF) then becomes CR LF like the body's own lines.
    info.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    info.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QStringList lines = {
        text("strUserName") + QLatin1Char(' ') + name,
        text("strUserEmail") + QLatin1Char(' ') + eMail,
        text("strUserAdditionalInfo") + QLatin1Char(' ') + info,
    };
    return lines.join(QStringLiteral("\r\n"));
}

QString StatSaveFileName(const QString& chosen) {
    // suffix() is the text after the last dot, so "r.TXT" is kept and "r.txt.bak" becomes
    // "r.txt.bak.txt".
    if (QFileInfo(chosen).suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0)
        return chosen;
    return chosen + QStringLiteral(".txt");
}

bool WriteStatReport(const QString& path, const QString& report, QString* error) {
    return WriteFileAtomically(path, report.toUtf8(), error);
}

} // namespace kv
