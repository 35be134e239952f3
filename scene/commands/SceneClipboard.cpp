// Copy, Paste, Delete and the one-pixel nudges of SceneCommandManager.

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "core/String.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/commands/CommandSteps.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/undo/ShapeSetUndo.h"
#include "scene/undo/URChangeGeometry.h"
#include "scene/undo/URchangeTextures.h"
#include "scene/undo/URmovePoints.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "scene/ZarnWindow.h"
#include "shapes/Light.h"
#include "shapes/Shape.h"
#include "shapes/ShapeInstance.h"
#include "shapes/TransformSet.h"

namespace {

const char* const kNothingToPaste = "There is nothing copied to the clipboard to paste";
const char* const kNoUVDelete = "UV components cannot be deleted.";

// Without a window the message is dropped and the caller carries on, so a command can also run
// where nothing can be shown.
void showPopup(SceneCommandManager& commands, const char* text)
{
    if (ZarnApplicationWindow* window = commands.sceneRecord->applicationManager->appWindow)
        window->showStatusPopup(String(text));
}

// Null counts as not in use. The flag is read through the pointer, so the address must still be
// readable even if the element has been released.
bool inUse(const Geometry* element) { return element && (element->flags & ElementFlags::InUse); }

// Sets the flag alone and leaves the selection lists as they are; the paste code calls
// selectionChanged once the flags are in place. A shape that is NotSelectable stays unmarked.
void markSelected(Shape* shape)
{
    if (!(shape->flags & ElementFlags::NotSelectable))
        shape->flags |= ElementFlags::Selected;
}

// A new vertex at the source's position with its normal, weight 1, nothing
// else; the source's mark remembers the copy's index in the shape.
Vertex* copyVertex(Shape& shape, Vertex* source)
{
    Vertex* copy = new (ObjectPool<Vertex>::allocate()) Vertex(*source);
    // Taken before the append, when the count equals the index the copy is about to get: the first
    // copy in an empty shape leaves 0 in its source. The mark holds only until something else
    // writes vertex marks, so it must be used soon after.
    source->mark = shape.vertices.count;
    shape.vertices.append(copy);
    return copy;
}

// Copies each listed vertex once, in order of first appearance.
void copyDistinctVertices(Shape& shape, const Array<Vertex*>& sources)
{
    // Triangles A B C and A C D list six corners but give four copies, with marks A 0, B 1, C 2
    // and D 3. Copying a repeated source again would overwrite its mark and split the shared
    // corner.
    std::unordered_set<const Vertex*> seen;
    for (int32_t i = 0; i < sources.count; ++i)
        if (seen.insert(sources[i]).second)
            copyVertex(shape, sources[i]);
}

// A vertex appears once for each corner that uses it; callers that need it once must filter the
// list themselves, as copyDistinctVertices does.
Array<Vertex*> cornerVertices(const Array<Face*>& faces)
{
    Array<Vertex*> list;
    for (int32_t i = 0; i < faces.count; ++i)
        for (int32_t c = 0; c < faces[i]->corners.count; ++c)
            list.append(faces[i]->corners[c].vertex);
    return list;
}

// Both ends of each edge in turn, so a vertex shared by two listed edges appears twice.
Array<Vertex*> edgeEnds(const Array<Edge*>& edges)
{
    Array<Vertex*> list;
    for (int32_t i = 0; i < edges.count; ++i) {
        list.append(edges[i]->start);
        list.append(edges[i]->end);
    }
    return list;
}

// Shape::propagateDisplacementToBase, recorded when it changes a shape of
// the scene (a held copy is no part of its history).
void bakeRecorded(SceneCommandManager& commands, Shape* shape)
{
    // The bare name is a setting at namespace scope, not the member function of Shape called
    // below. If it is off, or the shape is of another kind, has no displacement or is a held copy,
    // the call is made without an undo record.
    if (!propagateDisplacementToBase || shape->shapeKind() != ShapeKind::Shape || !shape->hasDisplacements() ||
        commands.clipboardHeld.indexOf(shape) >= 0) {
        shape->propagateDisplacementToBase();
        return;
    }
    // Built before the bake, while the shape is still in the state undo has to bring back, and
    // pushed once the change is done.
    auto* record = new URChangeGeometry(shape, true);
    shape->propagateDisplacementToBase();
    commands.pushModelRecord(record);
}

// The sculpted displacement of the copied faces' levels follows them onto
// the copies. The bake of each source is recorded first (inside the paste's
// group) so that undo gives the source back unbaked.
void carryFaceDisplacement(SceneCommandManager& commands, Shape& pasted, const Array<Face*>& sourceFaces)
{
    // Copied faces can belong to shapes of the scene or to held copies, so both are searched for
    // owners. A shape's position in this list serves as its number in the face marks below.
    Array<Shape*> shapes = commands.sceneRecord->objectManager->collectShapes(true, true);
    for (int32_t i = 0; i < commands.clipboardHeld.count; ++i)
        shapes.append(commands.clipboardHeld[i]);
    // With no displacement anywhere there is nothing to carry, and the marking and baking are
    // skipped.
    bool displaced = false;
    for (int32_t i = 0; i < shapes.count && !displaced; ++i)
        displaced = shapes[i]->hasDisplacements();
    if (!displaced)
        return;
    // Must come before setFaceMarks: a source face that lies in none of the listed shapes keeps -1
    // and is recognised as having no owner.
    for (int32_t i = 0; i < sourceFaces.count; ++i)
        sourceFaces[i]->mark = -1;
    for (int32_t k = 0; k < shapes.count; ++k)
        shapes[k]->setFaceMarks(k);
    Array<Shape*> owners;
    Array<Shape*> distinct;
    for (int32_t i = 0; i < sourceFaces.count; ++i) {
        const int32_t k = sourceFaces[i]->mark;
        // With three shapes, a mark of 1 gives shapes[1], while -1 gives a null owner.
        Shape* owner = k >= 0 && k < shapes.count ? shapes[k] : nullptr;
        // Appended even when null, because owners has to stay in step with sourceFaces: entry i is
        // the owner of face i. The distinct list is separate so that a shape owning many of the
        // faces is baked and recorded just once.
        owners.append(owner);
        if (owner && distinct.indexOf(owner) < 0)
            distinct.append(owner);
    }
    for (int32_t i = 0; i < distinct.count; ++i)
        bakeRecorded(commands, distinct[i]);
    // Sources and copies are matched by position, which works because pasteFaces appends one face
    // for each source in the same order.
    pasted.copyFaceDisplacements(sourceFaces, owners, pasted.faces);
}

// Builds one new shape from faces that may come from several shapes. Vertices are copied first
// because their marks translate old corners into new ones, then faces, then the edges derived from
// them. Corners carry over their vertex and u, v, w; nothing else of the source face is copied
// here. Displacement comes last, when pasted.faces is complete.
Shape* pasteFaces(SceneCommandManager& commands, const Array<Face*>& sources)
{
    Shape* shape = new (ObjectPool<Shape>::allocate()) Shape();
    copyDistinctVertices(*shape, cornerVertices(sources));
    for (int32_t i = 0; i < sources.count; ++i) {
        const Face* source = sources[i];
        Face* face = new (ObjectPool<Face>::allocate()) Face();
        for (int32_t c = 0; c < source->corners.count; ++c) {
            const FaceCorner& from = source->corners[c];
            FaceCorner corner;
            // The mark left by copyVertex is the index of the copy, so faces that shared a vertex
            // before share its copy now.
            corner.vertex = shape->vertices[from.vertex->mark];
            corner.u = from.u;
            corner.v = from.v;
            corner.w = from.w;
            face->corners.append(corner);
        }
        shape->faces.append(face);
    }
    // The new faces know only their corners, so the edges have to be built before the shape is
    // recomputed.
    shape->buildEdgesFromFaces();
    shape->resetAxis();
    shape->recompute(true, false, -1);
    markSelected(shape);
    carryFaceDisplacement(commands, *shape, sources);
    commands.sceneRecord->objectManager->addShape(shape);
    markSelected(shape);
    return shape;
}

Shape* pasteEdges(SceneCommandManager& commands, const Array<Edge*>& sources)
{
    Shape* shape = new (ObjectPool<Shape>::allocate()) Shape();
    copyDistinctVertices(*shape, edgeEnds(sources));
    // Ends are found through the marks: edges A-B and B-C give three vertices and the edges 0-1
    // and 1-2, still joined at B. Faces beside the source edges are not carried over.
    for (int32_t i = 0; i < sources.count; ++i)
        shape->edges.append(new (ObjectPool<Edge>::allocate())
                                Edge(shape->vertices[sources[i]->start->mark], shape->vertices[sources[i]->end->mark]));
    // border flags and numbers, as every edit leaves them
    shape->rebuildTopology(false);
    shape->resetAxis();
    shape->recompute(true, false, -1);
    commands.sceneRecord->objectManager->addShape(shape);
    markSelected(shape);
    return shape;
}

// Gives a shape of loose vertices; edges and faces between the sources are left behind.
Shape* pasteVertices(SceneCommandManager& commands, const Array<Vertex*>& sources)
{
    Shape* shape = new (ObjectPool<Shape>::allocate()) Shape();
    copyDistinctVertices(*shape, sources);
    shape->rebuildTopology(false);
    shape->resetAxis();
    shape->recompute(true, false, -1);
    commands.sceneRecord->objectManager->addShape(shape);
    markSelected(shape);
    return shape;
}

} // namespace

