#pragma once

#include "core/exchange/CsvImport.h"

class QWidget;

namespace kv {

class TKVTree;
struct TFolders;

// "Import from CSV": asks for the file, imports it into `tree` with a wait note, and shows what
// refused it. True when something was imported (the caller shows the tree again and saves).
bool RunCsvImport(QWidget* parent, TKVTree& tree, const TStoreKey& key, const TFolders& folders,
                  const QByteArray& trashName);

} // namespace kv
