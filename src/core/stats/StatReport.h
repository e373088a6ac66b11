#pragma once

#include "core/storage/AccountHeader.h"
#include "core/tree/RecordModel.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>

#include <functional>

namespace kv {

class TKVTree;
class TOptions;

// A group template as the report lists it.
struct TStatTemplate {
    QString Name;
    TPasswordEntry Entry;
};

// What the report says that neither the tree nor the account options hold.
struct TStatFacts {
    QString DestAddress; // the address the report is meant for
    QString UserName;    // empty: no name line
    QDate Today;
    TAccountType AccountType = atStandard;
    QDate AccountCreated; // invalid: not known
    int BackupCount = 0;
    bool AutoRun = false;   // the program starts with the desktop session
    bool AutoEnter = false; // automatic log-on is on
    QString EncryptionMethod;
    int EncryptionPluginCount = 0;
    QList<TStatTemplate> Templates;
};

// The report's progress runs from 0 to this value.
inline constexpr int kStatProgressMax = 50;

// The statistics report: counts and settings of the open account, one text with CR LF line
// ends, labels from the language section "Stat". Holds no field value: only counts, lengths and
// strengths. Without `useRealNames` groups, folders and records are called "Group 1",
// "Folder 2", "Record 3" ... in tree order, so no name of the tree appears. Dates are written in
// the short date format of `locale`. `progress` (may be empty) gets 0 to kStatProgressMax.
QString BuildStatReport(const TKVTree& tree, const TOptions& options, const TStatFacts& facts, bool useRealNames,
                        const QLocale& locale, const std::function<void(int)>& progress = {});

} // namespace kv
