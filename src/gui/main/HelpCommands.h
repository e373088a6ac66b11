#pragma once

#include "core/settings/Folders.h"

#include <QString>

namespace kv {

class TPlatform;

// The Help menu's commands. Each opens an address with the desktop's handler and returns
// whether the handler took it.

// The program's version ("0.1.0").
QString ProgramVersion();

// The help pages in the browser at the topic's anchor; topic 0 is the contents. False when
// the help pages are not installed or the browser could not be started.
bool ShowHelp(const TFolders& folders, TPlatform& platform, int topic = 0);

// The support page ("Global"/"strSupportUrl") and the program's site ("Global"/"strSiteUrl").
bool OpenSupport(TPlatform& platform);
bool OpenProgramSite(TPlatform& platform);

// A new mail to the feedback address, or with `errorReport` to the support address.
bool SendFeedback(TPlatform& platform, bool errorReport);

// The update page for this version; tried once more when the desktop reports a failure.
bool CheckForUpdates(TPlatform& platform);

} // namespace kv
