// Sets the tests' fixed key-derivation cost before any test runs.
#include "CheapKeyDerivation.h"
