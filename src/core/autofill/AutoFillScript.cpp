/*
 * Turns an auto-fill script into an ordered list of typed texts, key presses and pauses. It works
 * in two passes. ExpandRepeats first rewrites each valid repeat group into copies of a key name in
 * a new string. The main loop then scans that string from left to right. At each position it tries
 * a pause group, then a field macro, then a key name, and otherwise takes a single character as
 * text. TPieces joins neighbouring texts into one piece. Record values are added as pieces and
 * never scanned again, so nothing in a value can become a key or a pause.
 */
#include "core/autofill/AutoFillScript.h"

#include <QStringView>

#include <utility>

namespace kv {
namespace {

struct TRepeat {
    const char* Name;
    const char* Key;
};

// Names are matched case-insensitively, and each key is a name from kKeyNames, so the second pass
// turns the copies into presses.
constexpr TRepeat kRepeats[] = {
    {"mTab", "{Tab}"}, {"mDown", "{Down}"}, {"mUp", "{Up}"}, {"mRight", "{Right}"}, {"mShift+Tab", "{Shift+Tab}"},
};

struct TKeyName {
    const char* Name;
    TScriptKey Key;
};

constexpr TKeyName kKeyNames[] = {
    {"{Tab}", skTab},     {"{Enter}", skEnter}, {"{Esc}", skEsc},     {"{Clear}", skClear},        {"{Down}", skDown},
    {"{Right}", skRight}, {"{Up}", skUp},       {"{Space}", skSpace}, {"{Shift+Tab}", skShiftTab},
};

const QString kPauseStart = QStringLiteral("{DELAY");
const QString kRecordNameMacro = QStringLiteral("%Record Name%");

// Empty input returns false, so a group with no count, such as "{mTab}", is never a repeat.
bool AllDigits(QStringView text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// "{" name count "}" with one of the repeat names and a count of 0-100 becomes count copies of
// its key name; every other brace group stays.
QString ExpandRepeats(const QString& script) {
    QString out;
    out.reserve(script.size());
    qsizetype i = 0;
    while (i < script.size()) {
        if (script[i] != u'{') {
            out += script[i++];
            continue;
        }
        // For "{mTab3}" the group is "mTab3", the name is "mTab" and the count is "3", giving
        // "{Tab}{Tab}{Tab}". A count of 0 removes the group entirely.
        const qsizetype close = script.indexOf(u'}', i + 1);
        if (close < 0) {
            out += script.mid(i);
            break;
        }
        const QStringView group = QStringView(script).mid(i + 1, close - i - 1);
        qsizetype digit = 0;
        // The name is everything before the first digit, so "mShift+Tab2" splits into "mShift+Tab"
        // and "2".
        while (digit < group.size() && !group[digit].isDigit())
            ++digit;
        const QStringView name = group.left(digit);
        const QStringView count = group.mid(digit);
        const char* key = nullptr;
        for (const TRepeat& repeat : kRepeats)
            if (name.compare(QLatin1String(repeat.Name), Qt::CaseInsensitive) == 0)
                key = repeat.Key;
        // The count is read in ASCII digits only, and a long run of them is never a number here.
        const bool counted = key && AllDigits(count) && count.size() <= 3 && count.toInt() <= kMaxScriptRepeat;
        // Only the "{" is copied, and scanning resumes right after it, so a later "{" inside the
        // group still gets its own chance: "{x{mTab2}" becomes "{x{Tab}{Tab}".
        if (!counted) {
            out += u'{';
            ++i;
            continue;
        }
        for (int n = count.toInt(); n > 0; --n)
            out += QLatin1String(key);
        i = close + 1;
    }
    return out;
}

class TPieces {
public:
    // An empty text adds nothing, so there is never an empty text piece. A text right after
    // another text extends that piece instead of adding a new one.
    void Text(QStringView text) {
        if (text.isEmpty())
            return;
        if (FPieces.empty() || FPieces.back().Kind != TScriptPiece::spText)
            FPieces.push_back(TScriptPiece::TypeText(QString()));
        FPieces.back().Text += text;
    }
    void Add(TScriptPiece piece) { FPieces.push_back(std::move(piece)); }
    // This leaves FPieces moved from, so it is called once, after the last piece.
    std::vector<TScriptPiece> Take() { return std::move(FPieces); }

private:
    std::vector<TScriptPiece> FPieces;
};

} // namespace

std::vector<TScriptPiece> ExpandAutoFillScript(const QString& script, const TScriptRecord& record) {
    // Repeats are expanded before any record value is inserted, so values never pass through
    // ExpandRepeats.
    const QString text = ExpandRepeats(script);
    TPieces pieces;
    qsizetype i = 0;
    while (i < text.size()) {
        const QStringView rest = QStringView(text).mid(i);
        // A pause: "{Delay" up to the next "}", its number of milliseconds (100 when none).
        if (rest.startsWith(kPauseStart, Qt::CaseInsensitive)) {
            // Without a "}" later on, the loop falls through: the "{" is checked against key names
            // and is otherwise typed as text.
            const qsizetype close = text.indexOf(u'}', i + kPauseStart.size());
            if (close >= 0) {
                QStringView number = QStringView(text).mid(i + kPauseStart.size(), close - i - kPauseStart.size());
                while (!number.isEmpty() && number.front() == u' ')
                    number = number.mid(1);
                // Leading blanks are skipped, so "{Delay 250}" waits 250 ms. An empty number gives
                // the default. "{Delayabc}" fails toInt, and "{Delay-5}" gives a negative value;
                // both groups are dropped.
                bool ok = number.isEmpty();
                const int ms = ok ? kDefaultScriptPauseMs : number.toInt(&ok);
                // A group that is not a number is dropped without a pause.
                if (ok && ms >= 0)
                    pieces.Add(TScriptPiece::Pause(ms));
                i = close + 1;
                continue;
            }
        }
        // Field macros: the value is typed as it stands, whatever it contains.
        if (rest.startsWith(u'%')) {
            qsizetype used = 0;
            // "%Record Name%" is checked first, with exact case. The field loop stops at the first
            // field whose macro matches.
            if (rest.startsWith(kRecordNameMacro)) {
                pieces.Text(record.Name);
                used = kRecordNameMacro.size();
            } else {
                for (size_t f = 0; f < record.FieldNames.size() && used == 0; ++f) {
                    const QString macro = u'%' + record.FieldNames[f] + u'%';
                    if (rest.startsWith(macro)) {
                        pieces.Text(record.FieldValues[f]);
                        used = macro.size();
                    }
                }
            }
            // A "%" that starts no known macro cannot match a key name, so it ends up typed as a
            // single character.
            if (used > 0) {
                i += used;
                continue;
            }
        }
        if (rest.startsWith(u'{')) {
            qsizetype used = 0;
            // Key names match as a case-insensitive prefix, and the first name in table order
            // wins.
            for (const TKeyName& key : kKeyNames) {
                const QLatin1String name(key.Name);
                if (rest.startsWith(name, Qt::CaseInsensitive)) {
                    pieces.Add(TScriptPiece::Press(key.Key));
                    used = name.size();
                    break;
                }
            }
            if (used > 0) {
                i += used;
                continue;
            }
        }
        // Unmatched characters go out one at a time; TPieces.Text merges them into the current
        // text piece.
        pieces.Text(rest.left(1));
        ++i;
    }
    return pieces.Take();
}

} // namespace kv
