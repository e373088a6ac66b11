#include "core/tools/SecurityAudit.h"

#include "core/tools/PasswordAnalyzer.h"
#include "core/tree/RecordModel.h"
#include "core/util/SecureMemory.h"

#include <sodium.h>

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

namespace kv {

namespace {

// A keyed hash of a password or an address, and where the value was found. Values are compared
// by sorting these, so that no value needs a copy or a map node of its own.
struct TPlace {
    std::array<std::uint64_t, 2> Digest;
    int Order; // the record's position in the walk
    TNodeId Record;
    int Field;

    bool operator<(const TPlace& other) const {
        return Digest != other.Digest ? Digest < other.Digest : Order < other.Order;
    }
};

const QByteArray kMask("********");

// The two shapes of a password written into an address or a command line: the secret part of
// "scheme://user:secret@" and of "password=secret" (also passwd, pwd, pass), each after its lead.
const QRegularExpression& UserInfoSecret() {
    static const QRegularExpression pattern(QStringLiteral("(://[^/:@\\s]*:)[^@/\\s]+@"));
    return pattern;
}
const QRegularExpression& NamedSecret() {
    static const QRegularExpression pattern(QStringLiteral("((?:password|passwd|pwd|pass)=)[^&\\s]+"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// A text in which the password and anything that looks like a secret is replaced by asterisks.
QByteArray Masked(QByteArray text, const std::vector<QByteArray>& passwords) {
    for (const QByteArray& password : passwords)
        if (!password.isEmpty())
            text.replace(password, kMask);
    QString shown = QString::fromUtf8(text);
    shown.replace(UserInfoSecret(), QStringLiteral("\\1********@"));
    shown.replace(NamedSecret(), QStringLiteral("\\1********"));
    return shown.toUtf8();
}

// True when the text carries a password: the record's own (at least four characters, so that
// short values do not match by chance), "password=..." or "user:secret@".
bool ShowsPassword(const QByteArray& text, const std::vector<QByteArray>& passwords) {
    for (const QByteArray& password : passwords)
        if (password.size() >= 4 && text.contains(password))
            return true;
    // The patterns run only where their marks are, which most values lack.
    const bool mayHaveUserInfo = text.contains("://") && text.contains('@');
    const bool mayBeNamed = text.contains('=');
    if (!mayHaveUserInfo && !mayBeNamed)
        return false;
    const QString value = QString::fromUtf8(text);
    return (mayHaveUserInfo && value.contains(UserInfoSecret())) || (mayBeNamed && value.contains(NamedSecret()));
}

bool LooksLikeEmail(const QByteArray& value) {
    const qsizetype at = value.indexOf('@');
    return at > 0 && value.indexOf('@', at + 1) < 0 && value.indexOf('.', at + 2) > at + 1 && !value.endsWith('.') &&
           !value.contains(' ') && !value.contains(':') && !value.contains('/');
}

class TAuditor {
public:
    TAuditor(const TKVTree& tree, double now) : FTree(tree), FNow(now) { randombytes_buf(FKey.data(), FKey.size()); }
    ~TAuditor() { sodium_memzero(FKey.data(), FKey.size()); }

    TAuditReport Run() {
        FTree.ForEachPreOrder([this](TNodeId id, int) {
            if (FTree.Kind(id) == nkRecord && !FTree.IsInTrash(id))
                Visit(id);
        });
        ForEachShared(FPasswords, 2,
                      [this](const TPlace& place, int records) { Add(afReusedPassword, place, records); });
        ForEachShared(FEmails, kSharedEmailRecords, [this](const TPlace& place, int records) {
            Add(afSharedEmailLogin, place, records, FTree.FieldValue(place.Record, place.Field));
        });
        // By finding, then in tree order.
        std::stable_sort(FReport.Rows.begin(), FReport.Rows.end(), [](const TAuditRow& a, const TAuditRow& b) {
            return a.Finding != b.Finding ? a.Finding < b.Finding : a.Order < b.Order;
        });
        for (const TAuditRow& row : FReport.Rows)
            ++FReport.Counts[row.Finding];
        return std::move(FReport);
    }

private:
    void Visit(TNodeId id) {
        FOrder = FReport.RecordsChecked++;
        FRecord = id;
        const TGroupFields& fields = FTree.GroupFields(id);
        const int count = fields.Count();
        std::vector<QByteArray> passwords;
        for (int i = 0; i < count; ++i) {
            const std::uint8_t type = fields.Types[std::size_t(i)];
            if ((type != ftPassword && type != ftAdditionalPassword) || !FTree.HasFieldValue(id, i))
                continue;
            QByteArray value = FTree.FieldValue(id, i);
            if (const int bits = PasswordStrengthBits(value); bits < kWeakPasswordBits)
                Add(afWeakPassword, Here(i)).Bits = bits;
            FPasswords.push_back(Here(i, value));
            passwords.push_back(std::move(value));
        }
        for (int i = 0; i < count; ++i) {
            const std::uint8_t type = fields.Types[std::size_t(i)];
            if (type == ftPassword || type == ftAdditionalPassword || type == ftFile || !FTree.HasFieldValue(id, i))
                continue;
            const QByteArray value = FTree.FieldValue(id, i);
            if ((type == ftURL || type == ftCommandLine) && ShowsPassword(value, passwords))
                Add(afPasswordInTheOpen, Here(i), 0, Masked(value, passwords));
            if (type == ftURL && value.trimmed().toLower().startsWith("http://"))
                Add(afPlainHttp, Here(i), 0, Masked(value, passwords));
            if ((type == ftEmail || type == ftLogin) && LooksLikeEmail(value.trimmed()))
                FEmails.push_back(Here(i, value.trimmed().toLower()));
        }
        for (QByteArray& password : passwords)
            WipeBytes(password);

        const double lastChanged = FTree.LastChanged(id);
        const std::uint16_t period = FTree.ExpirePeriod(id);
        const double date = FTree.ExpireDate(id);
        if (IsExpired(lastChanged, period, date, FNow)) {
            Add(afExpired, Here(-1));
        } else if (IsExpired(lastChanged, period, date, FNow + kExpiringSoonDays)) {
            int days = 1;
            while (days < kExpiringSoonDays && !IsExpired(lastChanged, period, date, FNow + days))
                ++days;
            Add(afExpiringSoon, Here(-1)).Days = days;
        }
    }

    // The field `field` of the record being visited, with the keyed hash of `value`.
    TPlace Here(int field, const QByteArray& value = QByteArray()) const {
        TPlace place{{0, 0}, FOrder, FRecord, field};
        if (!value.isNull())
            crypto_generichash(reinterpret_cast<unsigned char*>(place.Digest.data()), sizeof(place.Digest),
                               reinterpret_cast<const unsigned char*>(value.constData()), std::size_t(value.size()),
                               FKey.data(), FKey.size());
        return place;
    }

    // Calls `found` for every place whose value lies in at least `minimum` records, with that count.
    template <typename TFound>
    static void ForEachShared(std::vector<TPlace>& places, int minimum, TFound found) {
        std::sort(places.begin(), places.end());
        for (std::size_t begin = 0; begin < places.size();) {
            std::size_t end = begin + 1;
            int records = 1;
            for (; end < places.size() && places[end].Digest == places[begin].Digest; ++end)
                records += places[end].Record != places[end - 1].Record ? 1 : 0;
            if (records >= minimum)
                for (std::size_t i = begin; i < end; ++i)
                    found(places[i], records);
            begin = end;
        }
    }

    TAuditRow& Add(TAuditFinding finding, const TPlace& place, int count = 0, const QByteArray& detail = QByteArray()) {
        TAuditRow row;
        row.Finding = finding;
        row.Record = place.Record;
        row.Field = place.Field;
        row.Order = place.Order;
        row.RecordName = FTree.Name(place.Record);
        if (place.Field >= 0)
            row.FieldName = FTree.GroupFields(place.Record).Names[std::size_t(place.Field)];
        row.Path = PathOf(FTree.Parent(place.Record));
        row.Count = count;
        row.Detail = detail;
        FReport.Rows.push_back(std::move(row));
        return FReport.Rows.back();
    }

    // The path of a folder or group, asked of the tree once and shared by the rows of its records.
    QByteArray PathOf(TNodeId folder) {
        if (folder == kNoNode)
            return {};
        auto known = FPaths.find(folder);
        if (known == FPaths.end())
            known = FPaths.emplace(folder, FTree.PathOf(folder)).first;
        return known->second;
    }

    const TKVTree& FTree;
    const double FNow;
    std::array<unsigned char, crypto_generichash_KEYBYTES> FKey{};
    std::vector<TPlace> FPasswords;
    std::vector<TPlace> FEmails;
    std::unordered_map<TNodeId, QByteArray> FPaths;
    int FOrder = 0;
    TNodeId FRecord = kNoNode;
    TAuditReport FReport;
};

} // namespace

TAuditReport AuditAccount(const TKVTree& tree, double now) {
    return TAuditor(tree, now).Run();
}

const char* AuditFindingKey(TAuditFinding finding) {
    static constexpr std::array<const char*, afFindingCount> keys = {
        "password-in-the-open", "reused-password", "weak-password",     "expired",
        "plain-http",           "expiring-soon",   "shared-email-login"};
    return finding >= 0 && finding < afFindingCount ? keys[std::size_t(finding)] : "";
}

} // namespace kv
