/*
 * Turns Selected flags on elements and shapes into ordered lists, and passes the result to the
 * transform data and the active tools. The flag is the source of truth: setSelection,
 * toggleSelection and selectAll only set or clear flags, then call selectionChanged, which
 * rebuilds the lists from them. A change of flags without that call leaves the lists and the
 * TransformSet stale. Editing methods test selectionRefused before touching a flag, because
 * selectionChanged makes the same test and would skip the rebuild. The key and mark fields of
 * elements are scratch space shared by these passes, so their values mean nothing between calls.
 */
#include "scene/selection/SceneSelectionManager.h"

#include <type_traits>
#include <vector>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/tools/Tool.h"
#include "shapes/Shape.h"
#include "shapes/TransformSet.h"

namespace {

bool selectable(const Geometry* g) { return (g->flags & ElementFlags::NotSelectable) == 0; }

bool selected(const Geometry* g) { return (g->flags & ElementFlags::Selected) != 0; }

// The cast is needed because the bitwise operators promote the 16-bit flags to int.
void deselect(Geometry* g) { g->flags = uint16_t(g->flags & ~ElementFlags::Selected); }

void select(Geometry* g)
{
    // An element marked NotSelectable is skipped silently, so callers may pass whole meshes
    // without filtering. deselect has no such test and clears the flag from anything.
    if (selectable(g))
        g->flags = uint16_t(g->flags | ElementFlags::Selected);
}

// Keeps the order of selection: entries still selected keep their place,
// newly selected candidates follow in candidate order, the rest leave. The
// scratch key marks the entries already taken.
template <class T>
void orderedRebuild(Array<T*>& list, const Array<T*>& candidates)
{
    // Clears keys left by earlier passes. An old entry that is not among the candidates then stays
    // at 0 and is dropped below, even if its Selected flag is still set.
    for (int32_t i = 0; i < list.count; ++i)
        list[i]->key = 0;
    // Selected candidates go onto the end of the old list, which may now hold an entry twice. With
    // list B, A and selected candidates A, B, C it becomes B, A, A, B, C.
    for (int32_t i = 0; i < candidates.count; ++i) {
        if (selected(candidates[i])) {
            list.append(candidates[i]);
            candidates[i]->key = 1;
        }
    }
    Array<T*> rebuilt;
    // The first occurrence is taken and its key reset, so later ones fail the test: B, A, A, B, C
    // gives B, A, C. Without the reset, an entry that was already listed would appear twice.
    for (int32_t i = 0; i < list.count; ++i) {
        T* entry = list[i];
        if (selected(entry) && entry->key == 1) {
            rebuilt.append(entry);
            entry->key = 0;
        }
    }
    list = rebuilt;
}

// The object fill of the TransformSet: every vertex of the selected shapes
// moves, their frames and mirror planes turn with them.
void fillObjectSet(TransformSet& set, const Array<Vertex*>& vertexList, const Array<Shape*>& shapes,
                   bool recomputeFrame)
{
    set.clear();
    set.vertices = vertexList;
    set.affectedShapes = shapes;
    set.selectedObjects = shapes;
    for (int32_t i = 0; i < shapes.count; ++i) {
        Shape* shape = shapes[i];
        // the shape's own mirror normal comes with its base level below, so
        // it is listed (and turned) once
        set.directionVertices.append(&shape->axisX);
        set.directionVertices.append(&shape->axisY);
        set.directionVertices.append(&shape->axisZ);
        // Asked once per shape, but it decides for every level whether that level's vertices are
        // listed as displaced.
        const bool displaced = shape->hasDisplacements();
        Array<InnerShape*> levels;
        shape->collectLevelMeshes(levels);
        for (int32_t l = 0; l < levels.count; ++l) {
            InnerShape* level = levels[l];
            if (displaced)
                for (int32_t v = 0; v < level->vertices.count; ++v)
                    set.displacedVertices.append(level->vertices[v]);
            level->mirrorPlane.updateMatrix();
            set.directionVertices.append(&level->mirrorPlane.normal);
            // Light levels contribute no axis origin, yet their mirror plane point is still added
            // below. Points added here go into both vertices and auxiliaryVertices, so they move
            // with the mesh while remaining distinguishable from its real vertices.
            if (level->shapeKind() != ShapeKind::Light) {
                set.vertices.append(&level->axisOrigin);
                set.auxiliaryVertices.append(&level->axisOrigin);
            }
            set.vertices.append(&level->mirrorPlane.point);
            set.auxiliaryVertices.append(&level->mirrorPlane.point);
        }
    }
    // Comes after the lists are filled, so that the pivot and axes can take the new contents into
    // account.
    if (recomputeFrame) {
        set.computePivot();
        set.computeAxes();
    }
    set.markChangedFaces();
}

void appendFaceVertices(const Face* face, Array<Vertex*>& out)
{
    // Outer corners come first, then those of each hole. Nothing is filtered, so a vertex shared
    // by two listed faces is appended twice; selectionChanged removes the repeats.
    for (int32_t c = 0; c < face->corners.count; ++c)
        out.append(face->corners[c].vertex);
    for (int32_t h = 0; h < face->holes.count; ++h)
        for (int32_t c = 0; c < face->holes[h].corners.count; ++c)
            out.append(face->holes[h].corners[c].vertex);
}

} // namespace

