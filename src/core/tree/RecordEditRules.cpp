/*
 * Turns a record's auto-fill options into an editable item list and back, checks the record
 * editor's input (name, IP octets, expiry page, whether anything changed) and tracks attached-file
 * edits per field. UnpackAutoFillItems and PackAutoFillItems work as a pair: the list handed to
 * Pack should come from Unpack on the same options, because Pack compares against that and reuses
 * each item's Raw text. AttachFile and RemoveAttachedFile move a field's TAttachedFile between the
 * afNone, afNew, afReplaced and afRemoved states. AttachmentChanges then reads those states once,
 * on OK, into store actions.
 */
#include "core/tree/RecordEditRules.h"

#include "core/tree/Payload.h"

namespace kv {

namespace {

const QByteArray kPartSeparator = QByteArrayLiteral("||");

// Decodes both as UTF-8 before comparing, so letters beyond ASCII also match without regard to
// case.
bool SameNameIgnoringCase(const QByteArray& a, const QByteArray& b) {
    return QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

// One piece of a packed item list: wildcards, type, target and script joined by "||". The
// script may not hold "||" (escaped texts never do), so the split is exact.
TAutoFillItem ReadPiece(const QByteArray& piece) {
    TAutoFillItem item;
    item.Raw = piece;
    QList<QByteArray> parts;
    qsizetype start = 0;
    // Splits at every "||". For example, "a||b||" gives "a", "b" and an empty last part, and a
    // piece without any separator gives one part.
    for (;;) {
        const qsizetype sep = piece.indexOf(kPartSeparator, start);
        if (sep < 0) {
            parts.append(piece.mid(start));
            break;
        }
        parts.append(piece.mid(start, sep - start));
        start = sep + kPartSeparator.size();
    }
    // Parts beyond the fourth are ignored. With fewer than four, the item keeps only its Raw text.
    if (parts.size() < 4) {
        item.Unreadable = true;
        return item;
    }
    bool typeOk = false;
    const int type = parts[1].toInt(&typeOk);
    // Only "1" after trimming sets the flag, so "2" or "yes" read as false.
    item.UseWildcards = parts[0].trimmed() == "1";
    // A type that is not a number or lies outside 1-3, including 0, falls back to
    // aftWindowCaption, so an item read here is never disabled. Example: "1||2||x||y" gives
    // wildcards on, type aftURL, target x, script y.
    item.AutoFillType = typeOk && type >= aftWindowCaption && type <= aftDummy ? TAutoFillType(type) : aftWindowCaption;
    item.Target = UnescapeText(parts[2]);
    item.Script = UnescapeText(parts[3]);
    return item;
}

bool SameMeaning(const TAutoFillItem& a, const TAutoFillItem& b) {
    // Unreadable items never match anything, themselves included.
    return !a.Unreadable && !b.Unreadable && a.UseWildcards == b.UseWildcards && a.AutoFillType == b.AutoFillType &&
           a.Target == b.Target && a.Script == b.Script;
}

} // namespace

QList<TAutoFillItem> UnpackAutoFillItems(const TAutoFillOptions& options) {
    QList<TAutoFillItem> items;
    // A non-zero type means the single-item form, where Mask is the item's target and not a list.
    if (options.AutoFillType != aftAutoFillDisabled) {
        items.append({options.UseWildcards, options.AutoFillType, options.Mask, options.Script});
        return items;
    }
    if (options.Mask.isEmpty())
        return items;
    const QByteArray mark = AutoFillItemMark();
    qsizetype from = 0;
    // Running while from <= size makes a mask that ends in the item mark give a final empty piece,
    // which ReadPiece turns into an unreadable item. Repacking writes that item back as empty
    // text, so the trailing mark survives. Example: "A"+mark+"B" gives pieces A and B.
    while (from <= options.Mask.size()) {
        qsizetype at = options.Mask.indexOf(mark, from);
        if (at < 0)
            at = options.Mask.size();
        items.append(ReadPiece(options.Mask.mid(from, at - from)));
        from = at + mark.size();
    }
    return items;
}

TAutoFillOptions PackAutoFillItems(const QList<TAutoFillItem>& items, const TAutoFillOptions& original) {
    // Compares whole items, Raw and Unreadable included, so an untouched list returns the original
    // byte for byte.
    if (items == UnpackAutoFillItems(original))
        return original;
    TAutoFillOptions options;
    // A lone unreadable item cannot take the single-item form and falls through to the list form.
    if (items.size() == 1 && !items[0].Unreadable) {
        options.UseWildcards = items[0].UseWildcards;
        options.AutoFillType = items[0].AutoFillType;
        options.Mask = items[0].Target;
        options.Script = items[0].Script;
        return options;
    }
    // Only a disabled or list-form original passes its script and wildcards flag on; a single-item
    // original's are not kept.
    if (original.AutoFillType == aftAutoFillDisabled) {
        options.UseWildcards = original.UseWildcards;
        options.Script = original.Script;
    }
    // With no items the join below gives an empty Mask, so the result is disabled options.
    QList<QByteArray> pieces;
    for (const TAutoFillItem& item : items) {
        // An item whose Raw still reads back to the same fields was not edited, so it keeps its
        // stored bytes. An edited or new item is written afresh.
        if (item.Unreadable || (!item.Raw.isEmpty() && SameMeaning(ReadPiece(item.Raw), item))) {
            pieces.append(item.Raw);
            continue;
        }
        // Uses the same four-part layout ReadPiece reads, with the type written as its decimal
        // number.
        pieces.append(QByteArray(item.UseWildcards ? "1" : "0") + kPartSeparator +
                      QByteArray::number(int(item.AutoFillType)) + kPartSeparator + EscapeText(item.Target) +
                      kPartSeparator + EscapeText(item.Script));
    }
    options.Mask = pieces.join(AutoFillItemMark());
    return options;
}

QDate MinExpireDate() {
    return QDate(2003, 1, 1);
}

QDate MaxExpireDate() {
    return QDate(9999, 12, 31);
}

TExpireChoice ExpireChoiceOf(std::uint16_t period, double date) {
    // A set date wins over a set period when both are present.
    if (date > 0)
        return ecDate;
    if (period > 0)
        return ecPeriod;
    return ecNever;
}

bool NormalizeIpAddress(const QStringList& octets, QString& value) {
    // Cleared first, so a false return leaves the value empty.
    value.clear();
    bool allEmpty = true;
    QStringList parts;
    for (const QString& octet : octets) {
        const QString text = octet.trimmed();
        if (text.isEmpty()) {
            parts.append(QStringLiteral("0"));
            continue;
        }
        allEmpty = false;
        bool ok = false;
        const int number = text.toInt(&ok);
        if (!ok || number < 0 || number > 255)
            return false;
        parts.append(QString::number(number));
    }
    if (!allEmpty)
        value = parts.join(QLatin1Char('.'));
    return true;
}

bool RecordEditChanged(const TPasswordEntry& before, const TPasswordEntry& after) {
    // TrashPath is left out of the comparison.
    return before.Name != after.Name || before.Kind != after.Kind || before.Comment != after.Comment ||
           before.Flag != after.Flag || before.LastChanged != after.LastChanged ||
           before.ExpirePeriod != after.ExpirePeriod || before.ExpireDate != after.ExpireDate ||
           !(before.AutoFill == after.AutoFill) || before.Fields != after.Fields ||
           before.DefaultValues != after.DefaultValues || before.FieldTypes != after.FieldTypes;
}

QString CheckRecordName(const TTreeOperations& ops, TNodeId focused, bool isNew, const QByteArray& oldName,
                        const QByteArray& name) {
    if (name.isEmpty())
        return QStringLiteral("msgRecordNameMustBeAtLeastOneCharacter");
    // For an edited record, a change of letter case alone skips the lookup. Renaming "Mail" to
    // "MAIL" therefore never reports a duplicate.
    const bool exists = isNew ? ops.RecordNameExists(focused, name)
                              : !SameNameIgnoringCase(oldName, name) && ops.RecordNameExists(focused, name, focused);
    return exists ? QStringLiteral("msgErrRecordAlreadyExists") : QString();
}

QByteArray AttachFile(TAttachedFile& file, const QByteArray& storedValue, const QByteArray& fileName,
                      const QByteArray& content, const QByteArray& newId) {
    switch (file.State) {
    // A file already attached in this edit is simply overwritten. It keeps its id (newId is
    // ignored) and, when replaced, its PreviousFileName.
    case TAttachedFile::afNew:
    case TAttachedFile::afReplaced:
        break;
    case TAttachedFile::afRemoved:
        // The stored file was to be removed; now its entry is rewritten instead.
        file.State = TAttachedFile::afReplaced;
        break;
    case TAttachedFile::afNone: {
        const TAttachmentRef ref = SplitAttachmentValue(storedValue);
        if (ref.Valid) {
            // Keeping the stored id lets OK rewrite the stored entry in place.
            file.State = TAttachedFile::afReplaced;
            file.Id = ref.Id;
            file.PreviousFileName = ref.FileName;
        } else {
            file.State = TAttachedFile::afNew;
            file.Id = newId;
        }
        break;
    }
    }
    file.FileName = fileName;
    file.Content = content;
    return MakeAttachmentValue(fileName, file.Id);
}

void RemoveAttachedFile(TAttachedFile& file, const QByteArray& storedValue) {
    switch (file.State) {
    case TAttachedFile::afNew:
        // The file was attached only in this edit, so resetting to afNone leaves nothing for OK to
        // do.
        file = TAttachedFile();
        break;
    case TAttachedFile::afReplaced:
        file.State = TAttachedFile::afRemoved;
        // The store entry still has its stored name, so the removal is reported under that name.
        file.FileName = file.PreviousFileName;
        file.Content.clear();
        break;
    case TAttachedFile::afRemoved:
        break;
    case TAttachedFile::afNone: {
        const TAttachmentRef ref = SplitAttachmentValue(storedValue);
        // A field with no stored file stays afNone.
        if (ref.Valid) {
            file.State = TAttachedFile::afRemoved;
            file.FileName = ref.FileName;
            file.PreviousFileName = ref.FileName;
            file.Id = ref.Id;
        }
        break;
    }
    }
}

std::vector<TAttachmentChange> AttachmentChanges(const TAttachedFiles& files) {
    std::vector<TAttachmentChange> changes;
    // Changes come out in field order, and fields left afNone give none.
    for (const TAttachedFile& file : files) {
        TAttachmentChange change;
        switch (file.State) {
        case TAttachedFile::afNew:
            change.Action = TAttachmentChange::acAdd;
            change.FileName = file.FileName;
            change.Id = file.Id;
            change.Content = file.Content;
            break;
        case TAttachedFile::afReplaced:
            change.Action = TAttachmentChange::acReplace;
            // A replace names the stored entry by its old name and carries the new name in
            // NewFileName.
            change.FileName = file.PreviousFileName;
            change.Id = file.Id;
            change.NewFileName = file.FileName;
            change.Content = file.Content;
            break;
        case TAttachedFile::afRemoved:
            change.Action = TAttachmentChange::acRemove;
            change.FileName = file.FileName;
            change.Id = file.Id;
            break;
        case TAttachedFile::afNone:
            continue;
        }
        changes.push_back(change);
    }
    return changes;
}

} // namespace kv
