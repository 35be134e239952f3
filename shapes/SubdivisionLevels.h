#pragma once

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Array.h"
#include "core/LargeBlocks.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"

class InnerShape;
class SubdivisionLevels;
class Shape;

// A snapshot of one base face taken by a level build: the face it was taken
// from and a deep copy (corners with vertex, edge and texture coordinates,
// holes, material). The copies are the record of the old topology that the
// partial rebuild compares the edited base against.
struct FaceCopy {
    Face* source = nullptr;
    Face copy;
};

// What the refresh steps last gave a base element's children on one level
// (the `given` field of the map entries): its hidden bit (HiddenGiven, with
// the value in Hidden), and for a face its texture coordinates and material
// (TexturesGiven; the values given are those of the face copy). A fresh
// entry has none, so the next refresh gives them; an entry moves with its
// children when the partial rebuild reorders the maps.
namespace LevelGiven {
enum : uint8_t { HiddenGiven = 0x1, Hidden = 0x2, TexturesGiven = 0x4 };
}

struct FaceMapEntry {
    Face* base = nullptr;
    Face* firstChild = nullptr; // first of cornerCount * 4^(L-1) consecutive children
    // The face's children on level 1: its corner count, or for a face with
    // holes the corner count of its cells (see HoleCells).
    int32_t cornerCount = 0;
    uint8_t given = 0; // LevelGiven bits
};

struct EdgeMapEntry {
    Edge* base = nullptr;
    Edge* firstChild = nullptr; // first of 2^L consecutive children
    uint8_t given = 0;
};

struct VertexMapEntry {
    Vertex* base = nullptr;
    Vertex* levelVertex = nullptr;
    uint8_t given = 0;
};

// The stencils of one level as flat arrays, for evaluating every position of
// the level in one sequential sweep. Source index s < belowCount names vertex
// s of the level below; sourceCount + j names vertex j of this level, a face
// point, whose own row names no face point. sourceCount is the level below's
// count with room to spare (sourceSlots), so that an edit growing the level
// below leaves the face points' numbers as they are. Row r is vertex r's. The
// rows are summed in vertex order, then the rows in `lateRows` again: those
// naming a face point at or after their own row (none as the full build lays
// them out; edits add a few). A vertex without a stencil has an empty row and
// keeps its position.
// The table is a copy: the vertices' own stencils stay the model, and the
// table only ever writes positions back into them. A level build writes the
// table as it makes the stencils (those of vertex points from their rows);
// the partial rebuild records what it changes, and the next evaluation
// patches the table; anything else builds it from the stencils.
struct LevelStencilTable {
    LargeVector<int32_t> offsets; // row r: entries offsets[r] .. offsets[r + 1]
    LargeVector<int32_t> sources;
    LargeVector<float> weights;
    std::vector<int32_t> lateRows; // ascending
    int32_t sourceCount = 0;       // the places of the level below in the positions swept
    int32_t belowCount = 0;        // the vertices of the level below, numbered from 0
    int32_t vertexCount = 0;
    // Whether a vertex of the level has no stencil (an empty row).
    bool emptyRows = false;
    // Set by anything that changes the level's vertices or stencils (or the
    // vertex list of the level below) without rebuilding the table; the next
    // evaluation builds it again from the stencils first.
    bool stale = true;
    // The changes of the partial rebuild since the table was built, for
    // patch: rows whose vertex is new, moved or has a new stencil (any place
    // may be listed, and more than once); the lowest place in the vertex list
    // of this level, and of the level below, that a vertex left (a vertex at
    // or above it may have a new number). No other vertex moved.
    bool patchPending = false;
    std::vector<int32_t> changedRows;
    int32_t vacatedFrom = INT32_MAX;
    int32_t belowVacatedFrom = INT32_MAX;

