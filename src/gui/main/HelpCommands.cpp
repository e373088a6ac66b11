/*
 * Opens the program's help, support, site, feedback and update pages through the platform's URL
 * opener. Each function returns whether the address was opened. Addresses come from the help-links
 * functions or from the Global language section, trimmed of surrounding spaces.
 */
#include "gui/main/HelpCommands.h"

#include "core/settings/HelpLinks.h"
#include "core/settings/Language.h"
#include "platform/Platform.h"

#include <QUrl>

namespace kv {

QString ProgramVersion() {
    // The version text is fixed at build time by a macro.
    return QStringLiteral(KORVANE_VERSION);
}

bool ShowHelp(const TFolders& folders, TPlatform& platform, int topic) {
    const QUrl url = HelpUrl(folders.Resources, topic);
    // An empty help address fails without calling the platform.
    return !url.isEmpty() && platform.OpenUrl(url);
}

bool OpenSupport(TPlatform& platform) {
    return platform.OpenUrl(QUrl(GetText(QStringLiteral("Global"), QStringLiteral("strSupportUrl")).trimmed()));
}

bool OpenProgramSite(TPlatform& platform) {
    return platform.OpenUrl(QUrl(GetText(QStringLiteral("Global"), QStringLiteral("strSiteUrl")).trimmed()));
}

bool SendFeedback(TPlatform& platform, bool errorReport) {
    return platform.OpenUrl(FeedbackMailto(errorReport, ProgramVersion()));
}

bool CheckForUpdates(TPlatform& platform) {
    const QUrl url = UpdateCheckUrl(ProgramVersion());
    // A desktop that reports a failure to open the address gets one more try.
    return platform.OpenUrl(url) || platform.OpenUrl(url);
}

} // namespace kv
