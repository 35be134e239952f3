// InnerShape::mirrorGeometry: one side of the mesh kept and mirrored across a plane.

#include <cmath>
#include <new>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/MirrorGeometry.h"

// Mirror Geometry keeps the part of a mesh on one side of a world plane,
// adds its mirror image on the other side and drops the rest. Vertices on
// the plane belong to both halves, so the halves are welded along the plane
// without searching for near vertices:
//
//      kept | beyond             kept | image
//      +----+----+       ->      +----+----+
//      |  A |  B |               |  A | A' |
//      +----+----+               +----+----+
//
// During the call every vertex's mark holds its class and position p:
// -(p + 1) on the plane, p + 1 kept, 0 beyond (and for the new copies).

const char* const kMirrorGeometryNeedsObjectMessage =
    "You must select at least one object to perform the mirror command";

namespace {

constexpr float kSmallestTolerance = 0.000001f;
constexpr float kPairingTolerance = 0.0002f;

Vertex* imageOf(const Vertex* v, const Array<Vertex*>& images)
{
    if (v->mark > 0)
        return images[v->mark - 1];
    if (v->mark < 0)
        return images[-v->mark - 1];
    return nullptr;
}

bool isKept(const Vertex* v) { return v->mark > 0; }

bool isBeyond(const Vertex* v) { return v->mark == 0; }

Edge* newEdge(Vertex* a, Vertex* b) { return new (ObjectPool<Edge>::allocate()) Edge(a, b); }

Face* newFace(Material* material, const Array<FaceCorner>& corners)
{
    Face* f = new (ObjectPool<Face>::allocate()) Face();
    f->material = material;
    f->corners = corners;
    return f;
}

// Puts a contour made for `contour` into the output: an outer contour as a
// new face with the material of the face being processed, a hole as a new
// hole of the last face made for that face (dropped when there is none).
void placeContour(int32_t contour, Face* source, const Array<FaceCorner>& corners, Array<Face*>& output,
                  Face*& lastMade)
{
    if (contour == 0) {
        lastMade = newFace(source->material, corners);
        output.append(lastMade);
        return;
    }
    if (!lastMade)
        return;
    Face hole;
    hole.corners = corners;
    lastMade->holes.append(hole);
}

// The contour mirrored: corners in reverse order on the images, each keeping
// the texture coordinates of the corner it mirrors; every edge is new and
// creased when the edge it mirrors is.
Array<FaceCorner> mirroredContour(const Face& contour, const Array<Vertex*>& images, Array<Edge*>& newEdges)
{
    Array<FaceCorner> corners;
    const int32_t n = contour.corners.count;
    for (int32_t j = n - 1; j >= 0; --j) {
        const FaceCorner& c = contour.corners[j];
        const FaceCorner& previous = contour.corners[(j + n - 1) % n];
        FaceCorner m;
        m.vertex = imageOf(c.vertex, images);
        m.u = c.u;
        m.v = c.v;
        m.w = c.w;
        m.edge = newEdge(m.vertex, imageOf(previous.vertex, images));
        if (previous.edge && (previous.edge->flags & ElementFlags::Crease))
            m.edge->flags = uint16_t(m.edge->flags | ElementFlags::Crease);
        newEdges.append(m.edge);
        corners.append(m);
    }
    return corners;
}

// The contours that join each run of two or more corners on the kept side
// or the plane to its mirror image, walking from the last corner beyond.
void crossingContours(int32_t contour, Face* source, const Face& contourFace, const Array<Vertex*>& images,
                      InnerShape& shape, Array<Face*>& output, Face*& lastMade)
{
    const int32_t n = contourFace.corners.count;
    int32_t s = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (isBeyond(contourFace.corners[i].vertex))
            s = i;
    }

    Array<Vertex*> run;
    auto closeRun = [&]() {
        if (run.count >= 2) {
            // the run, then its images backwards, a plane vertex not repeated
            Array<Vertex*> ring(run);
            for (int32_t k = run.count - 1; k >= 0; --k) {
                Vertex* image = imageOf(run[k], images);
                if (image != ring[ring.count - 1])
                    ring.append(image);
            }
            // drop corners that repeat their successor
            bool removed = true;
            while (removed && ring.count > 0) {
                removed = false;
                for (int32_t i = 0; i < ring.count; ++i) {
                    if (ring[i] == ring[(i + 1) % ring.count]) {
                        for (int32_t k = i; k + 1 < ring.count; ++k)
                            ring[k] = ring[k + 1];
                        --ring.count;
                        removed = true;
                        break;
                    }
                }
            }
            // fewer than three corners make no polygon
            if (ring.count >= 3) {
                Array<FaceCorner> corners;
                for (int32_t i = 0; i < ring.count; ++i) {
                    FaceCorner c;
                    c.vertex = ring[i];
                    c.edge = newEdge(ring[i], ring[(i + 1) % ring.count]);
                    shape.edges.append(c.edge);
                    corners.append(c);
                }
                placeContour(contour, source, corners, output, lastMade);
            }
        }
        run.clear();
    };
    for (int32_t k = 1; k <= n; ++k) {
        Vertex* v = contourFace.corners[(s + k) % n].vertex;
        if (isBeyond(v))
            closeRun();
        else
            run.append(v);
    }
    closeRun();
}

} // namespace

