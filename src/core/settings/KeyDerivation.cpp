/*
 * Keeps the key-derivation cost in the global options and passes it to the plug-in host. The cost
 * is measured there, or taken from an environment variable.
 */
#include "core/settings/KeyDerivation.h"

#include "core/settings/GlobalOptions.h"
#include "core/storage/PluginHost.h"

#include <QtGlobal>

#include <cstdlib>

namespace kv {

void ApplyKeyDerivationCost(const TGlobalOptions& global) {
    // A negative stored cost is passed on as 0.
    TPluginHost::SetKeyDerivationCost(std::uint32_t(std::max(global.KeyDerivationCost, 0)));
}

void CalibrateKeyDerivation(TPluginHost& plugins, TGlobalOptions& global, const QString& method) {
    bool fixed = false;
    // `fixed` stays false when the variable is unset or not a number.
    const int fixedCost = qEnvironmentVariableIntValue("KORVANE_FIXED_KEY_COST", &fixed);
    const int measured = fixed ? fixedCost : int(plugins.CalibrateKeyDerivationCost(method, kKeyDerivationTargetMs));
    // A cost of 0 or less leaves the options and the plug-in host unchanged.
    if (measured <= 0)
        return;
    global.KeyDerivationCost = fixed ? measured : ChooseKeyDerivationCost(global.KeyDerivationCost, measured);
    ApplyKeyDerivationCost(global);
}

int ChooseKeyDerivationCost(int stored, int measured) {
    if (measured <= 0)
        return stored;
    // With stored 1000 and measured 1200: 200·4 = 800 ≤ 1000, so 1000 stays. With measured 1300:
    // 1200 > 1000, so 1300 is taken.
    return stored <= 0 || std::abs(measured - stored) * 4 > stored ? measured : stored;
}

} // namespace kv
