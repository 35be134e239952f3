// Shape versions of weld and merge: the mesh edit, then the refresh that
// brings the subdivision levels in step, then the normals. The shape step
// of the Boolean command.

#include <new>

#include "core/ObjectPool.h"
#include "mesh/edit/Boolean.h"
#include "shapes/Shape.h"

// Both edits move the vertices they keep, the corners of the faces they
// change. The refresh patches the levels under those faces alone, but a
// moved vertex shapes the levels two rings of faces around it: they are
// placed and shaded there.

void Shape::mergeEdgesAndFaces(const Array<Edge*>& edgeList, const Array<Face*>& faceList)
{
    {
        BaseEditScope scope(*this);
        InnerShape::mergeEdgesAndFaces(edgeList, faceList);
    }
    refreshAfterEdit();
    recomputeAfterRefresh();
    if (subdivision.lastUpdatePatched)
        recomputeAroundFaces(subdivision.patchedFaces, true);
}

void Shape::mergeVertices(const Array<Vertex*>& list, float tolerance)
{
    {
        BaseEditScope scope(*this);
        weldVertices(list, tolerance);
    }
    refreshAfterEdit();
    recomputeAfterRefresh();
    if (subdivision.lastUpdatePatched)
        recomputeAroundFaces(subdivision.patchedFaces, true);
}

Shape* Shape::booleanOfShapes(const Array<Shape*>& selected, int operation, const char** message)
{
    if (message)
        *message = nullptr;
    if (selected.count != 2) {
        if (message)
            *message = kBooleanSelectTwoShapes;
        return nullptr;
    }
    InnerShape* a = selected[1]->currentLevelMesh();
    InnerShape* b = selected[0]->currentLevelMesh();
    const char* reason = nullptr;
    InnerShape* result = booleanOperationOf(*a, b, operation, &reason);
    if (!result) {
        if (message)
            *message = reason ? reason : kBooleanNonManifold;
        return nullptr;
    }

    // the new shape takes over the result's elements and B's frame
    Shape* shape = new (ObjectPool<Shape>::allocate()) Shape();
    shape->vertices = result->vertices;
    shape->edges = result->edges;
    shape->faces = result->faces;
    result->clearElementArrays();
    const Point3D origin = result->axisOrigin;
    const Point3D y = result->axisY;
    const Point3D z = result->axisZ;
    shape->setAxisFrame(origin, y, z);
    result->release();
    shape->numberElements();
    shape->refreshAfterEdit();
    shape->recompute(true, false, -1);
    return shape;
}
