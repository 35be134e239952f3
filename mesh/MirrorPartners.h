#pragma once

#include <cstdint>

#include "core/Array.h"
#include "mesh/Vertex.h"

// Extends the list in place to its vertices and their mirror partners, each
// once: the listed vertices (repeats dropped, first occurrences in order)
// followed by the partners that were not listed. The list ends with storage
// of exactly its count (none when empty). Overwrites the vertices' marks.
void addMirrorVertices(Array<Vertex*>& list);

// Writes each vertex's pair number into its mark (two partners share the
// larger of their indices; a vertex without one keeps its own) and sets
// every key to -1.
void markPairNumbers(Array<Vertex*>& vertices);

// Position in `sorted` (ascending by key) of the first element whose key is
// s, found by bisection; 0 when no element holds s, so that a scan from the
// result stops at once. Used by the partner searches that turn elements into
// sums of pair numbers.
template <class T>
int32_t firstIndexWithKey(const Array<T*>& sorted, int32_t s)
{
    const int32_t n = sorted.count;
    if (n == 0)
        return 0;
    int32_t position = 0;
    if (n >= 2) {
        int32_t lo = 0;
        int32_t hi = n - 1;
        position = -1;
        while (lo < hi) {
            const int32_t mid = (lo + hi) / 2;
            const int32_t key = sorted[mid]->key;
            if (key == s) {
                position = mid;
                break;
            }
            if (key < s)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (position < 0)
            position = lo;
    }
    if (sorted[position]->key != s)
        return 0;
    while (position > 0 && sorted[position - 1]->key == s)
        --position;
    return position;
}
