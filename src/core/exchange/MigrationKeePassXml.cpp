#include "core/exchange/MigrationReaders.h"

#include "core/util/SecureMemory.h"

#include <QXmlStreamReader>

namespace kv {
namespace {

// Format notes: the export is <KeePassFile><Meta/><Root><Group>...</Group></Root></KeePassFile>.
// A Group holds Name, Notes, Entry and Group elements; the first Group below Root is the
// database itself, so its entries lie in our group and its groups become our folders. An Entry
// holds String elements (Key, Value; Value Protected="True" is still in the clear in an
// unencrypted export), Binary elements (attachments by reference), Times and a History of
// earlier Entry versions. Meta names the recycle bin's group by its UUID (RecycleBinUUID, base64,
// all zeros when there is none); that group's entries and subgroups are deleted ones.
class TKeePassXmlReader {
public:
    explicit TKeePassXmlReader(const QByteArray& data) : FXml(data) {}

    TMigrationSource Read() {
        if (!NextStart() || FXml.name() != QLatin1String("KeePassFile"))
            throw TMigrationError("msgMigrationWrongFormat");
        bool root = false;
        while (NextChildOf(1)) {
            if (FXml.name() == QLatin1String("Meta")) {
                ReadMeta();
                continue;
            }
            if (FXml.name() != QLatin1String("Root")) {
                Skip();
                continue;
            }
            root = true;
            while (NextChildOf(2)) {
                if (FXml.name() == QLatin1String("Group"))
                    ReadGroup({}, true);
                else
                    Skip();
            }
        }
        if (!root)
            throw TMigrationError("msgMigrationWrongFormat");
        // Anything after the document's end is refused like any malformed text.
        while (!FXml.atEnd())
            Advance();
        return std::move(FSource);
    }

private:
    // The next token, refusing malformed text, declarations and too deep nesting.
    QXmlStreamReader::TokenType Advance() {
        const QXmlStreamReader::TokenType token = FXml.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            throw TMigrationError("msgMigrationBadXml", QStringLiteral("DTD"));
        if (token == QXmlStreamReader::StartElement && ++FDepth > kMaxMigrationDepth)
            throw TMigrationError("msgMigrationTooDeep");
        if (token == QXmlStreamReader::EndElement)
            --FDepth;
        if (FXml.hasError())
            throw TMigrationError("msgMigrationBadXml", QString::number(FXml.lineNumber()));
        return token;
    }

    bool NextStart() {
        while (!FXml.atEnd())
            if (Advance() == QXmlStreamReader::StartElement)
                return true;
        return false;
    }

    // The next child element of the element at `depth`; false at that element's end.
    bool NextChildOf(int depth) {
        while (!FXml.atEnd()) {
            const QXmlStreamReader::TokenType token = Advance();
            if (token == QXmlStreamReader::StartElement)
                return true;
            if (token == QXmlStreamReader::EndElement && FDepth < depth)
                return false;
        }
        throw TMigrationError("msgMigrationBadXml", QString::number(FXml.lineNumber()));
    }

    void Skip() {
        const int depth = FDepth;
        while (NextChildOf(depth))
            Skip();
    }

    // The text of the current element, which holds text only.
    QByteArray Text() {
        QByteArray text;
        const int depth = FDepth;
        while (!FXml.atEnd()) {
            const QXmlStreamReader::TokenType token = Advance();
            if (token == QXmlStreamReader::Characters) {
                if (text.size() + FXml.text().size() > kMaxMigrationValueLength)
                    throw TMigrationError("msgMigrationValueTooLong", QString::number(FXml.lineNumber()));
                text += FXml.text().toUtf8();
            } else if (token == QXmlStreamReader::StartElement) {
                Skip();
            } else if (token == QXmlStreamReader::EndElement && FDepth < depth) {
                return text;
            }
        }
        throw TMigrationError("msgMigrationBadXml", QString::number(FXml.lineNumber()));
    }

    void ReadMeta() {
        const int depth = FDepth;
        while (NextChildOf(depth)) {
            if (FXml.name() == QLatin1String("RecycleBinUUID")) {
                const QByteArray uuid = Text().trimmed();
                // A UUID of zeros means the database has no recycle bin.
                if (!QByteArray::fromBase64(uuid).isEmpty() && QByteArray::fromBase64(uuid).count('\0') != 16)
                    FRecycleBin = uuid;
            } else {
                Skip();
            }
        }
    }

