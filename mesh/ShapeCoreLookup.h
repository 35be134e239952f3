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
// Two tables hold array positions: the edges under their unordered vertex
// pair, the faces under the multiset of their outer contour's vertices (a
// cycle in either direction and from any start has the same one). Both are
// filed by the memory region of the element's lowest-addressed vertex:
// vertices made one after another lie side by side in their pool, so a
// build that follows its vertex order keeps to a few regions at a time, and
// their entries, stored in the order they were filed, stay in the cache. A
// candidate is confirmed on the element itself; positions are filed in
// array order, so the first match is the lowest.
//
// The tables describe the arrays as the last add operation left them. Edits
// also append, remove and rewrite elements directly, so each use first
// compares a stamp of both arrays (block, count, last element) and of the
// mesh's change counter with the one the tables were made for; on a
// difference the tables are dropped and the add operations walk the arrays.
// They are made again only once those walks have cost about as much as
// making them, so mixing edits and adds costs at most a small factor over
// the walks, while a mesh that is only built pays for its tables once. A
// candidate whose element is no longer filed where it is found also drops
// them. What no stamp shows is an element rewritten in place (an edge's
// ends, a face's corners) with the arrays unchanged: every InnerShape edit
// advances the revision first, which covers it; code that does so on a bare
// ShapeCore and adds again afterwards must empty or rebuild the mesh first.
//
// Memory: nothing until a mesh has been searched (subdivision levels never
// are); then some 14 bytes per edge and face (8-byte entries in 64-byte
// blocks, most of them full, and a directory of 16-byte slots, 2 to 4 per
// region), until the tables are dropped or the mesh is emptied.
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

    // Where an element is filed: the memory region of its lowest-addressed
    // vertex, and a hash of the element's vertices told apart within it.
    struct Key {
        uint64_t region;
        uint32_t hash;
        bool operator==(const Key& o) const { return region == o.region && hash == o.hash; }
        bool operator!=(const Key& o) const { return !(*this == o); }
    };

    struct Entry {
        uint32_t hash;
        int32_t position;
    };

    // Up to 7 entries of one region, one cache line; blocks of a region
    // are chained in the order they were filled.
    struct Block {
        Entry entries[7];
        int32_t count;
        int32_t next; // -1: last
    };

    struct Region {
        uint64_t id; // region + 1; 0: free slot
        int32_t head;
        int32_t tail;
    };

    // The positions 0 to filled - 1 of one array by region: an open-addressing
    // directory of regions, each a chain of blocks from one growing store.
    // A region's chain holds its positions in the order they were filed,
    // the order of the array.
    struct Table {
        std::vector<Region> regions; // power-of-two size; empty when not made
        int32_t regionCount = 0;
        std::vector<Block> blocks;
        // the region found last and its directory slot (0: none)
        mutable uint64_t lastRegion = 0;
        mutable size_t lastSlot = 0;
        // The last search that found nothing and the position that the
        // element made for it will take.
        Key pendingKey = { 0, 0 };
        int32_t pendingPosition = -1;

        // Empty, with room for `elements` positions.
        void reset(int32_t elements);
        // Files the next position under key.
        void insert(const Key& key, int32_t position);
        void free();
        // The region's directory entry, or null.
        const Region* find(uint64_t region) const;

    private:
        Region& regionFor(uint64_t region);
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