// Makes a copy that is not yet part of the scene: the caller either adds it through the object
// manager or keeps it in clipboardHeld. Kinds without a case give null, so callers that may meet
// them have to test the result.
Shape* copyOfShape(Shape* source)
{
    switch (source->shapeKind()) {
    case ShapeKind::Shape: {
        // the copy constructor takes the base; the levels and their
        // displacement follow face by face
        Shape* copy = new (ObjectPool<Shape>::allocate()) Shape(*source);
        // The levels have to exist before displacement can be copied onto them, so this comes
        // ahead of copyFaceDisplacements.
        copy->setSubdivisionLevel(source->subdivision.currentLevel);
        if (source->hasDisplacements()) {
            // copyFaceDisplacements wants an owner for each face; here each entry is the same
            // source. Faces are paired by position in the two arrays.
            Array<Shape*> owners;
            for (int32_t i = 0; i < source->faces.count; ++i)
                owners.append(source);
            copy->copyFaceDisplacements(source->faces, owners, copy->faces);
        }
        copy->recompute(true, true, -1);
        return copy;
    }
    case ShapeKind::Light: return new (ObjectPool<Light>::allocate()) Light(*static_cast<Light*>(source));
    case ShapeKind::Instance: {
        auto* from = static_cast<ShapeInstance*>(source);
        auto* copy = new (ObjectPool<ShapeInstance>::allocate()) ShapeInstance(from, from->followMaster);
        // Bits inside the mask stay as the constructor set them, the others come from the source.
        // If the mask were 0x0003, a copy with 0x0001 and a source with 0x00F2 would give 0x00F1.
        copy->flags = uint16_t((copy->flags & ElementFlags::KeptByConstructor) |
                               (from->flags & ~ElementFlags::KeptByConstructor));
        copy->updateMatrix(true);
        return copy;
    }
    default: return nullptr; // UV proxies are not copied
    }
}

