// The selection in model and UV space: the synchronisation between model
// shapes and their UV proxies, and the collectors that read the selection in
// either space. A proxy's face is linked to its source face, its proxy
// vertices point to their source vertices, and a proxy edge stands for the
// source edge at the same corner of the linked face.

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "scene/Scene.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "shapes/Shape.h"
#include "shapes/TextureProxy.h"

namespace {

// Carries a selection between model shapes and their texture proxies, and answers what is selected
// in either space whichever one is active. The synchronisation goes through the Selected flags: it
// takes the shapes of the active space, switches to the other, clears it, writes the flags there
// and switches back. The collectors copy the manager's own lists when these belong to the space
// asked for, and otherwise walk the proxies and follow their source links. List membership is
// tested by a visit stamp in each element's mark, so a stamp must be used before the same elements
// are stamped again.
constexpr int32_t UvSpace = 1;

bool selected(const Geometry* g) { return (g->flags & ElementFlags::Selected) != 0; }

// Copying a selected bit sets it only on a selectable element; clearing
// always works.
void copyBit(Geometry* to, bool on)
{
    if (!on)
        to->flags = uint16_t(to->flags & ~ElementFlags::Selected);
    else if ((to->flags & ElementFlags::NotSelectable) == 0)
        to->flags = uint16_t(to->flags | ElementFlags::Selected);
}

// The isProxy test guards the cast; a vertex that is no proxy gives null, which callers have to
// expect.
Vertex* sourceVertex(Vertex* v) { return v->isProxy() ? static_cast<ProxyVertex*>(v)->source : nullptr; }

// The source edge that a proxy edge stands for: the edge at the same outer
// corner of the source face linked to the edge's first face; null for an
// edge of a hole, an unlinked face or a corner the source face lacks.
Edge* sourceEdgeOf(const Shape* proxy, const Edge* proxyEdge)
{
    if (proxyEdge->faces.count == 0)
        return nullptr;
    // An edge shared by two faces is resolved through the first one only.
    const Face* face = proxyEdge->faces[0];
    const Face* source = proxySourceFace(proxy, face);
    if (!source)
        return nullptr;
    // The corner index is the whole link: the edge at corner 2 of a proxy quad stands for the edge
    // at corner 2 of its source face. If that source face is a triangle, corner 3 has no partner
    // and gives null.
    for (int32_t k = 0; k < face->corners.count; ++k)
        if (face->corners[k].edge == proxyEdge)
            return k < source->corners.count ? source->corners[k].edge : nullptr;
    return nullptr;
}

// Marks the listed elements with a fresh visit stamp and returns it.
template <class T>
int32_t stampAll(const Array<T*>& list)
{
    // A new stamp makes marks left by earlier walks irrelevant, so nothing has to be reset first.
    // The list may not hold null, as its entries are written to unchecked.
    const int32_t stamp = takeVisitStamps(1);
    for (int32_t i = 0; i < list.count; ++i)
        list[i]->mark = stamp;
    return stamp;
}

// Membership in a stamped list; null is never a member.
bool holdsStamp(const Vertex* v, int32_t stamp) { return v && v->mark == stamp; }
bool holdsStamp(const Edge* e, int32_t stamp) { return e && e->mark == stamp; }
bool holdsStamp(const Face* f, int32_t stamp) { return f && f->mark == stamp; }

} // namespace

