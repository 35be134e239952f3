#pragma once

#include <cstdint>

#include "mesh/Geometry.h"
#include "shapes/Shape.h"

// A scene object without a mesh of its own: it shows the displayed level of
// another shape, its master, through a transform. A point p of the master's
// mesh is shown at
//
//     io + frameMatrix x scaleMatrix x masterInverse x (p - mo)
//
// with io the instance's axis origin and mo the master's: the master's mesh
// is taken into the master's local frame, scaled (or mirrored) there, and laid
// into the instance's frame. The element arrays stay empty; the axis frame,
// flag word and display word are the instance's own. Instances come from
// ObjectPool<ShapeInstance>. The master is held by a plain pointer and must
// outlive its instances.
class ShapeInstance : public Shape
{
public:
    Shape* master = nullptr;  // never an instance
    Point3D masterFrame[4];   // master origin, X, Y, Z when the matrices were made
    Point3D instanceFrame[4]; // the instance's own, likewise
    float masterInverse[16];  // column-major; inverse of the master's axes
    float frameMatrix[16];    // column-major; the instance's axes
    float scaleMatrix[16];    // scaling and mirroring in master-local coordinates
    float scaleStart[16];     // scaleMatrix when lastScaleAxis was first used
    Point3D lastScaleAxis;
    bool scaled = false;       // the scale matrix may differ from the identity
    bool followMaster = false; // takes the master's frame and shade mode before each draw

    // An instance of source (of source's master when source is an instance,
    // placed and scaled exactly as source), with source's shade mode and
    // axis frame.
    ShapeInstance(Shape* source, bool followMaster);
    ShapeInstance(const ShapeInstance&) = delete;
    ShapeInstance& operator=(const ShapeInstance&) = delete;
    ~ShapeInstance() override;

    // Empties the instance's own Shape part and puts it back on its pool when
    // it came from there; the master is not touched.
    void release() override;
    int shapeKind() const override;

    // The master's face normals under the transform drawInMode has set.
    void drawFaceNormals() override;
    // The master's displayed mesh filled in a pick colour, transformed.
    void drawObjectInColor(const uint8_t rgb[3]) override;
    // The master's displayed mesh's edges in a pick colour, transformed.
    void drawEdgesInColor(const uint8_t rgb[3]) override;
    void drawVertexMode() override;
    void drawEdgeMode() override;
    void drawFaceMode() override;
    void drawFaceCentresMode() override;
    void drawObjectMode() override;
    void drawMultiMode() override;

    // Subdivides or unsubdivides the master.
    virtual void subdivide();
    virtual void unsubdivide();

    // Recomputes masterInverse and frameMatrix when either frame's X or Y
    // axis changed since the last time, or always when forced.
    void updateMatrix(bool force);
    // Scales by factor along a world axis; repeated calls with the same axis
    // replace the scale along it, a new axis keeps what the earlier ones did.
    void scaleAlongAxis(const Point3D& axis, float factor);
    // Adds a reflection along a world direction.
    void mirrorAlongAxis(const Point3D& direction);
    // Where the instance shows a point of the master's mesh; the origin
    // without a master.
    Point3D worldPosition(const Point3D& point);
    // A normal of the master's mesh as the instance shows it (transformed by
    // the inverse transpose), normalised; zero for a zero vector or without
    // a master.
    Point3D worldDirection(const Point3D& vector);
    // The 3 x 3 part of the whole transform, row r column c at [r][c].
    void linearPart(double out[3][3]) const;
    // Whether the transform reflects (its 3 x 3 determinant is negative).
    bool mirrors() const;

    // How every selection mode draws an instance.
    void drawInMode();
};
