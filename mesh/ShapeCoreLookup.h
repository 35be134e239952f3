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
// A table holds the edges' array positions under their unordered vertex
// pair, filed by the memory region of the lower-addressed vertex: vertices
// made one after another lie side by side in their pool, so a build that
// follows its vertex order keeps to a few regions at a time, and their
// entries, stored in the order they were filed, stay in the cache. A
// candidate is confirmed on the element itself; positions are filed in
// array order, so the first match is the lowest.
//
// Faces are found through the edges while every face of the array lies on
// the face list of the first edge joining each pair of neighbouring corners
// of its contour: a face through a cycle then lies on the list of the edge
// joining the cycle's first two vertices. That holds for a mesh whose faces
// all came through the add operations since the tables were made, and is
// checked when they are made; where it does not hold, a second table files
// the faces under the multiset of their contour's vertices (a cycle in
// either direction and from any start has the same one).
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
// ends, a face's corners, an edge's face list) with the arrays unchanged:
// every InnerShape edit advances the revision first, which covers it; code
// that does so on a bare ShapeCore and adds again afterwards must empty or
// rebuild the mesh first.
//
// Memory: nothing until a mesh has been searched (subdivision levels never
// are); then some 10 bytes per edge in 8-byte entries of 64-byte blocks, and
// a directory of 16-byte slots: one per 256 bytes of the vertices' span when
// indexed directly, 2 to 4 per region in use when hashed; and as much per
// face where faces are filed; until the tables are dropped or the mesh is
// emptied.
class ShapeCoreLookup
{
public:
    // Room for the vertex list of ShapeCore::addFace by indices, kept from
    // one call to the next.
    Array<Vertex*> vertexList;

    // The first edge of mesh.edges joining a and b in either direction, or null.
    Edge* findEdge(const ShapeCore& mesh, const Vertex* a, const Vertex* b);
    // The first face of mesh.faces whose outer contour runs through list as a
    // cycle (ShapeCore::insertFace's rule), or null. When the search went
    // through the edges, firstEdge is the edge findEdge gives for list[0]
    // and list[1], and firstAbsent tells that there is none; otherwise both
    // stay null and false.
    Face* findFace(const ShapeCore& mesh, const Array<Vertex*>& list, Edge*& firstEdge, bool& firstAbsent);
    // Files the edge or face just appended to mesh's array.
    void edgeAppended(const ShapeCore& mesh);
    void faceAppended(const ShapeCore& mesh);
    // Frees the tables; the walks take over until they pay for new ones.
    void drop();
    // Between these the arrays change only through the add operations, which
    // keep the stamp: it is compared once, at the start.
    void beginAdd(const ShapeCore& mesh);
    void endAdd() { trusted = false; }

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

    // The positions 0 to filled - 1 of one array by region: a directory of
    // regions, each a chain of blocks from one growing store. A region's
    // chain holds its positions in the order they were filed, the order of
    // the array. While the regions in use lie close together, as the
    // vertices of one mesh mostly do, the directory is indexed by region
    // directly, so that a build in vertex order reads it in order; otherwise
    // it is an open-addressing hash of the regions.
    struct Table {
        std::vector<Region> regions; // hashed: power-of-two size; empty when not made
        int32_t regionCount = 0;
        std::vector<Block> blocks;
        // indexed directly: regions[r - base] is region r's entry
        bool direct = false;
        uint64_t base = 0;
        // the region found last and its directory slot (0: none)
        mutable uint64_t lastRegion = 0;
        mutable size_t lastSlot = 0;
        // The last search that found nothing and the position that the
        // element made for it will take.
        Key pendingKey = {0, 0};
        int32_t pendingPosition = -1;

        // Empty, with room for `elements` positions, hashed.
        void reset(int32_t elements);
        // Empty and indexed directly over the regions first to last.
        void indexDirectly(uint64_t first, uint64_t last);
        // Files the next position under key.
        void insert(const Key& key, int32_t position);
        void free();
        // The region's directory entry, or null.
        const Region* find(uint64_t region) const;

    private:
        Region& regionFor(uint64_t region);
        // A slot of the hashed directory for region: its entry or a free one.
        size_t hashedSlot(uint64_t region) const;
        // Makes room for region in the direct directory, or hashes the
        // directory when it would grow far beyond the regions in use.
        void widen(uint64_t region);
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
    // faces are found through the edges; faceTable is not made
    bool facesByEdges = false;
    // made and the stamp compared since beginAdd
    bool trusted = false;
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
    // Whether every face of the array lies on the face list of the first
    // edge joining each pair of neighbouring contour corners (the edge
    // table made).
    bool facesOnTheirEdges(const ShapeCore& mesh);
    static Stamp stampOf(const ShapeCore& mesh);
};
