/*
 * Checks an opened attachment store against the entry layout and against the tree's file fields.
 * VerifyAttachmentStore opens the store once through a TAttachmentBatch and runs EntryDamage on
 * each opened entry. It then walks the tree in pre-order and asks the batch for each valid
 * attachment reference held in a file-typed field. Any exception while opening becomes a single
 * problem line, and Verifiable is set from the key's method alone.
 */
#include "core/tree/AttachmentCheck.h"

#include "core/storage/PluginHost.h"
#include "core/tree/RecordModel.h"

#include <exception>

namespace kv {
namespace {

QString Quoted(const QByteArray& text) {
    return QLatin1Char('"') + QString::fromUtf8(text) + QLatin1Char('"');
}

// Why an opened entry is not a well-formed one; empty when it is.
QString EntryDamage(const QByteArray& entry) {
    // The first MARK ends the file name: for "a.txt" + MARK + id + MARK + content, mark is 5.
    const qsizetype mark = entry.indexOf(Mark());
    if (mark < 0)
        return QStringLiteral("no separator after the file name");
    if (mark == 0)
        return QStringLiteral("no file name");
    const QByteArray name = entry.left(mark);
    if (name.contains('\n') || name.contains('\0'))
        return QStringLiteral("the file name %1 holds a line break or a zero byte").arg(Quoted(name));
    // Offset just past the second MARK, reckoned with an id of exactly kAttachmentIdSize bytes:
    // for a 5-byte name it is 5 + 2 * kMarkSize + kAttachmentIdSize.
    const qsizetype content = mark + kMarkSize + kAttachmentIdSize + kMarkSize;
    if (entry.size() < content || entry.mid(content - kMarkSize, kMarkSize) != Mark())
        return QStringLiteral("%1 has no separator after its attachment id").arg(Quoted(name));
    // Escaping leaves none of these in a content.
    const QByteArray escaped = QByteArray::fromRawData(entry.constData() + content, entry.size() - content);
    // The view made by fromRawData shares the opened bytes instead of copying them, so no extra
    // copy of the plain content is left behind.
    if (escaped.contains('|') || escaped.contains('#') || escaped.contains('\n'))
        return QStringLiteral("the content of %1 holds an unescaped \"|\", \"#\" or line break").arg(Quoted(name));
    return QString();
}

} // namespace

TAttachmentCheck VerifyAttachmentStore(const TKVTree& tree, const TStoreKey& key) {
    TAttachmentCheck check;
    // Decided by the method before opening, so the flag is set even when opening fails below.
    check.Verifiable = key.Method != QLatin1String(kDefaultNoneMethod);
    TAttachmentStore store = tree.Attachments();
    try {
        // Throws when the store cannot be opened; Entries is assigned only afterwards, so it stays
        // 0 when the catch below reports the failure.
        const TAttachmentBatch batch(store, key);
        check.Entries = batch.Count();
        const QList<QByteArray>& entries = batch.Entries();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QString damage = EntryDamage(entries[i]);
            if (!damage.isEmpty())
                check.Problems << QStringLiteral("entry %1: %2").arg(i + 1).arg(damage);
        }
        // Every record the pre-order walk reaches is checked, whatever group it sits in.
        tree.ForEachPreOrder([&](TNodeId id, int) {
            if (tree.Kind(id) != nkRecord)
                return;
            const TGroupFields& fields = tree.GroupFields(id);
            for (int i = 0; i < fields.Count(); ++i) {
                if (fields.Types[size_t(i)] != ftFile)
                    continue;
                // A value that does not split into a valid reference, such as an empty field, is
                // skipped rather than reported.
                const TAttachmentRef ref = SplitAttachmentValue(tree.FieldValue(id, i));
                if (ref.Valid && !batch.Contains(ref.FileName, ref.Id))
                    check.Problems << QStringLiteral("%1, field %2: the attached file %3 is missing")
                                          .arg(Quoted(tree.PathOf(id)), Quoted(fields.Names[size_t(i)]),
                                               Quoted(ref.FileName));
            }
        });
    } catch (const std::exception& failure) {
        // The whole check collapses to this one line; no entry or reference problems are listed
        // with it.
        check.Problems << QStringLiteral("the store cannot be opened: %1").arg(QString::fromUtf8(failure.what()));
    }
    return check;
}

} // namespace kv
