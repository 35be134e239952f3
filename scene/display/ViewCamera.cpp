/*
 * Moves and turns a camera's eye, target and up, fits its clip distances and builds its optional
 * reference image. orbit decides whether the snap holds a roll back, then hands the turn to
 * rotateAbout, which shifts and rotates the vertices through the vertex-list functions. Clip
 * distances depend on where the eye stands, so they need fitting again after a move. The default
 * image quad is placed from up and the view direction at load time and does not follow later
 * turns.
 */
#include "scene/display/ViewCamera.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "core/Bitmap.h"
#include "core/ObjectPool.h"
#include "mesh/Face.h"
#include "mesh/Material.h"
#include "mesh/VectorMath.h"
#include "scene/options/OptionVariables.h"
#include "shapes/Shape.h"

namespace {

bool exactly(const Point3D& p, float x, float y, float z) { return p.x == x && p.y == y && p.z == z; }

// A vertex standing alone (not pooled): no flag bit of its storage survives.
void setFree(Vertex& v, const Vertex& from)
{
    v.flags = 0;
    v = static_cast<const Point3D&>(from);
    v.normal = from.normal;
}

void normalizeInPlace(Vertex& v) { v = normalized(v); }

} // namespace

ConstructionPlane::ConstructionPlane(const Point3D& first, const Point3D& second, bool uv)
    : origin(uv ? Point3D(0.5f, 0.5f, 0.0f) : Point3D()), axis1(first), axis2(second), uvPlane(uv)
{
    // The members point into colorSettings, so a colour changed there shows without a new plane.
    // The match has no tolerance and ignores reversed axes: a first axis of (0, -1, 0) gets the X
    // colour.
    if (exactly(first, 0.0f, 1.0f, 0.0f))
        axis1Colour = colorSettings.manipulatorY;
    else if (exactly(first, 0.0f, 0.0f, 1.0f))
        axis1Colour = colorSettings.manipulatorZ;
    else
        axis1Colour = colorSettings.manipulatorX;

    if (exactly(second, 1.0f, 0.0f, 0.0f))
        axis2Colour = colorSettings.manipulatorX;
    else if (exactly(second, 0.0f, 1.0f, 0.0f))
        axis2Colour = colorSettings.manipulatorY;
    else
        axis2Colour = colorSettings.manipulatorZ;
}

ViewCamera::ViewCamera(const Vertex& eyeAt, const Vertex& targetAt, const Vertex& upDirection, int32_t kind,
                       bool isAxisView, double fov, double halfHeight, ConstructionPlane* plane,
                       const String& cameraName, int32_t whichView)
    : projection(kind), fieldOfView(fov), orthoHalfHeight(halfHeight), constructionPlane(plane), space(0),
      viewKind(whichView), turntableAxis(upDirection), nearPlane(0.1f), farPlane(400.0f), imageMaterial(nullptr),
      name(cameraName), imagePlane(nullptr), axisView(isAxisView), rollSnapped(false), heldRoll(0.0f)
{
    setFree(up, upDirection);
    setFree(eye, eyeAt);
    setFree(target, targetAt);
}

ViewCamera::~ViewCamera() { clearReferenceImage(); }

void ViewCamera::fitClipPlanes(const Array<Point3D>& points)
{
    // an orthographic eye stands in front of everything along the view axis
    if (projection == ProjectionKind::Orthographic) {
        // d points from the target to the eye. With one point 3 units towards the eye and another
        // 5 units away from it, reach is 5 and the eye moves to 10, so their depths are 7 and 15.
        // Without points reach is 0 and the eye stays put.
        const Point3D d = normalized(eye - target);
        float reach = 0.0f;
        for (int32_t i = 0; i < points.count; ++i)
            reach = std::fmax(reach, std::fabs(dot(points[i] - target, d)));
        const float m = 2.0f * reach;
        if (m > 0.0f)
            eye = target + d * m;
    }

    // radius about the world origin that holds the eye, the grid and the points
    const float margin = space == 1 ? displayOptions.uvGridWidth : displayOptions.workGridWidth;
    // Measured after the eye has moved above. An eye 10 from the origin and a grid 20 wide give r
    // = 30 and, if no point is farther, a far plane at 60.
    double r = length(eye) + margin;
    if (r < 0.0)
        r = 0.0;
    for (int32_t i = 0; i < points.count; ++i)
        r = std::fmax(r, length(eye - points[i]));

    farPlane = float(2.0 * r);
    nearPlane = farPlane * displayOptions.nearClipRatio;
}

