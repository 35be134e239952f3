/*
 * Holds the one drawing object to which the scene's view and selection operations are forwarded.
 * The pointer starts at a do-nothing object and returns to it when null is installed, so
 * sceneDrawing can hand out a reference without a test. Calls made before an installation
 * therefore draw nothing and leave pick results as they were.
 */
#include "scene/display/SceneDrawing.h"

namespace {

// What a program without views has: nothing drawn, picked or read back.
class NoDrawing : public SceneDrawing
{
public:
    void applyProjection(const ViewCamera&, int, int) override {}
    void setViewport(const Viewport&) override {}
    void drawGrid(const Viewport&, bool) override {}
    void drawBorder(const Viewport&, const unsigned char*) override {}
    void setScreenProjection(const Viewport&) override {}
    void applySceneLights(SceneObjectManager*) override {}
    // Gives a default point whatever the input, so sizes derived from it mean nothing without an
    // installed drawing.
    Point3D unprojectAtPixelHeight(const Point3D&, int) override { return Point3D(); }
    void disableFaceCulling() override {}
    void pickThrough(SceneDisplayManager&, int, int, int, int, Array<Geometry*>&) override {}
    void drawText2D(const char*, const float*, float, float) override {}
    void drawSelectionOverlay(const SceneSelectionManager&) override {}
    void drawSelection3D(SceneSelectionManager&) override {}
    void renderSelectionBuffer(SelectionBuffer&, const Array<PickEntry>&, const Array<Shape*>&, int, Viewport*) override
    {
    }
};

NoDrawing noDrawing;
SceneDrawing* installed = &noDrawing;

} // namespace

SceneDrawing::~SceneDrawing() = default;

SceneDrawing& sceneDrawing() { return *installed; }

void installSceneDrawing(SceneDrawing* drawing) { installed = drawing ? drawing : &noDrawing; }
