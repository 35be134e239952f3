#include "scene/display/UvImage.h"

#include "core/Bitmap.h"
#include "mesh/Face.h"

#include <cmath>
#include <utility>

namespace {

unsigned char channel(float value)
{
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f)) // NaN too
        return 0;
    return scaled >= 255.0f ? 255 : static_cast<unsigned char>(int(scaled));
}

// The pixel of position (a texture coordinate times the image size, plus
// 0.5): its integer part wrapped into 0 to size - 1. False when it is not a
// finite number.
bool wrappedPixel(double position, int size, int& pixel)
{
    if (!std::isfinite(position))
        return false;
    const double remainder = std::fmod(std::trunc(position), double(size));
    pixel = int(remainder < 0.0 ? remainder + size : remainder);
    return true;
}

// The pixel of a corner in a w x h image; texture v runs up, image rows run
// down.
bool endPixel(const FaceCorner& corner, int w, int h, int& x, int& y)
{
    return wrappedPixel(corner.u * float(w) + 0.5f, w, x) && wrappedPixel(float(h) - corner.v * float(h) + 0.5f, h, y);
}

void plot(Bitmap& image, int x, int y, const unsigned char colour[3])
{
    if (x < 0 || y < 0 || x >= image.width || y >= image.height)
        return;
    unsigned char* pixel = image.pixels + (size_t(x) + size_t(y) * size_t(image.width)) * 4;
    pixel[0] = colour[0];
    pixel[1] = colour[1];
    pixel[2] = colour[2];
    pixel[3] = 255;
}

// Steps the first coordinate from the smaller to the larger end, both ends
// included; swapXY draws with the roles of x and y exchanged.
void stepAlong(Bitmap& image, int a0, int b0, int a1, int b1, bool swapXY, const unsigned char colour[3])
{
    if (a0 == a1)
        return;
    if (a1 < a0) {
        std::swap(a0, a1);
        std::swap(b0, b1);
    }
    const float slope = float(b1 - b0) / float(a1 - a0);
    for (int k = 0; k <= a1 - a0; ++k) {
        const int b = int(float(k) * slope + float(b0));
        if (swapXY)
            plot(image, b, a0 + k, colour);
        else
            plot(image, a0 + k, b, colour);
    }
}

} // namespace

void drawUvLayout(Bitmap& image, const Array<Face*>& faces, const float background[3], const float line[3])
{
    if (!image.pixels || image.format != Bitmap::RGBA || image.width <= 0 || image.height <= 0)
        return;
    const unsigned char back[3] = {channel(background[0]), channel(background[1]), channel(background[2])};
    const unsigned char ink[3] = {channel(line[0]), channel(line[1]), channel(line[2])};
    const int w = image.width;
    const int h = image.height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            plot(image, x, y, back);

    for (int32_t f = 0; f < faces.count; ++f) {
        const Array<FaceCorner>& corners = faces[f]->corners;
        for (int32_t i = 0; i < corners.count; ++i) {
            const FaceCorner& from = corners[i];
            const FaceCorner& to = corners[(i + 1) % corners.count];
            int x0, y0, x1, y1;
            if (!endPixel(from, w, h, x0, y0) || !endPixel(to, w, h, x1, y1))
                continue;
            stepAlong(image, x0, y0, x1, y1, false, ink);
            stepAlong(image, y0, x0, y1, x1, true, ink);
        }
    }
}
