#include "commands/AuditCommand.h"

#include "commands/CliCommands.h"
#include "commands/CliCommon.h"
#include "commands/CliSession.h"
#include "core/tools/SecurityAudit.h"
#include "core/tree/RecordModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kv::cli {

namespace {

QString RecordPath(const TAuditRow& row) {
    const QString name = QString::fromUtf8(row.RecordName);
    return row.Path.isEmpty() ? name : QString::fromUtf8(row.Path) + QLatin1Char('/') + name;
}

// What was found, in words: the count, the rating, the days or the shown address.
QString Found(const TAuditRow& row) {
    switch (row.Finding) {
    case afReusedPassword:
        return QStringLiteral("the same password in %1 records").arg(row.Count);
    case afWeakPassword:
        return QStringLiteral("%1 bits").arg(row.Bits);
    case afExpired:
        return QStringLiteral("expired");
    case afExpiringSoon:
        return QStringLiteral("expires in %1 days").arg(row.Days);
    case afSharedEmailLogin:
        return QStringLiteral("%1 in %2 records").arg(QString::fromUtf8(row.Detail)).arg(row.Count);
    default:
        return QString::fromUtf8(row.Detail);
    }
}

QJsonObject JsonOf(const TAuditRow& row) {
    QJsonObject object{{QStringLiteral("finding"), QLatin1String(AuditFindingKey(row.Finding))},
                       {QStringLiteral("record"), RecordPath(row)}};
    if (row.Field >= 0)
        object.insert(QStringLiteral("field"), QString::fromUtf8(row.FieldName));
    switch (row.Finding) {
    case afReusedPassword:
        object.insert(QStringLiteral("records"), row.Count);
        break;
    case afWeakPassword:
        object.insert(QStringLiteral("bits"), row.Bits);
        break;
    case afExpiringSoon:
        object.insert(QStringLiteral("days"), row.Days);
        break;
    case afSharedEmailLogin:
        object.insert(QStringLiteral("records"), row.Count);
        object.insert(QStringLiteral("address"), QString::fromUtf8(row.Detail));
        break;
    case afPasswordInTheOpen:
    case afPlainHttp:
        object.insert(QStringLiteral("shown"), QString::fromUtf8(row.Detail));
        break;
    default:
        break;
    }
    return object;
}

} // namespace

int TAuditCommand::Run(const QStringList& arguments) {
    const TArguments args(arguments, {}, {QStringLiteral("--json")}, CommandUsage(QStringLiteral("audit")));
    if (args.Positional().size() != 1)
        Fail(esUsage, CommandUsage(QStringLiteral("audit")));
    TYesQuestions questions;
    TCliSession session(args.Positional().first(), TAccountUse::Reading(), questions);
    const TAuditReport report = AuditAccount(session.Tree(), NowDayNumber());
    if (args.Flag(QStringLiteral("--json"))) {
        QJsonObject counts;
        for (int finding = 0; finding < afFindingCount; ++finding)
            counts.insert(QLatin1String(AuditFindingKey(TAuditFinding(finding))), report.Counts[finding]);
        QJsonArray rows;
        for (const TAuditRow& row : report.Rows)
            rows.append(JsonOf(row));
        const QJsonObject document{{QStringLiteral("records_checked"), report.RecordsChecked},
                                   {QStringLiteral("counts"), counts},
                                   {QStringLiteral("findings"), rows}};
        PrintLine(QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented)).trimmed());
        return esSuccess;
    }
    for (const TAuditRow& row : report.Rows)
        PrintLine(QStringLiteral("%1\t%2\t%3\t%4")
                      .arg(QLatin1String(AuditFindingKey(row.Finding)), TerminalText(RecordPath(row)),
                           TerminalText(row.FieldName), TerminalText(Found(row))));
    return esSuccess;
}

} // namespace kv::cli
