#include "core/settings/GlobalOptions.h"

#include "core/settings/Options.h"
#include "core/storage/FileLock.h"

#include <QDir>
#include <QFileInfo>

namespace kv {
namespace {

const QString kCommon = QStringLiteral("Common");
const QString kMisc = QStringLiteral("Misc");
const QString kDefaultLanguage = QStringLiteral("eng.lng");

} // namespace

TGlobalOptions::TGlobalOptions(const TFolders& folders) : FFolders(folders) {
    ApplyPortableRules();
}

void TGlobalOptions::ApplyPortableRules() {
    // A portable copy must not claim the desktop's file types or remember an account of the
    // computer it happens to run on.
    if (!FFolders.Portable)
        return;
    AssociateWithPWDs = false;
    AssociateWithTMPLs = false;
    DoNotRememberLastAutoLoginAccount = false;
}

bool TGlobalOptions::Load(const QString& path) {
    TIniFile ini;
    const bool read = ini.Load(path);
    const TGlobalOptions d(FFolders);
    AutoLogonEnabled = ini.ReadBool(kCommon, QStringLiteral("AutoLogonEnabled"), d.AutoLogonEnabled);
    AutoLogonAccountName = ini.ReadString(kCommon, QStringLiteral("AutoLogonAccountName"), d.AutoLogonAccountName);
    LastAccountName = ini.ReadString(kCommon, QStringLiteral("LastAccountName"), d.LastAccountName);
    DefaultLanguage = ini.ReadString(kCommon, QStringLiteral("DefaultLanguage"), kDefaultLanguage);
    // In a portable copy this file travels too: the language must be a file of our own folder.
    if (DefaultLanguage.compare(kDefaultLanguage, Qt::CaseInsensitive) != 0 &&
        !IsAcceptedFileName(DefaultLanguage, FFolders.LanguageFolder(), {QStringLiteral(".lng")}))
        DefaultLanguage = kDefaultLanguage;
    MinimizeWhenStartWithWindows =
        ini.ReadBool(kCommon, QStringLiteral("MinimizeWhenStartWithWindows"), d.MinimizeWhenStartWithWindows);
    AssociateWithPWDs = ini.ReadBool(kCommon, QStringLiteral("AssociateWithPWDs"), true);
    AssociateWithTMPLs = ini.ReadBool(kCommon, QStringLiteral("AssociateWithTMPLs"), true);
    ShowIconInSystrayWhenNotLoggingOn =
        ini.ReadBool(kCommon, QStringLiteral("ShowIconInSystrayWhenNotLoggingOn"), d.ShowIconInSystrayWhenNotLoggingOn);
    ShowLargeDPIWarning = ini.ReadBool(kMisc, QStringLiteral("ShowLargeDPIWarning"), d.ShowLargeDPIWarning);
    DoNotRememberLastAutoLoginAccount = ini.ReadBool(kMisc, QStringLiteral("DoNotRememberLastAutoLoginAccount"), false);
    ShowImageOnLoginScreen = ini.ReadBool(kMisc, QStringLiteral("ShowImageOnLoginScreen"), d.ShowImageOnLoginScreen);
    AutoLogonShortcutPassword =
        ini.ReadString(kCommon, QStringLiteral("AutoLogonShortcutPassword"), d.AutoLogonShortcutPassword);
    ApplyPortableRules();
    return read;
}

bool TGlobalOptions::Save(const QString& path, QString* error) {
    // The data folder is ours; on the first run it does not exist yet.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder))
        QDir().mkpath(folder);
    if (AccountFileAccessState(path) == asReadOnlyMedium) {
        if (error)
            *error = QStringLiteral("the settings file lies on a read-only medium");
        return false;
    }
    ApplyPortableRules();
    TIniFile ini;
    ini.Load(path);
    ini.WriteString(kCommon, QStringLiteral("LastAccountName"), LastAccountName);
    ini.WriteBool(kCommon, QStringLiteral("MinimizeWhenStartWithWindows"), MinimizeWhenStartWithWindows);
    ini.WriteBool(kCommon, QStringLiteral("AutoLogonEnabled"), AutoLogonEnabled);
    ini.WriteString(kCommon, QStringLiteral("AutoLogonAccountName"), AutoLogonAccountName);
    ini.WriteBool(kMisc, QStringLiteral("DoNotRememberLastAutoLoginAccount"), DoNotRememberLastAutoLoginAccount);
    ini.WriteString(kCommon, QStringLiteral("DefaultLanguage"), DefaultLanguage);
    ini.WriteBool(kCommon, QStringLiteral("AssociateWithPWDs"), AssociateWithPWDs);
    ini.WriteBool(kCommon, QStringLiteral("AssociateWithTMPLs"), AssociateWithTMPLs);
    ini.WriteBool(kCommon, QStringLiteral("ShowIconInSystrayWhenNotLoggingOn"), ShowIconInSystrayWhenNotLoggingOn);
    ini.WriteBool(kMisc, QStringLiteral("ShowLargeDPIWarning"), ShowLargeDPIWarning);
    ini.WriteBool(kMisc, QStringLiteral("ShowImageOnLoginScreen"), ShowImageOnLoginScreen);
    ini.WriteString(kCommon, QStringLiteral("VirtualKeyboardLayoutFileName"), VirtualKeyboardLayoutFileName);
    ini.WriteString(kCommon, QStringLiteral("AutoLogonShortcutPassword"), AutoLogonShortcutPassword);
    return ini.Save(path, error);
}

} // namespace kv
