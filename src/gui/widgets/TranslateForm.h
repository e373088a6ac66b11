#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace kv {

class TLanguage;

// Sets the visible texts of a form from the language files: every named child object, in
// creation order, reads the key named like it in the section named like the form. Labels,
// buttons (push, check, radio, tool), group boxes, tab pages, menus and actions take the
// text; a widget with a label (a QLabel whose buddy it is) sets that label. Captions missing
// in the current language come from the default language; captions missing there too keep
// the design text. The window title comes from "strFormCaption" when present.
//
// When neither the current language file nor "eng.lng" exists (or, for the fallback, neither
// the default language file nor "eng.lng"), the error box "Cannot load the default language
// file!" is shown and the program ends through the fatal hook.
void TranslateForm(QWidget* form);
void TranslateForm(QWidget* form, TLanguage& language);

// What ends the program when no language file can be loaded; by default std::exit(1).
// Returns the previous hook. Tests install one that returns; TranslateForm then stops.
std::function<void()> SetLanguageFatalHook(std::function<void()> hook);

} // namespace kv
