#include "core/settings/GlobalOptions.h"

#include "core/settings/Options.h"
#include "core/storage/FileLock.h"
#include "core/util/OwnFolder.h"

#include <QDir>
#include <QFileInfo>

namespace kv {
namespace {

using TRow = TOptionRow<TGlobalOptions>;
namespace ot = option_table;

// In the order they are written.
QList<TRow> MakeTable() {
    using G = TGlobalOptions;
    return {
        ot::Text<G>("Common", "LastAccountName", &G::LastAccountName, ""),
        ot::Bool<G>("Common", "MinimizeWhenStartWithWindows", &G::MinimizeWhenStartWithWindows, true),
        ot::Bool<G>("Common", "AutoLogonEnabled", &G::AutoLogonEnabled, false),
        ot::Text<G>("Common", "AutoLogonAccountName", &G::AutoLogonAccountName, ""),
        ot::Bool<G>("Misc", "DoNotRememberLastAutoLoginAccount", &G::DoNotRememberLastAutoLoginAccount, false),
        // In a portable copy this file travels too: the language must be a file of our own folder.
        ot::FileName<G>(
            "Common", "DefaultLanguage", &G::DefaultLanguage, [](const G&) { return QStringLiteral("eng.lng"); },
            [](const G& g, const QString& name) {
                return IsAcceptedFileName(name, g.Folders().LanguageFolder(), {QStringLiteral(".lng")});
            }),
        ot::Bool<G>("Common", "AssociateWithPWDs", &G::AssociateWithPWDs, true),
        ot::Bool<G>("Common", "AssociateWithTMPLs", &G::AssociateWithTMPLs, true),
        ot::Bool<G>("Common", "ShowIconInSystrayWhenNotLoggingOn", &G::ShowIconInSystrayWhenNotLoggingOn, true),
        ot::Bool<G>("Misc", "ShowLargeDPIWarning", &G::ShowLargeDPIWarning, true),
        ot::Bool<G>("Misc", "ShowImageOnLoginScreen", &G::ShowImageOnLoginScreen, true),
        ot::Text<G>("Common", "VirtualKeyboardLayoutFileName", &G::VirtualKeyboardLayoutFileName, ""),
        ot::Text<G>("Common", "AutoLogonShortcutPassword", &G::AutoLogonShortcutPassword, "quib"),
        ot::Text<G>("Common", "TemplatePassword", &G::TemplatePassword, "386"),
        ot::Int<G>("Security", "KeyDerivationCost", &G::KeyDerivationCost, 0, 0, 1000),
        ot::Bool<G>("Biometric", "UseFingerprintService", &G::UseFingerprintService, false),
    };
}

} // namespace

const QList<TOptionRow<TGlobalOptions>>& TGlobalOptions::Table() {
    static const QList<TRow> table = MakeTable();
    return table;
}

TGlobalOptions::TGlobalOptions(const TFolders& folders) : FFolders(folders) {
    option_table::SetDefaults(Table(), *this);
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
    // The layout is written for the next copy to read but not taken at start.
    const QString layout = VirtualKeyboardLayoutFileName;
    QStringList rejected;
    option_table::Load(Table(), ini, *this, rejected);
    VirtualKeyboardLayoutFileName = layout;
    ApplyPortableRules();
    return read;
}

bool TGlobalOptions::Save(const QString& path, QString* error) {
    // The data folder is ours; on the first run it does not exist yet.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder))
        MakeOwnFolder(folder);
    if (AccountFileAccessState(path) == asReadOnlyMedium) {
        if (error)
            *error = QStringLiteral("the settings file lies on a read-only medium");
        return false;
    }
    ApplyPortableRules();
    TIniFile ini;
    ini.Load(path);
    for (const TRow& row : Table())
        ini.WriteString(row.Section, row.Key, row.Get(*this));
    return ini.Save(path, error);
}

} // namespace kv
