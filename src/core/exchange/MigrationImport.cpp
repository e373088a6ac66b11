/*
 * Turns a parsed migration source into one new top-level group of the tree in two steps.
 * PlanMigration fixes the group's unique name, its field layout, and the counts and losses shown
 * beforehand. ApplyMigration then inserts the folders and records as planned. The plan's field
 * places, keyed by case-folded source name, decide whether each extra value goes into a group
 * field or into the record's comment. Deleted entries are held back and put into the trash after
 * all other records, and each record's secrets, login and comment are wiped once it has been
 * handed on.
 */
#include "core/exchange/MigrationImport.h"

#include "core/autofill/AutoFillMatch.h"
#include "core/tree/DefaultAutoFillScript.h"
#include "core/util/SecureMemory.h"

#include <QHash>
#include <QUrl>

namespace kv {
namespace {

constexpr int kFirstExtraField = 3; // after Login, Password and URL

// `text` cut to `length` characters.
QByteArray CutCharacters(const QByteArray& text, int length) {
    // Counts characters, not bytes, so a multi-byte UTF-8 character is never split; text that
    // already fits is returned unchanged.
    const QString whole = QString::fromUtf8(text);
    return whole.size() <= length ? text : whole.left(length).toUtf8();
}

QString FoldedName(const QByteArray& name) {
    // Case folding makes names such as "URL" and "url" collide, both when naming fields and when
    // looking up places.
    return QString::fromUtf8(name).toCaseFolded();
}

// A field name the group may hold: not empty, no backslash, at most 50 characters, unique
// without regard to case among `taken` (digits appended where needed).
QByteArray FieldName(const QByteArray& wanted, QSet<QString>& taken) {
    QByteArray base = wanted.trimmed();
    // A backslash is not allowed in a field name, so it is turned into a slash.
    base.replace('\\', '/');
    if (base.isEmpty())
        base = "Field";
    base = CutCharacters(base, kMaxFieldNameLength);
    QByteArray name = base;
    // The base is cut so that base plus digits still fits. For example, with "Field" taken, this
    // tries "Field1", then "Field2", and so on.
    for (int n = 1; taken.contains(FoldedName(name)); ++n) {
        const QByteArray digits = QByteArray::number(n);
        name = CutCharacters(base, kMaxFieldNameLength - int(digits.size())) + digits;
    }
    taken.insert(FoldedName(name));
    return name;
}

// A group name no top-level item has, without regard to case: `name`, else "name (1)", ...
QByteArray UniqueGroupName(const TKVTree& tree, const QByteArray& name) {
    QSet<QString> taken;
    for (const TNodeId id : tree.Children(kNoNode))
        taken.insert(FoldedName(tree.Name(id)));
    QByteArray candidate = name;
    // For example, with "KeePass" and "keepass (1)" taken, this yields "KeePass (2)".
    for (int n = 1; taken.contains(FoldedName(candidate)); ++n)
        candidate = name + " (" + QByteArray::number(n) + ")";
    return candidate;
}

// Both plan and apply skip such entries. Only the title is trimmed, so a title of spaces alone
// counts as empty, while a login of spaces does not.
bool IsEmptyEntry(const TMigrationEntry& entry) {
    return entry.Title.trimmed().isEmpty() && entry.Login.isEmpty() && entry.Password.isEmpty() &&
           entry.Urls.isEmpty() && entry.Notes.isEmpty() && entry.Extra.isEmpty();
}

QByteArray RecordName(const TMigrationEntry& entry) {
    QByteArray name = entry.Title.trimmed();
    // When there are addresses, the first one's host is used even if it is empty; the login is
    // used only when there are no addresses.
    if (name.isEmpty())
        name =
            entry.Urls.isEmpty() ? entry.Login.trimmed() : QUrl(QString::fromUtf8(entry.Urls.first())).host().toUtf8();
    if (name.isEmpty())
        name = "-";
    // A line break would split the name in every list that shows it.
    name.replace('\r', ' ').replace('\n', ' ');
    return CutCharacters(name, kMaxItemNameLength);
}

QByteArray FolderName(const QByteArray& name) {
    QByteArray cleaned = name;
    cleaned.replace('\r', ' ').replace('\n', ' ');
    return CutCharacters(cleaned, kMaxItemNameLength);
}

QByteArray FolderKey(const QList<QByteArray>& path) {
    QList<QByteArray> names;
    for (const QByteArray& name : path)
        names.append(FolderName(name));
    // Joined with NUL, so names holding '/' stay apart. The key is built from cleaned names, so
    // two paths that clean to the same names share one folder.
    return names.join('\0');
}

// The comment: the notes, then every value that found no field, then the further addresses.
QByteArray RecordComment(const TMigrationEntry& entry, const QList<const TMigrationField*>& overflow) {
    // For example, notes "n", an overflow field "PIN" with value "1" and a second URL "b" give
    // "n\n\nPIN: 1\nURL: b".
    QByteArray comment = entry.Notes;
    QByteArray more;
    for (const TMigrationField* field : overflow)
        more += field->Name + ": " + field->Value + "\n";
    for (qsizetype i = 1; i < entry.Urls.size(); ++i)
        more += "URL: " + entry.Urls[i] + "\n";
    if (!more.isEmpty()) {
        more.chop(1);
        comment = comment.isEmpty() ? more : comment + "\n\n" + more;
    }
    return comment;
}

} // namespace

TAutoFillItem MigrationUrlItem(const QByteArray& url, const QByteArray& script) {
    TAutoFillItem item;
    item.AutoFillType = aftURL;
    item.Script = script;
    const QUrl address(QString::fromUtf8(url));
    const QString scheme = address.scheme().toLower();
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !address.host().isEmpty() &&
        !address.host().contains(QLatin1Char('['))) {
        QString host = address.host();
        if (host.startsWith(QLatin1String("www.")))
            host.remove(0, 4);
        if (address.port() > 0)
            host += QLatin1Char(':') + QString::number(address.port());
        // A login page's address as the export names it rarely is the address the browser shows
        // when the form is in front; every page of the site is meant.
        item.Target = (host + QStringLiteral("/*")).toUtf8();
        item.UseWildcards = true;
    } else {
        // Any other address is stored as NormalizeURL gives it, without wildcards.
        item.Target = NormalizeURL(QString::fromUtf8(url)).toUtf8();
    }
    return item;
}

