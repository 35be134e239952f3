// Combine: the meshes of several shapes moved into one, and the absorbing of
// one mesh into another.

#include "core/Array.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"

namespace {

template <class T>
void moveAll(Array<T*>& to, Array<T*>& from)
{
    for (int32_t i = 0; i < from.count; ++i)
        to.append(from.data[i]);
}

// Moves the elements of source's array behind mesh's, each object once.
template <class T>
void absorbArray(Array<T*>& into, Array<T*>& from)
{
    for (int32_t i = 0; i < from.count; ++i)
        into.append(from[i]);
    for (int32_t i = 0; i < into.count; ++i)
        into[i]->mark = 0;
    Array<T*> once;
    for (int32_t i = 0; i < into.count; ++i) {
        if (into[i]->mark == 0) {
            into[i]->mark = 1;
            once.append(into[i]);
        }
    }
    into = once;
    from.clear();
}

} // namespace

void InnerShape::combineShapes(const Array<Shape*>&)
{
    // a Shape's mesh is out of sight below the shapes layer (Shape overrides)
    ++revision;
}

void InnerShape::combineMeshes(const Array<InnerShape*>& sources)
{
    ++revision;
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
    resetAxis();
}

void InnerShape::absorbShape(InnerShape* source)
{
    ++revision;
    absorbArray(vertices, source->vertices);
    absorbArray(edges, source->edges);
    absorbArray(faces, source->faces);
    source->release();
    rebuildTopology(false);
}