    // Fills the table from the stencils of `level`'s vertices over `below`'s
    // vertices (numbering both by index); false, leaving it stale, when a
    // stencil names a vertex outside the two lists.
    bool build(const Array<Vertex*>& level, const Array<Vertex*>& below);
    // Brings a table with a patch pending up to date: the changed rows are
    // written again from the stencils, every other row keeps its entries
    // (moved with the rows before it) and only the entries naming a vertex
    // at or above a vacated place are read again from the stencil (every
    // face point's when the level below outgrew its places). For level 1,
    // belowVacated replaces belowVacatedFrom (the base is no level). The
    // result equals build's but for the places kept for the level below;
    // false, leaving the table cleared, when a stencil names a vertex
    // outside the two lists or a named face point names one.
    bool patch(const Array<Vertex*>& level, const Array<Vertex*>& below, int32_t belowVacated);
    void clear();
    // Leaves the table stale, its counts and late rows empty and no change
    // recorded; the arrays keep their contents.
    void markUnbuilt();
    // Empties the record of changes and leaves no patch pending.
    void forgetChanges();
    // Whether the table fits level and below as they are now.
    bool fits(const Array<Vertex*>& level, const Array<Vertex*>& below) const
    {
        return !stale && !patchPending && vertexCount == level.count && belowCount == below.count;
    }
    // The places a table gives a level below of count vertices.
    static int32_t sourceSlots(int32_t count) { return count + count / 8 + 16; }
    // positions holds 3 floats for each of the sourceCount places of the
    // level below (its vertices in the first belowCount), followed by room
    // for 3 per vertex of this level. Sums every row into that room, then
    // moves each level vertex with a stencil to its sum plus its displacement;
    // the room ends holding every level vertex's position, ready to be the
    // level below of the next table. Without `displaced` the caller knows
    // every displacement of the level to be zero; then, with no row empty,
    // each vertex is written as its sum is taken and never read.
    void evaluate(float* positions, Vertex* const* level, bool displaced) const;
};

// One subdivision level: its mesh and the maps from every base element to its
// children on this level. For level 0 the mesh is the owning Shape (not owned,
// maps empty); above it a bare InnerShape from its pool, owned by the record.
struct SubdivisionLevel {
    InnerShape* mesh = nullptr;
    Array<FaceMapEntry> faceMap;
    Array<EdgeMapEntry> edgeMap;
    Array<VertexMapEntry> vertexMap;
    LevelStencilTable stencilTable;
    // Edges of the mesh with the crease flag, kept by the build and the
    // partial rebuild so that no one scans the mesh for them.
    int32_t creasedEdges = 0;
    // Whether the mesh has an edge without faces or a vertex on no face (the
    // children of wire edges and lone vertices of the base), set by the
    // build; the partial rebuild runs only on levels without them. Without
    // them the corners of a level's faces are all its vertices, and a
    // recompute of listed faces reads nothing else.
    bool looseElements = false;
    // Set on level 1 by a partial rebuild that completes. It runs only while
    // neither the base nor level 1 holds an edge without faces or a vertex
    // on no edge, and leaves level 1 so: the next one need not read the
    // level at base size to know it. A level a build makes starts without it.
    bool knownFreeOfLoose = false;
    // Whether no edge of the mesh is non-manifold (see nonManifoldEdge),
    // known without reading the edges. The build of a level sets it when the
    // level it divides had no such edge and is not the base (whose faces
    // with holes are divided into cells): an edge between two children of a
    // face runs opposite ways in them, and each half of an edge has one
    // child of each face of that edge, running as the face ran. The partial
    // rebuild clears it. The build of the next level then reads no edge's
    // faces for it.
    bool edgesManifold = false;
    // Whether the hidden-flag refresh may have left an element of the mesh
    // with the hidden bit: set when it walks the level while a base element
    // is hidden, cleared when it walks it while none is. A fresh mesh has
    // no hidden bit and nothing else gives one.
    bool holdsHidden = false;

    SubdivisionLevel() = default;
    SubdivisionLevel(const SubdivisionLevel&) = delete;
    SubdivisionLevel& operator=(const SubdivisionLevel&) = delete;
    // Releases the mesh to its pool (when not null) and frees the maps.
    ~SubdivisionLevel();
};

constexpr float kUntouchedDisplacement = 100000.0f;

// Whether the vertex carries a displacement with a component other than 0
// (a NaN component counts as one).
bool displacementIsNonZero(const Vertex* v);

