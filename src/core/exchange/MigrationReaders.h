#pragma once

#include "core/exchange/MigrationSource.h"

namespace kv {

// The readers behind ReadMigrationSource; `data` is UTF-8 without a BOM and within the size cap.

// The comma-separated exports: KeePass, Bitwarden, Firefox and Chromium, told apart by `format`.
TMigrationSource ReadMigrationCsvExport(TMigrationFormat format, const QByteArray& data);
// KeePass's unencrypted XML export: KeePassFile/Root/Group, groups nested, entries of strings.
TMigrationSource ReadKeePassXml(const QByteArray& data);
// Bitwarden's unencrypted JSON export: folders and items.
TMigrationSource ReadBitwardenJson(const QByteArray& data);

// Helpers the readers share.
// Whether a custom field's name suggests a secret (password, PIN, key, token, ...).
bool LooksSecret(const QByteArray& name);
// A folder path given as "A/B/C", without empty parts.
QList<QByteArray> SplitFolderPath(const QByteArray& path);
// Adds `path` and every folder above it to the source's folders once.
void AddFolderPath(TMigrationSource& source, const QList<QByteArray>& path);
// An ISO 8601 date-time as a day number; 0 when it does not read.
double IsoDayNumber(const QByteArray& text);
// Refuses a value longer than the cap.
void CheckValueLength(const QByteArray& value);

} // namespace kv
