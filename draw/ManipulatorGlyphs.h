#pragma once

#include <cstdint>

class SceneDisplayManager;

// The glyphs of the manipulator handles, in the manipulator frame in force.

// A closed octahedron with its corners at +-radius on the local axes.
void drawOctahedronGlyph(float radius);
// A box of half size h around the origin, face normals.
void drawHandleCube(float h);
// A UV sphere of 6 rings and 9 sectors.
void drawSphereGlyph(float radius);
// A circle of "Manipulator Handle Offset" + r units facing the viewer, while
// "Show Planar Handles" is on.
void drawScreenRing(float r);
// A lever's bar across the local Z axis at distance along it.
void drawLeverBar(float along);
// The bar at distance along, turned a quarter about the local Z axis for
// axis 2.
void drawLever(int32_t axis, float along);
// The "Manipulator X", "Y" or "Z" colour of axis 0, 1 or 2.
const float* axisColour(int32_t axis);
// Turns the local Z axis onto frame axis 0 (X), 1 (Y) or 2 (Z); the plane
// square of each axis then lies in the XY, YZ or XZ plane.
void turnOntoAxis(int32_t axis);
// The plane square on the turned local Z axis, offset - 0.2 out.
void drawPlaneSquare(float offset);
// Turns the local Z axis onto axis 0 (X) or 1 (Y); Z stays.
void turnOntoOwnAxis(int32_t axis);
// A line on the local Z axis from from to to.
void localLine(float from, float to);
// glyph of size at distance along on the local Z axis.
void drawAt(float along, void (*glyph)(float), float size);
// An arrow cone at distance along on the local Z axis.
void drawCone(float along);

// The matrices and viewport in force, and where they put the local origin
// in the window.
struct WindowOrigin {
    double model[16];
    double projection[16];
    int view[4];
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    bool placed = false; // the origin projects

    WindowOrigin();
    // The local point at window offset (dx, dy) from the origin, at its
    // depth; false when it does not unproject.
    bool unproject(double dx, double dy, double point[3]) const;
};

// text in the "Viewport Text" colour at window position (x, y), over the
// scene, through the display's screen projection. Both matrices are
// restored afterwards, and the viewport too when keepViewport is set.
void drawScreenText(SceneDisplayManager& display, const char* text, float x, float y, bool keepViewport);