// The level edges that are children of a base edge (the runs that edgeMap
// names) carry this bit, which ElementFlags leaves without meaning: the
// partial rebuild moves them only by whole runs.
constexpr uint16_t kBaseEdgeChild = 0x10;

// Every displacement vector of a shape's levels filed by base face, taken
// before an operation that rebuilds levels and applied again after it.
struct DisplacementSnapshot {
    // The displacement of the level vertices under one base face: the face, its
    // corner vertices at capture, and one value per vertex that
    // Shape::collectLevelVerticesOfFace lists, level 1 first. A value with x equal
    // to kUntouchedDisplacement leaves its vertex alone on restore.
    struct FaceDisplacements {
        Face* face = nullptr;
        Array<Vertex*> corners;
        Array<Point3D> values;
        // Place of each value's vertex on its face under linear refinement,
        // which no refinement rule moves; kept only by a capture with places,
        // for faces whose corners turn before the restore.
        Array<Point3D> places;
        // With the places, where each vertex sits undisplaced: it tells apart
        // vertices that share a place (a face running along an edge both
        // ways holds such).
        Array<Point3D> smooth;
    };

    Shape* shape = nullptr; // restored onto; null when nothing was captured
    Array<FaceDisplacements> entries;
    int32_t levelCount = 0; // levels above the base at capture
    // Filled by captureFaces: the faces left out keep their live displacement.
    bool partial = false;

    // Fills the (empty) snapshot from the shape; shape stays null when the
    // shape has no level above the base. withPlaces also keeps where each
    // vertex sits on its face under linear refinement.
    void capture(Shape* source, bool withPlaces = false);
    // Gives every face that still belongs to `shape`, with the same corner
    // vertices as at capture, its displacement back (building missing levels
    // within the maximum), then recomputes the shape. With places kept, a
    // face whose corners are the captured ones in another order (turned or
    // reversed) gets each value at the vertex in the place of its own.
    void restore();
    // Fills the (empty) snapshot with the displacement under the listed faces
    // of source alone.
    void captureFaces(Shape* source, const Array<Face*>& faces);
    // Gives the level vertices under the listed faces the values of their
    // entries, an untouched value clearing a displacement; entries of other
    // faces, or of faces whose corners changed since, are skipped. Recomputes
    // nothing.
    void restoreUnder(const Array<Face*>& faces);
};

// Working lists of one partial rebuild, shared by its stages.
struct LevelPatchLists {
    Array<Face*> patch;    // changed faces in copy order, then new faces
    Array<Face*> deleted;  // sources of copies no longer in the base
    Array<Face*> affected; // patch, then unchanged faces touching it
    Array<Edge*> seams;    // base edges between an unchanged and a patch face
    Shape* patchShape = nullptr;
    // The base indices of the elements the patch shape borrows (by their
    // place in its lists), which its subdivision numbers over.
    std::vector<int32_t> borrowedFaceIndices;
    std::vector<int32_t> borrowedEdgeIndices;
    std::vector<int32_t> borrowedVertexIndices;
    Array<Edge*> seamEdges;      // the patch's children of seam edges, all levels
    Array<Vertex*> seamVertices; // both ends of each of them
    // Corners of affected faces with a face outside the affected ones, each
    // once: their level vertices keep their stencils and flags.
    Array<Vertex*> outsideCorners;
    // The face copies whose sources left the base, by position; whether the
    // sources that stayed kept their order with none moved up (or with none
    // moved down), and whether each stands at its copy's place.
    std::vector<int32_t> deletedCopies;
    bool copiesInOrder = true;
    bool copiesInOrderUp = true;
    bool copiesInPlace = true;
    // Where the edges of the affected faces stand in the level maps before
    // they are put in base order (the base order of the last build or update).
    std::unordered_map<const Edge*, int32_t> oldEdgePositions;
    // Per level (entry k), where the removal left the face and edge arrays
    // empty (null): child runs as (first, count), and edge positions. The
    // stage after the merge closes them.
    std::vector<std::vector<std::pair<int32_t, int32_t>>> faceHoles;
    std::vector<std::vector<int32_t>> edgeHoles;
    // Per level (entry k): whether its corner normals move with its faces
    // through the patch (a shown level with creases keeps them for an update
    // around the ring), and the faces closing the holes moved out of order,
    // whose fans the update redoes beside the ring's.
    std::vector<char> carriesCornerNormals;
    std::vector<std::vector<Face*>> movedFaces;
    // Entries of every level map before the patch's were appended: the base
    // elements at the last build, in their order then.
    int32_t mappedFaces = 0;
    int32_t mappedEdges = 0;
    int32_t mappedVertices = 0;
};

