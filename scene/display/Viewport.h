#pragma once

#include <cstdint>

#include "mesh/Geometry.h"

class ViewCamera;

// Scale from the toolkit's logical pixels to device pixels; 1 until the main
// window sets it at start-up. Sizes meant for the eye are multiplied by it.
extern float devicePixelRatio;
// The "Viewport Selected" and "Window" colours as bytes (component x 255,
// truncated), stored by the main window whenever it applies the colour
// settings; (250, 128, 27) and (255, 255, 255) before the first time.
extern unsigned char viewportSelectedColourBytes[3];
extern unsigned char windowColourBytes[3];

// Receives the lines of a construction grid in drawing order: the view draws
// them, a test can record them. rgb points at three floats.
class GridLineSink
{
public:
    virtual ~GridLineSink();
    virtual void line(const Point3D& from, const Point3D& to, const float* rgb, float alpha, float width) = 0;
};

// One rectangle of the view, in percent of the view's size, and the camera it
// shows. The pixel rectangle and the label position are derived by layout;
// window coordinates are device pixels from the bottom-left corner.
class Viewport
{
public:
    float leftPercent;
    float rightPercent;
    float bottomPercent;
    float topPercent;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t labelX = 0;
    int32_t labelY = 0;
    ViewCamera* camera; // not owned

    Viewport(float left, float right, float bottom, float top, ViewCamera* camera);

    // Pixel rectangle in a width x height view (clamped to the view) and the
    // camera label's position, centred 15 logical pixels below the top.
    void layout(int viewWidth, int viewHeight);

    // --- Through the camera (ViewportProjection.cpp): computed from the
    // camera's matrices and this rectangle, as the view draws them. Each
    // sets the OpenGL viewport to this rectangle (it stays set).
    // The world point at window (wx, wy) and window depth (0 near, 1 far).
    Point3D unproject(int wx, int wy, float depth);
    // The world point at window (wx, wy) at the window depth of point.
    Point3D unprojectAtPointDepth(const Point3D& point, int wx, int wy);
    // Window x, y and depth of a world point.
    Point3D project(const Point3D& point);
    // The world length that n pixels span at the depth of point.
    float worldLengthOfPixels(int n, const Point3D& point);
    // Where the ray under window (wx, wy) meets the plane through p1, p2, p3;
    // (0, 0, 0) when the ray runs parallel to it.
    Point3D intersectPickRay(int wx, int wy, const Point3D& p1, const Point3D& p2, const Point3D& p3);

    // The camera's construction grid (the work grid, or the UV grid on a UV
    // plane); nothing without a plane or when show is false. Leaves lighting
    // on and blending off.
    void drawGrid(bool show);
    // The lines of the grid, in drawing order, without touching OpenGL.
    void drawGrid(bool show, GridLineSink& sink) const;
    // The frame one pixel inside the rectangle in rgb (three bytes; null:
    // viewportSelectedColourBytes), corners softened in windowColourBytes.
    // The caller has set a projection in window pixels over the whole view.
    void drawBorder(const unsigned char* rgb) const;
};
