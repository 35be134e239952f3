// The commands that join and separate geometry: Combine Objects, Merge,
// Break, the three Booleans and Bridge. Each change of the model is one undo
// step; shapes that leave or join the scene are recorded by the shape-set
// records, the meshes by their geometry records.

#include <vector>

#include "core/ElementFlags.h"
#include "core/String.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "mesh/edit/EditContract.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandDispatcher.h"
#include "scene/commands/CommandSteps.h"
#include "scene/options/OptionVariables.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/undo/ShapeSetUndo.h"
#include "scene/undo/URChangeGeometry.h"
#include "scene/undo/URchangeTextures.h"
#include "scene/undo/URmergeShapes.h"
#include "scene/undo/URmovePoints.h"
#include "scene/ZarnWindow.h"
#include "shapes/BreakApart.h"
#include "shapes/Shape.h"
#include "shapes/TextureProxy.h"

namespace {

const char* const kMergeRefusal = "You must select faces, edges, or multiple shapes or vertices to merge";
const char* const kMergeUVRefusal = "You must select at least two UV vertices to merge UV coordinates.";
const char* const kBreakRefusal = "You must select vertices, edges, faces, or objects to use the break command";
const char* const kBooleanCountRefusal = "You must select exactly two shapes in order to perform a boolean operation";
const char* const kBooleanFailure =
    "Could not perform the boolean operation (mesh has edges with more than 2 adjacent faces)";
const char* const kBridgeEdgesRefusal = "You must select two or more edges to bridge edges";
const char* const kBridgeFacesRefusal = "You must select exactly two faces to bridge faces";
const char* const kBridgeObjectsRefusal = "You must select two or more objects to bridge shapes";
const char* const kBridgeNoFacesRefusal =
    "Shapes must contain faces to bridge in Shape mode. Try changing selection modes.";
const char* const kBridgeRefusal = "You must select multiple edges, faces, or objects to use the bridge command";

SceneObjectManager& objectsOf(SceneCommandManager& commands) { return *commands.sceneRecord->objectManager; }
bool inUVSpace(SceneCommandManager& commands) { return objectsOf(commands).space == 1; }

void setSelected(Shape* shape, bool selected)
{
    if (selected)
        shape->flags |= ElementFlags::Selected;
    else
        shape->flags = uint16_t(shape->flags & ~ElementFlags::Selected);
}

Array<Shape*> proxiesOf(const Array<Shape*>& shapes)
{
    Array<Shape*> out;
    for (int32_t i = 0; i < shapes.count; ++i)
        if (shapes[i]->shapeKind() == ShapeKind::TextureProxy)
            out.append(shapes[i]);
    return out;
}

// ---- Combine Objects and Merge ---------------------------------------------

void combineObjectsCase(SceneCommandManager& commands, const CommandCall&) { commands.combineSelectedShapes(); }

void mergeInUVSpace(SceneCommandManager& commands)
{
    SceneSelectionManager& selected = selectionOf(commands);
    const Array<Vertex*> vertices = selected.selectedVertices(true);
    if (selected.mode != SelectionMode::Vertex || vertices.count < 2) {
        showMessage(commands, kMergeUVRefusal);
        return;
    }
    const Array<Shape*> proxies = proxiesOf(selected.selectedShapes());
    commands.openModelGroup();
    for (int32_t i = 0; i < proxies.count; ++i) {
        auto* proxy = dynamic_cast<TextureProxy*>(proxies[i]);
        if (!proxy || !proxy->sourceShape)
            continue;
        // the welded places go to the source's coordinates, which the next
        // rebuild of the proxy reads
        auto* record = new URchangeTextures(proxy->sourceShape);
        proxy->mergeUVVertices(vertices, editOptions.mergeVertexTolerance);
        commands.pushModelRecord(record);
    }
    commands.closeModelGroup();
    selected.selectionChanged(true);
    redrawAndUpdate(commands);
}

// The vertices a weld of the listed ones changes the faces at: those, and
// the corners of the faces its clean-up changes anywhere on the shape.
Array<Vertex*> weldReach(const Shape& shape, const Array<Vertex*>& welded)
{
    Array<Vertex*> reach = welded;
    shape.appendCornersOfFacesToCleanUp(reach);
    return reach;
}

// A merge of edges and faces welds group after group, and each weld pairs
// the mirror partners anew: on a symmetric shape the partners a later group
// welds are not known before, and the record keeps the whole shape.
Array<Vertex*> mergeReach(const Shape& shape, const Array<Vertex*>& welded)
{
    return symmetryOn(shape) ? Array<Vertex*>() : weldReach(shape, welded);
}

void mergeCase(SceneCommandManager& commands, const CommandCall&)
{
    if (inUVSpace(commands)) {
        mergeInUVSpace(commands);
        return;
    }
    SceneSelectionManager& selected = selectionOf(commands);
    if (selected.mode == SelectionMode::Object && selected.shapeList.count >= 2) {
        commands.combineSelectedShapes();
        return;
    }
    const Array<Shape*> shapes = plainShapes(selected.selectedShapes());
    const Array<Face*> faces = selected.selectedFaces();
    const Array<Edge*> edges = selected.selectedEdges();
    const Array<Vertex*> vertices = selected.selectedVertices(true);

    if (selected.mode == SelectionMode::Vertex && vertices.count < 2) {
        commands.switchToToolActivatingLast(commands.sceneRecord->toolManager->mergeTool);
        return;
    }

    commands.openModelGroup();
    if (shapes.count >= 2)
        commands.combineSelectedShapes();
    commands.pushModelRecord(new URmovePoints(vertices, shapes, true, false));
    // the shapes as taken above, also those the combine emptied
    if (edges.count > 0 || faces.count > 0) {
        Array<Vertex*> reach;
        verticesOfEdges(edges, reach);
        verticesOfFaces(faces, reach);
        for (int32_t i = 0; i < shapes.count; ++i) {
            auto* record = new URChangeGeometry(shapes[i], true, mergeReach(*shapes[i], reach));
            shapes[i]->mergeEdgesAndFaces(edges, faces);
            commands.pushModelRecord(record);
        }
    } else if (selected.mode == SelectionMode::Vertex) {
        for (int32_t i = 0; i < shapes.count; ++i) {
            auto* record = new URChangeGeometry(shapes[i], true, weldReach(*shapes[i], vertices));
            shapes[i]->mergeVertices(vertices, editOptions.mergeVertexTolerance);
            commands.pushModelRecord(record);
        }
    }
    commands.closeModelGroup();
    selected.selectionChanged(true);
    redrawAndUpdate(commands);
}

// ---- Break -----------------------------------------------------------------

// Adds the shapes to the scene as one URaddShapes record. Adding clears the
// selection, so the caller selects them once all are in.
void addNewShapes(SceneCommandManager& commands, const Array<Shape*>& shapes)
{
    SceneObjectManager& objects = objectsOf(commands);
    auto* record = new URaddShapes(&objects, false);
    for (int32_t i = 0; i < shapes.count; ++i)
        objects.addShape(shapes[i]);
    commands.pushModelRecord(record);
}

void selectOnly(SceneSelectionManager& selected, const Array<Shape*>& shapes, const Array<Shape*>& deselect)
{
    for (int32_t i = 0; i < deselect.count; ++i)
        setSelected(deselect[i], false);
    for (int32_t i = 0; i < shapes.count; ++i)
        setSelected(shapes[i], true);
    selected.selectionChanged(true);
}

// Each shape's connected pieces but one become new shapes, all selected.
void breakIntoPieces(SceneCommandManager& commands, const Array<Shape*>& shapes)
{
    Array<Shape*> made;
    commands.openModelGroup();
    for (int32_t i = 0; i < shapes.count; ++i) {
        // the separated faces live on in the new shapes
        auto* record = new URChangeGeometry(shapes[i], false);
        Array<Shape*> parts;
        breakIntoParts(*shapes[i], parts);
        if (parts.count == 0) {
            delete record;
            continue;
        }
        // the geometry record goes first, so that a redo puts the parts back
        // after the shape gave up their faces
        commands.pushModelRecord(record);
        addNewShapes(commands, parts);
        for (int32_t k = 0; k < parts.count; ++k)
            made.append(parts[k]);
    }
    selectOnly(selectionOf(commands), made, Array<Shape*>());
    commands.closeModelGroup();
}

// The faces of each shape become a new shape; object mode with only the new
// shapes selected.
void breakOffFaces(SceneCommandManager& commands, const Array<Face*>& faces, const Array<Shape*>& shapes)
{
    SceneSelectionManager& selected = selectionOf(commands);
    Array<Shape*> made;
    commands.openModelGroup();
    selected.setSelectionMode(SelectionMode::Object);
    for (int32_t i = 0; i < shapes.count; ++i) {
        auto* record = new URChangeGeometry(shapes[i], false);
        Shape* part = shapes[i]->separateFaces(faces);
        commands.pushModelRecord(record);
        if (part) {
            Array<Shape*> one;
            one.append(part);
            addNewShapes(commands, one);
            made.append(part);
        }
    }
    commands.closeModelGroup();
    selectOnly(selected, made, shapes);
}

void breakInUVSpace(SceneCommandManager& commands)
{
    SceneSelectionManager& selected = selectionOf(commands);
    const Array<Face*> faces = selected.selectedFaces();
    const Array<Edge*> edges = selected.selectedEdges();
    const Array<Vertex*> vertices = selected.selectedVertices(false);
    const Array<Shape*> proxies = proxiesOf(selected.selectedShapes());
    // each proxy's own part, taken before any proxy rebuilds (and so
    // releases) its elements
    struct Part {
        Array<Face*> faces;
        Array<Edge*> edges;
        Array<Vertex*> vertices;
    };
    std::vector<Part> parts;
    for (int32_t i = 0; i < proxies.count; ++i)
        parts.push_back(Part{ownedBy(faces, proxies[i]->faces), ownedBy(edges, proxies[i]->edges),
                             ownedBy(vertices, proxies[i]->vertices)});
    for (int32_t i = 0; i < proxies.count; ++i) {
        const Part& part = parts[size_t(i)];
        if (edges.count > 0) {
            if (part.edges.count > 0)
                proxies[i]->breakEdges(part.edges);
        } else if (faces.count > 0) {
            // a proxy cuts its layout open; a shape it returned would have no owner
            if (part.faces.count > 0)
                if (Shape* made = proxies[i]->separateFaces(part.faces))
                    made->release();
        } else if (part.vertices.count > 0) {
            proxies[i]->breakVertices(part.vertices);
        }
    }
    selected.selectionChanged(true);
}

void breakCase(SceneCommandManager& commands, const CommandCall&)
{
    if (inUVSpace(commands)) {
        breakInUVSpace(commands);
        return;
    }
    SceneSelectionManager& selected = selectionOf(commands);
    const Array<Face*> faces = selected.selectedFaces();
    const Array<Edge*> edges = selected.selectedEdges();
    const Array<Vertex*> vertices = selected.selectedVertices(false);
    const Array<Shape*> shapes = plainShapes(selected.selectedShapes());
    const bool objectMode = selected.mode == SelectionMode::Object;

    if (edges.count > 0) {
        Array<Vertex*> ends;
        verticesOfEdges(edges, ends);
        commands.openModelGroup();
        for (int32_t i = 0; i < shapes.count; ++i) {
            auto* record = new URChangeGeometry(shapes[i], true, ends);
            shapes[i]->breakEdges(edges);
            commands.pushModelRecord(record);
        }
        commands.closeModelGroup();
    } else if (faces.count == 0 && (vertices.count == 0 || objectMode)) {
        if (!objectMode || shapes.count == 0) {
            showMessage(commands, kBreakRefusal);
            return;
        }
        breakIntoPieces(commands, shapes);
    } else if (faces.count == 0) {
        commands.openModelGroup();
        for (int32_t i = 0; i < shapes.count; ++i) {
            auto* record = new URChangeGeometry(shapes[i], true, vertices);
            shapes[i]->breakVertices(vertices);
            commands.pushModelRecord(record);
        }
        commands.closeModelGroup();
    } else {
        breakOffFaces(commands, faces, shapes);
    }
    redrawAndUpdate(commands);
}

// ---- Boolean ---------------------------------------------------------------

template <int Operation>
void booleanCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.showOptionsInToolDialog(ComID::BooleanOptions);
    commands.booleanOperation(Operation);
}

