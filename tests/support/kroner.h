#pragma once
// An amount written in kroner in a test, as a till amount (a literal is always in range).
#include "money.h"

inline Money kr(double kroner) { return *Money::fromKroner(kroner); }
