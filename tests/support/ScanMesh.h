#pragma once

#include <gtest/gtest.h>

#include "core/Array.h"
#include "mesh/InnerShape.h"
#include "mesh/ShapeCore.h"

// The reference for ShapeCore's add operations: the same operations written
// as plain walks over the arrays (every vertex, edge and face looked at in
// array order, no lookup tables). Deletes and everything else are the base
// class's own, so a sequence of adds and deletes run on a Base and on a
// ScanMesh<Base> must leave both with the same arrays.

namespace zarn::test {

template <class Base>
class ScanMesh : public Base
{
public:
    Edge* addEdge(int i, int j) override;
    Edge* addEdge(Vertex* a, Vertex* b) override;
    Face* addFace(const Array<int>& indices) override;
    Face* addFace(const Array<Vertex*>& list) override;

private:
    Edge* scanInsertEdge(Vertex* a, Vertex* b);
    Face* scanInsertFace(const Array<Vertex*>& list);
};

extern template class ScanMesh<ShapeCore>;
extern template class ScanMesh<InnerShape>;

// Position of element in array, or -1 (also for null).
template <class T>
int positionIn(const Array<T*>& array, const T* element)
{
    for (int i = 0; element && i < array.count; ++i) {
        if (array[i] == element)
            return i;
    }
    return -1;
}

// Whether the two meshes have the same arrays up to the identity of their
// elements: position by position the same vertex coordinates, the same edge
// ends (in the same direction) and face lists, the same face corners (vertex
// and edge) and holes; every element named by its position in its array.
::testing::AssertionResult sameArrays(const ShapeCore& a, const ShapeCore& b);

} // namespace zarn::test