namespace {

void pasteShapes(SceneCommandManager& commands, const Array<Shape*>& sources)
{
    Scene& scene = *commands.sceneRecord;
    Array<Shape*> copies;
    for (int32_t i = 0; i < sources.count; ++i) {
        Shape* source = sources[i];
        // Baked before copying, so that the copy is made from the source in its baked state.
        bakeRecorded(commands, source);
        // A source that cannot be copied is passed over, so copies may be shorter than sources and
        // must not be matched with it by index.
        if (Shape* copy = copyOfShape(source)) {
            scene.objectManager->addShape(copy);
            copies.append(copy);
        }
    }
    // The old flags go before the new ones are set, and selectionChanged comes last, so that the
    // copies and not their sources end up selected.
    for (int32_t i = 0; i < sources.count; ++i)
        sources[i]->flags &= uint16_t(~ElementFlags::Selected);
    scene.selectionManager->clearSelection();
    for (int32_t i = 0; i < copies.count; ++i)
        markSelected(copies[i]);
    scene.selectionManager->selectionChanged(true);
}

// Every element of the model shapes (UV proxies left out) and of the held
// copies, by address.
std::unordered_set<const void*> clipboardReach(const SceneObjectManager& objects, const Array<Shape*>& held)
{
    std::unordered_set<const void*> set;
    Array<Shape*> shapes = objects.modelShapes;
    for (int32_t i = 0; i < held.count; ++i)
        shapes.append(held[i]);
    for (int32_t i = 0; i < shapes.count; ++i) {
        const Shape* shape = shapes[i];
        // Shapes go into the same set as their elements, so one set can check all four clipboard
        // lists.
        set.insert(shape);
        for (int32_t k = 0; k < shape->vertices.count; ++k)
            set.insert(shape->vertices[k]);
        for (int32_t k = 0; k < shape->edges.count; ++k)
            set.insert(shape->edges[k]);
        for (int32_t k = 0; k < shape->faces.count; ++k)
            set.insert(shape->faces[k]);
    }
    return set;
}

template <class T>
void keepLive(Array<T*>& list, const std::unordered_set<const void*>& live)
{
    Array<T*> kept;
    // Both tests are needed: the first rejects null and released elements, the second those still
    // in use but no longer in a reachable shape. The order of the remaining entries is kept.
    for (int32_t i = 0; i < list.count; ++i)
        if (inUse(list[i]) && live.count(list[i]))
            kept.append(list[i]);
    list = kept;
}

// Edges of s go; the faces on both sides merge; an end left with two edges
// dissolves, a dangling one goes.
void deleteEdgesOf(SceneCommandManager& commands, Shape* s, const Array<Edge*>& edges)
{
    // The record is built with the ends of the edges while these still exist, and pushed only
    // after the shape has been refreshed and recomputed.
    auto* record = new URChangeGeometry(s, true, edgeEnds(edges));
    // The qualified name picks the InnerShape version directly, whatever Shape itself declares
    // under that name.
    s->InnerShape::deleteEdges(edges);
    // Counted after the deletion, so only the edges that are left are seen.
    std::unordered_map<const Vertex*, int32_t> edgeCount;
    for (int32_t i = 0; i < s->edges.count; ++i) {
        ++edgeCount[s->edges[i]->start];
        ++edgeCount[s->edges[i]->end];
    }
    // Also taken after the deletion: an end that deleteEdges already removed is not in the set and
    // is not deleted a second time.
    std::unordered_set<const Vertex*> own(s->vertices.data, s->vertices.data + s->vertices.count);
    Array<Vertex*> ends;
    const Array<Vertex*> candidates = edgeEnds(edges);
    for (int32_t i = 0; i < candidates.count; ++i) {
        Vertex* v = candidates[i];
        // A vertex with four edges that loses one keeps three and stays; one with three that loses
        // one is left with two and goes. A vertex with no edges is missing from the map, reads as
        // 0 and goes as well. The indexOf test keeps an end shared by two deleted edges from being
        // listed twice.
        if (own.count(v) && edgeCount[v] <= 2 && ends.indexOf(v) < 0)
            ends.append(v);
    }
    if (ends.count > 0)
        s->deleteVertices(ends);
    s->refreshAfterEdit();
    s->recompute(true, false, -1);
    commands.pushModelRecord(record);
}

} // namespace

