/*
 * Runs the statistics wizard with a context filled from the main context. The Facts lambda
 * captures `context` and `tree` by reference. This holds because RunStatManager finishes before
 * this function returns, and the autostart check happens only when the report is built.
 */
#include "gui/stats/StatCommand.h"

#include "core/stats/StatFacts.h"
#include "gui/main/MainContext.h"
#include "gui/stats/StatManager.h"
#include "platform/DesktopIntegration.h"
#include "platform/Platform.h"

namespace kv {

void RunStatReport(TMainContext& context, const TKVTree& tree, QWidget* parent) {
    TStatWizardContext wizard{tree, context.Options, context.Platform, {}, context.Folders.Documents};
    wizard.Facts = [&context, &tree] {
        TDesktopIntegration* desktop = context.Platform.Desktop();
        const bool autoRun = desktop && desktop->AutostartPresent();
        return CollectStatFacts(context.Account, tree, context.Options, context.Global, context.Folders,
                                context.Plugins, autoRun);
    };
    RunStatManager(wizard, parent);
}

} // namespace kv
