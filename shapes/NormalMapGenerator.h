#pragma once

#include <cstdint>
#include <functional>

#include "core/Array.h"
#include "core/String.h"

class Bitmap;
class InnerShape;
class Shape;

// Live values of the "Normal Map Options" (option page 204); the option
// table binds its items to these fields.
struct NormalMapOptions {
    int32_t width = 512;              // "Width", minimum 1
    int32_t height = 512;             // "Height", minimum 1
    int32_t coordinateSpace = 0;      // "Coordinate Space": 0 "World", 1 "Tangent"
    int32_t rgbOrder = 0;             // "RGB Order": 0 RGB, 1 RBG, 2 GRB, 3 GBR, 4 BRG, 5 BGR
    bool invertRed = false;           // "Invert Red"
    bool invertGreen = false;         // "Invert Green"
    bool invertBlue = false;          // "Invert Blue"
    int32_t raycastSamples = 1000000; // "Raycast Samples", minimum 1
    float raycastDistance = 1.0f;     // "Raycast Distance", minimum 0
    bool raycastSelf = true;          // "Raycast Self"
};
extern NormalMapOptions normalMapOptions;

// The working size of a raycast: the image's size, or the largest size of
// the same aspect whose texel count stays within samples (at least 1 x 1).
void normalMapWorkingSize(int width, int height, int32_t samples, int& workWidth, int& workHeight);

// The "Generate Normal Map" command (comID 58) up to its save dialog: false,
// with the status text in message, when nothing is selected or no selected
// shape has a UV proxy (hasUVProxy answers that for one shape).
bool checkNormalMapSelection(const Array<Shape*>& selected, const std::function<bool(const Shape*)>& hasUVProxy,
                             String& message);
// The same test for "Generate Displacement Map" (comID 270), with its texts.
bool checkDisplacementMapSelection(const Array<Shape*>& selected, const std::function<bool(const Shape*)>& hasUVProxy,
                                   String& message);

// The command after its save dialog: the last selected shape is the source,
// the displayed meshes of the others the targets (the source's own displayed
// level too with "Raycast Self" when it is subdivided); the map is
// generated, its channels inverted and ordered, and saved to path. False,
// with message set, when the file could not be written.
bool runNormalMapCommand(const Array<Shape*>& selected, const String& path, const NormalMapOptions& options,
                         String& message);

// "Invert Red/Green/Blue" on every texel that is not empty, then the "RGB
// Order" permutation of the first three channels.
void applyNormalMapChannelOptions(Bitmap& image, const NormalMapOptions& options);

// Fills the RGBA image, laid out in the target's base texture coordinates,
// with grey displacement values: rays along the target's interpolated
// vertex normals, distance out and in, find the nearest face of the source
// meshes; grey 128 is the target's surface, each step of 127 half the
// distance outwards (lighter) or inwards (darker), held to 1 ... 255. Texels
// no ray wrote stay black, then the islands grow by two texels. Above
// samples texels the rays are cast into a smaller image of the same aspect
// that is scaled back. Without sources the target's highest level (or its
// base when it has none) is the surface found; the target is shown at its
// own level again afterwards. Reports "Raycasting Displacement Map".
void generateDisplacementImage(Shape& target, Bitmap& image, const Array<InnerShape*>& sources, int32_t samples,
                               float distance);