// Border and crease flags of a level's source mesh: an edge with at most one
// face is a border, and its ends are border vertices; so are the ends of every
// edge that `sharpEdges` names with a value other than 0 (one entry per edge,
// by array position: the non-manifold edges, see nonManifoldEdge, and on the
// base the edges refined sharp besides). A vertex where two or more creased
// edges meet is a crease vertex. Each vertex's `counter` field is left holding
// its number of creased edges.
void classifyBordersAndCreases(const Array<Vertex*>& vertices, const Array<Edge*>& edges, int32_t Vertex::*counter,
                               const LargeVector<char>& sharpEdges);

// Non-manifold places, refined by the rules of OpenSubdiv's Catmull-Clark
// scheme there. An edge is non-manifold when it has more than two faces, when
// one face runs along it twice, or when its two faces run along it the same
// way (wound against each other). It is refined as a sharp edge on every
// level; its children are non-manifold again, so each level finds them anew.
bool nonManifoldEdge(const Edge* edge);

// Whether a base vertex at the end of non-manifold edges stays where it is on
// every level (a corner). It does unless it lies inside a non-manifold crease:
// two of its edges non-manifold, none with fewer than two faces, and more
// face corners at it than edge ends (a fin or more standing on the crease);
// there the crease rule follows the two edges. Counts are taken around the
// vertex: its non-manifold edge ends, edge ends with at most one face, all
// edge ends, and the face corners that hold it. Only base vertices are
// judged so; a level vertex continues its parent's rule, and an edge point of
// a non-manifold edge follows the crease rule along its two halves.
inline bool nonManifoldCorner(int nonManifoldEnds, int borderEnds, int edgeEnds, int faceCorners)
{
    return nonManifoldEnds > 0 && !(nonManifoldEnds == 2 && borderEnds == 0 && faceCorners > edgeEnds);
}

// Calls fn with every corner of a face (const or not): its outer contour,
// then each hole.
template <class FaceType, class Fn>
void forEachCorner(FaceType& face, Fn fn)
{
    for (int c = 0; c < face.corners.count; ++c)
        fn(face.corners.data[c]);
    for (int h = 0; h < face.holes.count; ++h)
        for (int c = 0; c < face.holes.data[h].corners.count; ++c)
            fn(face.holes.data[h].corners.data[c]);
}

// Faces with holes refined as cells. A face keeps its division with it (see
// Face), so that copies, undo records and every build read the same one: a
// tessellation of its real contours (in the plane of the outer contour's
// normal) improved there by flips that raise the smallest angle, paired into
// convex quads, and then flipped further while that folds fewer children
// when the cells are refined alone. It is chosen when the face has none or
// the kept one no longer covers it (its contours changed), and kept while its
// vertices only move, so that moving vertices leaves the level topology
// alone, until a move folds its children (Shape::recompute divides such
// faces afresh). Contours that give no such tessellation
// (crossing, or folded onto themselves) are divided by their corner order:
// one hole by a strip between the outer contour and the hole, both walked in
// step from their corner 0; more holes as the corners' standard layout
// (see standardLayout) is tessellated.
// Two faces that mirror each other under symmetry are divided as mirror
// images: of the two, the one later in the shape's face list takes the
// other's division through the mirror partners of its corners. A face that
// is its own mirror partner is divided symmetrically: its kept triangles are
// merged across every inside side whose mirror image is no side of them
// (into polygons where the mirror image of a triangle is no triangle); it
// keeps its triangles when a merged cell would enclose a hole.
// Each cell is refined like a face of its own, and the cell sides inside the
// face are temporary diagonal edges between two cells. The hole contours thus
// stay open on every level and are refined as borders, and the children of
// the face cover it without its holes. While a HoleCells lives, the face lists
// of the contour edges of a divided face name the cell that holds each edge
// instead of the face; the destructor puts the faces back.
class HoleCells
{
public:
    struct Division {
        Face* face;
        int32_t firstCell; // position of the first cell in `cells`
        int32_t cellCount;
        int32_t cornerCount; // corners of all cells: the face's children on level 1
    };

