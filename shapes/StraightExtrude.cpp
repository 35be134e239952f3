#include "shapes/StraightExtrude.h"

#include "mesh/Edge.h"
#include "shapes/PlanarUVs.h"

namespace {

// Sum of the stored face normals, normalised; zero when they cancel.
Point3D faceNormalDirection(const InnerShape& source)
{
    Point3D sum;
    for (int32_t i = 0; i < source.faces.count; ++i)
        sum = sum + source.faces[i]->normal;
    return normalized(sum);
}

// Normal of the vertex loop of a faceless source; world Y when degenerate.
Point3D loopNormal(const InnerShape& source)
{
    const int n = source.vertices.count;
    if (n < 2)
        return Point3D(0.0f, 1.0f, 0.0f);
    const Vertex* p0 = source.vertices[0];
    Point3D sum;
    for (int m = 2; m <= n; ++m) {
        const Point3D a = *source.vertices[m - 1] - *p0;
        const Point3D b = *source.vertices[m % n] - *p0;
        sum = sum + cross(a, b);
    }
    const Point3D d = normalized(sum);
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)
        return Point3D(0.0f, 1.0f, 0.0f);
    return d;
}

} // namespace

StraightExtrude::StraightExtrude(const InnerShape& source, int sections, int axis, float height)
    : Primitive("Extrusion")
{
    const int S = sections < 1 ? 1 : sections;
    const bool hasFaces = source.faces.count > 0;

    // direction and flip
    Point3D d;
    switch (axis) {
    case ExtrudeAxis::WorldX: d = Point3D(1.0f, 0.0f, 0.0f); break;
    case ExtrudeAxis::WorldZ: d = Point3D(0.0f, 0.0f, 1.0f); break;
    case ExtrudeAxis::Normal: d = hasFaces ? faceNormalDirection(source) : loopNormal(source); break;
    default: d = Point3D(0.0f, 1.0f, 0.0f); break;
    }
    bool flipped = false;
    if (hasFaces)
        flipped = dot(d, faceNormalDirection(source)) <= 0.0f;

    // classify: marks 1 on the ends of border edges, then border index or -(interior place + 1)
    for (int32_t i = 0; i < source.vertices.count; ++i)
        source.vertices[i]->mark = 0;
    Array<Edge*> borderEdges;
    for (int32_t i = 0; i < source.edges.count; ++i) {
        Edge* e = source.edges[i];
        if (e->faces.count <= 1) {
            borderEdges.append(e);
            e->start->mark = 1;
            e->end->mark = 1;
        }
    }
    Array<Vertex*> borderVertices;
    Array<Vertex*> interiorVertices;
    for (int32_t i = 0; i < source.vertices.count; ++i) {
        Vertex* v = source.vertices[i];
        if (v->mark == 1) {
            v->mark = borderVertices.count;
            borderVertices.append(v);
        } else {
            v->mark = -(interiorVertices.count + 1);
            interiorVertices.append(v);
        }
    }

    // ring 0 at the source, then one ring per section
    const int B = borderVertices.count;
    Array<Vertex*> previous;
    for (int i = 0; i < B; ++i) {
        Vertex* v = appendVertexCopy(borderVertices[i]);
        v->mark = i;
        previous.append(v);
    }
    const Array<Vertex*> ring0 = previous;
    const float amount = height / float(S);
    const Point3D step = d * amount;
    for (int k = 1; k <= S; ++k) {
        Array<Vertex*> ring;
        for (int i = 0; i < B; ++i) {
            Vertex* v = appendVertexCopy(previous[i]);
            v->x = previous[i]->x + step.x;
            v->y = previous[i]->y + step.y;
            v->z = previous[i]->z + step.z;
            ring.append(v);
        }
        // walls follow the stored direction of each border edge
        for (int32_t e = 0; e < borderEdges.count; ++e) {
            const int a = borderEdges[e]->start->mark;
            const int b = borderEdges[e]->end->mark;
            if (a != b) // an edge from a vertex to itself has no wall
                appendFace({previous[a], previous[b], ring[b], ring[a]});
        }
        previous = ring;
    }
    const Array<Vertex*>& lastRing = previous;

    // interior vertices: a top copy, then a bottom copy each
    const Point3D full = step * float(S);
    Array<Vertex*> topCopies;
    Array<Vertex*> bottomCopies;
    for (int32_t i = 0; i < interiorVertices.count; ++i) {
        const Vertex* src = interiorVertices[i];
        Vertex* top = appendVertexCopy(src);
        top->x = src->x + full.x;
        top->y = src->y + full.y;
        top->z = src->z + full.z;
        topCopies.append(top);
        bottomCopies.append(appendVertexCopy(src));
    }

    // caps: bottom reversed, top in the source's corner order; holes are not carried over
    for (int32_t f = 0; f < source.faces.count; ++f) {
        const Face* face = source.faces[f];
        Array<Vertex*> bottomCorners;
        Array<Vertex*> topCorners;
        for (int32_t c = 0; c < face->corners.count; ++c) {
            const int mark = face->corners[c].vertex->mark;
            if (mark >= 0) {
                bottomCorners.append(ring0[mark]);
                topCorners.append(lastRing[mark]);
            } else {
                bottomCorners.append(bottomCopies[-mark - 1]);
                topCorners.append(topCopies[-mark - 1]);
            }
        }
        appendFace(bottomCorners)->reverse();
        appendFace(topCorners);
    }

    buildEdgesFromFaces();
    if (flipped) {
        ++revision;
        reverseFaces(faces);
    }
    recompute(true, true, -1);
    resetAxis();
    unifyNormals();
    assignPlanarTexCoords(&faces);
}
