// The selection queries: what commands, tools and manipulators act on, with
// the element under the pointer standing in for an empty selection.

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/selection/SceneSelectionManager.h"
#include "shapes/Shape.h"

Geometry* SceneSelectionManager::hoverFallback() const
{
    const bool multi = mode == SelectionMode::Multi;
    if (mode == SelectionMode::Vertex || multi) {
        if (hoverVertex && vertexList.count == 0)
            return hoverVertex;
    }
    if (mode == SelectionMode::Edge || multi) {
        if (hoverEdge && edgeList.count == 0)
            return hoverEdge;
    }
    if (mode == SelectionMode::Face || multi) {
        if (hoverFace && faceList.count == 0)
            return hoverFace;
    }
    return nullptr;
}

namespace {

// In the modes that have the kind: the hovered element when it is of that
// kind and stands in for the selection, else the list.
template <class T>
Array<T*> hoveredOrListed(bool modeHasKind, const Geometry* hovered, int kind, const Array<T*>& list)
{
    Array<T*> result;
    if (!modeHasKind)
        return result;
    // A hovered element of another kind gives an empty result, not the list, so the queries agree
    // on one element. In Multi mode with a hovered face, no listed faces and three listed edges,
    // selectedEdges returns nothing.
    if (hovered) {
        if (hovered->kind() == kind)
            result.append(static_cast<T*>(const_cast<Geometry*>(hovered)));
        return result;
    }
    return list;
}

} // namespace

Array<Face*> SceneSelectionManager::selectedFaces() const
{
    const bool faceModes = mode == SelectionMode::Face || mode == SelectionMode::Multi;
    return hoveredOrListed(faceModes, hoverFallback(), GeometryKind::FaceKind, faceList);
}

Array<Edge*> SceneSelectionManager::selectedEdges() const
{
    const bool edgeModes = mode == SelectionMode::Edge || mode == SelectionMode::Multi;
    return hoveredOrListed(edgeModes, hoverFallback(), GeometryKind::EdgeKind, edgeList);
}

// With includeDerived a hovered edge yields its two ends and a hovered face its corner vertices;
// without it they yield nothing.
Array<Vertex*> SceneSelectionManager::selectedVertices(bool includeDerived) const
{
    Array<Vertex*> vertices;
    if (Geometry* hovered = hoverFallback()) {
        switch (hovered->kind()) {
        case GeometryKind::VertexKind: vertices.append(static_cast<Vertex*>(hovered)); break;
        case GeometryKind::EdgeKind:
            if (includeDerived) {
                vertices.append(static_cast<Edge*>(hovered)->start);
                vertices.append(static_cast<Edge*>(hovered)->end);
            }
            break;
        case GeometryKind::FaceKind:
            if (includeDerived) {
                const Array<FaceCorner>& corners = static_cast<Face*>(hovered)->corners;
                for (int32_t i = 0; i < corners.count; ++i)
                    vertices.append(corners[i].vertex);
            }
            break;
        default: break;
        }
        return vertices;
    }
    // Without includeDerived the list is returned in Vertex mode only.
    if (mode == SelectionMode::Vertex || includeDerived)
        return vertexList;
    return vertices;
}

Array<Shape*> SceneSelectionManager::selectedShapes() const
{
    // The hovered shape replaces the list only while its element stands in and its kind is
    // ShapeKind::Shape; other kinds get holdingShapeList.
    if (hoverFallback() && hoverShape && hoverShape->shapeKind() == ShapeKind::Shape) {
        Array<Shape*> shapes;
        shapes.append(hoverShape);
        return shapes;
    }
    return holdingShapeList;
}

// Goes through every face of the shapes in shapeList, selected or not, and takes no account of the
// hover.
Array<Material*> SceneSelectionManager::materialsOfSelectedShapes() const
{
    Array<Material*> materials;
    for (int32_t s = 0; s < shapeList.count; ++s) {
        const Array<Face*>& faces = shapeList[s]->faces;
        for (int32_t f = 0; f < faces.count; ++f)
            materials.appendUnique(faces[f]->material);
    }
    return materials;
}

// Both ends must be set, as they are read unchecked.
Point3D edgeMidpoint(const Edge* edge)
{
    const Vertex* a = edge->start;
    const Vertex* b = edge->end;
    return Point3D((a->x + b->x) * 0.5f, (a->y + b->y) * 0.5f, (a->z + b->z) * 0.5f);
}