SceneSelectionManager::SceneSelectionManager(Scene* scene) : sceneRecord(scene) {}

SceneSelectionManager::~SceneSelectionManager()
{
    // The manager owns the stored selections, but not the elements and shapes that its lists point
    // to.
    for (int32_t i = 0; i < spaceSelections.count; ++i)
        delete spaceSelections[i];
}

void SceneSelectionManager::startUp()
{
    *sceneRecord->applicationManager->softSelectionFlag("Enabled") = false;
    softSelectionOn = false;
}

bool SceneSelectionManager::selectionRefused() const
{
    // Manipulator edit mode alone is enough to refuse; otherwise a single objecting tool is.
    return manipulatorEditMode ||
           anyTool(sceneRecord->toolManager->activeTools, [](Tool* t) { return !t->allowsSelectionChange(); });
}

int32_t SceneSelectionManager::setSelectionMode(int32_t newMode)
{
    // Recorded before the early returns on purpose. If multi mode has resolved to Edge and the
    // user then picks Edge, the mode is unchanged and the method returns below, but the flag must
    // still drop so that an empty selection no longer falls back to Multi.
    multiModeChosen = newMode == SelectionMode::Multi;
    if (!anyTool(sceneRecord->toolManager->activeTools, [](Tool* t) { return t->allowsSelectionModeChange(); }))
        return mode;
    if (newMode == mode)
        return mode;
    const Array<Shape*> spaceShapes = sceneRecord->objectManager->shapesInSpace(true, true);
    // Set before clearComponentSelection, which reads mode to decide whether holdingShapeList is
    // emptied. The new mode also stays in force when the guard refuses the rest.
    mode = newMode;
    if (!selectionRefused()) {
        clearComponentSelection();
        // Component modes edit only the shapes in shapeList, so with none listed there would be
        // nothing to pick from. The flags matter more than the appended entries, since
        // selectionChanged rebuilds the list from them and drops locked shapes again.
        if (shapeList.count == 0) {
            for (int32_t i = 0; i < spaceShapes.count; ++i) {
                shapeList.append(spaceShapes[i]);
                select(spaceShapes[i]);
            }
        }
        // The selection queries let a hovered element stand in for an empty selection, so one left
        // from the old mode could be acted on by the next command.
        hoverFace = nullptr;
        hoverEdge = nullptr;
        hoverVertex = nullptr;
        if (spaceShapes.count == 0)
            mode = SelectionMode::Object;
        selectionChanged(true);
    }
    sceneRecord->displayManager->update();
    needsRedrawFlag = true;
    return mode;
}

void SceneSelectionManager::clearSelection()
{
    // tested first: a refused rebuild would leave the cleared flags behind
    // the lists
    if (selectionRefused())
        return;
    clearComponentSelection();
    // In component modes the shapes keep their flag, because there it marks them as being edited
    // rather than as selected objects.
    if (mode == SelectionMode::Object) {
        for (int32_t i = 0; i < shapeList.count; ++i)
            deselect(shapeList[i]);
        shapeList.clear();
        holdingShapeList.clear();
    }
    selectionChanged(true);
    needsRedrawFlag = true;
}

void SceneSelectionManager::clearComponentSelection()
{
    // Walks the lists, not the meshes, so an element flagged since the last rebuild and not yet
    // listed keeps its flag.
    for (int32_t i = 0; i < vertexList.count; ++i)
        deselect(vertexList[i]);
    for (int32_t i = 0; i < edgeList.count; ++i)
        deselect(edgeList[i]);
    for (int32_t i = 0; i < faceList.count; ++i)
        deselect(faceList[i]);
    vertexList.clear();
    edgeList.clear();
    faceList.clear();
    if (mode != SelectionMode::Object)
        holdingShapeList.clear();
}

