#pragma once

// The position that OpenSubdiv's primvar refiner interpolates in the shape
// benchmarks.

namespace zarn::bench {

struct OsdPosition {
    float p[3];
    void Clear(void* = nullptr) { p[0] = p[1] = p[2] = 0.0f; }
    void AddWithWeight(const OsdPosition& src, float w)
    {
        p[0] += w * src.p[0];
        p[1] += w * src.p[1];
        p[2] += w * src.p[2];
    }
};

} // namespace zarn::bench
