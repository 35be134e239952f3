// Combine: the meshes of several shapes moved into one.

#include "mesh/edit/Combine.h"

#include "core/Array.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"

InnerShape* (*combineInstanceCopy)(InnerShape* instance) = nullptr;

namespace {

constexpr int kInstanceKind = 2;

// A listed Shape as the mesh it derives from (single inheritance, so the
// InnerShape part starts the object).
InnerShape* meshOf(Shape* shape) { return reinterpret_cast<InnerShape*>(shape); }

template <class T>
void moveAll(Array<T*>& to, Array<T*>& from)
{
    for (int32_t i = 0; i < from.count; ++i)
        to.append(from.data[i]);
}

} // namespace

void InnerShape::combineShapes(const Array<Shape*>& shapes)
{
    ++revision;

    // every listed shape once, this one never
    Array<InnerShape*> sources;
    for (int32_t i = 0; i < shapes.count; ++i)
        meshOf(shapes.data[i])->key = 0;
    for (int32_t i = 0; i < shapes.count; ++i) {
        InnerShape* shape = meshOf(shapes.data[i]);
        if (shape->key != 1 && shape != this)
            sources.append(shape);
        shape->key = 1;
    }

    // instances give copies of their masters, all made before anything moves
    Array<InnerShape*> copies;
    for (int32_t i = 0; i < sources.count; ++i) {
        if (sources.data[i]->shapeKind() != kInstanceKind)
            continue;
        InnerShape* copy = combineInstanceCopy ? combineInstanceCopy(sources.data[i]) : nullptr;
        if (copy)
            copies.append(copy);
        sources.data[i] = copy;
    }

    for (int32_t i = 0; i < sources.count; ++i) {
        InnerShape* source = sources.data[i];
        if (!source)
            continue;
        moveAll(vertices, source->vertices);
        moveAll(edges, source->edges);
        moveAll(faces, source->faces);
        source->vertices.clear();
        source->edges.clear();
        source->faces.clear();
    }

    for (int32_t i = 0; i < copies.count; ++i)
        copies.data[i]->release();
    resetAxis();
}