void SceneSelectionManager::setSelection(const Array<Geometry*>& list)
{
    if (selectionRefused())
        return;

    // multi mode takes the kind of what is listed
    if (mode == SelectionMode::Multi) {
        // A vertex anywhere ends the search and wins, and an edge beats a face wherever it stands.
        // Face, edge, face gives Edge; edge, vertex gives Vertex. A face counts only as the first
        // entry, and a list of shapes alone leaves the mode at Multi.
        bool hasEdge = false;
        int32_t chosen = SelectionMode::Multi;
        for (int32_t i = 0; i < list.count && chosen == SelectionMode::Multi; ++i) {
            if (list[i]->kind() == GeometryKind::VertexKind)
                chosen = SelectionMode::Vertex;
            else if (list[i]->kind() == GeometryKind::EdgeKind)
                hasEdge = true;
        }
        if (chosen == SelectionMode::Multi && hasEdge)
            chosen = SelectionMode::Edge;
        else if (chosen == SelectionMode::Multi && list.count > 0 && list[0]->kind() == GeometryKind::FaceKind)
            chosen = SelectionMode::Face;
        mode = chosen;
    }

    // the old selection of the mode's kind goes
    switch (mode) {
    case SelectionMode::Vertex:
        // Goes through all vertices of the edited shapes instead of vertexList, so flags set since
        // the last rebuild are cleared as well.
        for (int32_t s = 0; s < shapeList.count; ++s)
            for (int32_t i = 0; i < shapeList[s]->vertices.count; ++i)
                deselect(shapeList[s]->vertices[i]);
        break;
    case SelectionMode::Edge:
        for (int32_t s = 0; s < shapeList.count; ++s)
            for (int32_t i = 0; i < shapeList[s]->edges.count; ++i)
                deselect(shapeList[s]->edges[i]);
        break;
    case SelectionMode::Face:
        for (int32_t s = 0; s < shapeList.count; ++s)
            for (int32_t i = 0; i < shapeList[s]->faces.count; ++i)
                deselect(shapeList[s]->faces[i]);
        break;
    case SelectionMode::Object: {
        const Array<Shape*> shapes = sceneRecord->objectManager->collectShapes(false, false);
        for (int32_t i = 0; i < shapes.count; ++i)
            deselect(shapes[i]);
        break;
    }
    default: break;
    }

    // A shape in the list is flagged too, which is how it joins shapeList in a component mode.
    // Repeated entries do no harm, as setting the flag twice changes nothing.
    for (int32_t i = 0; i < list.count; ++i)
        select(list[i]);
    selectionChanged(true);
}

void SceneSelectionManager::toggleSelection(const Array<Geometry*>& list)
{
    if (selectionRefused() || list.count == 0)
        return;
    // the scratch key marks what was toggled, so a repeated entry toggles once
    for (int32_t i = 0; i < list.count; ++i)
        list[i]->key = 0;
    // An unselected edge listed twice is selected on its first visit, gets key 1 and is skipped on
    // the second; without the key it would end up unselected again.
    for (int32_t i = 0; i < list.count; ++i) {
        Geometry* g = list[i];
        if (g->key == 1)
            continue;
        if (selected(g))
            deselect(g);
        else
            select(g);
        g->key = 1;
    }
    // Picked lists can pair elements with their shapes, so the loop above may have switched off an
    // edited shape. Flagging the listed shapes again keeps them editable; otherwise the rebuild
    // would drop them along with their components.
    if (mode != SelectionMode::Object)
        for (int32_t i = 0; i < shapeList.count; ++i)
            select(shapeList[i]);
    selectionChanged(true);
}

void SceneSelectionManager::chooseSelectionStyle(int32_t style)
{
    // Starting from Paint with Area remembered, choosing Lasso gives Lasso with Paint remembered.
    // Choosing Lasso again gives Paint with Lasso remembered, so repeating one command switches
    // between two styles.
    if (selectionStyle != style) {
        previousStyle = selectionStyle;
        selectionStyle = style;
    } else if (previousStyle != style) {
        selectionStyle = previousStyle;
        previousStyle = style;
    } else {
        // Reached only when both fields already hold the chosen style. The two branches above
        // leave them different, so this covers fields set equal elsewhere; Area then goes to
        // Paint, and any other style to Area.
        selectionStyle = style == SelectionStyle::Area ? SelectionStyle::Paint : SelectionStyle::Area;
        previousStyle = style;
    }
}

