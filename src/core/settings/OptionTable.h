#pragma once

#include "core/settings/IniFile.h"
#include "core/settings/ShortCut.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <functional>
#include <optional>

namespace kv {

// How an option is stored and checked.
enum class TOptionType {
    otBool,         // "1" / "0"; any non-zero whole number reads as true
    otInt,          // a whole number, clamped into [Min, Max]
    otText,         // any text
    otFileName,     // a bare file name that the row's check accepts
    otShortCut,     // a main-window shortcut text ("Ctrl+L"; empty: none)
    otGlobalHotKey, // a system-wide hot key text ("Win + A"; empty: none)
};

// One option of a settings file: where it is stored, the field it fills, its default and what
// a stored value must pass. `S` is the settings class; the defaults may depend on it (portable
// mode, folders), so they are functions of it.
template <class S>
struct TOptionRow {
    QString Section;
    QString Key;
    TOptionType Type = TOptionType::otText;
    int Min = 0;
    int Max = 0;
    // The field as the stored text.
    std::function<QString(const S&)> Get;
    // Puts a stored text into the field (already checked and converted).
    std::function<void(S&, const QString&)> Put;
    // The default as stored text.
    std::function<QString(const S&)> Default;
    // For file names: whether a stored name may be used (the default always may).
    std::function<bool(const S&, const QString&)> Accept;

    QString Name() const { return Section + QLatin1Char('/') + Key; }
};

namespace option_table {

inline QString BoolText(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// The value a stored text gives for `row`: nothing when it does not read (not a number, a
// refused file name, a shortcut that does not parse). `clamped` tells that a number was moved
// into the row's range.
template <class S>
std::optional<QString> Checked(const TOptionRow<S>& row, const S& settings, const QString& stored, bool& clamped) {
    clamped = false;
    switch (row.Type) {
    case TOptionType::otBool: {
        bool ok = false;
        const long long value = stored.trimmed().toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return BoolText(value != 0);
    }
    case TOptionType::otInt: {
        bool ok = false;
        const long long value = stored.trimmed().toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        const long long bounded = std::clamp<long long>(value, row.Min, row.Max);
        clamped = bounded != value;
        return QString::number(bounded);
    }
    case TOptionType::otText:
        return stored;
    case TOptionType::otFileName:
        if (stored.compare(row.Default(settings), Qt::CaseInsensitive) == 0 ||
            (row.Accept && row.Accept(settings, stored)))
            return stored;
        return std::nullopt;
    case TOptionType::otShortCut:
        if (const std::optional<TShortCut> value = TShortCut::FromText(stored))
            return value->ToText();
        return std::nullopt;
    case TOptionType::otGlobalHotKey:
        if (const std::optional<TGlobalHotKey> value = TGlobalHotKey::FromText(stored))
            return value->ToText();
        return std::nullopt;
    }
    return std::nullopt;
}

// Every field of `settings` to its default.
template <class S>
void SetDefaults(const QList<TOptionRow<S>>& rows, S& settings) {
    for (const TOptionRow<S>& row : rows)
        row.Put(settings, row.Default(settings));
}

// Reads every row from `ini`: a missing key gives the default, a value that does not read gives
// the default and is named in `rejected` ("Section/Key"), a number out of range is clamped and
// named there too.
template <class S>
void Load(const QList<TOptionRow<S>>& rows, const TIniFile& ini, S& settings, QStringList& rejected) {
    for (const TOptionRow<S>& row : rows) {
        if (!ini.ValueExists(row.Section, row.Key)) {
            row.Put(settings, row.Default(settings));
            continue;
        }
        bool clamped = false;
        const std::optional<QString> value = Checked(row, settings, ini.ReadString(row.Section, row.Key), clamped);
        row.Put(settings, value.value_or(row.Default(settings)));
        if (!value || clamped)
            rejected << row.Name();
    }
}

// Row builders: the field is named by a pointer to its member.
// A default that depends on the settings (portable mode) is a function of them.
template <class S>
TOptionRow<S> BoolFrom(const char* section, const char* key, bool S::*member,
                       std::function<bool(const S&)> defaultValue) {
    TOptionRow<S> row;
    row.Section = QLatin1String(section);
    row.Key = QLatin1String(key);
    row.Type = TOptionType::otBool;
    row.Get = [member](const S& s) { return BoolText(s.*member); };
    row.Put = [member](S& s, const QString& text) { s.*member = text.toLongLong() != 0; };
    row.Default = [defaultValue](const S& s) { return BoolText(defaultValue(s)); };
    return row;
}

template <class S>
TOptionRow<S> Bool(const char* section, const char* key, bool S::*member, bool defaultValue) {
    return BoolFrom<S>(section, key, member, [defaultValue](const S&) { return defaultValue; });
}

template <class S>
TOptionRow<S> Int(const char* section, const char* key, int S::*member, std::function<int(const S&)> defaultValue,
                  int min = 0, int max = INT_MAX) {
    TOptionRow<S> row;
    row.Section = QLatin1String(section);
    row.Key = QLatin1String(key);
    row.Type = TOptionType::otInt;
    row.Min = min;
    row.Max = max;
    row.Get = [member](const S& s) { return QString::number(s.*member); };
    row.Put = [member](S& s, const QString& text) { s.*member = text.toInt(); };
    row.Default = [defaultValue](const S& s) { return QString::number(defaultValue(s)); };
    return row;
}

template <class S>
TOptionRow<S> Int(const char* section, const char* key, int S::*member, int defaultValue, int min = 0,
                  int max = INT_MAX) {
    return Int<S>(
        section, key, member, [defaultValue](const S&) { return defaultValue; }, min, max);
}

template <class S>
TOptionRow<S> Text(const char* section, const char* key, QString S::*member,
                   std::function<QString(const S&)> defaultValue) {
    TOptionRow<S> row;
    row.Section = QLatin1String(section);
    row.Key = QLatin1String(key);
    row.Type = TOptionType::otText;
    row.Get = [member](const S& s) { return s.*member; };
    row.Put = [member](S& s, const QString& text) { s.*member = text; };
    row.Default = std::move(defaultValue);
    return row;
}

template <class S>
TOptionRow<S> Text(const char* section, const char* key, QString S::*member, const char* defaultValue) {
    const QString value = QLatin1String(defaultValue);
    return Text<S>(section, key, member, [value](const S&) { return value; });
}

template <class S>
TOptionRow<S> FileName(const char* section, const char* key, QString S::*member,
                       std::function<QString(const S&)> defaultValue,
                       std::function<bool(const S&, const QString&)> accept) {
    TOptionRow<S> row = Text<S>(section, key, member, std::move(defaultValue));
    row.Type = TOptionType::otFileName;
    row.Accept = std::move(accept);
    return row;
}

} // namespace option_table

} // namespace kv
