#pragma once

#include "core/tree/RecordModel.h"

#include <QByteArray>

namespace kv {

// The script offered for a new item: "%" + first Login field's name + "%", "{Tab}" when both a
// Login and a Password field exist, "%" + first Password field's name + "%", and "{Enter}" when
// anything was written. Empty with neither field. Names are taken up to the first empty one.
QByteArray DefaultAutoFillScript(const TRecordFields& names, const TFieldTypes& types);

// The auto-fill an entry without one gets on load: type window caption, mask " ", the default
// script of the group's names and `types`.
TAutoFillOptions DefaultAutoFill(const TRecordFields& groupNames, const TFieldTypes& types);

} // namespace kv
