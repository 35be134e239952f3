#pragma once

#include <cstdint>
#include <functional>

#include "core/Array.h"
#include "mesh/InnerShape.h"
#include "mesh/MirrorPlane.h"
#include "shapes/SubdivisionLevels.h"

class ShapeInstance;
class TransformSet;

// Live values of the "Subdivision Settings" options (comID 214); the option
// table binds its items to these variables.
extern int32_t maxSubdivisionLevel;           // "Max Subdivision Level", 10, minimum 1
extern bool propagateDisplacementToBase;      // "Propagate Displacement to Base", off
extern bool propagateDisplacementToLower;     // "Propagate Displacement to Lower Subdivisions", on
extern int32_t smoothShadeAtSubdivisionLevel; // "Smooth Shade At SubD Level (0 to disable)", 1

// What Shape::shapeKind and its subclasses answer.
namespace ShapeKind {
enum : int { Shape = 1, Instance = 2, Light = 3, TextureProxy = 4 };
}

// The scene object: an editable base mesh (level 0, this InnerShape) with the
// Catmull-Clark levels built from it, an optional mirrored instance and the
// state that drawing needs. Only the base is ever edited: every editing
// operation of a Shape is the InnerShape operation followed by a refresh that
// brings the levels back in step. Shapes come from ObjectPool<Shape> and go
// back through release; primitives are Shapes built in the same pool.
class Shape : public InnerShape
{
public:
    SubdivisionLevels subdivision;
    ShapeInstance* mirroredInstance = nullptr;
    int32_t mirrorType = 0; // 0 X, 1 Y, 2 Z, 3 -X, 4 -Y, 5 -Z of the own frame
    MirrorPlane instancePlane;
    Array<Face*> changedFaces; // base faces around moved vertices
    bool coarseDraw = false;
    int32_t toggleLevel = 1;
    Array<float> fastPositions;
    Array<float> fastNormals;
    Array<int32_t> fastQuadIndices;

    // --- Construction, release, shade mode (Shape.cpp)
    // An empty shape at level 0 with only the base level record.
    Shape();
    // A deep copy of the source mesh at level 0 without levels.
    explicit Shape(const InnerShape& source);
    Shape(const Shape& source);
    Shape& operator=(const Shape&) = delete;
    ~Shape() override;

    // Empties the shape: revision + 2, every element back to its pool, the
    // levels torn down (base record included), the mirrored instance released.
    // Axis frame, planes, display word and toggleLevel stay.
    void clear();
    // clear, then back to ObjectPool<Shape> when the shape came from it.
    void release() override;

    // Numbers the base. The level meshes need no numbering: every step that
    // changes them (the level build, the partial rebuild) leaves them
    // numbered, so that an edit of the base never walks a whole level.
    void numberElements() override;
    int shapeKind() const override;
    bool isInnerShape() const override;

    // Stores the mode (previous mode kept), gives every level mesh the
    // effective mode and recomputes normals.
    void setShadeMode(int mode) override;
    // The mode, except that a flat shape shows smooth from the level the
    // smooth-shade option names (0 disables that).
    int effectiveShadeMode() const;

    // --- Edits: the InnerShape operation, then the refresh of the levels.
    // Deleting, appending, bridging, orientation (ShapeEdits.cpp).
    void deleteVertices(const Array<Vertex*>& list) override;
    void deleteEdges(const Array<Edge*>& list) override;
    void deleteFaces(const Array<Face*>& list) override;
    void appendPolygon(const Array<Vertex*>& vertices) override;
    void appendEdges(const Array<Vertex*>& vertices) override;
    bool bridgeFaces(Face* first, Face* second) override;
    bool bridgeEdges(const Array<Edge*>& edges) override;
    void unifyNormals() override;
    // Triangulates every face (InnerShape::triangulateAll), then refreshes.
    void triangulate();
    // Reversing more than half of the faces rebuilds every level; fewer take
    // the ordinary refresh. Both keep the displacement (reorientFaces).
    void reverseFaces(const Array<Face*>& faces) override;
    // Runs `turn`, an edit that only reverses faces, then brings the levels
    // up to date by the ordinary refresh (rebuildAll: a rebuild of every
    // level), every face keeping its displacement on the levels that remain
    // (a reversed face lists its level vertices in another order).
    void reorientFaces(const std::function<void()>& turn, bool rebuildAll = false);