// Stores pointers to the selected elements, not copies, so a later paste shows edits made in
// between. Only the list of the current mode is filled. The old content is cleared first, even in
// multi mode, which therefore leaves the clipboard empty.
void SceneCommandManager::copy()
{
    clearClipboard();
    const SceneSelectionManager& selection = *sceneRecord->selectionManager;
    switch (selection.mode) {
    case SelectionMode::Vertex: clipboardVertices = selection.vertexList; break;
    case SelectionMode::Edge: clipboardEdges = selection.edgeList; break;
    case SelectionMode::Face: clipboardFaces = selection.faceList; break;
    case SelectionMode::Object: clipboardShapes = selection.shapeList; break;
    default: break; // multi mode copies nothing
    }
}

// Has to run before the stored pointers are used, since a copied element may have been deleted
// since. The set is built once for all four lists, and not at all when they are empty.
void SceneCommandManager::dropStaleClipboardEntries()
{
    if (clipboardFaces.count + clipboardEdges.count + clipboardVertices.count + clipboardShapes.count == 0)
        return;
    const std::unordered_set<const void*> live = clipboardReach(*sceneRecord->objectManager, clipboardHeld);
    keepLive(clipboardFaces, live);
    keepLive(clipboardEdges, live);
    keepLive(clipboardVertices, live);
    keepLive(clipboardShapes, live);
}

