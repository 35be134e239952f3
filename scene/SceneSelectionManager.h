#pragma once

#include <cstdint>

#include "core/Array.h"
#include "mesh/Geometry.h"
#include "scene/SceneManager.h"

class Edge;
class Face;
class Shape;
class Vertex;

// The selection mode of the whole program.
namespace SelectionMode {
enum : int32_t { Vertex = 0, Edge = 1, Face = 2, Multi = 3, Object = 4 };
}

// How a selection drag selects.
namespace SelectionStyle {
enum : int32_t { Area = 0, Paint = 1, Lasso = 2 };
}

// The selection of one space, stored by SceneObjectManager::setSpace when the
// space is left and restored when it is entered again.
struct SpaceSelection {
    int32_t space = 0;
    Array<Vertex*> vertices;
    Array<Edge*> edges;
    Array<Face*> faces;
    Array<Shape*> shapes;
    Array<Shape*> holdingShapes;
    int32_t mode = SelectionMode::Object;
    Point3D pivot;
    Point3D axisX;
    Point3D axisY;
    Point3D axisZ;
};

// The selection of the current space. The selection itself is the Selected
// flag of each element and shape; the lists mirror the flags and are rebuilt
// from them by selectionChanged.
//
// So far only what the scene model needs: the lists, the mode and style,
// clearing, selecting all and the rebuild. Picking, hovering and soft
// selection come with the selection subsystem.
class SceneSelectionManager : public SceneManager
{
public:
    Scene* sceneRecord;
    // Object mode: the selected shapes; component modes: the shapes whose
    // components are edited.
    Array<Shape*> shapeList;
    Array<Shape*> holdingShapeList; // the shapes holding the selection
    Array<Face*> faceList;
    Array<Edge*> edgeList;
    // The selected vertices, or those derived from the selected edges,
    // faces or shapes.
    Array<Vertex*> vertexList;
    int32_t mode = SelectionMode::Object;
    int32_t selectionStyle = SelectionStyle::Paint;
    int32_t previousStyle = SelectionStyle::Area;
    bool multiModeChosen = false;         // the user chose multi mode
    Array<SpaceSelection*> spaceSelections; // owned, one per space left

    explicit SceneSelectionManager(Scene* scene);
    ~SceneSelectionManager() override;

    // Sets the multi flag; when an active tool allows it and the mode
    // differs, switches, clears the component selection, selects every shape
    // of the space when none is selected (object mode with no shape) and
    // rebuilds. Returns the mode in force afterwards.
    int32_t setSelectionMode(int32_t newMode);
    // Deselects everything (in object mode also the shapes), rebuilds and
    // asks for a redraw.
    void clearSelection();
    // Deselects the listed faces, edges and vertices and empties their
    // lists; outside object mode also the holding shapes.
    void clearComponentSelection();
    // Rebuilds the lists from the element flags of the shapes of the current
    // space, deselects locked shapes and refills the tool manager's
    // TransformSet (its pivot and axes too when recomputeFrame).
    void selectionChanged(bool recomputeFrame);
    // Object mode: every visible shape of the space; component modes: every
    // component of the mode's kind on the selected shapes. Then the rebuild.
    void selectAll();
    // The model shapes holding the selection; in UV space the sources of
    // the selected proxies.
    void selectedModelShapes(Array<Shape*>& shapes) const;
    // The selected faces in model space; in UV space the source faces of the
    // selected proxy faces.
    void selectedModelFaces(Array<Face*>& faces) const;
    // Carries the selection between model shapes and their UV proxies.
    void syncUvProxySelection();
};
