#pragma once

#include <cstdint>

#include "core/Array.h"
#include "mesh/Geometry.h"
#include "shapes/FalloffCurve.h"
#include "scene/SceneManager.h"

class Edge;
class Face;
class Material;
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
// from them by selectionChanged. Every operation that changes the selection
// obeys the selection guard: nothing changes in manipulator edit mode or
// while an active tool refuses selection changes.
//
// Pointer picking, soft selection and the UV-space synchronisation fill the
// hover, drag and soft fields; their operations come with their own code.
class SceneSelectionManager : public SceneManager
{
public:
    Scene* sceneRecord;
    // Object mode: the selected shapes, in selection order; component modes:
    // the shapes whose components are edited, in the space's order.
    Array<Shape*> shapeList;
    Array<Shape*> holdingShapeList; // the shapes holding the selection
    Array<Face*> faceList;          // in selection order
    Array<Edge*> edgeList;          // in selection order
    // The selected vertices in selection order, or those derived from the
    // selected edges, faces or shapes (each once).
    Array<Vertex*> vertexList;
    // The element under the pointer (at most one of the three) and its shape.
    Shape* hoverShape = nullptr;
    Face* hoverFace = nullptr;
    Edge* hoverEdge = nullptr;
    Vertex* hoverVertex = nullptr;
    // The element that the last single pick found unselected.
    Geometry* pendingClickElement = nullptr;
    Geometry* lastHoverElement = nullptr;
    FalloffCurve falloffCurve; // soft selection
    int32_t mode = SelectionMode::Object;
    // What the current press and drag do: none 0, add 2, remove 3, toggle 4.
    int32_t dragOperation = 0;
    int32_t selectionStyle = SelectionStyle::Paint; // bound to "Selection Style"
    int32_t previousStyle = SelectionStyle::Area;
    bool tweakSelected = false;   // Tweak selected the element under the pointer
    bool multiModeChosen = false; // the user chose multi mode
    bool softSelectionOn = false; // mirrors "Enabled" of "Soft Selection"
    // Pointer positions of the current press and drag, device pixels from
    // the bottom left.
    int32_t pointerX = 0, pointerY = 0;
    int32_t pressX = 0, pressY = 0;
    int32_t releaseX = 0, releaseY = 0;
    Array<SpaceSelection*> spaceSelections; // owned, one per space left
    Array<Geometry*> lastPick;              // the result of the last pick
    Array<int32_t> lassoPoints;             // x, y pairs in window pixels
    bool selectThru = false;                // the mouse selection picks through the geometry
    bool syncingUvProxies = false;          // set while syncUvProxySelection runs

    explicit SceneSelectionManager(Scene* scene);
    // Frees the lists and the stored selections of the spaces.
    ~SceneSelectionManager() override;

    // Switches soft selection off, in the option group too.
    void startUp() override;

    // Sets the multi flag; when an active tool allows mode changes and the
    // mode differs, switches and, unless the selection guard refuses,
    // clears the component selection, makes every shape of the space
    // editable when none is listed (object mode without a selection) and
    // rebuilds; a space without shapes ends in object mode. Then the
    // display update and a redraw. Returns the mode in force afterwards.
    int32_t setSelectionMode(int32_t newMode);
    // Deselects everything (in object mode the shapes too), rebuilds and asks
    // for a redraw; changes nothing when the selection guard refuses.
    void clearSelection();
    // Deselects the listed faces, edges and vertices and empties their
    // lists; outside object mode also the holding shapes. No rebuild.
    void clearComponentSelection();
    // The listed elements and shapes become the selection of the mode (in
    // multi mode the mode follows the first kind listed: a vertex, else any
    // edge, else a face first). The caller asks for the redraw.
    void setSelection(const Array<Geometry*>& list);
    // Each listed element or shape changes its selected state once, however
    // often it is listed.
    void toggleSelection(const Array<Geometry*>& list);
    // The style commands (area, paint, lasso): a new style remembers the old
    // one; the same command again returns to it.
    void chooseSelectionStyle(int32_t style);
    // Turns the flags into the lists (keeping the order of selection),
    // resolves multi mode, derives the vertices to move, rebuilds the tool
    // manager's TransformSet (its pivot and axes too when recomputeFrame) and
    // tells the active tools. A refused call changes nothing.
    void selectionChanged(bool recomputeFrame);
    // Object mode: every visible shape of the space; component modes: every
    // component of the mode's kind on the selected shapes. Then the rebuild.
    void selectAll();
    // Sets the inner control points of falloffCurve from "Falloff" of the
    // "Soft Selection" group (0 straight, 1 an even ease, up to 2 and beyond
    // a steeper one; below 0 straight) and resamples its table.
    void updateFalloffCurve();

