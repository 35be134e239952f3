#pragma once

#include "core/AddressSanitizer.h"

// Whether the tests run under AddressSanitizer: tests of poisoned memory
// skip without it.
#if defined(ZARN_ASAN)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
