#pragma once

#include "scene/display/SceneDrawing.h"

// The scene's views and selection in fixed-function OpenGL: the camera
// matrices, the grid and frame, the window-pixel projection, the lights,
// text, the GL_SELECT picking pass, the selection overlays and the
// selection buffer's identifier picture.
class SceneDrawingGL : public SceneDrawing
{
public:
    // ViewDrawing.cpp
    void applyProjection(const ViewCamera& camera, int width, int height) override;
    void setViewport(const Viewport& viewport) override;
    void drawGrid(const Viewport& viewport, bool show) override;
    void drawBorder(const Viewport& viewport, const unsigned char* rgb) override;
    void setScreenProjection(const Viewport& active) override;
    void applySceneLights(SceneObjectManager* objects) override;
    Point3D unprojectAtPixelHeight(const Point3D& point, int n) override;
    void drawText2D(const char* text, const float* colour, float x, float y) override;

    // ScenePicking.cpp
    void disableFaceCulling() override;
    void pickThrough(SceneDisplayManager& display, int x1, int y1, int x2, int y2, Array<Geometry*>& result) override;

    // SelectionDrawing.cpp
    void drawSelectionOverlay(const SceneSelectionManager& selection) override;
    void drawSelection3D(SceneSelectionManager& selection) override;

    // SelectionBufferDrawing.cpp
    void renderSelectionBuffer(SelectionBuffer& buffer, const Array<PickEntry>& entries, const Array<Shape*>& occluders,
                               int modeCode, Viewport* viewport) override;
};
