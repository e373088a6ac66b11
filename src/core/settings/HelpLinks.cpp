/*
 * Maps help topic numbers to help pages and file addresses under the resource folder, and builds
 * the product text, the four-part file version, the feedback mail address and the update-check
 * address. HelpUrl goes through HelpLocationOf to pick a page and anchor, then looks for that page
 * on disk. The overloads of FeedbackMailto and UpdateCheckUrl that take only a version read their
 * texts from the "Global" section of the process-wide language lookup and pass them to the
 * overloads that take the texts.
 */
#include "core/settings/HelpLinks.h"

#include "core/settings/Language.h"
#include "core/util/ResourceFolder.h"

#include <QFileInfo>
#include <QStringList>

namespace kv {

namespace {

const QString kGlobal = QStringLiteral("Global");

// Mailbox and domain go through this before percent-encoding, so "sup port" becomes "support".
QString WithoutBlanks(QString text) {
    text.remove(QLatin1Char(' '));
    return text;
}

} // namespace

QList<int> HelpTopics() {
    // The logon topic comes first, then 800 to 814 inclusive, so the list stays ascending: 319,
    // 800, 801, …, 814, which is 16 entries.
    QList<int> topics{kHelpTopicLogon};
    for (int topic = kHelpTopicOptionsFirst; topic <= kHelpTopicHotKeys; ++topic)
        topics.append(topic);
    return topics;
}

int OptionsPageHelpTopic(int pageIndex) {
    // Pages 0 to 11 give 800 to 811; page 12 gives 814, not 812.
    return pageIndex == kOptionsHotKeyPage ? kHelpTopicHotKeys : kHelpTopicOptionsFirst + pageIndex;
}

THelpLocation HelpLocationOf(int topic) {
    // Built for every topic but used only by the first two branches; topic 0 or any unknown topic
    // such as 500 gives the contents page with an empty anchor.
    const QString anchor = QStringLiteral("topic-%1").arg(topic);
    if (topic == kHelpTopicLogon)
        return {QStringLiteral("help/logon.html"), anchor};
    if (topic >= kHelpTopicOptionsFirst && topic <= kHelpTopicHotKeys)
        return {QStringLiteral("help/options.html"), anchor};
    return {QStringLiteral("help/index.html"), QString()};
}

QUrl HelpUrl(const QString& resourceFolder, int topic) {
    const THelpLocation location = HelpLocationOf(topic);
    const QString path = FindPathNoCase(resourceFolder, location.Page);
    // A missing page, or a folder with the page's name, gives an empty URL, which callers can test
    // with isEmpty.
    if (!QFileInfo(path).isFile())
        return {};
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (!location.Anchor.isEmpty())
        url.setFragment(location.Anchor);
    return url;
}

QString ProductEdition() {
    return QStringLiteral("Linux edition");
}

QString ProductVersionText(const QString& version) {
    return TLanguage::HostApp + QLatin1Char(' ') + version + QStringLiteral(" (") + ProductEdition() + QLatin1Char(')');
}

QString FileVersionText(const QString& version) {
    const QString zero = QStringLiteral("0.0.0.0");
    QStringList parts = version.trimmed().split(QLatin1Char('.'));
    if (parts.size() > 4)
        return zero;
    for (const QString& part : parts) {
        bool ok = false;
        part.toUInt(&ok);
        // The explicit '+' check keeps "+1" out along with anything that is not an unsigned
        // number.
        if (!ok || part.startsWith(QLatin1Char('+')))
            return zero;
    }
    while (parts.size() < 4)
        parts.append(QStringLiteral("0"));
    return parts.join(QLatin1Char('.'));
}

QUrl FeedbackMailto(const QString& mailbox, const QString& domain, const QString& subjectFormat,
                    const QString& productText) {
    const QByteArray address =
        QUrl::toPercentEncoding(WithoutBlanks(mailbox)) + '@' + QUrl::toPercentEncoding(WithoutBlanks(domain));
    // QString::arg would also replace "%2" and later markers; only "%1" carries the product.
    QString subject = subjectFormat;
    // Replaces every "%1", not only the first one.
    subject.replace(QStringLiteral("%1"), productText);
    return QUrl::fromEncoded("mailto:" + address + "?Subject=" + QUrl::toPercentEncoding(subject), QUrl::StrictMode);
}

QUrl FeedbackMailto(bool errorReport, const QString& version) {
    return FeedbackMailto(
        GetText(kGlobal, errorReport ? QStringLiteral("strSupportMail") : QStringLiteral("strFeedbackMail")),
        GetText(kGlobal, QStringLiteral("strDomain")),
        GetText(kGlobal, errorReport ? QStringLiteral("strErrorReport") : QStringLiteral("strSendFeedback")),
        ProductVersionText(version));
}

QUrl UpdateCheckUrl(const QString& updateUrl, const QString& version) {
    return QUrl(updateUrl.trimmed() + FileVersionText(version));
}

QUrl UpdateCheckUrl(const QString& version) {
    return UpdateCheckUrl(GetText(kGlobal, QStringLiteral("strUpdateURL")), version);
}

} // namespace kv
