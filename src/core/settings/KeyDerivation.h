#pragma once

#include <QString>

namespace kv {

class TGlobalOptions;
class TPluginHost;

// How long one key derivation of a new account should take on this machine.
inline constexpr int kKeyDerivationTargetMs = 500;

// Makes the stored key-derivation cost the one new files of this process get.
void ApplyKeyDerivationCost(const TGlobalOptions& global);

// When an account of `method` is created: measures the machine for a derivation of about
// kKeyDerivationTargetMs and stores the cost in `global` (the caller saves it) and for this
// process. A stored cost within a quarter of the measured one stays, so that timing noise does
// not make every account's next save derive its key again. The environment variable
// KORVANE_FIXED_KEY_COST, when set to a number, is taken instead of measuring (tests keep
// derivations cheap with it). Methods without a cost leave everything as it is.
void CalibrateKeyDerivation(TPluginHost& plugins, TGlobalOptions& global, const QString& method);
// The cost to store after measuring `measured` with `stored` in the settings (0: none yet).
int ChooseKeyDerivationCost(int stored, int measured);

} // namespace kv
