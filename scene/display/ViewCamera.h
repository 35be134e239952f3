#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/String.h"
#include "mesh/Geometry.h"
#include "mesh/Vertex.h"

class Material;
class Shape;

// How ViewCamera::applyProjection projects.
namespace ProjectionKind {
enum : int32_t { Orthographic = 0, Perspective = 1 };
}

// Which fixed view a camera is.
namespace ViewKind {
enum : int32_t {
    Left = 0,
    Right = 1,
    Front = 2,
    Back = 3,
    Top = 4,
    Bottom = 5,
    FreeOrtho = 6,
    Perspective = 7,
    UV2D = 8,
    UV3D = 9,
};
}

// The plane of a camera's work grid: an origin and two unit axes, each shown
// in the live colour of its manipulator axis. The UV plane is the unit square
// of texture space, centred on (0.5, 0.5, 0).
class ConstructionPlane
{
public:
    Point3D origin;
    Point3D axis1;
    Point3D axis2;
    const float* axis1Colour;
    const float* axis2Colour;
    bool uvPlane;

    // Origin (0, 0, 0), or (0.5, 0.5, 0) for the UV plane. axis1 shows the
    // Y colour when it is exactly (0, 1, 0), the Z colour for (0, 0, 1), else
    // the X colour; axis2 the X colour for (1, 0, 0), Y for (0, 1, 0), else Z.
    ConstructionPlane(const Point3D& axis1, const Point3D& axis2, bool uvPlane);
};

// One named view of the scene: an orthographic or perspective projection
// through eye, target and up, clip distances, the construction plane of its
// grid, and an optional viewport image (a textured quad behind the model,
// used as a reference). eye, target and up are whole vertices so that the
// vertex-list moves can turn them; only their positions count, and up is a
// direction that is turned but never moved. The fields are public: the paint
// handler, picking and the scene files read and write them.
class ViewCamera
{
public:
    int32_t projection;     // ProjectionKind; any other value sets no projection
    double fieldOfView;     // half the vertical field of view, degrees
    double orthoHalfHeight; // half height of the orthographic volume, world units
    Vertex up;
    Vertex eye;
    Vertex target;
    ConstructionPlane* constructionPlane; // not owned; the UV cameras share one
    int32_t space;                        // 0 model space, 1 UV space
    int32_t viewKind;                     // ViewKind
    Point3D turntableAxis;                // the up direction the camera was made with
    float nearPlane;
    float farPlane;
    Material* imageMaterial; // owned; material of the viewport image
    String name;
    Shape* imagePlane; // owned, pooled; the viewport image's quad
    bool axisView;     // fixed axis view: orbiting rolls, takes images
    bool rollSnapped;  // up snapped to a world axis, roll held
    float heldRoll;    // degrees of roll collected while snapped

    // Copies the positions (and normals) of eye, target and up; space 0,
    // near 0.1, far 400, no image, not snapped.
    ViewCamera(const Vertex& eye, const Vertex& target, const Vertex& up, int32_t projection, bool axisView,
               double fieldOfView, double orthoHalfHeight, ConstructionPlane* plane, const String& name,
               int32_t viewKind);
    // Drops the viewport image (needs the view's OpenGL context when the
    // image has a texture).
    ~ViewCamera();

    ViewCamera(const ViewCamera&) = delete;
    ViewCamera& operator=(const ViewCamera&) = delete;

    // Multiplies the projection for a width x height viewport onto the
    // projection matrix and the look-at onto the model-view matrix; the
    // caller has loaded the identity into both. The field of view used is at
    // most maxCameraFieldOfView (89 degrees). Nothing for a zero width or height.
    void applyProjection(int width, int height);
    // The two matrices applyProjection multiplies on, column by column:
    // identity for a projection kind of none or an empty volume. False, and
    // both untouched, for a zero width or height.
    bool projectionMatrices(int width, int height, float projectionMatrix[16], float modelView[16]) const;
    // Fits near and far to the points (scene corners and manipulator anchor);
    // an orthographic camera first moves its eye out along the view axis to
    // twice the points' farthest reach, so nothing lies behind it.
    void fitClipPlanes(const Array<Point3D>& points);
    // Turns the camera about centre by angle degrees: about axis for a free
    // camera, as a roll about its own view direction for an axis view, whose
    // up snaps to a world axis and holds until more than 15 degrees of roll
    // have been collected. The eye keeps its distance from the centre.
    void orbit(const Vertex& centre, const Vertex& axis, float angle);
    // Moves eye and target by offset; up stays.
    void moveBy(const Point3D& offset);
    // target - eye, not normalised.
    Point3D viewDirection() const;
    // Makes the viewport image from an image file: a quad through the twelve
    // corner floats, or without them a rectangle ten units high centred on
    // the origin in the camera's left-up plane; texture coordinates from the
    // eight floats, else the unit square. Returns false and changes nothing
    // when the file has no pixels or no texture can be made from it. Needs
    // the view's OpenGL context.
    bool loadReferenceImage(const String& path, const float* corners, const float* textureCoordinates);
    // Releases the image quad and deletes its material; both become null.
    void clearReferenceImage();

private:
    void rotateAbout(const Point3D& centre, const Point3D& axis, float angle);
};
