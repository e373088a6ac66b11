/*
 * Picks the record fields whose content travels in the card's attachment list. These are the File
 * fields with a non-empty value, in field order.
 */
#include "core/exchange/PassCardFormat.h"

namespace kv {

std::vector<int> CardFileFields(const TPasswordEntry& group, const TRecordFields& values) {
    std::vector<int> fields;
    const int count = group.FieldCount();
    for (int i = 0; i < count; ++i) {
        if (group.FieldTypes[size_t(i)] == ftFile && !values[size_t(i)].isEmpty())
            fields.push_back(i);
    }
    return fields;
}

} // namespace kv
