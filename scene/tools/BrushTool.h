#pragma once

#include <cstdint>

#include "core/Array.h"
#include "mesh/Geometry.h"
#include "scene/tools/Tool.h"
#include "scene/tools/BrushSettings.h"

// The sculpting tool as the scene layer knows it: its brush list and the
// point the camera orbits about while it is active. The sculpt layer
// derives the working tool and installs its factory; without one this form
// answers as TestTool does.
class BrushTool : public TestTool
{
public:
    Array<BrushSettings*> brushes;          // owned, in list order
    BrushSettings* current = nullptr;       // one of brushes, or null
    BrushSettings* previousBrush = nullptr; // current before the last switch

    BrushTool() = default;
    ~BrushTool() override;

    // The current brush; "New Brush" with a screen radius of 100 is made the
    // first when there is none.
    BrushSettings* currentBrush();
    // Appends the brush unless it is already listed; the tool owns it.
    void addBrush(BrushSettings* brush);
    // Makes the brush current (its isCurrent set, the old one's cleared),
    // adding it when absent; the old one becomes the previous brush.
    virtual void setCurrentBrush(BrushSettings* brush);
    // Takes the brush out of the list and destroys it; the tool forgets it
    // as its current brush (currentBrush then chooses again) and as its
    // previous brush. Nothing when the brush is not listed.
    void removeBrush(BrushSettings* brush);
    // Destroys every brush.
    void deleteBrushes();
    // The brush centre on the surface; the origin here.
    virtual Point3D brushCentrePoint() const { return Point3D(); }
};

// Makes the sculpting tool the tool manager keeps; installed at start-up by
// installDisplacementTool (sculpt). Null: the tool manager makes a plain
// BrushTool.
extern BrushTool* (*displacementToolFactory)();
