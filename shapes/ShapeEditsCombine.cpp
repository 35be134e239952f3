// Combine on a Shape, and the copies that instances contribute to it.

#include <new>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "shapes/Shape.h"
#include "shapes/ShapeInstance.h"

namespace {

// The corners of a master contour onto the copy's vertices and edges, which
// stand at the master elements' indices.
void copyContour(const Face& from, Face& to, const Array<Vertex*>& newVertices, const Array<Edge*>& newEdges)
{
    for (int32_t c = 0; c < from.corners.count; ++c) {
        const FaceCorner& source = from.corners.data[c];
        FaceCorner corner;
        corner.vertex = newVertices.data[source.vertex->mark];
        corner.edge = source.edge ? newEdges.data[source.edge->mark] : nullptr;
        corner.u = source.u;
        corner.v = source.v;
        corner.w = source.w;
        to.corners.append(corner);
    }
}

// The master's base mesh placed where the instance shows it, in a temporary
// mesh from the InnerShape pool. Under a reflecting transform the faces are
// reversed as well, so that they keep facing outwards.
InnerShape* copyOfInstance(ShapeInstance* instance)
{
    Shape* master = instance->master;
    InnerShape* copy = new (ObjectPool<InnerShape>::allocate()) InnerShape();
    if (!master)
        return copy;

    constexpr uint16_t kTaken = DisplayFlags::ShadeModeMask | DisplayFlags::Wireframe;
    copy->display = uint16_t((copy->display & ~kTaken) | (instance->display & kTaken));
    copy->axisOrigin = static_cast<const Point3D&>(instance->axisOrigin);
    copy->axisX = static_cast<const Point3D&>(instance->axisX);
    copy->axisY = static_cast<const Point3D&>(instance->axisY);
    copy->axisZ = static_cast<const Point3D&>(instance->axisZ);

    for (int32_t i = 0; i < master->vertices.count; ++i) {
        Vertex* from = master->vertices.data[i];
        from->mark = i;
        Vertex* v = new (ObjectPool<Vertex>::allocate()) Vertex(from->x, from->y, from->z);
        v->normal = from->normal;
        v->weight = 1.0f;
        v->mark = 0;
        *v = instance->worldPosition(*from);
        copy->vertices.append(v);
    }
    for (int32_t i = 0; i < master->edges.count; ++i) {
        Edge* from = master->edges.data[i];
        from->mark = i;
        Edge* e = new (ObjectPool<Edge>::allocate())
            Edge(copy->vertices.data[from->start->mark], copy->vertices.data[from->end->mark]);
        e->flags = uint16_t(e->flags | (from->flags & ElementFlags::Crease));
        e->mark = i;
        copy->edges.append(e);
    }
    const bool reflects = instance->mirrors();
    for (int32_t i = 0; i < master->faces.count; ++i) {
        const Face* from = master->faces.data[i];
        Face* f = new (ObjectPool<Face>::allocate()) Face();
        f->material = from->material;
        copyContour(*from, *f, copy->vertices, copy->edges);
        for (int32_t h = 0; h < from->holes.count; ++h) {
            f->holes.append(Face());
            copyContour(from->holes.data[h], f->holes.data[f->holes.count - 1], copy->vertices, copy->edges);
        }
        if (reflects)
            f->reverse();
        copy->faces.append(f);
    }
    copy->rebuildTopology(false);
    copy->recompute(true, false, -1);
    return copy;
}

} // namespace

void Shape::combineShapes(const Array<Shape*>& shapes)
{
    // the sculpted displacement of the merged shapes, filed by their faces
    Array<DisplacementSnapshot*> snapshots;
    for (int32_t i = 0; i < shapes.count; ++i) {
        if (shapes.data[i]->shapeKind() != ShapeKind::Shape)
            continue;
        DisplacementSnapshot* snapshot = new DisplacementSnapshot();
        snapshot->capture(shapes.data[i]);
        snapshots.append(snapshot);
    }
    // every listed shape once, this one never; instances give copies of
    // their masters, all made before anything moves
    for (int32_t i = 0; i < shapes.count; ++i)
        shapes.data[i]->key = 0;
    Array<InnerShape*> sources;
    Array<InnerShape*> copies;
    for (int32_t i = 0; i < shapes.count; ++i) {
        Shape* shape = shapes.data[i];
        if (shape->key != 1 && shape != this) {
            if (shape->shapeKind() == ShapeKind::Instance) {
                copies.append(copyOfInstance(static_cast<ShapeInstance*>(shape)));
                sources.append(copies.data[copies.count - 1]);
            } else {
                sources.append(shape);
            }
        }
        shape->key = 1;
    }
    {
        BaseEditScope scope(*this);
        combineMeshes(sources);
    }
    for (int32_t i = 0; i < copies.count; ++i)
        copies.data[i]->release();
    refreshAfterEdit();
    for (int32_t i = 0; i < snapshots.count; ++i) {
        DisplacementSnapshot* snapshot = snapshots.data[i];
        if (snapshot->shape) {
            snapshot->shape = this;
            snapshot->restore();
        }
        delete snapshot;
    }
    refreshAfterEdit();
}
