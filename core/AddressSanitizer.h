#pragma once

// ZARN_ASAN is defined when the build runs under AddressSanitizer (clang or
// gcc). ZARN_POISON and ZARN_UNPOISON mark a region unusable or usable again
// for the sanitizer and compile to nothing without it.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARN_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(ZARN_ASAN)
#define ZARN_ASAN 1
#endif

#if defined(ZARN_ASAN)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#define ZARN_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ZARN_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ZARN_POISON(p, n) ((void)(p), (void)(n))
#define ZARN_UNPOISON(p, n) ((void)(p), (void)(n))
#endif
