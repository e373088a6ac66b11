#pragma once

#include <QString>

namespace kv {

class TLanguage;

// The section of the export wizard's texts in the language files.
inline constexpr char kExportSection[] = "frmExportAndPrintWizard";

// The language texts an export writes into its file.
struct TExportTexts {
    QString ExportTitle = QStringLiteral("Korvane export");
    QString ExportCaption = QStringLiteral("Exported from Korvane");
    QString Account = QStringLiteral("Account");
    QString Comment = QStringLiteral("Comment");
    QString ExpireDate = QStringLiteral("Expiry date");
    QString LastChangeDate = QStringLiteral("Last changed");
    QString Group = QStringLiteral("Group");
    QString Folder = QStringLiteral("Folder");
    QString Record = QStringLiteral("Record");
    QString Type = QStringLiteral("Types");
    QString Name = QStringLiteral("Names");
    QString DefaultValue = QStringLiteral("Default values");
    QString AutoFillAndExpire = QStringLiteral("Auto-fill and expiry");
    QString RecordFields = QStringLiteral("Fields");
    QString File = QStringLiteral("File");
};

// A text of the wizard: from its own section, else from "Global".
QString ExportText(const TLanguage& language, const QString& key);
// The texts of `language` ("strComment" always from "Global").
TExportTexts LoadExportTexts(const TLanguage& language);

} // namespace kv
