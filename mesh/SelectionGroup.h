#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/String.h"
#include "mesh/Geometry.h"

class InnerShape;
class Shape;

// A named, stored selection: vertices, edges or faces of shapes, or shapes
// themselves, that the user grouped once and can select again. Plain class,
// made with new by its users; it does not own the elements or shapes it lists.
//
// Members are plain pointers, so a member may since have gone back to its
// pool (and may even have been handed out again for another mesh). select
// touches a member only while it is in use and, when the group lists its
// shapes, only while it is still an element of one of those shapes.
class SelectionGroup
{
public:
    enum Kind : int32_t { VertexGroup = 0, EdgeGroup = 1, FaceGroup = 2, ObjectGroup = 3, Unset = 4 };

    int32_t index = 0; // scratch number for the scene writers and the outliner
    String name;
    Array<Geometry*> members; // elements or shapes, not owned
    Array<Shape*> shapes;     // shapes that held the selection, not owned
    int32_t kind = Unset;

    // An empty group of kind 4 named "Group".
    SelectionGroup();
    // A group of the given kind holding copies of both lists, named by kind:
    // "Vertex Group", "Edge Group", "Face Group", "Object Group", else "Group".
    SelectionGroup(int32_t kind, const Array<Geometry*>& members, const Array<Shape*>& shapes);

    // Sets Selected on every member, then on every listed shape, skipping
    // whatever is hidden or locked and whatever has gone back to its pool.
    // Deselects nothing. Needs the full Shape type where it is called.
    template <class S = Shape>
    void select()
    {
        Array<InnerShape*> meshes;
        for (int32_t i = 0; i < shapes.count; ++i)
            meshes.append(static_cast<S*>(shapes[i]));
        selectWithShapes(meshes);
    }
    // The work of select, with the group's shapes given as their meshes.
    void selectWithShapes(const Array<InnerShape*>& meshes);

    // Appends an element (no duplicate check).
    void addMember(Geometry* element);

    // The default name of a group kind.
    static const char* defaultName(int32_t kind);
};