    // Extrusions, break, shell, bevels and their move directions
    // (ShapeEditsExtrude.cpp).
    void extrudeEdges(const Array<Edge*>& edges, Array<Edge*>& newCapEdges, int unused) override;
    void extrudeFacesTogether(const Array<Face*>& faces, TransformSet* set) override;
    void extrudeFacesSeparately(const Array<Face*>& faces, TransformSet* set) override;
    void breakVertices(const Array<Vertex*>& vertices) override;
    bool shell(TransformSet* set) override;
    bool bevelEdges(const Array<Edge*>& edges, TransformSet* set) override;
    // What the mesh edit returned.
    bool bevelVertices(const Array<Vertex*>& vertices, TransformSet* set) override;
    // Records for each vertex of the listed elements of this shape the
    // direction that moves the listed faces around it one unit along their
    // normals (without faces: the vertex normal), and adds this shape to the
    // set; nothing is recorded without a set. Vertices that touch no listed
    // face get no direction when faces are listed.
    void computeOffsetDirections(const Array<Face*>& faces, const Array<Edge*>& edges, Vertex* const* vertexList,
                                 int32_t vertexCount, TransformSet* set);

    // Merge, weld and Boolean (ShapeEditsMerge.cpp).
    void mergeEdgesAndFaces(const Array<Edge*>& edges, const Array<Face*>& faces) override;
    // Welds the listed vertices (InnerShape::weldVertices), then refreshes
    // the levels and recomputes the normals.
    void mergeVertices(const Array<Vertex*>& vertices, float tolerance);
    // The Boolean command's shape step: the BooleanOperation of the first
    // listed shape (B) with the second (A) at their displayed levels, as a
    // new pooled shape with B's axis frame. Null, with message set to the
    // text to show, when not exactly two shapes are listed, when an edge of
    // either mesh has more than two faces, or when two closed meshes would
    // give a surface that is not closed. Adding the shape to the scene,
    // undo and selection belong to the command.
    static Shape* booleanOfShapes(const Array<Shape*>& selected, int operation, const char** message);

    // Splits, spin and cuts (ShapeEditsSplit.cpp).
    void splitFaceByLoop(const Array<Vertex*>& loop, Face* face) override;
    void sliceByQuad(Vertex* q0, Vertex* q1, Vertex* q2, Vertex* q3) override;
    void addPointsOnEdge(Edge* edge, const Array<Vertex*>& points) override;
    void splitEdgeRing(const Array<Face*>& faces, TransformSet* set, Array<Face*>* newFaces) override;
    bool spinEdge(Edge* edge, bool spinMirror) override;
    void cutEdges(const Array<Edge*>& edges, Array<Edge*>* newEdges, int sections) override;
    void cutVertices(const Array<Vertex*>& vertices) override;

    // Moves the meshes of the listed shapes into this one (instances as
    // copies at their world positions), then refreshes the levels
    // (ShapeEditsCombine.cpp).
    void combineShapes(const Array<Shape*>& shapes) override;

    // --- Recompute: normals on the base, normals and positions on the levels
    // up to the displayed one. shadeMode -1 is the effective mode (Shape.cpp).
    void recompute(bool normals, bool positions, int shadeMode) override;
    // The faces of changedFaces and their children (normals and positions).
    void recomputeChanged() override;
    void recomputeChanged(bool normals, bool positions, int shadeMode);
    // The listed base faces and their children; an empty list or one holding
    // as many faces as the base recomputes the whole shape, and so does a
    // listed face with holes divided afresh because its vertices moved (see
    // HoleCells::keepDivision), after the levels are built again.
    void recomputeForFaces(const Array<Face*>& faces, bool normals, bool positions, int shadeMode) override;
    // recomputeForFaces over collectFacesAround(seed, moved): the normals
    // (and with positions the level places) around faces whose corners moved
    // or whose topology changed; nothing when no face of this shape is near.
    void recomputeAroundFaces(const Array<Face*>& seed, bool positions = false,
                              const Array<Vertex*>& moved = Array<Vertex*>());
    // Whether the levels hold vertex points that follow wire edges: the base
    // had wire edges or lone vertices when level 1 was built (a base with
    // them is always built whole).
    bool levelsFollowWireEdges() const
    {
        return subdivision.levelCount() > 1 && subdivision.levels.data[1]->looseElements;
    }

    void buildVertexFaceLists() override;
    void freeVertexFaceLists() override;

    // --- Levels (Shape.cpp)
    // The mesh of the displayed level (the shape itself at level 0).
    virtual InnerShape* currentLevelMesh();
    // Appends every level mesh, base first; a cleared shape appends itself.
    void collectLevelMeshes(Array<InnerShape*>& list);
    // Appends the children of each listed base face on a level (the face
    // itself on level 0, or when it has no entry in the level's map).
    void childFacesOnLevel(const Array<Face*>& faces, Array<Face*>& out, int level);