void SceneSelectionManager::selectionChanged(bool recomputeFrame)
{
    if (selectionRefused())
        return;
    // The flag keeps a rebuild made during the synchronisation from starting another one.
    if (!syncingUvProxies)
        syncUvProxySelection();

    // the soft-selected vertices of the last pass lose their weight
    if (softSelectionOn && mode == SelectionMode::Vertex)
        for (int32_t i = 0; i < vertexList.count; ++i)
            if (vertexList[i]->weight != 1.0f)
                vertexList[i]->weight = 0.0f;

    // scene shapes; locked shapes lose their selection
    holdingShapeList.clear();
    {
        // Locked shapes must lose their flag before either form of shapeList is built, as both are
        // read from the flags.
        const Array<Shape*> spaceShapes = sceneRecord->objectManager->shapesInSpace(true, true);
        for (int32_t i = 0; i < spaceShapes.count; ++i)
            if (spaceShapes[i]->display & DisplayFlags::Locked)
                deselect(spaceShapes[i]);

        // shape list
        if (mode == SelectionMode::Object) {
            orderedRebuild(shapeList, spaceShapes);
            // the rebuilt list holds each shape once
            for (int32_t i = 0; i < shapeList.count; ++i)
                holdingShapeList.append(shapeList[i]);
        } else {
            // Here the list follows the order of the space, so the order in which shapes were
            // selected is lost on leaving object mode.
            shapeList.clear();
            for (int32_t i = 0; i < spaceShapes.count; ++i)
                if (selected(spaceShapes[i]))
                    shapeList.append(spaceShapes[i]);
        }
    }

    // component lists from the elements of the listed shapes
    const bool multi = mode == SelectionMode::Multi;
    // Shared by the rebuildKind calls below, so in multi mode a shape with both a selected edge
    // and a selected face enters holdingShapeList once.
    std::vector<bool> holding(size_t(shapeList.count), false); // by place in shapeList
    // The element type is deduced from the list; decltype does not evaluate list[0], so an empty
    // list is fine.
    auto rebuildKind = [&](auto& list, auto elementsOf) {
        using Element = typename std::remove_reference<decltype(*list[0])>::type;
        Array<Element*> candidates;
        for (int32_t s = 0; s < shapeList.count; ++s) {
            const Array<Element*>& elements = elementsOf(shapeList[s]);
            bool holds = false;
            for (int32_t i = 0; i < elements.count; ++i) {
                candidates.append(elements[i]);
                holds = holds || selected(elements[i]);
            }
            if (holds && !holding[size_t(s)]) {
                holding[size_t(s)] = true;
                holdingShapeList.append(shapeList[s]);
            }
        }
        // Candidates come only from the listed shapes, so elements of a shape that has left
        // shapeList leave their list too.
        orderedRebuild(list, candidates);
    };
    // The lambdas spell out a reference return type because a deduced one would return the whole
    // element array by value.
    if (mode == SelectionMode::Vertex || multi)
        rebuildKind(vertexList, [](Shape* s) -> const Array<Vertex*>& { return s->vertices; });
    if (mode == SelectionMode::Edge || multi)
        rebuildKind(edgeList, [](Shape* s) -> const Array<Edge*>& { return s->edges; });
    if (mode == SelectionMode::Face || multi)
        rebuildKind(faceList, [](Shape* s) -> const Array<Face*>& { return s->faces; });
    if (multi) {
        // Multi mode settles on one kind, edges before faces before vertices: two edges and one
        // face give Edge. With all three lists empty it stays Multi.
        if (edgeList.count > 0)
            mode = SelectionMode::Edge;
        else if (faceList.count > 0)
            mode = SelectionMode::Face;
        else if (vertexList.count > 0)
            mode = SelectionMode::Vertex;
    }

    // vertices derived from the selected edges, faces or shapes
    if (mode != SelectionMode::Vertex) {
        // Vertices selected in their own right lose their flag here. The derived ones that replace
        // them are listed without being flagged.
        for (int32_t i = 0; i < vertexList.count; ++i)
            deselect(vertexList[i]);
        vertexList.clear();
        if (mode == SelectionMode::Object) {
            for (int32_t s = 0; s < shapeList.count; ++s)
                for (int32_t i = 0; i < shapeList[s]->vertices.count; ++i)
                    vertexList.append(shapeList[s]->vertices[i]);
        }
        // If the mode is still Multi at this point, both element lists are empty, so this step and
        // the next add nothing.
        if (mode == SelectionMode::Face || mode == SelectionMode::Multi)
            for (int32_t i = 0; i < faceList.count; ++i)
                appendFaceVertices(faceList[i], vertexList);
        if (mode == SelectionMode::Edge || mode == SelectionMode::Multi) {
            for (int32_t i = 0; i < edgeList.count; ++i) {
                vertexList.append(edgeList[i]->start);
                vertexList.append(edgeList[i]->end);
            }
        }
    }

    // each vertex once, at its last occurrence, with full weight
    for (int32_t i = 0; i < vertexList.count; ++i)
        vertexList[i]->mark = 0;
    // Counts occurrences, which needs the separate reset pass first. For A, B, A the marks are 2
    // and 1: the first A is skipped and drops to 1, then B and the last A are kept, giving B, A.
    for (int32_t i = 0; i < vertexList.count; ++i)
        ++vertexList[i]->mark;
    {
        Array<Vertex*> kept;
        for (int32_t i = 0; i < vertexList.count; ++i) {
            Vertex* vertex = vertexList[i];
            if (vertex->mark > 1) {
                --vertex->mark;
                continue;
            }
            vertex->weight = 1.0f;
            kept.append(vertex);
        }
        vertexList = kept;
    }

    // During the synchronisation only the flags, lists, weights and mode are brought up to date;
    // the TransformSet, the tools and the window flags are left alone.
    if (syncingUvProxies)
        return;

    // Saved because mode may return to Multi just below. When the last edge is deselected after
    // multi mode was chosen, the next pick may be of any kind again, while the TransformSet is
    // still rebuilt as an edge selection, now empty.
    const int32_t resolved = mode;
    SceneToolManager& toolManager = *sceneRecord->toolManager;
    const Array<Tool*>& tools = toolManager.activeTools;
    if (vertexList.count == 0 && mode != SelectionMode::Multi && multiModeChosen)
        mode = SelectionMode::Multi;

    // the TransformSet follows the selection
    TransformSet& set = *toolManager.transformSet;
    switch (resolved) {
    case SelectionMode::Edge: set.buildFromEdges(edgeList, vertexList, holdingShapeList, recomputeFrame); break;
    case SelectionMode::Face: set.buildFromFaces(faceList, vertexList, holdingShapeList, recomputeFrame); break;
    case SelectionMode::Object: fillObjectSet(set, vertexList, shapeList, recomputeFrame); break;
    default: set.buildFromVertices(vertexList, holdingShapeList, recomputeFrame); break;
    }
    SceneApplicationManager& application = *sceneRecord->applicationManager;
    // The tools are told once the TransformSet is rebuilt, so a tool that reads it sees the new
    // selection. The soft pass must come later still, because it appends weighted vertices to the
    // finished vertexList and set, then tells the tools again.
    for (int32_t i = 0; i < tools.count; ++i)
        tools[i]->selectionChanged();
    application.numericWindowsDirty = true;
    // whole objects never get soft weights
    if (softSelectionOn && resolved != SelectionMode::Object)
        softSelectionPass();
    application.infoWindowsDirty = true;
}

