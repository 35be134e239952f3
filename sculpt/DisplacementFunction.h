#pragma once

#include "core/Array.h"
#include "mesh/Geometry.h"

class Face;
class InnerShape;
class Vertex;
class Viewport;

// What a sculpt brush does to the vertices a drag step gathered. The weights
// handed in already hold the brush curve or image, the brush strength and
// the operation's default strength; each operation multiplies them by the
// vertex's soft-selection weight. A vertex with a stencil (a level vertex)
// moves through its displacement vector, any other through its position.
// With the mesh's symmetry on, the mirror partners move mirrored through
// the mesh's mirror plane.
class DisplacementFunction
{
public:
    virtual ~DisplacementFunction() = default;

    // Called at the press that starts a stroke.
    virtual void beginStroke() {}
    // One drag step. face: under the brush; mesh: the displayed-level mesh
    // holding it; vertices and weights, partners and partnerWeights: the
    // step's footprint; radius: the world radius of the step; faces: the
    // faces reached (unused); brushPoint: the pointer at the depth of the
    // brush centre, delta its motion since the last event; direction: the
    // brush normal; view: unused; inverted: the stroke is inverted.
    virtual void apply(Face* face, InnerShape* mesh, const Array<Vertex*>& vertices, const Array<float>& weights,
                       const Array<Vertex*>& partners, float radius, const Array<float>& partnerWeights,
                       const Array<Face*>& faces, const Point3D& brushPoint, const Point3D& delta,
                       const Point3D& direction, Viewport* view, bool inverted) = 0;
    // The factor of every footprint weight.
    virtual float defaultStrength() const = 0;
    // Whether the footprint is gathered again at every step.
    virtual bool gathersEachStep() const { return true; }
    // Whether the stroke goes on when the pointer leaves the surface.
    virtual bool worksOffSurface() const { return false; }
};

// Moves along the brush normal; inverted, against it.
class DisplacementPush : public DisplacementFunction
{
public:
    void apply(Face* face, InnerShape* mesh, const Array<Vertex*>& vertices, const Array<float>& weights,
               const Array<Vertex*>& partners, float radius, const Array<float>& partnerWeights,
               const Array<Face*>& faces, const Point3D& brushPoint, const Point3D& delta, const Point3D& direction,
               Viewport* view, bool inverted) override;
    float defaultStrength() const override { return 0.0025f; }
};

// Moves toward the mean of the surrounding face centres; inverted, adds
// noise of up to a tenth of the distance to the first face's centre.
class DisplacementSmooth : public DisplacementFunction
{
public:
    void apply(Face* face, InnerShape* mesh, const Array<Vertex*>& vertices, const Array<float>& weights,
               const Array<Vertex*>& partners, float radius, const Array<float>& partnerWeights,
               const Array<Face*>& faces, const Point3D& brushPoint, const Point3D& delta, const Point3D& direction,
               Viewport* view, bool inverted) override;
    float defaultStrength() const override { return 0.4f; }
};

// Pulls toward the brush point; inverted, pushes away from it.
class DisplacementPinch : public DisplacementFunction
{
public:
    void apply(Face* face, InnerShape* mesh, const Array<Vertex*>& vertices, const Array<float>& weights,
               const Array<Vertex*>& partners, float radius, const Array<float>& partnerWeights,
               const Array<Face*>& faces, const Point3D& brushPoint, const Point3D& delta, const Point3D& direction,
               Viewport* view, bool inverted) override;
    float defaultStrength() const override { return 0.01f; }
};

// Follows the pointer's motion.
class DisplacementSmudge : public DisplacementFunction
{
public:
    void apply(Face* face, InnerShape* mesh, const Array<Vertex*>& vertices, const Array<float>& weights,
               const Array<Vertex*>& partners, float radius, const Array<float>& partnerWeights,
               const Array<Face*>& faces, const Point3D& brushPoint, const Point3D& delta, const Point3D& direction,
               Viewport* view, bool inverted) override;
    float defaultStrength() const override { return 0.5f; }
};

// Moves toward the plane of the face under the brush one step earlier;
// inverted, toward the plane of the stroke's first face.
class DisplacementFlatten : public DisplacementFunction
{
public:
    Face* referenceFace = nullptr;

    void beginStroke() override { referenceFace = nullptr; }
    void apply(Face* face, InnerShape* mesh, const Array<Vertex*>& vertices, const Array<float>& weights,
               const Array<Vertex*>& partners, float radius, const Array<float>& partnerWeights,
               const Array<Face*>& faces, const Point3D& brushPoint, const Point3D& delta, const Point3D& direction,
               Viewport* view, bool inverted) override;
    float defaultStrength() const override { return 0.05f; }
};

// Grabs the footprint of the stroke's first step and sets it, weighted, to
// its start values plus the pointer's offset since the grab, so that it
// follows the pointer and dragging back restores it; inverted, the offset
// runs along the brush normal.
class DisplacementMove : public DisplacementFunction
{
public:
    Array<Vertex*> grabbedVertices;
    Array<Point3D> grabStartValues; // displacement with a stencil, else position
    Point3D grabStartPoint;

    void beginStroke() override;
    void apply(Face* face, InnerShape* mesh, const Array<Vertex*>& vertices, const Array<float>& weights,
               const Array<Vertex*>& partners, float radius, const Array<float>& partnerWeights,
               const Array<Face*>& faces, const Point3D& brushPoint, const Point3D& delta, const Point3D& direction,
               Viewport* view, bool inverted) override;
    float defaultStrength() const override { return 1.0f; }
    bool gathersEachStep() const override { return false; }
    bool worksOffSurface() const override { return true; }
};