    // Stepping between levels (ShapeEdits.cpp).
    // One level up (building it when needed), below "Max Subdivision Level".
    void subdivide();
    // One level down; the levels above stay as a cache.
    void unsubdivide();
    // Steps up or down to the level, stopping at "Max Subdivision Level".
    void setSubdivisionLevel(int level);
    // Whether a step down from the shown level carries its shape down to the
    // lower levels (some level is displaced and the options propagate).
    bool stepDownBakes();

    // --- Drawing: each forwards to shapeDrawing() (shapes/ShapeDrawing.h).
    // Each mode draw shows the displayed level in the shape's shade mode with
    // what the selection mode needs on top, then the mirrored instance; a
    // hidden shape draws nothing. On return lighting is on, blending, polygon
    // offset fill and stipple are off, and the depth function is GL_LEQUAL.
    virtual void drawVertexMode();
    virtual void drawEdgeMode();
    virtual void drawFaceMode();
    virtual void drawFaceCentresMode();
    virtual void drawObjectMode();
    virtual void drawMultiMode();
    // Base edges of a selected shape in edge mode, coloured by class.
    virtual void drawEdgeLines();
    // The children of the base edges on the displayed level; nothing at level 0.
    virtual void drawCageOnLevel();
    // What GL_SELECT object picking draws for the shape.
    virtual void drawWire();
    // Smooth fill with the creased corner normals when there are any.
    void drawSmooth() override;
    // Highlights a base vertex, edge or face (index -1: searched) where it is
    // shown; false when the element is not the shape's.
    bool drawHighlight(Geometry* element, int index) override;
    // Pick colours: a base element's children on the displayed level, the
    // whole shape (and its mirrored instance), every edge.
    void drawFaceInColor(int index, const uint8_t rgb[3]) override;
    void drawEdgeInColor(int index, const uint8_t rgb[3]) override;
    void drawVertexInColor(int index, const uint8_t rgb[3]) override;
    void drawObjectInColor(const uint8_t rgb[3]) override;
    void drawEdgesInColor(const uint8_t rgb[3]) override;
    // Whether the fast arrays hold the displayed level mesh now: fast mode,
    // a level mesh displayed and arrays of its size.
    bool fastArraysCurrent();
    // Whether the fast arrays can be drawn against mesh: three floats per
    // vertex in both arrays, four indices per face, every index naming one
    // of the vertices.
    bool fastArraysFit(const InnerShape* mesh) const;

    // --- Displacement across levels (LevelDisplacement.cpp)
    // Whether some vertex of a level above the base has a non-zero displacement.
    bool hasDisplacements();
    // Whether no level is known to hold a non-zero displacement without
    // looking: none was written anywhere since hasDisplacements last found
    // none, or since the levels were built without any.
    bool knownUndisplaced() const { return undisplacedAt_ == displacementWrites + 1; }
    // Appends, each once, the vertices of the face's children on a level,
    // child by child and corner by corner; nothing on level 0 or without a run.
    void collectLevelVerticesOfFace(Face* face, int level, Array<Vertex*>& out);
    // Makes level n exist (within "Max Subdivision Level"); the displayed
    // level comes back unchanged and nothing is baked.
    void ensureLevels(int n);
    // Brings the level list to `count` records, the base included: builds the
    // missing levels as ensureLevels does, or destroys those above (the
    // displayed level comes down with them when it was among them).
    void setLevelCount(int count);
    // Bakes the top level down to the base when some level carries
    // displacement and "Propagate Displacement to Base" is on.
    void propagateDisplacementToBase();
    // Copies the displacement under each source face (of the parallel source
    // shape) to the parallel target face of this shape, level by level, where
    // both faces have children of the same shape; the sources stay unchanged.
    void copyFaceDisplacements(const Array<Face*>& sourceFaces, const Array<Shape*>& sourceShapes,
                               const Array<Face*>& targetFaces);