    std::deque<Face> cells;     // in face order, the cells of each face together
    std::deque<Edge> diagonals; // each joins two cells
    std::vector<Division> divisions;

    // shape: the base whose symmetry (bit and face order) decides how two
    // mirrored faces are divided; null divides every face by its own corners.
    explicit HoleCells(const InnerShape* shape = nullptr) : shape_(shape) {}
    HoleCells(const HoleCells&) = delete;
    HoleCells& operator=(const HoleCells&) = delete;
    ~HoleCells();

    // Divides a face with holes, giving it (or its mirror partner) a kept
    // division first when it has none that fits; false (no cells made) when
    // the face has no holes or no division covers it exactly once (a vertex
    // met twice, a contour of fewer than three corners), which leaves it
    // undivided. Vertex marks are kept.
    bool divide(Face* face);
    // The division of a face, or null.
    const Division* find(const Face* face) const;
    // Whether a face's children on level 1 (run of count faces) are the ones
    // its division here gives, or its own corners give when it is undivided:
    // an edit of the face, or of its mirror partner, may have changed the
    // division since the children were made.
    bool madeChildren(const Face* face, Face* const* run, int count, const SubdivisionLevels& levels) const;

    // Gives a face with holes a kept division that covers it, chosen from its
    // positions when it has none, the kept one no longer fits its contours, or
    // its vertices moved so that more of its children on the first three
    // levels fold over than when it was kept and a fresh choice folds fewer;
    // nothing for a face without holes or one that cannot be divided.
    // True when the kept division changed.
    static bool keepDivision(Face& face);
    // Gives `copy`, a copy of `face` (the same contours) for a shape without
    // symmetry, the division `face` is divided by here as its kept one, so
    // that both are refined alike.
    void keepDivisionIn(Face* face, Face& copy);

    // The positions of a face's corners in its standard layout, by local
    // number (outer contour, then each hole): the outer corners evenly on the
    // unit circle counter-clockwise from 225 degrees; hole h of k a regular
    // polygon of radius 0.35 / k centred at ((h + 1/2) / k - 1/2, 0), its
    // corner 0 at 225 degrees, running clockwise when it runs against the
    // outer contour.
    static std::vector<Point3D> standardLayout(const Face& face);

private:
    // The face's kept cells (flat: each cell's corner count, then its corners'
    // local numbers), chosen and kept first when they do not fit; false when
    // the face cannot be divided.
    static bool keptCells(Face& face, std::vector<int32_t>& cells);
    // The cells chosen for the face as it is now; empty when none cover it.
    static std::vector<int32_t> chooseCells(const Face& face);
    static void zipContours(const Face& face, Array<int32_t>& triangles);
    static void tessellationAt(const Face& face, const std::vector<Point3D>& at, const Point3D& normal,
                               Array<int32_t>& triangles);
    static void improveTriangles(const std::vector<Point3D>& at, const Point3D& normal,
                                 const std::vector<int32_t>& next, Array<int32_t>& triangles);
    // The division `face` is divided by: its contour corners by local number
    // (`corner`), the local number of each one's successor on its contour
    // (`next`) and the flat cells; false when it cannot be divided.
    bool chooseDivision(Face* face, std::vector<const FaceCorner*>& corner, std::vector<int32_t>& next,
                        std::vector<int32_t>& division);
    // The mirror partner whose division this face takes, or null.
    Face* divisionSource(const Face* face);
    // Whether the face is its own mirror partner under symmetry.
    bool selfMirrored(const Face* face) const;

