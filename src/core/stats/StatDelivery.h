#pragma once

#include <QString>

namespace kv {

// The name of the report file handed to the mail program.
inline constexpr char kStatReportFileName[] = "KorvaneReport.txt";

// The address test of the user data page: an "@" after the first character; after that "@" a
// "." after the first character; and what is left after the first "@" of that rest (the whole
// rest when it has none) is not empty.
bool IsEMailCorrect(const QString& text);

// The mail's body: the user's name, e-mail and additional information (labels of
// "frmStatManager"), lines joined with CR LF.
QString StatMailBody(const QString& name, const QString& eMail, const QString& additionalInfo);

// The file name the report is saved under: `chosen`, with ".txt" appended unless it ends in
// ".txt" (any case).
QString StatSaveFileName(const QString& chosen);

// Writes the report (UTF-8) to `path` atomically with mode 0600, for it may name the user's
// groups and records. False with `error` set when it could not be written; an existing file is
// then untouched.
bool WriteStatReport(const QString& path, const QString& report, QString* error = nullptr);

} // namespace kv
