#pragma once

#include <QString>

#include <functional>

namespace kv {

class TDesktopIntegration;
class TGlobalOptions;

// Asks the user a yes/no question with the given text; true for yes.
using TAskYesNo = std::function<bool(const QString& text)>;

// The file associations at start (nothing in portable mode): for ".pwd" while
// AssociateWithPWDs is on and for ".tmpl" while AssociateWithTMPLs is on, no handler or another
// copy of the program registers this one; another program asks "Global"/
// "msgChangePWDAssociationRequest" (or "...TMPL..."): yes registers, no switches the option off
// and saves the global options; this program already does nothing.
void ApplyFileAssociationsAtStart(TDesktopIntegration& desktop, TGlobalOptions& global, const TAskYesNo& ask);

// The same after the global options dialog's OK, which also removes the association of an
// extension whose option is off.
void ApplyFileAssociationsAfterOptions(TDesktopIntegration& desktop, TGlobalOptions& global, const TAskYesNo& ask);

} // namespace kv