void ViewCamera::orbit(const Vertex& centre, const Vertex& axis, float angle)
{
    if (rollSnapped)
        heldRoll += angle;

    if (axisView) {
        // snap up to a world axis when it comes close to one
        float* pairs[3][2] = {{&up.x, &up.y}, {&up.y, &up.z}, {&up.z, &up.x}};
        for (auto& pair : pairs) {
            // An up already on an axis would pass the test below on each call; without this break
            // heldRoll would go back to 0 every time and the snap would never let go.
            if (rollSnapped)
                break;
            // For up = (0.03, 0.02, 0.999) the x and y parts sum to 0.05, so up becomes (0, 0, 1).
            // The third part keeps its sign, so up can also snap to a negative axis.
            if (std::fabs(*pair[0]) + std::fabs(*pair[1]) < 0.07f) {
                *pair[0] = 0.0f;
                *pair[1] = 0.0f;
                normalizeInPlace(up);
                rollSnapped = true;
                heldRoll = 0.0f;
            }
        }
        if (rollSnapped) {
            // The call that snaps returns here too, as heldRoll was just set to 0. The sum is
            // signed, so 10 degrees one way and 10 back cancel out.
            if (std::fabs(heldRoll) <= 15.0f)
                return;
            // the held roll (this call's angle included) is let go at once
            rollSnapped = false;
            angle += heldRoll;
            heldRoll = 0.0f;
        }
        const Point3D rollAxis = normalized(viewDirection());
        rotateAbout(centre, rollAxis, -angle);
        return;
    }

    if (rollSnapped)
        return;
    rotateAbout(centre, axis, angle);
}

void ViewCamera::rotateAbout(const Point3D& centre, const Point3D& axis, float angle)
{
    // Taken before anything moves. centre is read again after the moves, so it must be a separate
    // point, not a reference to this camera's eye or target.
    const double distance = length(eye - centre);

    Array<Vertex*> moved;
    moved.append(&eye);
    moved.append(&target);
    translateVertices(moved, -centre);

    Array<Vertex*> turned(moved);
    // up turns with the others but stays out of moved, so the shift back leaves this direction
    // alone.
    turned.append(&up);
    rotateVertices(turned, axis.x, axis.y, axis.z, angle);

    translateVertices(moved, centre);
    up.normal = Point3D();
    normalizeInPlace(up);

    // the radius never drifts over many small steps
    const Point3D outward = normalized(eye - centre);
    eye = centre + outward * float(distance);
}

void ViewCamera::moveBy(const Point3D& offset)
{
    Array<Vertex*> moved;
    moved.append(&eye);
    moved.append(&target);
    translateVertices(moved, offset);
}

Point3D ViewCamera::viewDirection() const { return target - eye; }

void ViewCamera::clearReferenceImage()
{
    // The quad's face points at the material, so the quad goes first. The nulls let the destructor
    // or a new load call this again.
    if (imagePlane)
        imagePlane->release();
    imagePlane = nullptr;
    delete imageMaterial;
    imageMaterial = nullptr;
}

bool ViewCamera::loadReferenceImage(const String& path, const float* corners, const float* textureCoordinates)
{
    Bitmap image(path);
    if (!image.pixels || image.width == 0 || image.height == 0)
        return false;

    // the new material and texture first: a failure keeps the old image whole
    Material* material = new Material(1.0f, 1.0f, 1.0f);
    if (!material->setTextureImage(image)) {
        delete material;
        return false;
    }
    const float aspect = float(image.width) / float(image.height);
    image.clear();

    clearReferenceImage();
    imageMaterial = material;
    imagePlane = new (ObjectPool<Shape>::allocate()) Shape();

    Array<Vertex*> quad;
    for (int k = 0; k < 4; ++k)
        quad.append(imagePlane->addVertex(0.0f, 0.0f, 0.0f));
    Face* face = imagePlane->addFace(quad);

    if (corners) {
        for (int k = 0; k < 4; ++k)
            *quad[k] = Point3D(corners[3 * k], corners[3 * k + 1], corners[3 * k + 2]);
    } else {
        // ten units high, as wide as the image, in the camera's left-up plane
        const Point3D u = up * 10.0f;
        // For a 200 x 100 image aspect is 2, so with a unit up the quad is 20 wide and 10 high.
        // Its corners run bottom left, top left, top right, bottom right, in step with unitSquare.
        const Point3D left = normalized(cross(up, viewDirection())) * (5.0f * aspect);
        const Point3D h = u * 0.5f;
        *quad[0] = left - h;
        *quad[1] = left + h;
        *quad[2] = -left + h;
        *quad[3] = -left - h;
        std::printf("left point %f %f %f", double(left.x), double(left.y), double(left.z));
        std::printf("up point %f %f %f", double(u.x), double(u.y), double(u.z));
    }

    static const float unitSquare[8] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f};
    const float* uv = textureCoordinates ? textureCoordinates : unitSquare;
    // Done before the reverse below, while face corner k still belongs to quad[k].
    for (int k = 0; k < 4; ++k) {
        face->corners[k].u = uv[2 * k];
        face->corners[k].v = uv[2 * k + 1];
    }

    // face the camera
    face->reverse();
    imagePlane->rebuildTopology(false);
    imagePlane->resetAxis();
    face->material = imageMaterial;
    imagePlane->recompute(true, false, -1);
    return true;
}