    // A group below `parent`; `deleted` while inside the recycle bin, whose own name is not part
    // of the paths below it (they say where in the trash the entries lie).
    void ReadGroup(const QList<QByteArray>& parent, bool top, bool deleted = false) {
        QList<QByteArray> path = parent;
        bool named = top;
        bool bin = false;
        const int depth = FDepth;
        while (NextChildOf(depth)) {
            const auto name = FXml.name();
            if (name == QLatin1String("UUID") && !top && !deleted) {
                bin = !FRecycleBin.isEmpty() && Text().trimmed() == FRecycleBin;
                deleted = bin;
            } else if (name == QLatin1String("Name") && !named) {
                QByteArray folder = Text().trimmed();
                if (!bin) {
                    path.append(folder.isEmpty() ? QByteArray("?") : folder);
                    if (!deleted)
                        AddFolderPath(FSource, path);
                }
                named = true;
            } else if (name == QLatin1String("Entry")) {
                ReadEntry(bin ? QList<QByteArray>() : path, deleted);
            } else if (name == QLatin1String("Group")) {
                ReadGroup(bin ? QList<QByteArray>() : path, false, deleted);
            } else {
                Skip();
            }
        }
    }

    void ReadEntry(const QList<QByteArray>& folder, bool deleted) {
        TMigrationEntry entry;
        entry.Folder = folder;
        entry.Deleted = deleted;
        QList<QByteArray> attachments;
        int history = 0;
        const int depth = FDepth;
        while (NextChildOf(depth)) {
            const auto name = FXml.name();
            if (name == QLatin1String("String")) {
                ReadString(entry);
            } else if (name == QLatin1String("Binary")) {
                QByteArray key;
                const int binary = FDepth;
                while (NextChildOf(binary)) {
                    if (FXml.name() == QLatin1String("Key"))
                        key = Text();
                    else
                        Skip();
                }
                attachments.append(key);
            } else if (name == QLatin1String("History")) {
                const int versions = FDepth;
                while (NextChildOf(versions)) {
                    history += FXml.name() == QLatin1String("Entry") ? 1 : 0;
                    Skip();
                }
            } else if (name == QLatin1String("Times")) {
                const int times = FDepth;
                while (NextChildOf(times)) {
                    if (FXml.name() == QLatin1String("LastModificationTime"))
                        entry.LastChanged = IsoDayNumber(Text());
                    else
                        Skip();
                }
            } else {
                Skip();
            }
        }
        for (const QByteArray& attachment : attachments)
            FSource.Losses.append({mlAttachment, entry.Title, attachment});
        if (history > 0)
            FSource.Losses.append({mlHistory, entry.Title, QByteArray::number(history)});
        if (FSource.Entries.size() >= kMaxMigrationEntries)
            throw TMigrationError("msgMigrationTooManyEntries");
        FSource.Entries.append(std::move(entry));
    }

    void ReadString(TMigrationEntry& entry) {
        QByteArray key;
        QByteArray value;
        bool secret = false;
        const int depth = FDepth;
        while (NextChildOf(depth)) {
            if (FXml.name() == QLatin1String("Key")) {
                key = Text();
            } else if (FXml.name() == QLatin1String("Value")) {
                secret = FXml.attributes()
                             .value(QLatin1String("Protected"))
                             .compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
                WipeBytes(value);
                value = Text();
            } else {
                Skip();
            }
        }
        if (key == "Title")
            entry.Title = value;
        else if (key == "UserName")
            entry.Login = value;
        else if (key == "Password")
            entry.Password = value;
        else if (key == "URL")
            entry.Urls = value.trimmed().isEmpty() ? QList<QByteArray>() : QList<QByteArray>{value.trimmed()};
        else if (key == "Notes")
            entry.Notes = value;
        else if (!value.isEmpty()) {
            if (entry.Extra.size() >= kMaxMigrationFieldsPerEntry)
                throw TMigrationError("msgMigrationTooManyFields");
            entry.Extra.append({key, value, secret || LooksSecret(key)});
        }
        WipeBytes(value);
    }

    QXmlStreamReader FXml;
    int FDepth = 0;
    QByteArray FRecycleBin; // the recycle bin group's UUID as written, empty without one
    TMigrationSource FSource;
};

} // namespace

TMigrationSource ReadKeePassXml(const QByteArray& data) {
    return TKeePassXmlReader(data).Read();
}

} // namespace kv