void SceneSelectionManager::syncUvProxySelection()
{
    SceneObjectManager& objects = *sceneRecord->objectManager;
    if (objects.shapesOfKind(ShapeKind::TextureProxy, true).count == 0)
        return;
    // Stays raised through both space switches and is lowered on the last line; an early return
    // added in between would leave it set.
    syncingUvProxies = true;
    // Taken before the switch, while the list of the other space is taken after it; the two calls
    // have the same arguments and differ only in the active space.
    const Array<Shape*> current = objects.shapesInSpace(false, false);
    // Put back after the switch and the clearing, so that the copying below follows the mode in
    // which the selection was made.
    const int32_t keptMode = mode;
    const int32_t space = objects.space;

    const int32_t otherSpace = space == UvSpace ? 0 : UvSpace;
    // Looked up before setSpace, so the answer tells whether the other space had a stored
    // selection before this switch.
    bool visited = false;
    for (int32_t i = 0; i < spaceSelections.count; ++i)
        visited = visited || spaceSelections[i]->space == otherSpace;
    objects.setSpace(otherSpace);
    // a space entered for the first time keeps the lists of this one, whose
    // flags must survive the clearing
    if (!visited) {
        vertexList.clear();
        edgeList.clear();
        faceList.clear();
        shapeList.clear();
        holdingShapeList.clear();
    }
    // The other space starts out deselected. The edge branch and the shape bits in the element
    // modes rely on this, because they only ever set bits.
    clearSelection();
    mode = keptMode;
    const Array<Shape*> other = objects.shapesInSpace(false, false);

    if (space == UvSpace) {
        // from the proxies of the current space to their sources
        for (int32_t p = 0; p < current.count; ++p) {
            Shape* proxy = current[p];
            Shape* source = proxySource(proxy);
            if (!source)
                continue;
            // With whole shapes the bit is copied both ways, set or cleared, and no elements are
            // looked at.
            if (mode == SelectionMode::Multi || mode == SelectionMode::Object) {
                copyBit(source, selected(proxy));
                continue;
            }
            if (selected(proxy))
                copyBit(source, true);
            if (mode == SelectionMode::Vertex) {
                // a model vertex is selected when any of its copies is
                for (int32_t i = 0; i < proxy->vertices.count; ++i)
                    if (Vertex* v = sourceVertex(proxy->vertices[i]))
                        copyBit(v, false);
                // A second pass is needed because several proxy vertices can share one source.
                // With copy A selected and copy B not, a single pass in that order would set the
                // vertex for A and clear it again for B.
                for (int32_t i = 0; i < proxy->vertices.count; ++i) {
                    Vertex* v = sourceVertex(proxy->vertices[i]);
                    if (v && selected(proxy->vertices[i]))
                        copyBit(v, true);
                }
            } else if (mode == SelectionMode::Edge) {
                // Unselected proxy edges are passed over instead of clearing their source, so one
                // selected edge of a pair along a seam is enough to select the model edge.
                for (int32_t i = 0; i < proxy->edges.count; ++i)
                    if (selected(proxy->edges[i]))
                        if (Edge* e = sourceEdgeOf(proxy, proxy->edges[i]))
                            copyBit(e, true);
            } else if (mode == SelectionMode::Face) {
                for (int32_t i = 0; i < proxy->faces.count; ++i)
                    if (Face* f = proxySourceFace(proxy, proxy->faces[i]))
                        copyBit(f, selected(proxy->faces[i]));
            }
        }
    } else {
        // from the model shapes to the proxies of the other space
        for (int32_t p = 0; p < other.count; ++p) {
            TextureProxy* proxy = asTextureProxy(other[p]);
            Shape* source = proxySource(proxy);
            if (!source)
                continue;
            if (mode == SelectionMode::Multi || mode == SelectionMode::Object) {
                copyBit(proxy, selected(source));
            } else if (mode == SelectionMode::Vertex) {
                // Vertices and edges are left to the proxy's own copying methods; only face and
                // shape bits are written here.
                proxy->copyVertexSelectionFromSource();
            } else if (mode == SelectionMode::Edge) {
                proxy->copyCornerSelectionFromSource();
            } else if (mode == SelectionMode::Face) {
                // The shape bit is only added, since a selected face does not by itself mark its
                // shape in this branch.
                if (selected(source))
                    copyBit(proxy, true);
                for (int32_t i = 0; i < proxy->faces.count; ++i)
                    if (Face* f = proxySourceFace(proxy, proxy->faces[i]))
                        copyBit(proxy->faces[i], selected(f));
            }
        }
    }

    // Runs while the other space is still active and the syncing flag is up, so it deals with the
    // flags just written; only then does the former space return.
    selectionChanged(false);
    objects.setSpace(space);
    syncingUvProxies = false;
}

// Gives the hovered element as it appears in UV space. Vertex goes before edge and edge before
// face, and only the first kind that is set is looked for: a hovered vertex without a proxy copy
// gives null, not the hovered edge. Both outputs are null when nothing is found.
void SceneSelectionManager::hoveredUvElement(Geometry*& element, Shape*& shape) const
{
    element = nullptr;
    shape = nullptr;
    if (sceneRecord->objectManager->space == UvSpace) {
        element = hoverVertex ? static_cast<Geometry*>(hoverVertex)
                  : hoverEdge ? static_cast<Geometry*>(hoverEdge)
                              : static_cast<Geometry*>(hoverFace);
        // The shape is reported only together with an element, so a hovered shape alone leaves
        // both null.
        if (element)
            shape = hoverShape;
        return;
    }
    const Array<Shape*> proxies = sceneRecord->objectManager->shapesOfKind(ShapeKind::TextureProxy, true);
    // The element doubles as the stop signal of both loops, so a source with several copies yields
    // the first one in proxy order.
    for (int32_t p = 0; p < proxies.count && !element; ++p) {
        Shape* proxy = proxies[p];
        // The hovered element is known to be non-null in these branches, so a proxy element
        // without a source, which resolves to null, cannot match by accident.
        if (hoverVertex) {
            for (int32_t i = 0; i < proxy->vertices.count && !element; ++i)
                if (sourceVertex(proxy->vertices[i]) == hoverVertex)
                    element = proxy->vertices[i];
        } else if (hoverEdge) {
            for (int32_t i = 0; i < proxy->edges.count && !element; ++i)
                if (sourceEdgeOf(proxy, proxy->edges[i]) == hoverEdge)
                    element = proxy->edges[i];
        } else if (hoverFace) {
            for (int32_t i = 0; i < proxy->faces.count && !element; ++i)
                if (proxySourceFace(proxy, proxy->faces[i]) == hoverFace)
                    element = proxy->faces[i];
        }
        if (element)
            shape = proxy;
    }
}