    // --- Whole-selection commands (SceneSelectionCommands.cpp). Each
    // returns false and changes nothing when the selection guard refuses.

    // Converts the selection to vertices (0), edges (1) or faces (2) and
    // switches to that mode: a face when its whole outer contour was
    // selected, an edge when both ends were (from faces: every side, holes
    // too), a vertex when it was touched. Nothing happens for the current mode.
    bool convertSelection(int32_t targetMode);
    // Adds every connected piece that the selection touches, in the mode's
    // kind. Without a selection shows "Nothing is selected" and returns false.
    bool expandSelection();
    // Turns the shape's symmetry on and pairs its mirror elements across the
    // plane of the seam edge, or, without one, across the plane through the
    // axis origin normal to the local axis chosen in "Symmetry".
    void calculateSymmetry(Shape* shape, Edge* seamEdge);
    // Replaces the selection by the faces, vertices or edges whose side,
    // edge or face count compares true with the number of "Select Special
    // Options", in the selected shapes or else every visible unlocked shape,
    // and switches to their mode; hidden matches switch the mode but stay
    // unselected. False, with only the lists rebuilt, when nothing matches.
    bool selectSpecialGeometry();
    // Breadth-first search over faces across shared edges, one front at a
    // time, from the faces of front. Marks: -1 not reached, -2 the target,
    // -5 never entered; a reached face holds the index of its corner whose
    // edge it was entered through. Ends when the target is reached or a
    // front reaches nothing. The caller sets the marks first.
    void expandShortestPathFront(const Array<Face*>& front);

    // --- Loops and rings (SceneSelectionLoops.cpp). The selection queries
    // give the edges and faces, so the element under the pointer answers for
    // an empty selection; elements are only added.

    // One edge: its whole loop; two or more: per shape the stretch between
    // its last two edges, else the whole loops. One face: expandSelection;
    // two or more: the shortest quad strip between the last two, else the
    // face loops. Neither: a status message.
    void selectLoop();
    // With faces, selectLoop. One edge: its whole ring; two or more: per
    // shape the shortest ring stretch between the last two, else the rings.
    void selectRing();

    // --- Queries: what commands and tools act on. Each returns a new array
    // and changes no flag, list or hover field. When nothing of a kind is
    // selected, the element under the pointer answers for it.

    // The hovered vertex, edge or face that stands in for an empty
    // selection of its kind in the current mode; null when none does.
    Geometry* hoverFallback() const;
    // Face and multi mode: the hovered face or faceList; else empty.
    Array<Face*> selectedFaces() const;
    // Edge and multi mode: the hovered edge or edgeList; else empty.
    Array<Edge*> selectedEdges() const;
    // A hovered vertex; with includeDerived the ends of a hovered edge or the
    // outer corners of a hovered face. Without a hover: vertexList in vertex
    // mode or with includeDerived, else empty.
    Array<Vertex*> selectedVertices(bool includeDerived) const;
    // The plain shape under a hovered element, else holdingShapeList.
    Array<Shape*> selectedShapes() const;
    // Every material on the faces of shapeList, once, in order of first use.
    Array<Material*> materialsOfSelectedShapes() const;

    // --- Model and UV space: the selection carried between model shapes
    // and their UV proxies, and read in either space. The collectors leave
    // the selection unchanged.

