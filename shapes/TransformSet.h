#pragma once

#include <cstdint>

#include "core/Array.h"
#include "mesh/Geometry.h"
#include "mesh/Vertex.h"

class Edge;
class Face;
class InnerShape;
class MirrorPlane;
class Shape;

// State of the command "Enable Manip Repositioning Toggle" (comID 121): while
// it is off, computePivot leaves the pivot where the user put it. On at start.
extern bool manipRepositioningEnabled;
// State of "Manipulator Edit Mode Toggle" (comID 22): while it is on, the
// moves place the manipulator only and updateDependents does nothing. Off.
extern bool manipulatorEditMode;
// State of "Live UV Unwrapping Toggle" (comID 262). Off at start.
extern bool liveUVUnwrapping;
// "Tolerance" of the "Instance Mirror" options (comID 124): how far from a
// mirrored instance's plane a border vertex may start and still be kept on it.
extern float instanceMirrorTolerance;

// How computeAxes orients the frame after a selection change.
namespace AxisMode {
enum : int32_t { Standard = 0, World = 1, Object = 2, Normal = 3, Off = 4 };
}

// Everything one transformation moves: the vertices with their start
// positions and move directions, the selection they came from, the shapes to
// refresh afterwards, and a frame (pivot and three unit axes held in the
// positions of four pooled vertices) that the manipulators draw and drag.
// Lists of pointers do not own what they point to; the frame vertices belong
// to the set.
class TransformSet
{
public:
    Array<Vertex*> vertices;          // what every move moves
    Array<Vertex*> selectedVertices;  // selection order (vertex mode)
    Array<Vertex*> auxiliaryVertices; // also in vertices, but no mesh vertices
    Array<Shape*> affectedShapes;
    Array<Vertex*> displacedVertices; // displacement turns and scales with the set
    Array<Edge*> selectedEdges;
    Array<Face*> selectedFaces;
    Array<Shape*> selectedObjects;    // non-empty: whole objects move
    Array<Vertex*> directionVertices; // positions that are directions
    MirrorPlane* reflectionPlane = nullptr;
    Array<Point3D> startPositions;
    Array<Point3D> startDisplacements;
    Array<Point3D> directions;
    Array<Point3D> secondDirections;       // for negative amounts, when in use
    Array<Vertex*> startDirectionVertices; // owned copies (position and normal)
    Array<Face*> newFaces;                 // their texture coordinates follow every move
    // The name the editing operations use for newFaces.
    Array<Face*>& texCoordFaces = newFaces;
    // The same faces shape by shape, so that each affected shape maps its own
    // faces again; newFaces holds all of them, shape after shape.
    struct ShapeFaces {
        InnerShape* shape = nullptr;
        Array<Face*> faces;
    };
    Array<ShapeFaces> texCoordFacesByShape;
    float amount = 0.0f;
    bool hasSecondDirections = false;
    int32_t axisMode = AxisMode::Standard;
    Vertex* axisX = nullptr;
    Vertex* axisY = nullptr;
    Vertex* axisZ = nullptr;
    Vertex* pivot = nullptr;
    Point3D startPivot;
    Point3D startAxisX;
    Point3D startAxisY;
    Point3D startAxisZ;

    // World axes, pivot at the origin.
    TransformSet();
    // The frame's axes x, y, z and its pivot from the given positions.
    TransformSet(const Point3D& x, const Point3D& y, const Point3D& z, const Point3D& pivotPosition);
    TransformSet(const TransformSet&) = delete;
    TransformSet& operator=(const TransformSet&) = delete;
    // Releases the frame vertices and the start copies.
    ~TransformSet();

