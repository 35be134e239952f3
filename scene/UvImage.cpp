/*
 * Draws the outlines of faces in texture space into an RGBA image: it paints the background, then
 * joins each corner to the next with a line. Corners become pixel positions wrapped into the
 * image, so coordinates outside 0 to 1 land inside it. Each line goes through stepAlong twice,
 * once by columns and once by rows, and all writing ends in plot, which drops positions outside
 * the image.
 */
#include "scene/UvImage.h"

#include "core/Bitmap.h"
#include "mesh/Face.h"

#include <utility>

namespace {

// Clamps before converting, since a float beyond the range of int has no defined conversion; the
// fraction is cut, so 0.5 gives 127.
unsigned char channel(float value)
{
    const float scaled = value * 255.0f;
    return scaled <= 0.0f ? 0 : scaled >= 255.0f ? 255 : static_cast<unsigned char>(int(scaled));
}

// The % operator keeps the sign of its left side: -3 with size 256 leaves -3, which becomes 253.
// The size must not be 0.
int wrapped(int value, int size)
{
    const int remainder = value % size;
    return remainder < 0 ? remainder + size : remainder;
}

void plot(Bitmap& image, int x, int y, const unsigned char colour[3])
{
    if (x < 0 || y < 0 || x >= image.width || y >= image.height)
        return;
    // Four bytes per pixel, rows without padding: x 2, y 1 at width 256 starts at byte 1032. The
    // offset is formed in size_t so that large images do not overflow int.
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
    // Equal ends would divide by zero in the slope; the pass with x and y exchanged draws such a
    // line.
    if (a0 == a1)
        return;
    if (a1 < a0) {
        std::swap(a0, a1);
        std::swap(b0, b1);
    }
    // From (0, 0) to (4, 2) the slope is 0.5 and b runs 0, 0, 1, 1, 2.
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
    // Other formats are refused because plot writes four bytes for each pixel.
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
            // The remainder joins the last corner back to the first and closes the outline.
            const FaceCorner& to = corners[(i + 1) % corners.count];
            // texture v runs up, image rows run down
            const int x0 = wrapped(int(from.u * float(w) + 0.5f), w);
            const int y0 = wrapped(int(float(h) - from.v * float(h) + 0.5f), h);
            const int x1 = wrapped(int(to.u * float(w) + 0.5f), w);
            const int y1 = wrapped(int(float(h) - to.v * float(h) + 0.5f), h);
            stepAlong(image, x0, y0, x1, y1, false, ink);
            // Fills the gaps of steep lines: from (0, 0) to (2, 6) the first pass sets 3 pixels,
            // this one 7.
            stepAlong(image, y0, x0, y1, x1, true, ink);
        }
    }
}