    // Keeps the selection of the other space in step with this one.
    void syncUvProxySelection();
    // The hovered element as a UV-space element and its proxy (in model
    // space the first proxy element standing for the hovered one); null
    // when there is none.
    void hoveredUvElement(Geometry*& element, Shape*& shape) const;
    // The faces of shapeList carrying one of the materials become the
    // selection.
    void selectFacesByMaterial(const Array<Material*>& materials);
    void selectedUvFaces(Array<Face*>& faces) const;
    void selectedModelFaces(Array<Face*>& faces) const;
    void selectedUvEdges(Array<Edge*>& edges) const;
    void selectedUvVertices(Array<Vertex*>& vertices) const;
    void selectedUvObjects(Array<Shape*>& shapes) const;
    void selectedUvShapes(Array<Shape*>& shapes) const;
    // Empty outside object mode.
    void selectedUvObjectsInObjectMode(Array<Shape*>& shapes) const;
    // The model shapes holding the selection (in UV space the sources of the
    // holding proxies); useHover lets the hovered shape stand in for none.
    void selectedModelShapes(Array<Shape*>& shapes, bool useHover) const;
    // Every visible, unlocked shape of the space that is not selected takes
    // the shade mode (no recompute); asks for a redraw and update even when
    // there is no such shape.
    void shadeUnselectedShapes(int mode);
    // shadeUnselectedShapes with the ghosted mode.
    void ghostUnselectedShapes();

    // --- Pointer selection (SceneSelectionPointer.cpp)
    // Clicks select through the mouse-bound select commands, run after the
    // press; the drags and the release continue their dragOperation.
    // Records the press point unless handled so far or refused; never
    // handles the press itself.
    bool mousePress(int x, int y, int button, int modifiers, int comID, bool handledSoFar) override;
    // Continues the drag by the selection style: area moves the corner,
    // paint adds or removes what the pointer sweeps, lasso adds a point.
    // False when refused, and in paint style without a drag operation.
    bool mouseDrag(int x, int y) override;
    // Finds the element under the pointer in the display's SelectionBuffer
    // (none in object mode); asks for a redraw when it changes. Always false.
    bool mouseHover(int x, int y) override;
    // Ends a Tweak and applies an area or lasso drag. Always false.
    bool mouseRelease(int x, int y) override;
    // The rectangle or lasso outline of a drag.
    void drawOverlay() override;
    // The hover highlight and the soft-selection weights.
    void draw3D() override;
    // The elements at a point (x1 = x0, y1 = y0) or in a rectangle as
    // element and shape pairs (elements only through the geometry); a
    // single pick sets pendingClickElement. Copies the list to lastPick and
    // clears the hover. Adds nothing when the selection guard refuses.
    void pickElements(int x0, int y0, int x1, int y1, bool thru, Array<Geometry*>& list);
    // Picks and selects; asks for a redraw.
    void addRegionToSelection(int x0, int y0, int x1, int y1, bool thru);
    // Picks and deselects; the edited shapes keep their flag. Asks for a
    // redraw.
    void removeRegionFromSelection(int x0, int y0, int x1, int y1, bool thru);
    // The click of a select command: type 1 replace, 2 add, 3 remove,
    // 4 toggle; sets selectThru and the dragOperation that the drag continues.
    void clickSelect(int x, int y, int type, bool thru);
    // The Tweak command: with no vertex selected selects the element under
    // the pointer for this drag (the release clears it) and hides the
    // manipulators; the active tools keep to the screen.
    void tweakSelect(int x, int y);
    // The add and subtract commands (2 add, 3 remove) at a point.
    void regionCommand(int x, int y, int operation, bool thru);
    // The drag's rectangle (pressX, pressY to releaseX, releaseY) or lasso
    // (lassoPoints) at release: collects what it covers (with "Only Select
    // Fully Enclosed" or as a lasso, what lies wholly inside) and applies
    // operation 2 add, 3 remove or 4 toggle; asks for an update.
    void selectInArea(int operation, bool lasso);

    // True when manipulator edit mode is on or an active tool refuses.
    bool selectionRefused() const;

private:
    // Weights every vertex within "Radius" of the listed vertices by the
    // falloff of its straight or along-surface distance, appends the
    // weighted ones to vertexList and to the TransformSet and tells the
    // tools again (SceneSelectionSoft.cpp).
    void softSelectionPass();
};

// The point halfway between the edge's two vertices.
Point3D edgeMidpoint(const Edge* edge);
