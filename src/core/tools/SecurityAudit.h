#pragma once

#include "core/tree/Tree.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace kv {

// What the audit of an account can find, most urgent first: the order of the report.
enum TAuditFinding : int {
    afPasswordInTheOpen = 0, // a URL or command line shows a password
    afReusedPassword,        // the same password in more than one record
    afWeakPassword,          // the analyzer rates it below kWeakPasswordBits
    afExpired,               // the record has expired
    afPlainHttp,             // an address that sends everything unencrypted
    afExpiringSoon,          // the record expires within kExpiringSoonDays
    afSharedEmailLogin,      // one e-mail address logs on to kSharedEmailRecords or more records
    afFindingCount
};

inline constexpr int kWeakPasswordBits = 60;
inline constexpr int kExpiringSoonDays = 30;
inline constexpr int kSharedEmailRecords = 5;

// One finding about one record. `Field` is the field it concerns (-1 for the record as a
// whole); `Count` the number of records that share the password or address; `Bits` the
// password's rating; `Days` the days until expiry (negative: since). `Detail` is a text safe to
// show: never a password (an address shows its password replaced by asterisks).
struct TAuditRow {
    TAuditFinding Finding = afWeakPassword;
    TNodeId Record = kNoNode;
    int Field = -1;
    QByteArray RecordName;
    QByteArray FieldName;
    QByteArray Path; // the record's groups and folders, "/"-separated
    int Count = 0;
    int Bits = 0;
    int Days = 0;
    QByteArray Detail;
    int Order = 0; // the record's position in the walk over the tree
};

struct TAuditReport {
    std::vector<TAuditRow> Rows; // by finding, then in tree order
    int RecordsChecked = 0;
    int Counts[afFindingCount] = {};
};

// Audits every record outside the trashes in one walk over the tree. `now` is the day number
// expiry is decided with. Password values are compared by a keyed hash whose key lives only
// for the call; every copy of a value is wiped.
TAuditReport AuditAccount(const TKVTree& tree, double now);

// The finding's name as the command line's JSON uses it ("password-in-the-open" ...).
const char* AuditFindingKey(TAuditFinding finding);

} // namespace kv
