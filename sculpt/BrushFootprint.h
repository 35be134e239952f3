#pragma once

#include <cstdint>
#include <unordered_map>

#include "core/Array.h"
#include "mesh/Geometry.h"

class BrushSettings;
class DisplacementFunction;
class Face;
class InnerShape;
class SceneDisplayManager;
class Shape;
class Vertex;
class Viewport;

// Where a sculpt brush stands in a drag step and what it reaches: the face
// under the pointer (read from the picking buffer, where the sculpted
// shapes' displayed levels are drawn face by face), the brush centre, normal
// and frame on it, and the vertices reached by a flood over faces that share
// an edge, each with its brush weight. Along the stroke it records every
// vertex and face at its first touch with the value to restore on undo.
//
// Visits are marks of faces and vertices: faceStamp and vertexStamp, taken
// from the mesh walks' shared counter (takeVisitStamps), mark what this step
// handled. Other walks mark the same elements during a stroke, so whether an
// element was touched earlier in the stroke is read from the stroke lists: a
// stroke vertex's key holds its index there, and strokeFaceIndex maps each
// stroke face to its index.
class BrushFootprint
{
public:
    // --- Read by the footprint, set by the tool
    Array<Shape*> sculptShapes;
    SceneDisplayManager* display = nullptr; // the picking buffer's owner; null: currentScene's
    Viewport* lastViewport = nullptr;       // of the last picking render
    bool pickBufferDirty = true;
    int32_t pickMargin = 15;
    InnerShape* currentMesh = nullptr; // displayed-level mesh under the brush
    BrushSettings* brush = nullptr;    // the current brush
    DisplacementFunction* currentFunction = nullptr;
    float stepRadius = 1.0f;
    float radiusPressure = 1.0f;
    float strengthPressure = 1.0f;
    int32_t faceStamp = 0;
    int32_t vertexStamp = 0;

    // --- Filled by gatherVertices
    Point3D brushCentre;
    Point3D brushNormal;
    double brushFrame[16]; // world to brush coordinates, column-major
    Array<Face*> faceQueue;
    Array<Vertex*> brushVertices;
    Array<float> brushWeights;
    Array<Vertex*> partnerVertices;
    Array<float> partnerWeights;
    Array<Face*> changedFaces;
    Array<Vertex*> strokeVertices;
    Array<Face*> strokeFaces;
    Array<Point3D> strokeFaceNormals;
    std::unordered_map<const Face*, int32_t> strokeFaceIndex;
    Array<Point3D> strokeStartValues;
    Array<Point3D> strokeStartPositions;

    BrushFootprint();
    virtual ~BrushFootprint() = default;

    // Empty stroke lists for a new stroke.
    void beginStrokeStamps();
    void clearStrokeLists();
    // Whether the vertex is in the stroke lists.
    bool touchedInStroke(const Vertex* v) const;
    // The two stamps of a new drag step.
    void beginStepStamps();

    // Draws the displayed-level faces of the sculpted shapes into the
    // picking buffer of the active viewport; then the buffer is clean.
    void refreshPickBuffer();
    // The face under (x, y), or the first within pickMargin pixels, with its
    // mesh; both outputs untouched when none is found.
    void pickFace(int x, int y, Face*& face, InnerShape*& mesh);
    // Places the brush on the face at pixel (x, y) of the view and gathers
    // the step's vertices, weights, partners and changed faces; nothing
    // without a currentMesh, a brush or an operation.
    void gatherVertices(Face* face, int x, int y, Viewport* view);

private:
    void recordFirstTouch(Vertex* v);
    void recordFirstTouch(Face* f);
    // The vertex's distance from the brush centre over the radius pressure.
    float distanceOf(const Vertex* v) const;
    // The brush weight at a vertex d (its distanceOf) from the centre.
    float weightAt(const Vertex* v, float d, float strengthFactor);
};