void InnerShape::mirrorGeometry(int axis, float tolerance)
{
    ++revision;
    if (tolerance < kSmallestTolerance)
        tolerance = kSmallestTolerance;
    const int a = ((axis % 3) + 3) % 3;
    const bool keepNegative = axis >= 3;
    auto coordinate = [a](Point3D& p) -> float& { return a == 0 ? p.x : (a == 1 ? p.y : p.z); };

    // the plane
    coordinate(mirrorPlane.point) = 0.0f;
    mirrorPlane.normal.x = a == 0 ? 1.0f : 0.0f;
    mirrorPlane.normal.y = a == 1 ? 1.0f : 0.0f;
    mirrorPlane.normal.z = a == 2 ? 1.0f : 0.0f;
    mirrorPlane.updateMatrix();

    // classify
    for (int32_t p = 0; p < vertices.count; ++p) {
        Vertex* v = vertices[p];
        const float c = coordinate(*v);
        if (std::fabs(c) <= tolerance)
            v->mark = -(p + 1);
        else if (keepNegative ? c <= 0.0f : c >= 0.0f)
            v->mark = p + 1;
        else
            v->mark = 0;
    }

    // images: a mirrored copy of each kept vertex, plane vertices themselves
    Array<Vertex*> images;
    Array<Vertex*> copies;
    for (int32_t p = 0; p < vertices.count; ++p) {
        Vertex* v = vertices[p];
        Vertex* image = nullptr;
        if (isKept(v)) {
            image = new (ObjectPool<Vertex>::allocate()) Vertex(*v);
            image->mirror = v;
            v->mirror = image;
            coordinate(*image) = -coordinate(*image);
            copies.append(image);
        } else if (v->mark < 0) {
            image = v;
            v->flags = uint16_t(v->flags | ElementFlags::OnMirrorPlane);
            v->mirror = v;
        }
        images.append(image);
    }

    // face-less edges: copied, or bent over to the kept end's image
    Array<Edge*> newEdges;
    for (int32_t i = 0; i < edges.count; ++i) {
        Edge* e = edges[i];
        if (e->faces.count != 0)
            continue;
        const bool p = isKept(e->start);
        const bool q = isKept(e->end);
        if (p && q)
            newEdges.append(newEdge(imageOf(e->start, images), imageOf(e->end, images)));
        else if (q)
            e->start = imageOf(e->end, images);
        else if (p)
            e->end = imageOf(e->start, images);
    }

    // faces, contour by contour
    Array<Face*> output;
    for (int32_t i = 0; i < faces.count; ++i) {
        Face* f = faces[i];
        Face* lastMade = nullptr;
        for (int32_t contour = 0; contour <= f->holes.count; ++contour) {
            const Face& shapeOf = contour == 0 ? *f : f->holes[contour - 1];
            bool kept = false;
            bool beyond = false;
            bool plane = false;
            for (int32_t c = 0; c < shapeOf.corners.count; ++c) {
                const Vertex* v = shapeOf.corners[c].vertex;
                kept = kept || isKept(v);
                beyond = beyond || isBeyond(v);
                plane = plane || v->mark < 0;
            }
            if (!kept && !beyond && plane) {
                // in the plane: stays once
                if (contour == 0)
                    output.append(f);
            } else if (kept && !beyond) {
                if (contour == 0)
                    output.append(f);
                Array<FaceCorner> corners = mirroredContour(shapeOf, images, newEdges);
                placeContour(contour, f, corners, output, lastMade);
            } else if (kept && beyond) {
                crossingContours(contour, f, shapeOf, images, *this, output, lastMade);
            }
        }
    }

    // the new arrays
    faces = output;
    Array<Edge*> keptEdges;
    for (int32_t i = 0; i < edges.count; ++i) {
        Edge* e = edges[i];
        const bool bothKept = e->start->mark != 0 && e->end->mark != 0;
        const bool wire = e->faces.count == 0 && (e->start->mark > 0 || e->end->mark > 0);
        if (bothKept || wire)
            keptEdges.append(e);
    }
    for (int32_t i = 0; i < newEdges.count; ++i)
        keptEdges.append(newEdges[i]);
    edges = keptEdges;
    Array<Vertex*> keptVertices;
    for (int32_t i = 0; i < vertices.count; ++i) {
        if (!isBeyond(vertices[i]))
            keptVertices.append(vertices[i]);
    }
    for (int32_t i = 0; i < copies.count; ++i)
        keptVertices.append(copies[i]);
    vertices = keptVertices;

    // an old edge the rebuild drops stays with the caller's undo record,
    // which keeps what the mirror removed; a new one that doubled another
    // is released here
    rebuildTopology(false);
    for (int32_t i = 0; i < newEdges.count; ++i) {
        Edge* e = newEdges[i];
        if (e->index < 0 || e->index >= edges.count || edges[e->index] != e)
            e->release();
    }
}

void mirrorShapeGeometry(InnerShape& shape, const MirrorGeometryOptions& options, MirrorGeometryLevels* levels)
{
    shape.mirrorGeometry(options.axis, options.tolerance);
    if (levels)
        levels->rebuildKeepingDisplacements();
    shape.calculateSymmetry(nullptr, nullptr, nullptr, kPairingTolerance);
    if (levels)
        levels->syncSymmetryToLevels();
    shape.resetAxis();
    if (options.enableSymmetry) {
        shape.display = uint16_t(shape.display | DisplayFlags::Symmetry);
        if (levels)
            levels->syncSymmetryToLevels();
    }
}
