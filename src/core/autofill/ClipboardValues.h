#pragma once

#include "core/tree/MacroExpansion.h"
#include "core/tree/Tree.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace kv {

// What the main window shows, copies and opens for a record's fields. The rules that keep a
// record's content from acting on its own (hidden passwords inside macros, mail headers,
// shell commands, file paths) live here, apart from any widget.

// The record's values for macro expansion (unmasked for the length of the call's result).
TMacroRecord MacroRecordOf(const TKVTree& tree, TNodeId record);

// How a field list shows passwords.
struct TMaskingOptions {
    bool HidePasswords = true;
    bool RandomAsterisksCount = false;
    // A random count from 5 to 24; the standard generator when empty.
    std::function<int()> RandomCount;
};

// The text the field list shows for field `index` of a record: asterisks for a password
// while passwords are hidden (one per character, or a random count), the file name of an
// attached file, and for URL, command-line and e-mail fields the value with its macros
// expanded; while passwords are hidden the passwords inside those expansions are masked too.
QString ShownFieldValue(const TMacroRecord& record, int index, const TMaskingOptions& masking);

// The value a copy or an open uses: macros expanded (in the clear) for URL, command-line and
// e-mail fields, the file name of an attached file, the plain value otherwise.
QString UsedFieldValue(const TMacroRecord& record, int index);

// A "mailto:" address for `address`: everything outside the characters an address may carry
// literally is percent-encoded (UTF-8), so "?", "&", "#", "%" and blanks in a value cannot add
// mail headers or a body.
QString MailtoUrl(const QString& address);

// Splits a command line into words as a shell would quote them, without running a shell:
// blanks separate words; single quotes keep everything literally; double quotes keep blanks,
// and a backslash inside them escapes only '"', '\', '$' and '`'; outside quotes a backslash
// escapes the next character. Nothing is expanded. nullopt for an unterminated quote.
std::optional<QStringList> SplitCommandLine(const QString& commandLine);

// A command line ready for QProcess::startDetached: the program and its arguments.
struct TCommandLine {
    QString Program;
    QStringList Arguments;
};

// Splits the raw value of a command-line field first, then expands the record's macros inside
// each word, so that a value substituted into the line stays one argument whatever it holds.
// nullopt when the line does not split or names no program.
std::optional<TCommandLine> CommandLineOf(const TMacroRecord& record, int index);

// The name an extracted attachment is offered under: the last path component of its stored
// name only (empty when nothing usable remains).
QString AttachmentSaveName(const QByteArray& storedFileName);

} // namespace kv
