#pragma once

#include <QString>

namespace kv {

// Where the program's own files are. In a build tree or a portable copy the resource folders
// (Language/, Dictionaries/, Plugins/ ...) lie beside the executable; in an installed copy
// (<prefix>/bin/korvex) they lie under <prefix>/share/korvane and the plug-ins under
// <prefix>/lib/korvane. Every folder returned ends with "/".

// The folder of the running executable.
QString ProgramFolder();

// The folder holding Language/, Dictionaries/, Layouts/, Images/, skins/ ...
QString ResourceFolder();

// The folder holding the plug-in folders (Plugins/Encryption ...).
QString PluginRootFolder();

// The encryption plug-in folder.
QString EncryptionPluginFolder();

// The folder of the program's own biometric manager module.
QString BiometricPluginFolder();
// The floating-panel folder.
QString FloatingPanelFolder();

// Resolves `relative` ("Language/English.lng") under `base`, matching every folder and file
// name without regard to case, because names differ in case between places. Gives the
// existing path when found, else base + relative unchanged.
QString FindPathNoCase(const QString& base, const QString& relative);

} // namespace kv
