#pragma once

#include <initializer_list>

#include "core/Array.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "shapes/Shape.h"

// Base of the generated shapes (cube, grid, cylinder, cone, polygon,
// extrusions, lathe). A primitive is exactly a Shape: it adds no fields and
// lives in ObjectPool<Shape> storage, so after construction it behaves as a
// plain Shape in every operation. The helpers below carry the construction
// sequence all primitives share; each subclass constructor creates its
// vertices and faces in the order the saved-scene format depends on.
class Primitive : public Shape
{
public:
    ~Primitive() override = default;

protected:
    // An empty shape with the given name, unselected and flat-shaded (the
    // previous shade mode bits are kept).
    explicit Primitive(const char* shapeName);

    // A new vertex at (x, y, z), appended to the vertex list.
    Vertex* appendVertex(float x, float y, float z);
    // A new vertex with the source's position and normal, appended.
    Vertex* appendVertexCopy(const Vertex* source);
    // A new face through the vertices in order (default material, no edges,
    // texture coordinates 0), appended to the face list.
    Face* appendFace(std::initializer_list<Vertex*> corners);
    Face* appendFace(const Array<Vertex*>& corners);

    // The closing steps: edges from the faces, normals, axis frame at the
    // centre of the bounding box, planar texture coordinates.
    void finishPrimitive();
    // Normals, axis frame and planar texture coordinates (edges already built).
    void finishWithoutEdges();

    // The surface of revolution of Cylinder and Cone: column 0 (already in
    // the vertex list, bottom to top) is copied and turned by 360 / sections
    // degrees about +Y once per section (+X towards +Z), the last section
    // joining back to column 0. Neighbouring columns are joined by quads; each
    // end is closed by a fan of triangles to its centre vertex (top, bottom)
    // or by one cap polygon. A centre vertex that is not used goes back to the
    // Vertex pool. Needs at least 3 sections and a non-empty column.
    void sweepColumnAboutY(const Array<Vertex*>& column0, int sections, bool topFan, bool bottomFan, Vertex* top,
                           Vertex* bottom);
};

// A new vertex from the Vertex pool that belongs to no mesh yet.
Vertex* newLooseVertex(float x, float y, float z);
Vertex* newLooseVertexCopy(const Vertex* source);
