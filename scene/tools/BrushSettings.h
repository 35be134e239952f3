#pragma once

#include <cstdint>

#include "core/Bitmap.h"
#include "core/String.h"
#include "mesh/Geometry.h"

class FalloffCurve;
class Viewport;

// The brush operations, in their storage codes.
namespace BrushOperation {
enum : int32_t { PushPull = 0, SmoothNoise = 1, PinchInflate = 2, Smudge = 3, Flatten = 4, Move = 5, Count = 6 };
}

// What a brush radius is measured in.
namespace BrushRadiusType {
enum : int32_t { World = 0, Screen = 1 };
}

// One sculpting brush: its operation, size, strength, focus, pressure
// flags, falloff curve and an optional grey-value image that replaces the
// curve. The brush owns its curve.
class BrushSettings
{
public:
    // The largest screen radius, in pixels: the sculpt tool counts pixels
    // in ints. Whoever sets the screen radius holds it to 0 .. this.
    static constexpr float maxScreenRadius = 10000.0f;

    String name;
    Bitmap image;            // the brush image; rows top first as every Bitmap
    Bitmap thumbnailImage;   // cache of thumbnail
    Point3D imageCentre;     // (width / 2, height / 2, 0) of the image in pixels
    float imageScale = 0.0f; // the larger of width / 2 and height / 2
    bool hasImage = false;   // the image is loaded and replaces the curve
    float strength = 0.5f;
    float worldRadius = 1.0f;
    float screenRadius = 50.0f; // pixels
    float focus = 0.0f;         // fraction of the radius at the curve's top value
    bool strengthFlag = false;  // tablet pressure scales the strength
    bool radiusFlag = false;    // tablet pressure scales the radius
    bool focusFlag = false;     // stored and edited only
    int32_t operation = BrushOperation::PushPull;
    int32_t radiusType = BrushRadiusType::Screen;
    FalloffCurve* curve;    // owned
    bool isCurrent = false; // the sculpt tool's current brush
    int32_t shortcutKey = 0;

    // "New Brush" with a new default falloff curve.
    BrushSettings();
    ~BrushSettings();
    BrushSettings(const BrushSettings&) = delete;
    BrushSettings& operator=(const BrushSettings&) = delete;

    // The radius in pixels at a surface point of the view. With a world
    // radius (and a view and a point) it is measured there, truncated to a
    // whole number, held to maxScreenRadius and stored in screenRadius;
    // otherwise screenRadius.
    float pixelRadius(Viewport* view, Point3D* point);
    // Loads the brush image; "" clears it. A file the image loader refuses
    // leaves no image, and the brush weighs by its curve again.
    void loadImage(const String& path);
    // The weight, times strength, at brush coordinates (x, y, z) and
    // distance d from the centre. With an image: its grey value at (x, y),
    // the image's larger side spanning the inner two thirds of the radius
    // (0 outside it, image-up along +y). Without: the curve, at its top value
    // within focus * radius and stretched over the ring out to the radius.
    float sampleImage(float x, float y, float z, float d);
    // The 100 x 100 picture of the brush: the image fitted in black, or the
    // curve as one white pixel per column on black, its outer end at the
    // left. Rebuilt in place on every call.
    Bitmap& thumbnail();
};
