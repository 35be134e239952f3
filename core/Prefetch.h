#pragma once

// Starts loading the cache line holding p, without waiting for it. Walks over
// scattered mesh elements call it a few elements ahead of use; it changes no
// result and never faults, whatever p is.
inline void prefetch(const void* p)
{
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// As prefetch, for a line about to be written.
inline void prefetchForWrite(const void* p)
{
#if defined(__GNUC__)
    __builtin_prefetch(p, 1);
#else
    (void)p;
#endif
}