namespace {

// The entries of list that lie in a shape of the scene move to the same
// place in a copy of that shape (made once per shape, into copies and held).
template <class T>
void moveOntoCopies(Array<T*>& list, const Array<T*>& (*elementsOf)(const Shape&), const Array<Shape*>& models,
                    std::unordered_map<const Shape*, Shape*>& copies, Array<Shape*>& held)
{
    // Maps each element to its shape and its index there, so that each clipboard entry needs one
    // lookup instead of a search through all shapes.
    std::unordered_map<const T*, std::pair<Shape*, int32_t>> place;
    for (int32_t s = 0; s < models.count; ++s) {
        const Array<T*>& elements = elementsOf(*models[s]);
        for (int32_t i = 0; i < elements.count; ++i)
            place[elements[i]] = {models[s], i};
    }
    for (int32_t i = 0; i < list.count; ++i) {
        const auto found = place.find(list[i]);
        // An entry found in none of the models, such as one already inside a held copy, stays as
        // it is.
        if (found == place.end())
            continue;
        Shape* owner = found->second.first;
        // A reference into the map: the first access creates a null entry, and the assignment
        // below fills it, so later elements of the same shape find the copy ready.
        Shape*& copy = copies[owner];
        if (!copy) {
            copy = copyOfShape(owner);
            held.append(copy);
        }
        // Relies on the copy keeping its elements in the source's order: what was face 7 of the
        // owner becomes face 7 of the copy.
        list[i] = elementsOf(*copy)[found->second.second];
    }
}

// These three tell moveOntoCopies which array of a shape to work on, so one template serves faces,
// edges and vertices.
const Array<Face*>& facesOf(const Shape& shape) { return shape.faces; }
const Array<Edge*>& edgesOf(const Shape& shape) { return shape.edges; }
const Array<Vertex*>& verticesOf(const Shape& shape) { return shape.vertices; }

} // namespace

// Replaces the clipboard's references into the scene by copies kept in clipboardHeld, so that its
// content no longer depends on the scene's shapes. Stale entries go first, because copying needs
// live sources.
void SceneCommandManager::holdClipboard()
{
    dropStaleClipboardEntries();
    // the copied shapes themselves
    Array<Shape*> kept;
    for (int32_t i = 0; i < clipboardShapes.count; ++i) {
        Shape* shape = clipboardShapes[i];
        // Already a held copy from an earlier call; keeping it means that calling this again does
        // not copy it again.
        if (clipboardHeld.indexOf(shape) >= 0) {
            kept.append(shape);
            continue;
        }
        const int kind = shape->shapeKind();
        // Only plain shapes and lights are held; instances and other kinds drop out of the
        // clipboard here.
        if (kind != ShapeKind::Shape && kind != ShapeKind::Light)
            continue;
        if (Shape* copy = copyOfShape(shape)) {
            copy->flags = uint16_t(copy->flags & ~ElementFlags::Selected);
            kept.append(copy);
            clipboardHeld.append(copy);
        }
    }
    clipboardShapes = kept;

    // copied components: their places in copies of the shapes holding them
    Array<Shape*> models;
    const Array<Shape*>& all = sceneRecord->objectManager->modelShapes;
    for (int32_t i = 0; i < all.count; ++i)
        if (all[i]->shapeKind() == ShapeKind::Shape)
            models.append(all[i]);
    // Shared by the three calls below, so faces, edges and vertices from one shape would land in
    // the same copy.
    std::unordered_map<const Shape*, Shape*> copies;
    moveOntoCopies(clipboardFaces, facesOf, models, copies, clipboardHeld);
    moveOntoCopies(clipboardEdges, edgesOf, models, copies, clipboardHeld);
    moveOntoCopies(clipboardVertices, verticesOf, models, copies, clipboardHeld);
}

