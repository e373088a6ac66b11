#pragma once

#include "core/exchange/MigrationImport.h"
#include "core/exchange/MigrationSource.h"

#include <QString>
#include <QStringList>

namespace kv {

// The language section of the import from other password managers.
inline constexpr char kMigrationSection[] = "frmMigrationWizard";

// The message of a refused file, with its detail (a line, an offset) where it has one.
QString MigrationErrorText(const TMigrationError& error);
// One line per thing that cannot be carried over as it was, in the source's order.
QStringList MigrationLossLines(const QList<TMigrationLoss>& losses);
// The names the new group gives its first fields and its trash, in the user's language.
TMigrationNames MigrationNames();

} // namespace kv