    // --- Filling
    void addShape(Shape* shape);
    void addShapes(const Array<Shape*>& shapes);
    void addVertices(const Array<Vertex*>& list);
    void addVertex(Vertex* vertex);
    // Pads (with zero vectors) or cuts the directions to the vertex count,
    // then appends the vertex and its direction at the same index.
    void addVertexDirection(Vertex* vertex, const Point3D& direction);
    // Replaces the shape's list of faces whose texture coordinates follow
    // every move (newFaces is gathered again from all shapes' lists).
    void setTexCoordFaces(InnerShape* shape, const Array<Face*>& faces);
    // The shape's list; null when it has none.
    const Array<Face*>* texCoordFacesOf(const InnerShape* shape) const;
    void buildFromVertices(const Array<Vertex*>& list, const Array<Shape*>& shapes, bool recomputeFrame);
    void buildFromEdges(const Array<Edge*>& edges, const Array<Vertex*>& list, const Array<Shape*>& shapes,
                        bool recomputeFrame);
    void buildFromFaces(const Array<Face*>& faces, const Array<Vertex*>& list, const Array<Shape*>& shapes,
                        bool recomputeFrame);

    // --- Emptying
    // Empties every list; the frame and the axis mode stay, and the start
    // frame becomes the current frame.
    void clear();
    // Empties the vertices, start positions and directions only.
    void clearVertices();

    // Prepares the partial recompute after a move: whole objects, or the faces
    // around the moved vertices of every affected shape. Under a MarkingHold
    // it only notes that the marking is owed.
    void markChangedFaces();

    // Defers markChangedFaces while it lives, for a command that builds the
    // set several times before anything moves: the calls made meanwhile
    // become one, made when the outermost hold ends, from the set as it
    // stands then.
    class MarkingHold
    {
    public:
        explicit MarkingHold(TransformSet& set) : set(set) { ++set.markingHolds; }
        ~MarkingHold();
        MarkingHold(const MarkingHold&) = delete;
        MarkingHold& operator=(const MarkingHold&) = delete;

    private:
        TransformSet& set;
    };

    // --- Moves (TransformSetMoves.cpp). Every move is absolute from the start
    // state (taken first when the vertex list changed since the last one), and
    // each vertex follows it by its soft-selection weight; then
    // updateDependents.
    // Takes the start positions, displacements, direction vertices and frame.
    void storeStartState();
    // Each vertex along its direction (second directions for a negative
    // amount when in use) by amount x weight; a set without directions stays.
    void moveAlongDirections(float amount);
    // The pivot to target, each vertex by weight x (target - start pivot).
    void moveTo(const Point3D& target);
    // The pivot to start pivot + offset, each vertex by weight x offset.
    void translate(const Point3D& offset);
    // Turns by angle degrees about the axis through centre (clockwise seen
    // from the axis tip); the frame and direction vertices turn by the whole
    // angle, displacements too. restart takes the start state first.
    void rotate(const Point3D& centre, const Point3D& axis, bool restart, float angle);
    // Scales about centre along the axis, or across it; instances among the
    // selected objects scale too.
    void scale(const Point3D& centre, const Point3D& axis, bool across, float factor);
    // After a move: mirror partners, mirrored-instance seams, texture
    // coordinates of new faces, the shapes' normals and levels, UV proxies.
    void updateDependents();

    // --- Frame
    // Centre of the fully selected vertices, or of the selected objects'
    // origins; nothing while repositioning is off or the set is empty.
    void computePivot();
    void computeAxes();
    // The axes of the single affected shape or selected object, else world.
    void useObjectAxes();
    // The normal of the selection; (0, 1, 0) for an empty set.
    Point3D averageNormal() const;
    // Y along the normal, Z along a reference direction laid into its plane,
    // X = Y x Z. Never leaves a zero axis: a reference direction of zero
    // length or opposite to the normal falls back to the world axis least
    // aligned with the normal, and a zero normal counts as (0, 1, 0).
    void axesFromNormal(const Point3D& normal);

    // --- Measurements
    // Size of the set along a direction; auxiliary vertices do not count.
    float extentAlong(const Point3D& direction);
    // Length of the chain of selected objects, faces, edges or vertices.
    float chainLength() const;
    // Angle in degrees at the corner of two edges or three vertices, or
    // between two selected faces; 0 when there is none.
    float cornerAngle() const;

private:
    int32_t markingHolds = 0;
    bool markingOwed = false;

    void initFrame(const Point3D& x, const Point3D& y, const Point3D& z, const Point3D& pivotPosition);
    void setWorldAxes();
    void takeStartFrame();
    void clearStartDirectionVertices();
};
