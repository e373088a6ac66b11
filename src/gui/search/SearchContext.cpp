/*
 * Gives the context's optional clock and focus callbacks their defaults when they are unset.
 */
#include "gui/search/SearchContext.h"

#include "core/tree/RecordModel.h"

namespace kv {

double SearchNow(const TSearchContext& context) {
    return context.Now ? context.Now() : NowDayNumber();
}

TNodeId SearchFocused(const TSearchContext& context) {
    return context.Focused ? context.Focused() : kNoNode;
}

} // namespace kv
