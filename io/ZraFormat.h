#pragma once

#include <cstdint>

// Shared pieces of the ASCII scene file "zra": its version record, the view
// words of reference images and the mapping of UV proxy coordinates into
// modelling space.

namespace zra {

constexpr const char* kVersionRecord = "-Version 1.0";
// Files of a version above this one make the reader warn.
constexpr double kNewestVersion = 2.0;
constexpr const char* kNewerVersionWarning =
    "This file was created in a newer version of Zarn and may not load properly.";

// Longest word and quoted text; a quoted string must open within one more.
constexpr int32_t kMaxWord = 2047;

// The view word of a ViewKind; "fro" for the kinds without a word of their own.
const char* viewWord(int32_t viewKind);
// The ViewKind of a view word; -1 for any other word.
int32_t viewKindOfWord(const char* word);

// A proxy vertex (u, v, w) as the three file values, and back.
inline void proxyToFile(float u, float v, float w, double out[3])
{
    out[0] = (double(u) - 0.5) * 10.0;
    out[1] = double(w) * 10.0;
    out[2] = (0.5 - double(v)) * 10.0;
}
inline void fileToProxy(float x, float y, float z, float out[3])
{
    out[0] = float(double(x) / 10.0 + 0.5);
    out[1] = float(0.5 - double(z) / 10.0);
    out[2] = float(double(y) / 10.0);
}

} // namespace zra
