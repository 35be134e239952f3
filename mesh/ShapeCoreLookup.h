#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Array.h"

class Edge;
class Face;
class ShapeCore;
class Vertex;

// Finds, for ShapeCore's add operations, the edge joining two vertices and
// the face through a vertex cycle, with the answer a walk over the arrays
// gives (the first match in array order), in time independent of the mesh
// size: building a mesh face by face then costs time in proportion to it.
//
// Two open-addressing tables hold array positions under a 32-bit key: the
// edges under their unordered vertex pair, the faces under the multiset of
// their outer contour's vertices (a cycle in either direction and from any
// start has the same one). A candidate is confirmed on the element itself;
// positions are filed in array order, so the first match is the lowest.
//
// The tables describe the arrays as the last add operation left them. Edits
// also append, remove and rewrite elements directly, so each use first
// compares a stamp of both arrays (block, count, last element) and of the
// mesh's change counter with the one the tables were made for; on a
// difference the tables are dropped and the add operations walk the arrays.
// They are made again only once those walks have cost about as much as
// making them, so mixing edits and adds costs at most a small factor over
// the walks, while a mesh that is only built pays for its tables once. A
// candidate whose element no longer hashes to its slot also drops them.
//
// Memory: nothing until a mesh has been searched (subdivision levels never
// are); then 8 bytes per slot at a load of up to 1/2 (3/4 before growing),
// at least 16 bytes per edge and face: room for the edges and faces of a
// triangle mesh on the vertices present when the tables are made, so that a
// build does not regrow them. They stay until dropped or the mesh is emptied.
class ShapeCoreLookup {
public:
    // Room for the vertex list of ShapeCore::addFace by indices, kept from
    // one call to the next.
    Array<Vertex*> vertexList;

    // The first edge of mesh.edges joining a and b in either direction, or null.
    Edge* findEdge(const ShapeCore& mesh, const Vertex* a, const Vertex* b);
    // The first face of mesh.faces whose outer contour runs through list as a
    // cycle (ShapeCore::insertFace's rule), or null.
    Face* findFace(const ShapeCore& mesh, const Array<Vertex*>& list);
    // Files the edge or face just appended to mesh's array.
    void edgeAppended(const ShapeCore& mesh);
    void faceAppended(const ShapeCore& mesh);
    // Frees the tables; the walks take over until they pay for new ones.
    void drop();

    struct Slot {
        uint32_t key;
        int32_t position; // -1: empty
    };

    // Open addressing with linear probing; holds the positions 0 to
    // filled - 1 of one array, filed in that order.
    struct Table {
        std::vector<Slot> slots; // empty when not made
        int32_t filled = 0;
        uint32_t withinMask = 63; // of a key: the place within its window
        // The last search that found nothing: its key, the empty slot it
        // ended at, and the position the element made for it will take.
        uint32_t pendingKey = 0;
        size_t pendingSlot = 0;
        int32_t pendingPosition = -1;

        // Empty, with room for `elements` at a load of 1/2.
        void reset(int32_t elements);
        // Files the next position under key, doubling the slots beyond a
        // load of 3/4.
        void insert(uint32_t key, int32_t position);
        void free();
        size_t home(uint32_t key) const;
        size_t next(size_t i) const { return i + 1 < slots.size() ? i + 1 : 0; }
        // Files position under the pending search's key when it is the one
        // that search expected; false, nothing filed, otherwise.
        bool filePending(int32_t position);

    private:
        void resize(size_t size);
        void place(uint32_t key, int32_t position, size_t from);
    };

private:
    // What the tables were made for.
    struct Stamp {
        const void* edgeBlock = nullptr;
        int32_t edgeCount = 0;
        const Edge* lastEdge = nullptr;
        const void* faceBlock = nullptr;
        int32_t faceCount = 0;
        const Face* lastFace = nullptr;
        int32_t changes = 0;
    };

    Table edgeTable;
    Table faceTable;
    bool made = false;
    Stamp stamp;
    // elements walked since the tables were dropped
    int64_t walked = 0;

    // The first element of array that matches, through table (keyNow() the
    // key sought, keyOf(element) an element's) or by a walk.
    template <class T, class KeyNow, class Matches, class KeyOf>
    T* find(const ShapeCore& mesh, const Array<T*>& array, Table& table, KeyNow keyNow, Matches matches, KeyOf keyOf);
    // Whether the tables can answer: made, and the arrays unchanged since;
    // drops them and makes new ones as the walks so far pay for.
    bool ready(const ShapeCore& mesh);
    void make(const ShapeCore& mesh);
    static Stamp stampOf(const ShapeCore& mesh);
};