void SceneSelectionManager::selectAll()
{
    if (selectionRefused())
        return;
    if (mode == SelectionMode::Object) {
        const Array<Shape*> shapes = sceneRecord->objectManager->shapesInSpace(false, false);
        for (int32_t i = 0; i < shapes.count; ++i)
            select(shapes[i]);
    } else {
        // Only the edited shapes take part, and select passes over elements marked NotSelectable,
        // so the result can be less than the whole mesh.
        for (int32_t s = 0; s < shapeList.count; ++s) {
            Shape* shape = shapeList[s];
            if (mode == SelectionMode::Face)
                for (int32_t i = 0; i < shape->faces.count; ++i)
                    select(shape->faces[i]);
            else if (mode == SelectionMode::Edge)
                for (int32_t i = 0; i < shape->edges.count; ++i)
                    select(shape->edges[i]);
            else if (mode == SelectionMode::Vertex)
                for (int32_t i = 0; i < shape->vertices.count; ++i)
                    select(shape->vertices[i]);
        }
    }
    selectionChanged(true);
    needsRedrawFlag = true;
}

// The parameter hides the member of the same name, so mode in this method is a shade mode, not the
// selection mode. The selection is only read, which is why the guard is not consulted.
void SceneSelectionManager::shadeUnselectedShapes(int mode)
{
    const Array<Shape*> shapes = sceneRecord->objectManager->shapesInSpace(false, false);
    for (int32_t i = 0; i < shapes.count; ++i)
        if (!selected(shapes[i]))
            shapes[i]->setShadeMode(mode);
    needsRedrawFlag = true;
    needsUpdateFlag = true;
}

void SceneSelectionManager::ghostUnselectedShapes() { shadeUnselectedShapes(ShadeMode::Ghosted); }