    struct Swap {
        Edge* edge;
        int32_t position;
        Face* face;
    };
    std::vector<Swap> swaps;
    const InnerShape* shape_ = nullptr;
    bool ordered_ = false;
    std::unordered_map<const Face*, int32_t> order_; // faces with holes -> position in shape_
};

// The Catmull-Clark levels of a Shape.
//
// Level 0 is the shape itself; level L is a separate all-quad mesh built from
// level L-1. A level vertex keeps no position of its own that matters: it keeps
// a stencil (weighted sources on the level below, or face points of its own
// level whose stencils are expanded) and an optional displacement, so moving
// the base is a re-evaluation of the stencils, never a rebuild. Every level
// keeps its children in contiguous runs per base element (faceMap, edgeMap,
// vertexMap), which lets the refresh steps and the partial rebuild find the
// children of a base element in constant time. Levels above the displayed one
// stay as a cache until an edit trims them.
class SubdivisionLevels
{
public:
    Array<SubdivisionLevel*> levels; // entry 0 is the base record
    SubdivisionLevel* base = nullptr;
    Array<FaceCopy> faceCopies;
    Shape* owner = nullptr;
    // The shape whose symmetry and face order settle how mirrored faces with
    // holes are divided (see HoleCells); the owner when null. A partial
    // rebuild's patch shape names the edited shape here.
    const InnerShape* holeShape = nullptr;
    int32_t currentLevel = 0;
    int32_t mirrorChildOrder[8] = {2, 1, 0, 3, 0, 3, 2, 1};

    // The base record alone, displayed level 0. The Shape constructor sets
    // owner and the base record's mesh, then calls clear.
    SubdivisionLevels();
    SubdivisionLevels(const SubdivisionLevels&) = delete;
    SubdivisionLevels& operator=(const SubdivisionLevels&) = delete;
    // clear, then the base record (without its mesh), the list and the copies go.
    ~SubdivisionLevels();

    // Destroys every level above the base; displayed level 0. On a torn-down
    // record (base null) the list stays empty.
    void clear();
    // Destroys every level record, the base record included (its mesh, the
    // shape, is left alone), and empties the face copies; base becomes null.
    void tearDown();

    int levelCount() const { return levels.count; }
    // The mesh of level i; the owning shape when i is outside the level list.
    InnerShape* levelMesh(int i) const;
    // Appends the mesh of every level record, the base (the shape) first.
    void collectMeshes(Array<InnerShape*>& out) const;

    // Shows the next level, building it from the displayed one when it does
    // not exist yet. Does nothing on a torn-down record. Without normals the
    // new level's normals are left to the caller's next recompute.
    void subdivide(bool normals = true);
    // Shows the level below (nothing at level 0) and recomputes the owner's
    // normals; the levels above stay as a cache. With propagate, and some
    // displacement on the levels, the level being left is first baked down
    // (to the base or to level 1, as the options say).
    void unsubdivide(bool propagate);
    // Builds the level mesh that refines source into record: stencils, element
    // order and map entries as described in SubdivisionLevels.cpp, the flat
    // stencil table, positions, and (with normals) the normals. The caller has
    // filled the maps with base elements and set the source's keys to the
    // index of the base element each source element continues (or -1).
    InnerShape* buildLevel(InnerShape* source, SubdivisionLevel* record, bool normals = true);

    // Places every vertex of levels 1 to top (clamped to the levels there are)
    // at its stencil sum plus displacement, level by level through the flat
    // stencil tables, building stale tables first. Returns the highest level
    // placed: a level whose table cannot be built, and those above it, are
    // left to the vertices' own stencils (InnerShape::recompute).
    int evaluateLevels(int top);
    // Marks every level's stencil table stale.
    void markStencilTablesStale();
    // Leaves a patch pending on every level's stencil table that is not stale:
    // the partial rebuild records its changes there.
    void expectStencilPatches();
    // The lowest place of the base's vertex list that no longer holds the
    // vertex level 1's table numbers there (or the end of the shorter list).
    int32_t baseVacatedFrom() const;