// ---- Bridge ----------------------------------------------------------------

// The shapes holding the selection join the first of them (both records in
// the open group).
void combineHoldingShapes(SceneCommandManager& commands, const Array<Shape*>& holding)
{
    Shape* target = holding[0];
    Array<Shape*> rest;
    for (int32_t i = 1; i < holding.count; ++i)
        rest.append(holding[i]);
    auto* merge = new URmergeShapes(holding);
    target->combineShapes(rest);
    commands.pushModelRecord(merge);
    SceneObjectManager& objects = objectsOf(commands);
    auto* removal = new URdeleteShapes(&objects, false);
    objects.removeShapes(rest, false);
    selectionOf(commands).selectionChanged(true);
    commands.pushModelRecord(removal);
}

// One undo step: the shapes holding the selection join the first of them,
// which bridge then changes.
template <class Bridge>
void bridgeInFirstShape(SceneCommandManager& commands, const Array<Shape*>& holding, Bridge bridge)
{
    Shape* target = holding[0];
    commands.openModelGroup();
    if (holding.count >= 2)
        combineHoldingShapes(commands, holding);
    auto* record = new URChangeGeometry(target, false);
    bridge(target);
    commands.pushModelRecord(record);
    commands.closeModelGroup();
}

// Each mode returns false when it refused without setting the flags.
bool bridgeEdgesMode(SceneCommandManager& commands)
{
    SceneSelectionManager& selected = selectionOf(commands);
    const Array<Shape*> holding = plainShapes(selected.holdingShapeList);
    if (selected.selectedEdges().count < 2 || holding.count == 0) {
        showMessage(commands, kBridgeEdgesRefusal);
        return false;
    }
    bridgeInFirstShape(commands, holding, [&](Shape* target) { target->bridgeEdges(selected.selectedEdges()); });
    return true;
}

