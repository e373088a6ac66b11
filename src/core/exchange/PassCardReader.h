#pragma once

#include "core/tree/RecordModel.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <stdexcept>
#include <vector>

namespace kv {

class TPluginHost;

// A card that cannot be read. `Key` is the language key of its message (section "Global"):
// "msgPasscardHiaderFailed" for a file that is not a card, "strPasscardLoadError" for a wrong
// password or a damaged payload. `WrongPassword` is set when the seal did not match, after
// which the program waits a moment before it answers.
class EPassCardError : public std::runtime_error {
public:
    EPassCardError(const char* key, bool wrongPassword)
        : std::runtime_error(key), Key(QString::fromLatin1(key)), WrongPassword(wrongPassword) {}
    QString Key;
    bool WrongPassword;
};

// A card, read and checked, ready to be merged. Entries are unmasked; the destructor wipes them.
struct TPassCard {
    TNodeKind Kind = nkRecord; // of the carried item (byte 33)
    QString Method;
    TPasswordEntry Group; // the card's group definition
    struct TItem {
        int Level = 0; // relative: the carried item is at level 1, directly in the group
        TPasswordEntry Entry;
    };
    std::vector<TItem> Items;   // the carried item first (not for a group card), in tree order
    QList<QByteArray> Contents; // the attachment list, unescaped, in payload order

    TPassCard() = default;
    TPassCard(TPassCard&&) = default;
    TPassCard& operator=(TPassCard&&) = default;
    ~TPassCard();
};

// Largest card or template file read; a larger one is refused with "msgPasscardTooLarge". A card
// carries one item and its attached files, and its reading takes a few times its size.
inline constexpr qint64 kMaxPassCardSize = qint64{256} << 20;

// Checks a card's bytes with `password` and decodes it: header, seal, payload check value,
// entry lines, structure (levels that nest, folders and records below groups and folders only,
// no trash entries, the first line a group) and the attachment list, which must hold a content
// for every File value of its records. Raises EPassCardError as above, and EStorageError for a
// plug-in that fails or cannot be used ("Can't decrypt string with <method>").
TPassCard DecodePassCard(TPluginHost& plugins, const QByteArray& bytes, const QByteArray& password);

// The same on a file; a file that cannot be read raises EStorageError with its reason, one above
// kMaxPassCardSize EPassCardError("msgPasscardTooLarge").
TPassCard ReadPassCardFile(TPluginHost& plugins, const QString& fileName, const QByteArray& password);

} // namespace kv
