#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace kv {

// The addresses behind the Help menu and the help pages: pure functions of the language texts
// and the program's version, so the menu commands only open what these build.

// Help topic numbers the program opens. Topic 0 is the contents.
inline constexpr int kHelpContents = 0;
inline constexpr int kHelpTopicLogon = 319;
inline constexpr int kHelpTopicOptionsFirst = 800; // account options page 0; page n is 800 + n
inline constexpr int kHelpTopicGlobalOptions = 812;
inline constexpr int kHelpTopicHotKeys = 814; // the hot key page (page 12) has its own topic
inline constexpr int kOptionsHotKeyPage = 12;

// Every topic number some dialog opens, in ascending order (the contents not included).
QList<int> HelpTopics();

// The help topic of the account options dialog's page `pageIndex` (counted from 0).
int OptionsPageHelpTopic(int pageIndex);

// The page of a topic, relative to the resource folder ("help/options.html"), and the anchor
// inside it ("topic-803"; empty for the contents). An unknown topic gives the contents.
struct THelpLocation {
    QString Page;
    QString Anchor;
};
THelpLocation HelpLocationOf(int topic);

// The file:// address of a topic's page and anchor under `resourceFolder` (folder and file
// names matched without regard to case); an empty address when the page is not installed.
QUrl HelpUrl(const QString& resourceFolder, int topic);

// The edition this build is, and the product text the feedback subjects carry:
// "Korvane 0.1.0 (Linux edition)".
QString ProductEdition();
QString ProductVersionText(const QString& version);

// A version as the four dot-separated numbers of a file version: "0.1.0" gives "0.1.0.0";
// an empty or malformed version gives "0.0.0.0".
QString FileVersionText(const QString& version);

// "mailto:" + mailbox + "@" + domain (every blank removed) + "?Subject=" + the subject. The
// subject is `subjectFormat` with "%1" replaced by `productText`, percent-encoded as UTF-8 with
// everything but letters, digits and "-._~" escaped: a safe form of an RFC 6068 header value,
// so blanks, "&", "#" or "%" in a translated text cannot cut the address or add headers.
QUrl FeedbackMailto(const QString& mailbox, const QString& domain, const QString& subjectFormat,
                    const QString& productText);

// The same from the language texts: "Global"/"strFeedbackMail" with "strSendFeedback", or for
// an error report "strSupportMail" with "strErrorReport"; the domain is "Global"/"strDomain".
QUrl FeedbackMailto(bool errorReport, const QString& version);

// "Global"/"strUpdateURL" followed by the file version of `version`.
QUrl UpdateCheckUrl(const QString& updateUrl, const QString& version);
QUrl UpdateCheckUrl(const QString& version);

} // namespace kv