bool bridgeFacesMode(SceneCommandManager& commands)
{
    SceneSelectionManager& selected = selectionOf(commands);
    const Array<Shape*> holding = plainShapes(selected.holdingShapeList);
    const Array<Face*> faces = selected.selectedFaces();
    if (holding.count == 0 || faces.count != 2) {
        showMessage(commands, kBridgeFacesRefusal);
        return false;
    }
    bridgeInFirstShape(commands, holding, [&](Shape* target) { target->bridgeFaces(faces[0], faces[1]); });
    return true;
}

double distanceBetween(const Point3D& a, const Point3D& b) { return length(a - b); }

// The face of shape (which has faces) whose centroid is nearest p, among
// the first face and those with corners corners (any count when -1).
Face* nearestFace(Shape& shape, const Point3D& p, int32_t corners)
{
    Face* found = shape.faces[0];
    double nearest = distanceBetween(found->centroid(), p);
    for (int32_t i = 1; i < shape.faces.count; ++i) {
        Face* face = shape.faces[i];
        const double d = distanceBetween(face->centroid(), p);
        if (d < nearest && (corners < 0 || face->corners.count == corners)) {
            nearest = d;
            found = face;
        }
    }
    return found;
}

struct FacePair {
    Face* big;
    Face* small;
};

