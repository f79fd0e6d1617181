#pragma once
#include "high/high.h"
inline int sneaky() { return high(); }
