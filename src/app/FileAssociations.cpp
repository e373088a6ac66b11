/*
 * Brings the ".pwd" and ".tmpl" associations in line with two global options. Each option is
 * reached through a member pointer, so one routine can read it and, after a refused question,
 * switch it off. The start and the options dialog share that routine and differ only in whether an
 * option that is off removes its association. Portable folders are skipped entirely.
 */
#include "app/FileAssociations.h"

#include "core/settings/GlobalOptions.h"
#include "core/settings/Language.h"
#include "platform/DesktopIntegration.h"

namespace kv {
namespace {

void ApplyOne(TDesktopIntegration& desktop, TGlobalOptions& global, const TAskYesNo& ask, const TFileType& type,
              bool TGlobalOptions::*option, const char* questionKey, bool removeWhenOff) {
    // An option that is off never queries the desktop's association state.
    if (!(global.*option)) {
        if (removeWhenOff)
            desktop.RemoveAssociation(type.Extension);
        return;
    }
    switch (desktop.AssociationState(type.Extension)) {
    case asThisProgram:
        return;
    case asNone:
    case asOtherCopy:
        desktop.RegisterAssociation(type.Extension, type.TypeName, type.Description);
        return;
    case asOtherProgram:
        // With no question callback, or a "no", the option is switched off and saved, so later
        // runs take the early return above instead of asking again.
        if (ask && ask(GetText(QStringLiteral("Global"), QLatin1String(questionKey)))) {
            desktop.RegisterAssociation(type.Extension, type.TypeName, type.Description);
        } else {
            global.*option = false;
            global.Save(global.Folders().GlobalSettingsFile());
        }
        return;
    }
}

void Apply(TDesktopIntegration& desktop, TGlobalOptions& global, const TAskYesNo& ask, bool removeWhenOff) {
    if (global.Folders().Portable)
        return;
    ApplyOne(desktop, global, ask, AccountFileType(), &TGlobalOptions::AssociateWithPWDs,
             "msgChangePWDAssociationRequest", removeWhenOff);
    ApplyOne(desktop, global, ask, TemplateFileType(), &TGlobalOptions::AssociateWithTMPLs,
             "msgChangeTMPLAssociationRequest", removeWhenOff);
}

} // namespace

void ApplyFileAssociationsAtStart(TDesktopIntegration& desktop, TGlobalOptions& global, const TAskYesNo& ask) {
    Apply(desktop, global, ask, false);
}

void ApplyFileAssociationsAfterOptions(TDesktopIntegration& desktop, TGlobalOptions& global, const TAskYesNo& ask) {
    Apply(desktop, global, ask, true);
}

} // namespace kv