// Looks only at the shapes in shapeList and replaces the selection with their matching faces.
// Without a match an empty list is passed on. A face with a null material matches only if the
// given list contains null.
void SceneSelectionManager::selectFacesByMaterial(const Array<Material*>& materials)
{
    Array<Geometry*> faces;
    for (int32_t s = 0; s < shapeList.count; ++s) {
        const Array<Face*>& shapeFaces = shapeList[s]->faces;
        for (int32_t f = 0; f < shapeFaces.count; ++f)
            if (materials.indexOf(shapeFaces[f]->material) >= 0)
                faces.append(shapeFaces[f]);
    }
    setSelection(faces);
}

namespace {

// The proxies of the scene whose source shape is selected.
Array<Shape*> proxiesOfSelectedSources(const SceneObjectManager& objects)
{
    // Goes by the flag of the source and not by the manager's lists, and skips proxies that have
    // no source.
    Array<Shape*> result;
    const Array<Shape*> proxies = objects.shapesOfKind(ShapeKind::TextureProxy, true);
    for (int32_t p = 0; p < proxies.count; ++p) {
        const Shape* source = proxySource(proxies[p]);
        if (source && selected(source))
            result.append(proxies[p]);
    }
    return result;
}

} // namespace

namespace {

// The elements of the proxies of selected sources whose source element
// (found by sourceOf) is listed.
template <class T, class SourceOf>
void uvCounterparts(const SceneObjectManager& objects, const Array<T*>& listed, Array<T*> ShapeCore::*elements,
                    SourceOf sourceOf, Array<T*>& out)
{
    // The output is emptied before the listed elements are read, so the two must be different
    // arrays.
    out.clear();
    // Stamping the list once turns each membership test into one comparison instead of a search.
    // Two proxy elements with the same listed source are both taken.
    const int32_t stamp = stampAll(listed);
    const Array<Shape*> proxies = proxiesOfSelectedSources(objects);
    for (int32_t p = 0; p < proxies.count; ++p) {
        // The member pointer chooses which element array of the proxy is walked, so one body
        // serves both faces and edges.
        const Array<T*>& own = proxies[p]->*elements;
        for (int32_t i = 0; i < own.count; ++i)
            if (holdsStamp(sourceOf(proxies[p], own[i]), stamp))
                out.append(own[i]);
    }
}

} // namespace

void SceneSelectionManager::selectedUvFaces(Array<Face*>& faces) const
{
    if (sceneRecord->objectManager->space == UvSpace)
        faces = faceList;
    else
        uvCounterparts(
            *sceneRecord->objectManager, faceList, &Shape::faces,
            [](const Shape* proxy, const Face* face) { return proxySourceFace(proxy, face); }, faces);
}

void SceneSelectionManager::selectedModelFaces(Array<Face*>& faces) const
{
    if (sceneRecord->objectManager->space != UvSpace) {
        faces = faceList;
        return;
    }
    faces.clear();
    const int32_t stamp = stampAll(faceList);
    // A source face is found from a proxy and its face together, and the face list does not tell
    // the proxy. All proxies are therefore walked and their stamped faces picked out; the result
    // follows proxy order, not selection order.
    const Array<Shape*> proxies = sceneRecord->objectManager->shapesOfKind(ShapeKind::TextureProxy, true);
    for (int32_t p = 0; p < proxies.count; ++p)
        for (int32_t i = 0; i < proxies[p]->faces.count; ++i)
            if (holdsStamp(proxies[p]->faces[i], stamp))
                if (Face* source = proxySourceFace(proxies[p], proxies[p]->faces[i]))
                    faces.append(source);
}

