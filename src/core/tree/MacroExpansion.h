#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>

namespace kv {

// What macro expansion needs of a record: its name and, per field index, the group's field
// name, the field type and the record's (unmasked) value. Kept apart from the tree so that any
// caller can fill it in.
struct TMacroRecord {
    struct TField {
        QByteArray Name;       // the group's field name; empty when the group has no such field
        std::uint8_t Type = 0; // TFieldType
        QByteArray Value;      // the record's value, in the clear
    };

    QByteArray Name;
    std::array<TField, 20> Fields;
};

// Expands the macros in `text` (UTF-8), compared without regard to case:
//   "%Record name%"        becomes the record's name;
//   "%" + field name + "%" becomes the value of that field, for every field whose name and
//                          value are not empty (a field without a value leaves its macro).
// With `maskPasswords`, Password and Additional password values become as many "*" as they
// have characters. A File value becomes the attached file's name (the part before the field
// marker). The text is expanded in one pass from left to right: substituted text is never
// examined again, so a value holding "%Password%" stays as it is. Where several macros could
// begin at one place, "%Record name%" comes first, then the fields in index order.
QByteArray ExpandMacros(const QByteArray& text, const TMacroRecord& record, bool maskPasswords = false);

// The text a field's value stands for in an expansion (masked, or the file name of a File).
QByteArray MacroValue(const TMacroRecord::TField& field, bool maskPasswords);

} // namespace kv
