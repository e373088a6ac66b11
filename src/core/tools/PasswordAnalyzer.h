#pragma once

#include "core/tree/Tree.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace kv {

// The strength estimate of a password in bits: the number of characters times log2 of the
// pool of the character classes it uses, the bits per character rounded to the nearest
// integer (halves to even). Characters are code points; every one from 0x7F up falls in the
// last class (112).
int PasswordStrengthBits(const QString& password);
int PasswordStrengthBits(const QByteArray& utf8Password);

// The strength of the fixed reference password (32 characters from a pool of 95).
inline constexpr int kReferenceStrengthBits = 224;
// bits / 224 * 100 rounded to the nearest integer; may exceed 100.
int StrengthPercent(int bits);

// One password field of a record.
struct TAnalyzedField {
    int FieldIndex = 0;
    QByteArray FieldName;
    int Bits = 0;
    int Percent = 0;
};

// A record that has password fields, with one row per field.
struct TAnalyzedRecord {
    TNodeId Node = kNoNode;
    QByteArray Name;
    std::vector<TAnalyzedField> Fields;
};

// Every record of the tree, in tree order (trashes included), whose group has at least one
// Password or Additional password field among its fields up to the first empty name.
std::vector<TAnalyzedRecord> AnalyzePasswords(const TKVTree& tree);

} // namespace kv
