#include "core/tools/SecurityAudit.h"

#include "core/tools/PasswordAnalyzer.h"
#include "core/tree/RecordModel.h"
#include "core/util/SecureMemory.h"

#include <sodium.h>

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace kv {

namespace {

using TDigest = std::string; // a keyed hash of a password or an address

struct TPlace {
    TNodeId Record;
    int Field;
};

const QByteArray kMask("********");

// A text in which the password and anything that looks like a secret is replaced by asterisks.
QByteArray Masked(QByteArray text, const std::vector<QByteArray>& passwords) {
    for (const QByteArray& password : passwords)
        if (!password.isEmpty())
            text.replace(password, kMask);
    static const QRegularExpression userInfo(QStringLiteral("(://[^/:@\\s]*:)[^@/\\s]+@"));
    static const QRegularExpression named(QStringLiteral("((?:password|passwd|pwd|pass)=)[^&\\s]+"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString shown = QString::fromUtf8(text);
    shown.replace(userInfo, QStringLiteral("\\1********@"));
    shown.replace(named, QStringLiteral("\\1********"));
    return shown.toUtf8();
}

// True when the text carries a password: the record's own (at least four characters, so that
// short values do not match by chance), "password=..." or "user:secret@".
bool ShowsPassword(const QByteArray& text, const std::vector<QByteArray>& passwords) {
    for (const QByteArray& password : passwords)
        if (password.size() >= 4 && text.contains(password))
            return true;
    static const QRegularExpression userInfo(QStringLiteral("://[^/:@\\s]*:[^@/\\s]+@"));
    static const QRegularExpression named(QStringLiteral("(?:password|passwd|pwd|pass)=[^&\\s]+"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QString value = QString::fromUtf8(text);
    return value.contains(userInfo) || value.contains(named);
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
        for (const auto& [digest, places] : FPasswords)
            if (DistinctRecords(places) > 1)
                for (const TPlace& place : places)
                    Add(afReusedPassword, place.Record, place.Field, DistinctRecords(places));
        for (const auto& [digest, places] : FEmails)
            if (const int records = DistinctRecords(places); records >= kSharedEmailRecords)
                for (const TPlace& place : places)
                    Add(afSharedEmailLogin, place.Record, place.Field, records,
                        FTree.FieldValue(place.Record, place.Field));
        // By finding, then in tree order (node ids follow the walk only by chance).
        std::stable_sort(FReport.Rows.begin(), FReport.Rows.end(), [this](const TAuditRow& a, const TAuditRow& b) {
            if (a.Finding != b.Finding)
                return a.Finding < b.Finding;
            return FOrder.at(a.Record) < FOrder.at(b.Record);
        });
        for (const TAuditRow& row : FReport.Rows)
            ++FReport.Counts[row.Finding];
        return std::move(FReport);
    }

private:
    void Visit(TNodeId id) {
        FOrder.emplace(id, int(FOrder.size()));
        ++FReport.RecordsChecked;
        const TGroupFields& fields = FTree.GroupFields(id);
        const int count = fields.Count();
        std::vector<QByteArray> passwords;
        for (int i = 0; i < count; ++i) {
            const std::uint8_t type = fields.Types[std::size_t(i)];
            if ((type != ftPassword && type != ftAdditionalPassword) || !FTree.HasFieldValue(id, i))
                continue;
            QByteArray value = FTree.FieldValue(id, i);
            if (const int bits = PasswordStrengthBits(value); bits < kWeakPasswordBits) {
                TAuditRow& row = Add(afWeakPassword, id, i);
                row.Bits = bits;
            }
            FPasswords[Digest(value)].push_back({id, i});
            passwords.push_back(std::move(value));
        }
        for (int i = 0; i < count; ++i) {
            const std::uint8_t type = fields.Types[std::size_t(i)];
            if (type == ftPassword || type == ftAdditionalPassword || type == ftFile || !FTree.HasFieldValue(id, i))
                continue;
            const QByteArray value = FTree.FieldValue(id, i);
            if ((type == ftURL || type == ftCommandLine) && ShowsPassword(value, passwords))
                Add(afPasswordInTheOpen, id, i, 0, Masked(value, passwords));
            if (type == ftURL && value.trimmed().toLower().startsWith("http://"))
                Add(afPlainHttp, id, i, 0, Masked(value, passwords));
            if ((type == ftEmail || type == ftLogin) && LooksLikeEmail(value.trimmed()))
                FEmails[Digest(value.trimmed().toLower())].push_back({id, i});
        }
        for (QByteArray& password : passwords)
            WipeBytes(password);

        const double lastChanged = FTree.LastChanged(id);
        const std::uint16_t period = FTree.ExpirePeriod(id);
        const double date = FTree.ExpireDate(id);
        if (IsExpired(lastChanged, period, date, FNow)) {
            Add(afExpired, id);
        } else if (IsExpired(lastChanged, period, date, FNow + kExpiringSoonDays)) {
            int days = 1;
            while (days < kExpiringSoonDays && !IsExpired(lastChanged, period, date, FNow + days))
                ++days;
            Add(afExpiringSoon, id).Days = days;
        }
    }

    TAuditRow& Add(TAuditFinding finding, TNodeId record, int field = -1, int count = 0,
                   const QByteArray& detail = QByteArray()) {
        TAuditRow row;
        row.Finding = finding;
        row.Record = record;
        row.Field = field;
        row.RecordName = FTree.Name(record);
        if (field >= 0)
            row.FieldName = FTree.GroupFields(record).Names[std::size_t(field)];
        row.Path = PathOf(record);
        row.Count = count;
        row.Detail = detail;
        FReport.Rows.push_back(std::move(row));
        return FReport.Rows.back();
    }

    QByteArray PathOf(TNodeId record) const {
        QByteArray path;
        for (TNodeId up = FTree.Parent(record); up != kNoNode; up = FTree.Parent(up))
            path = path.isEmpty() ? FTree.Name(up) : FTree.Name(up) + '/' + path;
        return path;
    }

    TDigest Digest(const QByteArray& value) const {
        std::array<unsigned char, 32> out{};
        crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(value.constData()),
                           std::size_t(value.size()), FKey.data(), FKey.size());
        return TDigest(reinterpret_cast<const char*>(out.data()), out.size());
    }

    static int DistinctRecords(const std::vector<TPlace>& places) {
        std::unordered_set<TNodeId> records;
        for (const TPlace& place : places)
            records.insert(place.Record);
        return int(records.size());
    }

    const TKVTree& FTree;
    const double FNow;
    std::array<unsigned char, crypto_generichash_KEYBYTES> FKey{};
    std::unordered_map<TDigest, std::vector<TPlace>> FPasswords;
    std::unordered_map<TDigest, std::vector<TPlace>> FEmails;
    std::unordered_map<TNodeId, int> FOrder;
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
