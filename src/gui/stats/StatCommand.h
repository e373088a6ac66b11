#pragma once

class QWidget;

namespace kv {

class TKVTree;
struct TMainContext;

// "Statistics report" of the Help menu: the wizard over the open account's tree.
void RunStatReport(TMainContext& context, const TKVTree& tree, QWidget* parent);

} // namespace kv
