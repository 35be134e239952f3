#pragma once

#include <cstdint>

#include "core/Array.h"
#include "mesh/Geometry.h"
#include "scene/Tool.h"
#include "scene/tools/BrushSettings.h"

// The sculpting tool: its brushes. So far it answers as TestTool does; the
// brush operations and the footprint live in the sculpt layer.
class DisplacementTool : public TestTool {
public:
    Array<BrushSettings*> brushes; // owned, in list order
    BrushSettings* current = nullptr; // one of brushes, or null
    Point3D lastSurfacePoint; // where the brush last touched

    DisplacementTool() = default;
    ~DisplacementTool() override;

    // The current brush; "New Brush" is made the first when there is none.
    BrushSettings* currentBrush();
    // Appends the brush unless it is already listed; the tool owns it.
    void addBrush(BrushSettings* brush);
    // Makes the brush current (its isCurrent set, the old one's cleared),
    // adding it when absent.
    void setCurrentBrush(BrushSettings* brush);
    // Destroys every brush.
    void deleteBrushes();
};