TMigrationPlan PlanMigration(const TKVTree& tree, const TMigrationSource& source, const TMigrationNames& names) {
    TMigrationPlan plan;
    plan.Losses = source.Losses;
    TPasswordEntry& group = plan.Group;
    group.Kind = nkGroup;
    group.Name = UniqueGroupName(tree, MigrationSourceName(source.Format));
    group.Flag = 1;
    QSet<QString> taken;
    // The three fixed fields are named first in the shared taken set, so an extra field called
    // "login" gets digits appended.
    group.Fields[0] = FieldName(names.Login, taken);
    group.FieldTypes[0] = ftLogin;
    group.Fields[1] = FieldName(names.Password, taken);
    group.FieldTypes[1] = ftPassword;
    group.Fields[2] = FieldName(names.Url, taken);
    group.FieldTypes[2] = ftURL;

    // One field per name, in order of first use; a name used only by empty values needs none.
    QHash<QString, int> places;
    int next = kFirstExtraField;
    for (const TMigrationEntry& entry : source.Entries) {
        if (IsEmptyEntry(entry))
            continue;
        ++plan.Records;
        // This counts records that have at least one address, not the number of addresses.
        plan.AutoFillItems += entry.Urls.isEmpty() ? 0 : 1;
        QSet<int> used;
        for (const TMigrationField& field : entry.Extra) {
            const QString key = FoldedName(field.Name);
            if (!places.contains(key)) {
                // A name that arrives after every field is used gets place -1, so all its values
                // go to comments.
                const int index = next < kMaxFields ? next++ : -1;
                places.insert(key, index);
                plan.Fields.append({field.Name, index});
                if (index >= 0) {
                    group.Fields[std::size_t(index)] = FieldName(field.Name, taken);
                    group.FieldTypes[std::size_t(index)] = field.Secret ? ftAdditionalPassword : ftText;
                }
            } else if (field.Secret && places.value(key) >= 0) {
                group.FieldTypes[std::size_t(places.value(key))] = ftAdditionalPassword;
            }
            const int index = places.value(key);
            // A value is listed as a loss when its name has no field, or when the same entry
            // already used that field, for example a second "PIN" in one entry.
            if (index < 0 || used.contains(index))
                plan.Losses.append({mlFieldToNotes, RecordName(entry), field.Name});
            used.insert(index);
        }
    }
    // Each empty entry is listed as one loss with no name or detail.
    for (const TMigrationEntry& entry : source.Entries)
        if (IsEmptyEntry(entry))
            plan.Losses.append({mlEmptyEntry, QByteArray(), QByteArray()});
    QSet<QByteArray> folders;
    for (const QList<QByteArray>& path : source.Folders)
        folders.insert(FolderKey(path));
    // This counts distinct cleaned folder paths listed by the source.
    plan.Folders = int(folders.size());
    // The script is built only after every extra field has its name and type.
    group.AutoFill.Script = DefaultAutoFillScript(group.Fields, group.FieldTypes);
    return plan;
}