void SceneSelectionManager::selectedUvEdges(Array<Edge*>& edges) const
{
    if (sceneRecord->objectManager->space == UvSpace)
        edges = edgeList;
    else
        uvCounterparts(*sceneRecord->objectManager, edgeList, &Shape::edges, sourceEdgeOf, edges);
}

void SceneSelectionManager::selectedUvVertices(Array<Vertex*>& vertices) const
{
    if (sceneRecord->objectManager->space == UvSpace) {
        vertices = vertexList;
        return;
    }
    vertices.clear();
    // the proxy vertices to take carry the stamp
    const Array<Shape*> proxies = proxiesOfSelectedSources(*sceneRecord->objectManager);
    // Each branch below leaves this stamp on the proxy vertices to take, and the last loop gathers
    // them. A vertex shared by several elements is thus taken once: two edges meeting at a vertex
    // give 3 vertices, not 4.
    int32_t stamp;
    if (mode == SelectionMode::Edge) {
        Array<Edge*> edges;
        selectedUvEdges(edges);
        // Taken after the edges are collected, since that call uses a stamp of its own.
        stamp = takeVisitStamps(1);
        for (int32_t i = 0; i < edges.count; ++i)
            edges[i]->start->mark = edges[i]->end->mark = stamp;
    } else if (mode == SelectionMode::Face) {
        Array<Face*> faces;
        selectedUvFaces(faces);
        stamp = takeVisitStamps(1);
        for (int32_t i = 0; i < faces.count; ++i)
            for (int32_t k = 0; k < faces[i]->corners.count; ++k)
                faces[i]->corners[k].vertex->mark = stamp;
    } else {
        // Two stamps are in play: the first marks the listed model vertices, the second the proxy
        // vertices that point to them.
        const int32_t sourceStamp = stampAll(vertexList);
        stamp = takeVisitStamps(1);
        for (int32_t p = 0; p < proxies.count; ++p)
            for (int32_t i = 0; i < proxies[p]->vertices.count; ++i)
                if (holdsStamp(sourceVertex(proxies[p]->vertices[i]), sourceStamp))
                    proxies[p]->vertices[i]->mark = stamp;
    }
    // Only proxies of selected sources are gathered from, in proxy order.
    for (int32_t p = 0; p < proxies.count; ++p)
        for (int32_t i = 0; i < proxies[p]->vertices.count; ++i)
            if (proxies[p]->vertices[i]->mark == stamp)
                vertices.append(proxies[p]->vertices[i]);
}

// In model space the answer comes from the flags of the source shapes, unlike selectedUvShapes,
// which goes by holdingShapeList.
void SceneSelectionManager::selectedUvObjects(Array<Shape*>& shapes) const
{
    if (sceneRecord->objectManager->space == UvSpace)
        shapes = shapeList;
    else
        shapes = proxiesOfSelectedSources(*sceneRecord->objectManager);
}

void SceneSelectionManager::selectedUvShapes(Array<Shape*>& shapes) const
{
    if (sceneRecord->objectManager->space == UvSpace) {
        shapes = holdingShapeList;
        return;
    }
    shapes.clear();
    const Array<Shape*> proxies = sceneRecord->objectManager->shapesOfKind(ShapeKind::TextureProxy, true);
    for (int32_t p = 0; p < proxies.count; ++p) {
        Shape* source = proxySource(proxies[p]);
        // Membership in the holding list decides here, so a source counts even if its own Selected
        // flag is not set.
        if (source && holdingShapeList.indexOf(source) >= 0)
            shapes.append(proxies[p]);
    }
}

void SceneSelectionManager::selectedUvObjectsInObjectMode(Array<Shape*>& shapes) const
{
    // In other modes the output is emptied, so the caller does not keep an earlier result.
    if (mode == SelectionMode::Object)
        selectedUvObjects(shapes);
    else
        shapes.clear();
}

void SceneSelectionManager::selectedModelShapes(Array<Shape*>& shapes, bool useHover) const
{
    if (sceneRecord->objectManager->space != UvSpace) {
        shapes = useHover ? selectedShapes() : holdingShapeList;
        return;
    }
    shapes.clear();
    for (int32_t i = 0; i < holdingShapeList.count; ++i)
        if (Shape* source = proxySource(holdingShapeList[i]))
            shapes.append(source);
    // The hovered shape stands in only when nothing is held at all. Held proxies that have no
    // source give an empty result, not the hovered shape.
    if (shapes.count == 0 && holdingShapeList.count == 0 && useHover && hoverShape)
        if (Shape* source = proxySource(hoverShape))
            shapes.append(source);
}