// The face of big nearest the axis origin of small, and the face of small
// nearest that face with as many corners; false when small has none such or
// either shape has no face.
bool facingFaces(Shape& first, Shape& second, FacePair& pair)
{
    if (first.faces.count == 0 || second.faces.count == 0)
        return false;
    Shape& small = second.faces.count < first.faces.count ? second : first;
    Shape& big = &small == &first ? second : first;
    const Point3D p(small.axisOrigin.x, small.axisOrigin.y, small.axisOrigin.z);

    Face* fb = nearestFace(big, p, -1);
    const int32_t corners = fb->corners.count;
    Face* fs = nearestFace(small, fb->centroid(), corners);
    if (fs->corners.count != corners)
        return false;
    pair = {fb, fs};
    return true;
}

bool bridgeObjectsMode(SceneCommandManager& commands)
{
    const Array<Shape*> shapes = selectionOf(commands).shapeList;
    if (shapes.count == 0) {
        showMessage(commands, kBridgeRefusal);
        return false;
    }
    int32_t withFaces = 0;
    for (int32_t i = 0; i < shapes.count; ++i)
        withFaces += shapes[i]->faces.count > 0;
    if (shapes.count < 2 || withFaces < 2) {
        showMessage(commands, shapes.count < 2 ? kBridgeObjectsRefusal : kBridgeNoFacesRefusal);
        return true;
    }

    Array<FacePair> pairs;
    for (int32_t i = 0; i + 1 < shapes.count; ++i) {
        FacePair pair;
        if (facingFaces(*shapes[i], *shapes[i + 1], pair))
            pairs.append(pair);
    }

    commands.openModelGroup();
    commands.combineSelectedShapes();
    Shape* target = shapes[0];
    auto* record = new URChangeGeometry(target, false);
    for (int32_t i = 0; i < pairs.count; ++i)
        target->bridgeFaces(pairs[i].big, pairs[i].small);
    commands.pushModelRecord(record);
    commands.closeModelGroup();
    return true;
}

