#pragma once

#include <cstdint>

#include "core/Array.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Geometry.h"
#include "mesh/Vertex.h"

class ShapeCoreLookup;

// A mesh: the vertex, edge and face arrays with their adjacency. Every corner
// of a face (outer contour and holes) holds its vertex and the edge to the
// next corner; an edge lists its face once per corner that holds it. There is
// no per-vertex edge list.
//
// The container owns the elements in its arrays and returns them to their
// pools in release and the destructor. Delete operations and the topology
// rebuild only take elements out of the arrays (an undo record may still hold
// them); the rebuild releases what it drops only when asked to.
//
// The operations that add elements look for an existing one first, so a mesh
// built face by face from vertex lists has each edge once and no face twice.
// They find it through lookup tables (ShapeCoreLookup) with the answer of a
// walk over the arrays, so a build costs time in proportion to the mesh;
// a vertex given by pointer is found at its own index when that is current.
// Operations that call others do so through the virtual table, so the
// overrides of derived meshes run for inner calls too.
class ShapeCore : public Geometry
{
public:
    Array<Vertex*> vertices;
    Array<Edge*> edges;
    Array<Face*> faces;

    ShapeCore() {}
    ShapeCore(const ShapeCore&) = delete;
    ShapeCore& operator=(const ShapeCore&) = delete;
    // Releases every element still in the arrays.
    ~ShapeCore() override;

    // releaseElements; then, when in use, back to ObjectPool<ShapeCore>.
    void release() override;
    int kind() const override { return GeometryKind::ShapeKind; }

    // A new vertex at (x, y, z), appended and returned.
    virtual Vertex* addVertex(float x, float y, float z);
    // A new vertex with the source's position and normal, appended and returned.
    virtual Vertex* addVertexCopy(const Vertex* source);
    // The edge between the vertices at positions i and j (existing or new);
    // null when either index is out of range.
    virtual Edge* addEdge(int i, int j);
    // The edge between a and b (existing or new); null when either is not a
    // vertex of this mesh.
    virtual Edge* addEdge(Vertex* a, Vertex* b);
    // The face through the vertices at the listed positions (existing or new);
    // null, with nothing created, when an index is out of range.
    virtual Face* addFace(const Array<int>& indices);
    // The face through the listed vertices (existing or new); null, with
    // nothing created, when a vertex is not in this mesh or fewer than 3 are given.
    virtual Face* addFace(const Array<Vertex*>& list);
    // Removes the listed vertices, dissolving or merging around them.
    virtual void deleteVertices(const Array<Vertex*>& list);
    // Removes the listed edges, merging the faces on both sides.
    virtual void deleteEdges(const Array<Edge*>& list);
    // Removes the listed faces and what no longer borders a remaining face.
    virtual void deleteFaces(const Array<Face*>& list);
    // Brings the edges back into agreement with the face corners: one edge
    // per vertex pair, every corner on it, face lists refilled, Border set on
    // edges with at most one face, elements renumbered. Dropped edges go back
    // to their pool only with releaseUnused.
    virtual void rebuildTopology(bool releaseUnused);
    // Appends the ends of every edge that shares its two ends with another
    // edge (a break along an edge leaves such twins): rebuildTopology joins
    // them, and so changes their faces, wherever they lie. Only pairs that
    // hold an edge of at most one face are looked for; a vertex may come
    // twice.
    void appendEndsOfEdgesToJoin(Array<Vertex*>& out) const;
    // Empties the three arrays without releasing or changing the elements.
    virtual void clearElementArrays();
    // index := array position for every face, edge and vertex.
    virtual void numberElements();
    virtual void setFaceMarks(int value);
    virtual void setEdgeMarks(int value);
    virtual void setVertexMarks(int value);
    virtual void setFaceKeys(int value);
    virtual void setEdgeKeys(int value);
    virtual void setVertexKeys(int value);
    virtual void numberFaceMarks();
    virtual void numberEdgeMarks();
    virtual void numberVertexMarks();
    virtual void numberFaceKeys();
    virtual void numberEdgeKeys();
    virtual void numberVertexKeys();

    // The face through the listed vertex cycle: an existing face with the
    // same cycle in either direction and from any start, else a new one whose
    // corners get new or existing edges. Null for fewer than 3 vertices.
    // Does not check that the vertices belong to this mesh.
    Face* insertFace(const Array<Vertex*>& list);
    // The edge joining a and b in either direction, existing or new.
    Edge* insertEdge(Vertex* a, Vertex* b);
    // Releases every vertex, face and edge and frees the three arrays.
    void releaseElements();

protected:
    // The derived mesh's change counter (InnerShape's revision), or null:
    // the lookup tables are dropped whenever it has moved since the last add.
    const int32_t* changeCounter = nullptr;

private:
    friend class ShapeCoreLookup;

    // Made by the first search; never for a mesh that nothing searches.
    ShapeCoreLookup* lookup = nullptr;

    // After a delete: keeps in the vertex array only the vertices at an end
    // of an edge and those listed in alsoKeep (nothing is released).
    // Overwrites the vertex marks.
    void keepVerticesOnEdges(const Array<Vertex*>& alsoKeep);

    ShapeCoreLookup& lookupTables();
    // A new edge from a to b, appended, when the last search found none.
    Edge* appendNewEdge(Vertex* a, Vertex* b);
    // Frees the lookup tables, after a change their stamps may not show and
    // whenever the mesh is emptied: a released mesh is constructed again in
    // place, so nothing may stay behind.
    void dropLookupTables();
};