    // The vertex of a level that continues a base vertex: the vertex itself on
    // level 0; the owner's first vertex for a level outside the list or a
    // vertex without a map entry; null when the owner has no vertices.
    Vertex* levelVertex(Vertex* baseVertex, int level) const;
    // The first of the 2^level children of a base edge on a level (count set),
    // or count 0 when the edge has no entry there.
    Edge** childEdges(Edge* edge, int level, int& count) const;

    // Takes the faces with mark 1 out of a level mesh together with the edges
    // and vertices that no remaining face uses, and releases them.
    void removeMarkedFaces(InnerShape* mesh);
    // Rebuilds the stencils around the children of one parent face; the caller
    // prepares the marks (and valences in the keys) of the vertices involved.
    void buildFaceStencils(Face* parent, Face** children);

    // Brings the levels in step with an edited base mesh: trims the level
    // cache, then rebuilds the levels only under the faces the edit changed
    // (a base edge without faces, or partialRebuildEnabled off, rebuilds
    // everything keeping the displacement).
    void updateAfterEdit();
    // Whether updateAfterEdit patches the levels (on) or rebuilds them whole.
    static bool partialRebuildEnabled;
    // Set while an edit of the base runs whose refresh is still to come: the
    // levels do not match the base, and the shape's recomputes leave them
    // alone. Whatever brings them in step again clears it (updateAfterEdit,
    // the whole rebuilds, clear).
    bool levelsBehind = false;
    // Whether the last updateAfterEdit patched the levels: their places and
    // normals are then up to date around the edit and unchanged elsewhere.
    bool lastUpdatePatched = false;
    // The base faces that patch gave new children (changed and new faces).
    Array<Face*> patchedFaces;
    // Rebuilds every level from the base keeping the level count, the
    // displayed level and the displacement of every face whose corners stayed.
    void rebuildKeepingDisplacements();
    // Rebuilds every level from the base keeping the level count and the
    // displayed level, with the displacement of `snapshot` alone.
    void rebuildApplying(DisplacementSnapshot& snapshot);
    // Carries the shape of level `top` (0 or out of range: the highest) down
    // to `lowest` (0: level 1, or the base with "Propagate Displacement to
    // Base" on): each continued vertex takes its descendant's position and the
    // levels between get their displacement re-derived. Nothing while
    // "Propagate Displacement to Lower Subdivisions" is off.
    void bakeDown(int top, int lowest);
    // Rebuilds every level record from the base, keeping the level count and
    // the displayed level; the reference result for any incremental rebuild.
    void rebuildFull();
    // Computes the normals of every level mesh above the base.
    void computeLevelNormals();
    // Destroys the level records above level keep, from the top down (their
    // meshes go back to their pools); the displayed level is the caller's.
    void destroyLevelsAbove(int keep);

private:
    // The stages of the partial rebuild; rebuildPartially returns false when
    // the caller must rebuild everything instead.
    bool rebuildPartially();
    void buildPatchLevels(LevelPatchLists& lists);
    void closeHoles(LevelPatchLists& lists);
    void refreshLevelMaps(LevelPatchLists& lists);
    void disposePatch(LevelPatchLists& lists);
    void refillFaceCopies();

    // The steps of buildLevel.
    struct LevelBuild;
    void countLevelElements(LevelBuild& b);
    void classifyLevelSource(LevelBuild& b);
    void addFacePoints(LevelBuild& b);
    void addEdgePoints(LevelBuild& b);
    void addVertexPoints(LevelBuild& b);
    void fixCornerVertexPoints(LevelBuild& b);
    void addChildFaces(LevelBuild& b);
    void continueSharpHalves(LevelBuild& b);
    bool closeVertexPointRows(LevelBuild& b);
    void placeNewLevel(LevelBuild& b, bool normals);

    // Scratch of evaluateLevels: the positions of every level, base first.
    LargeVector<float> evaluationPositions;
    // Grows it to hold floats, with room to spare when it must move.
    void growEvaluationPositions(size_t floats);
    // The base vertices as level 1's stencil table numbers them, read by
    // pointer so that a base reordered since stays correct.
    LargeVector<Vertex*> tableBase;
};
