#pragma once

#include <cstdint>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"

// Corner and neighbour lookups shared by the mesh walks and edits.

// The end of e that is not v (the start when v is neither end).
inline Vertex* otherEnd(const Edge* e, const Vertex* v)
{
    return e->start == v ? e->end : e->start;
}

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
