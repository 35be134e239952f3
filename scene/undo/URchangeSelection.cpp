#include "scene/undo/URchangeSelection.h"

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/Scene.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "shapes/Shape.h"

namespace {

template <class T>
void appendAll(Array<Geometry*>& out, const Array<T*>& list)
{
    for (int32_t i = 0; i < list.count; ++i)
        out.append(list[i]);
}

bool inUse(const Geometry* g) { return (g->flags & ElementFlags::InUse) != 0; }

void selectUnlessBarred(Geometry* g)
{
    if ((g->flags & ElementFlags::NotSelectable) == 0)
        g->flags = uint16_t(g->flags | ElementFlags::Selected);
}

template <class T>
void stamp(const Array<T*>& elements, int32_t value)
{
    for (int32_t i = 0; i < elements.count; ++i)
        elements[i]->mark = value;
}

// The recorded component still belongs to a stamped shape.
bool carriesStamp(Geometry* g, int32_t recordedMode, int32_t value)
{
    switch (recordedMode) {
    case SelectionMode::Vertex: return static_cast<Vertex*>(g)->mark == value;
    case SelectionMode::Edge: return static_cast<Edge*>(g)->mark == value;
    case SelectionMode::Face: return static_cast<Face*>(g)->mark == value;
    default: return false;
    }
}

} // namespace

URchangeSelection::URchangeSelection(SceneSelectionManager* selection) : mode(selection->mode), manager(selection)
{
    record(selection->holdingShapeList);
}

void URchangeSelection::record(const Array<Shape*>& shapes)
{
    items.clear();
    appendAll(items, shapes);
    shapeCount = shapes.count;
    mode = manager->mode;
    switch (mode) {
    case SelectionMode::Vertex: appendAll(items, manager->vertexList); break;
    case SelectionMode::Edge: appendAll(items, manager->edgeList); break;
    case SelectionMode::Face: appendAll(items, manager->faceList); break;
    default: break;
    }
}

bool URchangeSelection::exchange()
{
    SceneSelectionManager& selection = *manager;
    if (selection.selectionRefused())
        return false;

    // the shapes still in the scene, compared by address before any is read
    const Array<Shape*>& sceneShapes = selection.sceneRecord->objectManager->allShapes;
    Array<Shape*> shapes;
    for (int32_t i = 0; i < shapeCount; ++i) {
        Shape* shape = static_cast<Shape*>(items[i]);
        for (int32_t s = 0; s < sceneShapes.count; ++s) {
            if (sceneShapes[s] == shape) {
                shapes.append(shape);
                break;
            }
        }
    }

    const Array<Geometry*> recorded = items;
    const int32_t recordedShapes = shapeCount;
    const int32_t recordedMode = mode;
    record(selection.shapeList);

    selection.clearSelection();
    selection.setSelectionMode(recordedMode);

    // the elements of the recorded shapes carry a fresh stamp; a recorded
    // component without it went back to its pool or to another shape
    int32_t value = 0;
    if (shapes.count > 0)
        value = shapes[0]->takeVisitStamps(1);
    for (int32_t s = 0; s < shapes.count; ++s) {
        stamp(shapes[s]->vertices, value);
        stamp(shapes[s]->edges, value);
        stamp(shapes[s]->faces, value);
        selectUnlessBarred(shapes[s]);
    }
    // the rebuild keeps the listed shapes first and in order: the recorded
    // selection order comes back, not the scene's
    if (recordedMode == SelectionMode::Object)
        selection.shapeList = shapes;
    if (shapes.count > 0) {
        for (int32_t i = recordedShapes; i < recorded.count; ++i) {
            Geometry* g = recorded[i];
            if (inUse(g) && carriesStamp(g, recordedMode, value))
                selectUnlessBarred(g);
        }
    }
    selection.selectionChanged(true);
    return true;
}
