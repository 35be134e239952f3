/*
 * Turns a brush's settings into numbers and a picture: its radius in pixels, its weight at a point
 * and its thumbnail. A loaded image takes the place of the falloff curve in both the weight and
 * the thumbnail, and loadImage sets the centre and scale that the weight lookup relies on.
 * Measuring a world radius overwrites the stored screen radius.
 */
#include "scene/tools/BrushSettings.h"

#include <algorithm>
#include <cmath>

#include "mesh/VectorMath.h"
#include "scene/display/Viewport.h"
#include "shapes/FalloffCurve.h"

namespace {

// A radius at or below 0 has no meaning: the weights divide by it.
constexpr float kLeastRadius = 1e-4f;

constexpr int kThumbnailSize = 100;

} // namespace

BrushSettings::BrushSettings() : name("New Brush"), curve(new FalloffCurve()) {}

BrushSettings::~BrushSettings() { delete curve; }

float BrushSettings::pixelRadius(Viewport* view, Point3D* point)
{
    if (!view || !point || radiusType != BrushRadiusType::World)
        return screenRadius;
    const Point3D p = view->project(*point);
    // the unit vector toward the world point one pixel to the right
    const Point3D right = view->unprojectAtPointDepth(*point, truncateToInt(double(p.x) + 1.0), truncateToInt(p.y));
    // A step of worldRadius along this direction is projected back, and its length on screen is
    // the radius: a distance of 36.7 gives 36.
    const Point3D u = normalized(right - *point);
    const Point3D e = view->project(*point + u * worldRadius);
    const double dx = double(p.x) - e.x, dy = double(p.y) - e.y, dz = double(p.z) - e.z;
    const double r = std::trunc(std::sqrt(dx * dx + dy * dy + dz * dz));
    // A projection that yields no finite length gives radius 0 instead of passing on to the pixel
    // counts.
    screenRadius = std::isfinite(r) ? float(std::min(r, double(maxScreenRadius))) : 0.0f;
    return screenRadius;
}

void BrushSettings::loadImage(const String& path)
{
    // The old image goes first, so neither an empty path nor a failed load leaves it in use.
    image.clear();
    hasImage = false;
    if (path.length() == 0)
        return;
    // the loader's result is taken only when its size and bytes agree
    Bitmap loaded(path);
    image.swap(loaded);
    hasImage = image.pixels != nullptr;
    if (!hasImage)
        return;
    imageCentre = Point3D(float(image.width) * 0.5f, float(image.height) * 0.5f, 0.0f);
    imageScale = std::max(float(image.height) * 0.5f, float(image.width) * 0.5f);
}

float BrushSettings::sampleImage(float x, float y, float, float d)
{
    const float R = worldRadius > kLeastRadius ? worldRadius : kLeastRadius;
    if (hasImage && image.pixels) {
        const float k = 1.5f / R;
        // With R = 2 and a 200 x 100 image, scale and centre x are both 100, so x = 1 lands at
        // 0.75 * 100 + 100 = 175.
        const float px = x * k * imageScale + imageCentre.x;
        // Written as a negation so that a NaN coordinate is rejected too.
        if (!(px >= 0.0f && px <= float(image.width)))
            return 0.0f;
        const float py = y * k * imageScale + imageCentre.y;
        if (!(py >= 0.0f && py <= float(image.height)))
            return 0.0f;
        const int column = int(px);
        const int fromBottom = int(py);
        // A coordinate exactly on the far edge passes the range tests but would index one past the
        // last pixel.
        if (column >= image.width || fromBottom >= image.height)
            return 0.0f;
        // the image's rows run top first: brush-up is image-up
        const int row = image.height - 1 - fromBottom;
        const int64_t at = (int64_t(column) + int64_t(row) * image.width) * image.bytesPerPixel;
        if (at < 0 || at + image.bytesPerPixel > int64_t(image.byteSize))
            return 0.0f;
        const unsigned char* p = image.pixels + at;
        const float sum = image.bytesPerPixel >= 3 ? float(p[0]) + float(p[1]) + float(p[2]) : 3.0f * float(p[0]);
        return sum / 3.0f / 255.0f * strength;
    }

    double c;
    const double ring = (1.0 - double(focus)) * double(R);
    if (ring == 0.0)
        c = double(d) < double(R) ? 0.0 : 1.0; // a focus of 1: top inside, rim from R on
    else
        c = (double(d) - double(R) * double(focus)) / ring;
    if (c < 0.0)
        c = 0.0;
    // NaN fails the comparison with itself and counts as the rim.
    if (!(c == c) || c > 1.0)
        c = 1.0;
    return curve->valueAt(float(c)) * strength;
}

Bitmap& BrushSettings::thumbnail()
{
    if (thumbnailImage.width == 0 || thumbnailImage.height == 0) {
        Bitmap fresh(kThumbnailSize, kThumbnailSize, Bitmap::RGBA);
        thumbnailImage.swap(fresh);
    }
    if (hasImage && image.pixels) {
        thumbnailImage.fitFrom(image);
        return thumbnailImage;
    }
    Bitmap& t = thumbnailImage;
    const int bpp = t.bytesPerPixel;
    for (uint32_t i = 0; t.pixels && i + uint32_t(bpp) <= t.byteSize; i += uint32_t(bpp)) {
        std::fill(t.pixels + i, t.pixels + i + bpp, 0);
        if (bpp == 4)
            t.pixels[i + 3] = 255;
    }
    const int W = t.width, H = t.height;
    for (int i = 0; i < W && t.pixels; ++i) {
        // Column 0 shows the rim at c = 1; at width 100 the last column shows c = 0.01.
        const float c = 1.0f - float(i) / float(W);
        const float v = curve->valueAt(c);
        const double scaled = std::floor(double(v) * H);
        if (!(scaled >= 0.0 && scaled <= H))
            continue;
        // Height counts from the bottom: with H = 100, a value of 1 gives row 0 and 0.25 gives row
        // 75. A value below 0.01 gives row 100, outside the picture, and is skipped.
        const int row = H - int(scaled);
        if (row >= H)
            continue;
        const int64_t at = (int64_t(i) + int64_t(row) * W) * bpp;
        if (at < 0 || at + bpp > int64_t(t.byteSize))
            continue;
        std::fill(t.pixels + at, t.pixels + at + bpp, 255);
    }
    return thumbnailImage;
}
