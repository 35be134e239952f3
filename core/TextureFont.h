#pragma once

#include <cstdint>

class FTFont;

// One font of the views: the loaded texture font (null when loading
// failed; nothing is drawn then), its line height in pixels and a scale.
struct TextureFont {
    FTFont* font = nullptr;
    int32_t lineHeight = 0;
    float scale = 1.0f;
};
