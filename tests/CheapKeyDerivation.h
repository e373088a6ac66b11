#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace kvtest {

// New accounts made by tests (and by the programs the tests start, which inherit the
// environment) take a fixed, cheap key-derivation cost instead of one measured for half a
// second per derivation, so the tests stay fast. Included by one source file per test program.
inline const bool kCheapKeyDerivation = [] {
    if (!qEnvironmentVariableIsSet("KORVANE_FIXED_KEY_COST"))
        qputenv("KORVANE_FIXED_KEY_COST", QByteArray("1"));
    return true;
}();

} // namespace kvtest
