#pragma once

#include <cstdint>

#include "core/Array.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"

class InnerShape;
class Shape;

// A snapshot of one base face taken by a level build: the face it was taken
// from and a deep copy (corners with vertex, edge and texture coordinates,
// holes, material). The copies are the record of the old topology that the
// partial rebuild compares the edited base against.
struct FaceCopy {
    Face* source = nullptr;
    Face copy;
};

struct FaceMapEntry {
    Face* base = nullptr;
    Face* firstChild = nullptr; // first of cornerCount * 4^(L-1) consecutive children
    int32_t cornerCount = 0;
};

struct EdgeMapEntry {
    Edge* base = nullptr;
    Edge* firstChild = nullptr; // first of 2^L consecutive children
};

struct VertexMapEntry {
    Vertex* base = nullptr;
    Vertex* levelVertex = nullptr;
};

// One subdivision level: its mesh and the maps from every base element to its
// children on this level. For level 0 the mesh is the owning Shape (not owned,
// maps empty); above it a bare InnerShape from its pool, owned by the record.
struct SubdivisionLevel {
    InnerShape* mesh = nullptr;
    Array<FaceMapEntry> faceMap;
    Array<EdgeMapEntry> edgeMap;
    Array<VertexMapEntry> vertexMap;

    SubdivisionLevel() = default;
    SubdivisionLevel(const SubdivisionLevel&) = delete;
    SubdivisionLevel& operator=(const SubdivisionLevel&) = delete;
    // Releases the mesh to its pool (when not null) and frees the maps.
    ~SubdivisionLevel();
};

// Vertex flag of a level mesh's vertex points (the vertices that continue a
// vertex of the level below).
constexpr uint16_t kVertexPointFlag = 0x200;

// Kinds of a stencil entry (the two low bits of StencilEntry::flags).
namespace StencilKind {
enum : int32_t {
    Source = 0,    // a vertex of the level below: weight x position
    FacePoint = 1, // a face point of the same level: its own stencil is expanded
    Parent = 2,    // the vertex of the level below that a vertex point continues
};
}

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
class SubdivisionLevels {
public:
    Array<SubdivisionLevel*> levels; // entry 0 is the base record
    SubdivisionLevel* base = nullptr;
    Array<FaceCopy> faceCopies;
    Shape* owner = nullptr;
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
    // not exist yet. Does nothing on a torn-down record.
    void subdivide();
    // Shows the level below (nothing at level 0) and recomputes the owner's
    // normals; the levels above stay as a cache. propagate asks for the
    // displacement of the level being left to be baked into the lower ones,
    // which only matters once levels carry displacement.
    void unsubdivide(bool propagate);
    // Builds the level mesh that refines source into record: stencils, element
    // order and map entries as described in SubdivisionLevels.cpp. The caller
    // has filled the maps with base elements and set the source's keys to the
    // index of the base element each source element continues (or -1).
    InnerShape* buildLevel(InnerShape* source, SubdivisionLevel* record);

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

    // Brings the levels in step with an edited base mesh. For now this trims
    // the level cache and rebuilds every remaining level from the base.
    void updateAfterEdit();
    // Rebuilds every level record from the base, keeping the level count and
    // the displayed level; the reference result for any incremental rebuild.
    void rebuildFull();

private:
    void destroyLevelsAbove(int keep);
    void refillFaceCopies();
};

