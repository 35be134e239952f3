#pragma once

#include <malloc.h>

// Freed memory stays mapped, so that a peer that frees and allocates its
// arrays every iteration reuses warm pages from one iteration to the next, as
// Zarn reuses its pools; otherwise fresh page faults dominate large meshes.
inline void keepFreedMemoryMapped()
{
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20); // the largest threshold glibc accepts
        mallopt(M_TRIM_THRESHOLD, -1);
        return true;
    }();
    (void)done;
}
