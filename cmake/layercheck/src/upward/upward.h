#pragma once
#include "high/high.h"
inline int upward() { return high(); }
