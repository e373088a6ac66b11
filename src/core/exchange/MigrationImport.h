#pragma once

#include "core/exchange/MigrationSource.h"
#include "core/tree/RecordEditRules.h"
#include "core/tree/RecordModel.h"
#include "core/tree/Tree.h"

#include <functional>

namespace kv {

// The names the new group gives its first fields and its trash (language texts of the caller).
struct TMigrationNames {
    QByteArray Login = "Login";
    QByteArray Password = "Password";
    QByteArray Url = "URL";
    QByteArray Trash = "Trash";
};

// Where a field of the source goes: the group's field index, or -1 for the record's comment.
struct TMigrationFieldPlace {
    QByteArray SourceName; // as the source wrote it
    int Index = -1;
};

// What an import will create, shown before anything is changed.
struct TMigrationPlan {
    TPasswordEntry Group;               // the new group: unique name, fields, default auto-fill script
    QList<TMigrationFieldPlace> Fields; // the source's extra fields, in order of first use
    int Folders = 0;
    int Records = 0;
    int AutoFillItems = 0;
    QList<TMigrationLoss> Losses; // the source's and those of fitting it into one group
};

// Fits `source` into one new group of `tree`: Login, Password and URL first, then one field
// per extra field name (secret-looking ones as additional passwords) up to the group's
// twenty; further values go into the comments and are listed as losses.
TMigrationPlan PlanMigration(const TKVTree& tree, const TMigrationSource& source, const TMigrationNames& names);

// What an import did.
struct TMigrationResult {
    TNodeId Group = kNoNode;
    int Folders = 0;
    int Records = 0;
};

// Adds the planned group with its folders (nested as in the source, empty ones too) and
// records to `tree`; every record with an address gets an address auto-fill item per address,
// with the group's default script. `progress` is told (done, total) as records are added. All
// or nothing: on any failure the tree is as it was and the failure is thrown again. The caller
// saves the account once afterwards.
TMigrationResult ApplyMigration(TKVTree& tree, const TMigrationSource& source, const TMigrationPlan& plan,
                                const TMigrationNames& names, const std::function<void(int, int)>& progress = {});

// The address auto-fill item's mask for `url`: for a web address the host (without "www.") and
// every page below it ("example.com/*", a wildcard mask), else the address as browsers are
// compared (no wildcards).
TAutoFillItem MigrationUrlItem(const QByteArray& url, const QByteArray& script);

} // namespace kv