void SceneCommandManager::paste()
{
    dropStaleClipboardEntries();
    if (clipboardFaces.count + clipboardEdges.count + clipboardVertices.count + clipboardShapes.count == 0) {
        showPopup(*this, kNothingToPaste);
        return;
    }
    Scene& scene = *sceneRecord;
    // Whatever was copied, the result of a paste is whole shapes, so the selection switches to
    // objects before they are added.
    scene.selectionManager->setSelectionMode(SelectionMode::Object);
    scene.selectionManager->clearSelection();
    // Built before anything is added, so that it can tell the new shapes from those already there.
    auto* record = new URaddShapes(scene.objectManager, true);
    // the proxies made below mark seams along the borders of their sources'
    // layouts: recorded on the shapes there were, so that undo gives their
    // edges back as they were
    Array<URchangeTextures*> seams;
    const Array<Shape*>& models = scene.objectManager->modelShapes;
    for (int32_t i = 0; i < models.count; ++i)
        if (models[i]->shapeKind() == ShapeKind::Shape)
            seams.append(new URchangeTextures(models[i]));
    // Bakes recorded during the paste, the seam records and the added shapes all fall into this
    // group and form one undo step.
    openModelGroup();
    // The first list with entries is pasted and the rest are ignored; copy fills just one of them.
    if (clipboardFaces.count > 0)
        pasteFaces(*this, clipboardFaces);
    else if (clipboardEdges.count > 0)
        pasteEdges(*this, clipboardEdges);
    else if (clipboardVertices.count > 0)
        pasteVertices(*this, clipboardVertices);
    else
        pasteShapes(*this, clipboardShapes);
    syncUVProxies(true);
    // These were built before the paste but are pushed only now, when the proxies have made their
    // changes to the seams.
    for (int32_t i = 0; i < seams.count; ++i)
        pushModelRecord(seams[i]);
    pushModelRecord(record);
    closeModelGroup();
    scene.selectionManager->selectionChanged(true);
}

void SceneCommandManager::deleteSelection()
{
    Scene& scene = *sceneRecord;
    // Space 1 is the UV space, where the command does nothing but show its message.
    if (scene.objectManager->space == 1) {
        showPopup(*this, kNoUVDelete);
        return;
    }
    SceneSelectionManager& selection = *scene.selectionManager;
    if (selection.mode == SelectionMode::Object) {
        if (selection.shapeList.count > 0) {
            // instances go with their master, which the record releases
            Array<Shape*> gone = selection.shapeList;
            const Array<Shape*>& all = scene.objectManager->allShapes;
            for (int32_t i = 0; i < all.count; ++i) {
                // An instance that is itself selected is already in the list and must not be
                // entered twice.
                if (all[i]->shapeKind() != ShapeKind::Instance || gone.indexOf(all[i]) >= 0)
                    continue;
                if (gone.indexOf(static_cast<ShapeInstance*>(all[i])->master) >= 0)
                    gone.append(all[i]);
            }
            auto* record = new URdeleteShapes(scene.objectManager, true);
            scene.objectManager->removeShapes(gone, false);
            pushModelRecord(record);
        }
    } else {
        // All four lists are gathered before the first deletion, since deleting changes the shapes
        // they are drawn from.
        const Array<Face*> faces = selection.selectedFaces();
        const Array<Edge*> edges = selection.selectedEdges();
        const Array<Shape*> shapes = selection.selectedShapes();
        const Array<Vertex*> vertices = selection.selectedVertices(false);
        if (faces.count > 0 || edges.count > 0 || vertices.count > 0) {
            openModelGroup();
            for (int32_t i = 0; i < shapes.count; ++i) {
                Shape* s = shapes[i];
                // Faces come before edges and edges before vertices, so one kind is deleted per
                // call. The choice looks at the whole selection and is the same for each shape,
                // while ownedBy narrows the list to the elements of this shape.
                if (faces.count > 0) {
                    const Array<Face*> own = ownedBy(faces, s->faces);
                    auto* record = new URChangeGeometry(s, true, cornerVertices(own));
                    s->deleteFaces(own);
                    pushModelRecord(record);
                } else if (edges.count > 0) {
                    deleteEdgesOf(*this, s, ownedBy(edges, s->edges));
                } else {
                    const Array<Vertex*> own = ownedBy(vertices, s->vertices);
                    auto* record = new URChangeGeometry(s, true, own);
                    s->deleteVertices(own);
                    pushModelRecord(record);
                }
            }
            closeModelGroup();
        }
    }
    selection.selectionChanged(true);
    // The clipboard holds pointers to live elements, and some of them may have just been deleted.
    dropStaleClipboardEntries();
    needsRedrawFlag = true;
    needsUpdateFlag = true;
}

