#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Bitmap.h"
#include "core/String.h"
#include "mesh/Geometry.h"
#include "scene/Tool.h"
#include "shapes/FalloffCurve.h"

// The brush operations, in their storage codes.
namespace BrushOperation {
enum : int32_t { PushPull = 0, SmoothNoise = 1, PinchInflate = 2, Smudge = 3, Flatten = 4, Move = 5, Count = 6 };
}

// What a brush radius is measured in.
namespace BrushRadiusType {
enum : int32_t { World = 0, Screen = 1 };
}

// One sculpting brush.
class BrushSettings {
public:
    String name;
    int32_t operation = BrushOperation::PushPull;
    float screenRadius = 50.0f; // pixels
    float worldRadius = 1.0f;
    int32_t radiusType = BrushRadiusType::Screen;
    float strength = 0.5f;
    float focus = 0.0f;
    bool strengthFlag = false;
    bool radiusFlag = false;
    bool focusFlag = false;
    int32_t shortcutKey = 0;
    bool hasImage = false;
    Bitmap image;
    FalloffCurve falloff;

    // "New Brush" with the default falloff curve.
    BrushSettings();

    // Loads the brush image through the image loader; the same path again
    // changes nothing. A file that cannot be read leaves no image.
    void loadImage(const String& path);
};

// One of the brush operations of the sculpting tool.
class DisplacementOperation {
public:
    virtual ~DisplacementOperation() = default;
};

class DisplacementPush : public DisplacementOperation { };
class DisplacementSmooth : public DisplacementOperation { };
class DisplacementFlatten : public DisplacementOperation { };
class DisplacementSmudge : public DisplacementOperation { };
class DisplacementMove : public DisplacementOperation { };
class DisplacementPinch : public DisplacementOperation { };

// The sculpting tool: its brushes and brush operations. So far it answers
// as TestTool does.
class DisplacementTool : public TestTool {
public:
    Array<DisplacementOperation*> operations; // owned
    Array<BrushSettings*> brushes; // owned, in list order
    BrushSettings* current = nullptr; // one of brushes, or null
    Point3D lastSurfacePoint; // where the brush last touched

    // The six operations: push, smooth, flatten, smudge, move, pinch.
    DisplacementTool();
    ~DisplacementTool() override;

    // The current brush; "New Brush" is made the first when there is none.
    BrushSettings* currentBrush();
    // Appends the brush unless it is already listed; the tool owns it.
    void addBrush(BrushSettings* brush);
    // Makes the brush current, adding it when absent.
    void setCurrentBrush(BrushSettings* brush);
    // Destroys every brush.
    void deleteBrushes();
};
