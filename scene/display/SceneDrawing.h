#pragma once

#include "core/Array.h"
#include "mesh/Geometry.h"

class SceneDisplayManager;
class SceneObjectManager;
class SceneSelectionManager;
class SelectionBuffer;
class Shape;
class ViewCamera;
class Viewport;
struct PickEntry;

// The OpenGL side of the scene's views and selection, implemented by the
// drawing layer and installed at start-up. Each operation is the body of the
// scene operation of the same name and takes that object first; the scene
// keeps the operations its callers use and forwards to the one installed.
// Without one installed nothing is drawn, picked or read back.
class SceneDrawing
{
public:
    virtual ~SceneDrawing();

    // ViewCamera::applyProjection.
    virtual void applyProjection(const ViewCamera& camera, int width, int height) = 0;
    // The OpenGL viewport on the rectangle, as Viewport's projections leave it.
    virtual void setViewport(const Viewport& viewport) = 0;
    // Viewport::drawGrid and Viewport::drawBorder.
    virtual void drawGrid(const Viewport& viewport, bool show) = 0;
    virtual void drawBorder(const Viewport& viewport, const unsigned char* rgb) = 0;

    // SceneDisplayManager::setScreenProjection over its active viewport.
    virtual void setScreenProjection(const Viewport& active) = 0;
    // applySceneLights, unprojectAtPixelHeight and disableFaceCulling.
    virtual void applySceneLights(SceneObjectManager* objects) = 0;
    virtual Point3D unprojectAtPixelHeight(const Point3D& point, int n) = 0;
    virtual void disableFaceCulling() = 0;
    // SceneDisplayManager::pickThrough: the GL_SELECT pass and the decoding
    // of its hits.
    virtual void pickThrough(SceneDisplayManager& display, int x1, int y1, int x2, int y2,
                             Array<Geometry*>& result) = 0;
    // drawText2D.
    virtual void drawText2D(const char* text, const float* colour, float x, float y) = 0;

    // SceneSelectionManager::drawOverlay and draw3D.
    virtual void drawSelectionOverlay(const SceneSelectionManager& selection) = 0;
    virtual void drawSelection3D(SceneSelectionManager& selection) = 0;
    // SelectionBuffer's render of the entries: draws the identifiers into its
    // frame-buffer object, reads them back and fills the ranges, the bands
    // and the read-back fields.
    virtual void renderSelectionBuffer(SelectionBuffer& buffer, const Array<PickEntry>& entries,
                                       const Array<Shape*>& occluders, int modeCode, Viewport* viewport) = 0;
};

// The installed drawing; a do-nothing one until installSceneDrawing.
SceneDrawing& sceneDrawing();
// Installs drawing (not owned; it outlives every view). Null puts the
// do-nothing one back.
void installSceneDrawing(SceneDrawing* drawing);