void bridgeCase(SceneCommandManager& commands, const CommandCall&)
{
    bool done = false;
    switch (selectionOf(commands).mode) {
    case SelectionMode::Edge: done = bridgeEdgesMode(commands); break;
    case SelectionMode::Face: done = bridgeFacesMode(commands); break;
    case SelectionMode::Object: done = bridgeObjectsMode(commands); break;
    default: showMessage(commands, kBridgeRefusal); break;
    }
    if (!done)
        return;
    redrawAndUpdate(commands);
    selectionOf(commands).selectionChanged(true);
}

} // namespace

void SceneCommandManager::combineSelectedShapes()
{
    // UV proxies follow their sources and are never combined themselves
    Array<Shape*> shapes;
    const Array<Shape*>& selected = sceneRecord->selectionManager->shapeList;
    for (int32_t i = 0; i < selected.count; ++i)
        if (selected[i]->shapeKind() != ShapeKind::TextureProxy)
            shapes.append(selected[i]);
    if (shapes.count < 2) {
        showMessage(*this, kMergeRefusal);
        return;
    }
    openModelGroup();
    combineShapes(shapes);
    closeModelGroup();
}

void SceneCommandManager::booleanOperation(int operation)
{
    SceneSelectionManager& selected = *sceneRecord->selectionManager;
    const Array<Shape*> sources = selected.shapeList;
    if (sources.count != 2) {
        showMessage(*this, kBooleanCountRefusal);
        return;
    }
    SceneObjectManager& objects = *sceneRecord->objectManager;
    openModelGroup();
    auto* addition = new URaddShapes(&objects, true);
    const char* message = nullptr;
    Shape* result = Shape::booleanOfShapes(sources, operation, &message);
    if (!result) {
        closeModelGroup();
        delete addition;
        showMessage(*this, message ? message : kBooleanFailure);
        return;
    }
    objects.addShape(result);
    pushModelRecord(addition);
    needsRedrawFlag = true;
    for (int32_t i = 0; i < sources.count; ++i)
        setSelected(sources[i], false);
    setSelected(result, true);
    if (editOptions.booleanDeleteOriginals) {
        auto* removal = new URdeleteShapes(&objects, true);
        objects.removeShapes(sources, false);
        pushModelRecord(removal);
    }
    closeModelGroup();
    selected.selectionChanged(true);
}

void installMergeCommands(CommandCaseTable& table)
{
    table.install(ComID::CombineObjects, combineObjectsCase);
    table.install(ComID::Merge, mergeCase);
    table.install(ComID::Break, breakCase);
    table.install(ComID::BooleanSubtract, booleanCase<0>);
    table.install(ComID::BooleanCombine, booleanCase<1>);
    table.install(ComID::BooleanIntersect, booleanCase<2>);
    table.install(ComID::Bridge, bridgeCase);
}
