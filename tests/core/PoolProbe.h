#pragma once

#include <cstdint>

#include "core/ElementFlags.h"

// A pooled class shaped like a mesh element: a virtual table, the scratch
// fields and a flag word of which construction keeps only the bits
// ElementFlags::KeptByConstructor. Tag gives each test a pool of its own.
struct PoolProbe {
    int32_t key;
    int32_t index;
    uint16_t flags;
    float x;

    PoolProbe() : index(0), x(1.0f) { flags = uint16_t(flags & ElementFlags::KeptByConstructor); }
    virtual ~PoolProbe() {}
    virtual int kind() const { return 1; }
};

template <int Tag>
struct TaggedProbe : PoolProbe {
    // User-provided, so that "new (p) TaggedProbe()" does not zero the
    // storage before the constructor runs.
    TaggedProbe() {}
};