// Moves the selection by a distance given in pixels of the active viewport. One reference point is
// projected, shifted on screen and brought back at its own depth; the difference is the move in
// space, applied to all points alike. Without an active viewport nothing happens.
void SceneCommandManager::nudgeSelection(int dx, int dy)
{
    Scene& scene = *sceneRecord;
    const ViewportLayout* layout = scene.displayManager->currentLayout;
    Viewport* viewport = layout ? layout->activeViewport : nullptr;
    if (!viewport)
        return;

    const SceneSelectionManager& selection = *scene.selectionManager;
    // The reference point stays at the origin when nothing is selected.
    Point3D c(0.0f, 0.0f, 0.0f);
    if (selection.mode == SelectionMode::Object) {
        const Array<Shape*>& shapes = selection.shapeList;
        for (int32_t i = 0; i < shapes.count; ++i) {
            // Each term is divided by the count inside the loop, so an empty list never leads to a
            // division by zero.
            c.x += shapes[i]->axisOrigin.x / float(shapes.count);
            c.y += shapes[i]->axisOrigin.y / float(shapes.count);
            c.z += shapes[i]->axisOrigin.z / float(shapes.count);
        }
    } else if (selection.vertexList.count > 0) {
        // The middle of the bounding box, not the average: x values 0, 1 and 10 give 5, however
        // the vertices are spread between the extremes.
        Point3D lo = *selection.vertexList[0], hi = lo;
        for (int32_t i = 1; i < selection.vertexList.count; ++i) {
            const Vertex* v = selection.vertexList[i];
            lo = Point3D(std::min(lo.x, v->x), std::min(lo.y, v->y), std::min(lo.z, v->z));
            hi = Point3D(std::max(hi.x, v->x), std::max(hi.y, v->y), std::max(hi.z, v->z));
        }
        c = Point3D((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f);
    }
    const Point3D w = viewport->project(c);
    const Point3D target = viewport->unprojectAtPointDepth(c, int(w.x + float(dx)), int(w.y + float(dy)));
    const Point3D delta(target.x - c.x, target.y - c.y, target.z - c.z);

    TransformSet& set = *scene.toolManager->transformSet;
    // Built while the points are still at their old places, which undo has to restore.
    pushModelRecord(new URmovePoints(set.vertices, set.affectedShapes, true, false));
    // The pivot is optional and takes the full move, without a weight.
    if (set.pivot) {
        set.pivot->x += delta.x;
        set.pivot->y += delta.y;
        set.pivot->z += delta.z;
    }
    // While the manipulator itself is being edited, only the pivot moves and the vertices stay.
    if (!manipulatorEditMode) {
        for (int32_t i = 0; i < set.vertices.count; ++i) {
            Vertex* v = set.vertices[i];
            // The weight scales the move for each vertex: with 0.25 and a delta of 2 it moves 0.5,
            // with 1 it follows fully.
            v->x += v->weight * delta.x;
            v->y += v->weight * delta.y;
            v->z += v->weight * delta.z;
        }
        // Comes after the loop, so that whatever depends on the vertices is updated once from
        // their final positions.
        set.updateDependents();
    }
    needsRedrawFlag = true;
}
