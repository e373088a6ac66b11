/*
 * Loads the language texts an export writes. Each key is looked up first in the wizard's section
 * and then in "Global", and the comment label is read from "Global" alone.
 */
#include "core/exchange/ExportTexts.h"

#include "core/settings/Language.h"

namespace kv {

QString ExportText(const TLanguage& language, const QString& key) {
    const QString text = language.GetText(QLatin1String(kExportSection), key);
    // ErrorMarker is what GetText returns for a key the section lacks, and only then is "Global"
    // asked; a "Global" miss comes back unchanged.
    if (text != TLanguage::ErrorMarker)
        return text;
    return language.GetText(QStringLiteral("Global"), key);
}

TExportTexts LoadExportTexts(const TLanguage& language) {
    const auto text = [&](const char* key) { return ExportText(language, QLatin1String(key)); };
    TExportTexts texts;
    texts.ExportTitle = text("strExportTitle");
    texts.ExportCaption = text("strExportCaption");
    texts.Account = text("strAccount");
    // Unlike the other texts, the comment label skips the wizard section entirely.
    texts.Comment = language.GetText(QStringLiteral("Global"), QStringLiteral("strComment"));
    texts.ExpireDate = text("strExpireDate");
    texts.LastChangeDate = text("strLastChangeDate");
    texts.Group = text("strGroup");
    texts.Folder = text("strFolder");
    texts.Record = text("strRecord");
    texts.Type = text("strType");
    texts.Name = text("strName");
    texts.DefaultValue = text("strDefaultValue");
    texts.AutoFillAndExpire = text("strAutoFillAndExpire");
    texts.RecordFields = text("strRecordFields");
    texts.File = text("strFile");
    return texts;
}

} // namespace kv