    // --- Cage refinement (RefineControlMesh.cpp), mirrored instance
    // (MirroredInstance.cpp), breaking apart (BreakApart.cpp), normal maps
    // (NormalMapGenerator.cpp)
    // Makes the displayed level mesh the new base exactly as displayed
    // (displacement baked in) and drops every level; a face-less shape gets
    // its edges and vertices in walking order. At level 0 only the revision
    // rises.
    void refineControlMesh();
    // Creates the mirrored instance of the mirror type (0-5 as X, Y, Z, -X,
    // -Y, -Z of the axis frame; other values reflect nothing) when on and
    // none exists, removes it when off; anything else changes nothing.
    void setMirroredInstance(bool on, int32_t type);
    // Puts instancePlane through the axis origin, across the mirror type's axis.
    void updateMirrorPlane();
    // Moves the listed faces of this shape (with their mirror partners when
    // symmetry is on) into a new pooled Shape at the same displayed level,
    // keeping their displacement; null, with the mesh unchanged, when no
    // listed face is this shape's.
    virtual Shape* separateFaces(const Array<Face*>& faces);
    // Cuts the mesh open along the listed edges of this shape: one border edge
    // per face, vertices split where the cut branches or meets a border.
    // Returns 0.
    virtual int32_t breakEdges(const Array<Edge*>& edges);
    // Fills image, laid out in the base mesh's texture coordinates, with the
    // normals of the target meshes found by short rays along this shape's
    // surface (world or tangent space); without targets, with the normals of
    // this shape's highest level. The image keeps the size and format given.
    void generateNormalMap(Bitmap& image, const Array<InnerShape*>& targets, bool tangentSpace, int32_t samples,
                           float distance);

    // --- Refresh steps (ShapeEdits.cpp)
    // After a topology edit: levels, hidden flags, fast arrays, texture
    // coordinates, symmetry links (when symmetry is on).
    void refreshAfterEdit();
    // The normals after an edit and its refresh, as recompute(true, false,
    // -1) gives them: the base's, and the levels' unless the refresh patched
    // them (it placed and shaded them around the edit then).
    void recomputeAfterRefresh();
    // After the displayed level changed: the refresh without the level update,
    // then the shade mode again (which recomputes).
    void refreshLevels();
    // Hides the faces on a hidden vertex or edge, the edges whose faces all
    // hide and the vertices whose edges all hide, and gives the shown levels
    // the base's bits; nothing to do (and no walk) while no base element is
    // hidden and no shown level holds a bit from an earlier call.
    void propagateHiddenFlags();
    void rebuildFastDrawArrays();
    void fillPositionArray();
    void fillNormalArray();
    // Gives the children on the shown levels the texture coordinates and
    // material of their base faces, where they differ from those given last
    // (the face copies record them).
    void propagateTexCoords();
    // The same for the listed faces alone (their coordinates changed).
    void propagateTexCoordsOf(const Array<Face*>& faces);
    void syncSymmetryToLevels();
    // Lists in changedFaces the faces around vertices flagged Changed (mirror
    // partners included when symmetry is on) and one more ring around them.
    void collectChangedFaces();
    // Turns texturing on or off on the shape and its levels.
    void setTextureDisplay(bool on);

private:
    // Shape.cpp
    bool levelMeshAt(int level, InnerShape*& mesh) const;
    // InnerShape::recomputeForFaces on a level mesh for the listed children,
    // reading nothing beyond them and their ring when the level has no loose
    // elements.
    void recomputeLevelFaces(SubdivisionLevel& record, const Array<Face*>& children, bool normals, bool positions,
                             int shadeMode);
    // The run of children of a base face on a level; false when it has none.
    bool childFaceRun(int level, const Face* face, int& first, int& count) const;
    // Whether a face with holes has other children on level 1 than its
    // division gives now (the symmetry bit or a mirror partner changed).
    bool holeDivisionsChanged() const;
    // Faces with holes (of list; every face when null) whose vertices moved
    // so that their kept division folds children over are divided afresh
    // (HoleCells::keepDivision), and the levels built again keeping their
    // displacement; true when they were.
    bool redivideFoldedHoleFaces(const Array<Face*>* list);
    bool redividing_ = false;
    // displacementWrites + 1 when the levels are known to hold no
    // displacement (0: not known): set on construction (no levels) and when
    // hasDisplacements finds none; levels built or patched since start
    // without displacement.
    uint64_t undisplacedAt_ = 0;

    // Runs around the InnerShape part of a Shape edit: the levels fall behind
    // the base (SubdivisionLevels::levelsBehind) until the refresh after the
    // edit, and the edit's own recomputes reach the base alone. An edit inside
    // another (shell reverses faces) leaves them behind again for the rest
    // of the outer one.
    struct BaseEditScope {
        Shape& shape;
        explicit BaseEditScope(Shape& s) : shape(s)
        {
            ++s.baseEdits_;
            s.subdivision.levelsBehind = true;
        }
        ~BaseEditScope()
        {
            if (--shape.baseEdits_ > 0)
                shape.subdivision.levelsBehind = true;
        }
        BaseEditScope(const BaseEditScope&) = delete;
        BaseEditScope& operator=(const BaseEditScope&) = delete;
    };
    int32_t baseEdits_ = 0;
};
