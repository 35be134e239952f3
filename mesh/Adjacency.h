#pragma once

#include <cstdint>
#include <type_traits>

#include "core/Array.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"

// Corner and neighbour lookups and the corner walk shared by the mesh walks
// and edits.

// The end of e that is not v (the start when v is neither end).
inline Vertex* otherEnd(const Edge* e, const Vertex* v) { return e->start == v ? e->end : e->start; }

// The first face of e other than f, or null.
inline Face* otherFace(const Edge* e, const Face* f)
{
    for (int32_t i = 0; i < e->faces.count; ++i) {
        if (e->faces[i] != f)
            return e->faces[i];
    }
    return nullptr;
}

// Position of the first corner of the loop whose edge is e; -1 when none.
inline int cornerWithEdge(const Face* loop, const Edge* e)
{
    for (int32_t i = 0; i < loop->corners.count; ++i) {
        if (loop->corners[i].edge == e)
            return i;
    }
    return -1;
}

// Position of the first corner of the loop at vertex v; -1 when none.
inline int cornerAtVertex(const Face* loop, const Vertex* v)
{
    for (int32_t i = 0; i < loop->corners.count; ++i) {
        if (loop->corners[i].vertex == v)
            return i;
    }
    return -1;
}

// The loops of a face in walk order: the contour (index 0), then each hole.
inline int loopCount(const Face* face) { return 1 + face->holes.count; }
inline Face* loopAt(Face* face, int i) { return i == 0 ? face : &face->holes[i - 1]; }

// The first loop of the face (contour, then holes) in which cornerIn(loop)
// finds a corner, and that corner's position; null (corner -1) when none.
template <class CornerIn>
Face* firstLoopWith(Face* face, int32_t& corner, CornerIn cornerIn)
{
    for (int l = 0; l < loopCount(face); ++l) {
        Face* loop = loopAt(face, l);
        corner = cornerIn(loop);
        if (corner >= 0)
            return loop;
    }
    return nullptr;
}

// The first loop with a corner at v, and that corner.
inline Face* loopAtVertex(Face* face, const Vertex* v, int32_t& corner)
{
    return firstLoopWith(face, corner, [v](const Face* loop) { return cornerAtVertex(loop, v); });
}

// Whether the loop and another loop share an edge. Two loops of one face
// that do (a contour and a hole touching along it, or running it the same
// way) make a face that runs the edge twice, which no cut of a single loop
// mends.
inline bool sharesAnEdge(const Array<FaceCorner>& loop, const Face& other)
{
    for (int32_t c = 0; c < other.corners.count; ++c)
        for (int32_t k = 0; k < loop.count; ++k)
            if (loop.data[k].edge && loop.data[k].edge == other.corners.data[c].edge)
                return true;
    return false;
}

// The last hole of the face with a corner at v; -1 when none.
inline int lastHoleWith(const Face* face, const Vertex* v)
{
    for (int32_t h = face->holes.count - 1; h >= 0; --h) {
        if (cornerAtVertex(&face->holes[h], v) >= 0)
            return h;
    }
    return -1;
}

// The first loop with a corner whose edge is e, and that corner.
inline Face* loopWithEdge(Face* face, const Edge* e, int32_t& corner)
{
    return firstLoopWith(face, corner, [e](const Face* loop) { return cornerWithEdge(loop, e); });
}

namespace adjacency_detail {

// visit(args...), true when visit returns nothing.
template <class Visit, class... Args>
bool visitCorner(Visit& visit, Args&... args)
{
    if constexpr (std::is_same_v<std::invoke_result_t<Visit&, Args&...>, bool>) {
        return visit(args...);
    } else {
        visit(args...);
        return true;
    }
}

} // namespace adjacency_detail

// Calls visit(corner) for every corner of every loop of the face, contour
// first, then each hole. A visit that returns bool ends the walk with false;
// the walk answers whether it ran to the end.
template <class Visit>
bool forEachCorner(Face* face, Visit&& visit)
{
    for (int l = 0; l < loopCount(face); ++l) {
        Face* loop = loopAt(face, l);
        for (int32_t c = 0; c < loop->corners.count; ++c) {
            if (!adjacency_detail::visitCorner(visit, loop->corners[c]))
                return false;
        }
    }
    return true;
}

// The same over every listed face in order, calling visit(face, corner).
template <class Visit>
bool forEachCorner(const Array<Face*>& faces, Visit&& visit)
{
    for (int32_t f = 0; f < faces.count; ++f) {
        Face* face = faces[f];
        const bool whole =
            forEachCorner(face, [&](FaceCorner& corner) { return adjacency_detail::visitCorner(visit, face, corner); });
        if (!whole)
            return false;
    }
    return true;
}