TMigrationResult ApplyMigration(TKVTree& tree, const TMigrationSource& source, const TMigrationPlan& plan,
                                const TMigrationNames& names, const std::function<void(int, int)>& progress) {
    TMigrationResult result;
    // Deleted entries go into the trash, which is added once the folders are in place.
    std::vector<TPasswordEntry> deleted;
    // This runs both after the trash is filled and in the catch, so held-back records are wiped on
    // either path.
    const auto wipeDeleted = [&deleted] {
        for (TPasswordEntry& record : deleted) {
            record.WipeSecrets();
            WipeBytes(record.Fields[0]);
            WipeBytes(record.Comment);
        }
    };
    QHash<QString, int> places;
    // Rebuilds the plan's places keyed by case-folded name, so lookups ignore case just as they
    // did in PlanMigration.
    for (const TMigrationFieldPlace& place : plan.Fields)
        places.insert(FoldedName(place.SourceName), place.Index);
    try {
        // The group is inserted first and kept in result.Group, so the catch can remove it.
        result.Group = tree.InsertNode(kNoNode, -1, plan.Group);
        QHash<QByteArray, TNodeId> folders;
        // The empty key stands for the group itself.
        folders.insert(QByteArray(), result.Group);
        const auto folderOf = [&](const QList<QByteArray>& path) {
            TNodeId parent = result.Group;
            // Walks every prefix of the path. For example, ["A","B"] looks up the key of ["A"] and
            // then ["A","B"], creating each missing folder under its parent.
            for (qsizetype n = 1; n <= path.size(); ++n) {
                const QByteArray key = FolderKey(path.first(n));
                auto found = folders.find(key);
                if (found == folders.end()) {
                    TPasswordEntry folder;
                    folder.Kind = nkFolder;
                    folder.Name = FolderName(path[n - 1]);
                    found = folders.insert(key, tree.InsertNode(parent, -1, folder));
                    ++result.Folders;
                }
                parent = *found;
            }
            return parent;
        };
        // All source folders are created before any record, so empty folders are created too.
        for (const QList<QByteArray>& path : source.Folders)
            folderOf(path);
        // A record whose entry gives no change date gets today's day number.
        const double now = NowDayNumber();
        int done = 0;
        for (const TMigrationEntry& entry : source.Entries) {
            if (IsEmptyEntry(entry))
                continue;
            TPasswordEntry record;
            record.Kind = nkRecord;
            record.Name = RecordName(entry);
            record.Fields[0] = entry.Login;
            record.Fields[1] = entry.Password;
            record.Fields[2] = entry.Urls.value(0);
            QList<const TMigrationField*> overflow;
            for (const TMigrationField& field : entry.Extra) {
                const int index = places.value(FoldedName(field.Name), -1);
                // A value goes to the comment when its name has no place or its field is already
                // filled; the first value that fills a field keeps it.
                if (index < 0 || !record.Fields[std::size_t(index)].isEmpty())
                    overflow.append(&field);
                else
                    record.Fields[std::size_t(index)] = field.Value;
            }
            record.Comment = RecordComment(entry, overflow);
            record.LastChanged = entry.LastChanged > 0 ? entry.LastChanged : now;
            QList<TAutoFillItem> items;
            for (const QByteArray& url : entry.Urls)
                items.append(MigrationUrlItem(url, plan.Group.AutoFill.Script));
            record.AutoFill = PackAutoFillItems(items);
            if (entry.Deleted) {
                record.TrashPath = MakeTrashPath(std::vector<QByteArray>(entry.Folder.begin(), entry.Folder.end()));
                deleted.push_back(record);
            } else {
                tree.InsertNode(folderOf(entry.Folder), -1, record);
            }
            // The local record is wiped after it has been inserted or copied into deleted.
            record.WipeSecrets();
            WipeBytes(record.Fields[0]);
            WipeBytes(record.Comment);
            ++result.Records;
            // Reports every 64 records and once at the last. For example, 150 records report at
            // 64, 128 and 150.
            if (progress && (++done % 64 == 0 || done == plan.Records))
                progress(done, plan.Records);
        }
        // A trash is added under the new group even when no entry was deleted.
        const TNodeId trash = tree.AddTrash(result.Group, names.Trash);
        for (const TPasswordEntry& record : deleted)
            tree.InsertNode(trash, -1, record);
        wipeDeleted();
    } catch (...) {
        wipeDeleted();
        // result.Group is still kNoNode only if inserting the group itself failed; otherwise the
        // group is removed before the failure is thrown again.
        if (result.Group != kNoNode)
            tree.RemoveNode(result.Group);
        throw;
    }
    return result;
}

} // namespace kv
