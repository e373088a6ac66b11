/*
 * Maps each format to its command-line name and its source name, wipes the secrets of read
 * entries, and holds the single entry point for reading an export. ReadMigrationSource checks the
 * size, strips a UTF-8 BOM, checks that the rest decodes as UTF-8, dispatches to the XML, JSON or
 * CSV reader by format, and then stamps Format on the result.
 */
#include "core/exchange/MigrationSource.h"

#include "core/exchange/MigrationReaders.h"
#include "core/util/SecureMemory.h"

#include <QStringDecoder>

namespace kv {
namespace {

struct TFormatNames {
    TMigrationFormat Format;
    const char* Name;
    const char* Source;
};

// The table is indexed directly by TMigrationFormat in MigrationFormatName and
// MigrationSourceName, so its rows must stay in enum order and cover every format.
constexpr TFormatNames kFormats[] = {
    {mfKeePassCsv, "keepass-csv", "KeePass"},       {mfKeePassXml, "keepass-xml", "KeePass"},
    {mfBitwardenCsv, "bitwarden-csv", "Bitwarden"}, {mfBitwardenJson, "bitwarden-json", "Bitwarden"},
    {mfFirefoxCsv, "firefox-csv", "Firefox"},       {mfChromiumCsv, "chromium-csv", "Chromium"},
};

bool IsUtf8(const QByteArray& data) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoded copy is needed only for the error flag. It is wiped at once because the export
    // holds passwords.
    QString text = decoder.decode(data);
    const bool valid = !decoder.hasError();
    WipeText(text);
    return valid;
}

} // namespace

QString MigrationFormatName(TMigrationFormat format) {
    return QLatin1String(kFormats[format].Name);
}

std::optional<TMigrationFormat> MigrationFormatFromName(const QString& name) {
    for (const TFormatNames& entry : kFormats)
        if (name.compare(QLatin1String(entry.Name), Qt::CaseInsensitive) == 0)
            return entry.Format;
    return std::nullopt;
}

QByteArray MigrationSourceName(TMigrationFormat format) {
    return kFormats[format].Source;
}

void TMigrationEntry::Wipe() {
    WipeBytes(Password);
    WipeBytes(Login);
    WipeBytes(Notes);
    for (TMigrationField& field : Extra)
        WipeBytes(field.Value);
}

TMigrationSource::~TMigrationSource() {
    // Only what Wipe covers is zeroed: login, password, notes and the values of extra fields.
    // Titles, URLs and folder names are freed as they are.
    for (TMigrationEntry& entry : Entries)
        entry.Wipe();
}

TMigrationSource ReadMigrationSource(TMigrationFormat format, const QByteArray& data) {
    if (data.size() > kMaxMigrationFileSize)
        throw TMigrationError("msgMigrationFileTooLarge");
    // Exports are UTF-8; some writers put a byte order mark first.
    const QByteArray body = data.startsWith("\xEF\xBB\xBF") ? data.mid(3) : data;
    if (!IsUtf8(body))
        throw TMigrationError("msgMigrationNotUtf8");
    TMigrationSource source;
    switch (format) {
    case mfKeePassXml:
        source = ReadKeePassXml(body);
        break;
    case mfBitwardenJson:
        source = ReadBitwardenJson(body);
        break;
    // Every other format is one of the CSV variants, and the CSV reader tells them apart by
    // `format`.
    default:
        source = ReadMigrationCsvExport(format, body);
        break;
    }
    // Format is set here, after the reader returns, so the readers need not set it themselves.
    source.Format = format;
    return source;
}

} // namespace kv
