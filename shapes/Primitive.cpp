/*
 * Builds the vertices, faces and closing data of generated shapes in the order subclasses ask for.
 * Elements come from object pools and join the shape's lists as they are made, except loose
 * vertices, which the caller must append or release. Once all faces exist, one of the finish calls
 * derives the remaining data.
 */
#include "shapes/Primitive.h"

#include <new>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "mesh/VectorMath.h"
#include "shapes/PlanarUVs.h"

static_assert(sizeof(Primitive) == sizeof(Shape), "a primitive must fit Shape pool storage");

Vertex* newLooseVertex(float x, float y, float z) { return new (ObjectPool<Vertex>::allocate()) Vertex(x, y, z); }

Vertex* newLooseVertexCopy(const Vertex* source) { return new (ObjectPool<Vertex>::allocate()) Vertex(*source); }

Primitive::Primitive(const char* shapeName)
{
    name = shapeName;
    // The bitwise operators widen to int, hence the cast back to the 16-bit field.
    flags = uint16_t(flags & ~ElementFlags::Selected);
    display = uint16_t(display & ~DisplayFlags::ShadeModeMask);
}

Vertex* Primitive::appendVertex(float x, float y, float z)
{
    Vertex* v = newLooseVertex(x, y, z);
    vertices.append(v);
    return v;
}

Vertex* Primitive::appendVertexCopy(const Vertex* source)
{
    Vertex* v = newLooseVertexCopy(source);
    vertices.append(v);
    return v;
}

Face* Primitive::appendFace(std::initializer_list<Vertex*> corners)
{
    Face* face = new (ObjectPool<Face>::allocate()) Face();
    for (Vertex* v : corners) {
        FaceCorner corner;
        corner.vertex = v;
        face->corners.append(corner);
    }
    faces.append(face);
    return face;
}

Face* Primitive::appendFace(const Array<Vertex*>& corners)
{
    Face* face = new (ObjectPool<Face>::allocate()) Face(corners);
    faces.append(face);
    return face;
}

void Primitive::finishPrimitive()
{
    // Edges are derived from the face list, so every face must have been appended by now.
    buildEdgesFromFaces();
    finishWithoutEdges();
}

void Primitive::finishWithoutEdges()
{
    recompute(true, true, -1);
    resetAxis();
    assignPlanarTexCoords(&faces);
}

// Each section adds its quads, then its top and bottom triangles. With S = 6 and a two-vertex
// column, five copied columns join column 0: 12 ring vertices and 6 quads.
void Primitive::sweepColumnAboutY(const Array<Vertex*>& column0, int sections, bool topFan, bool bottomFan, Vertex* top,
                                  Vertex* bottom)
{
    const int n = column0.count;
    const int S = sections;
    const float angle = 360.0f / float(S);
    Array<Array<Vertex*>> columns;
    columns.append(column0);
    Array<Vertex*> previous = column0;
    for (int j = 0; j < S; ++j) {
        // the new column: copies of the previous one, or column 0 to close the ring
        Array<Vertex*> next;
        if (j < S - 1) {
            for (int k = 0; k < n; ++k)
                next.append(appendVertexCopy(previous[k]));
        } else {
            // Reusing column 0 closes the surface without a second set of vertices along the seam.
            next = column0;
        }
        for (int k = 1; k < n; ++k)
            appendFace({next[k - 1], previous[k - 1], previous[k], next[k]});
        if (topFan)
            appendFace({next[n - 1], previous[n - 1], top});
        if (bottomFan)
            appendFace({previous[0], next[0], bottom});
        if (j < S - 1) {
            // Each copy starts at the previous column's place, so one step is enough: with 8
            // sections, column 3 stands at 135 degrees. The faces above hold pointers, so turning
            // their vertices afterwards carries them along.
            rotateVertices(next, 0.0f, 1.0f, 0.0f, angle);
            columns.append(next);
            previous = next;
        }
    }

    // caps: the top runs from the last column down to column 0, the bottom upwards
    if (!topFan) {
        Array<Vertex*> cap;
        for (int j = S - 1; j >= 0; --j)
            cap.append(columns[j][n - 1]);
        appendFace(cap);
    }
    if (!bottomFan) {
        // Runs opposite to the top cap, so that the two caps face opposite ways.
        Array<Vertex*> cap;
        for (int j = 0; j < S; ++j)
            cap.append(columns[j][0]);
        appendFace(cap);
    }

    // centre vertices join the mesh only when a fan uses them
    if (topFan)
        vertices.append(top);
    else
        top->release();
    // Centres go in after all ring vertices, the top before the bottom.
    if (bottomFan)
        vertices.append(bottom);
    else
        bottom->release();
}
