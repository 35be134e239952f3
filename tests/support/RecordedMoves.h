#pragma once

#include "core/Array.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "mesh/edit/MoveDirections.h"

namespace zarn::test {

// Stands in for a TransformSet in the mesh tests: while it lives, the edits'
// move directions and texture-coordinate faces land here. Pass handle()
// where an edit takes a TransformSet*.
class RecordedMoves
{
public:
    Array<Vertex*> vertices;
    Array<Point3D> directions;
    Array<Face*> texCoordFaces;
    int texCoordFaceCalls = 0;

    RecordedMoves() : saved_(editMoveHooks)
    {
        editMoveHooks.addVertexDirection = [](TransformSet* set, Vertex* v, const Point3D& d) {
            RecordedMoves* self = reinterpret_cast<RecordedMoves*>(set);
            self->vertices.append(v);
            self->directions.append(d);
        };
        editMoveHooks.setTexCoordFaces = [](TransformSet* set, InnerShape*, const Array<Face*>& faces) {
            RecordedMoves* self = reinterpret_cast<RecordedMoves*>(set);
            self->texCoordFaces = faces;
            ++self->texCoordFaceCalls;
        };
    }
    RecordedMoves(const RecordedMoves&) = delete;
    RecordedMoves& operator=(const RecordedMoves&) = delete;
    ~RecordedMoves() { editMoveHooks = saved_; }

    TransformSet* handle() { return reinterpret_cast<TransformSet*>(this); }

    // Moves every recorded vertex by amount along its direction.
    void move(float amount)
    {
        for (int32_t i = 0; i < vertices.count; ++i)
            *vertices[i] = Point3D(*vertices[i]) + directions[i] * amount;
    }

    // The recorded direction of v; (0, 0, 0) when v was not recorded.
    Point3D directionOf(const Vertex* v) const
    {
        for (int32_t i = 0; i < vertices.count; ++i) {
            if (vertices[i] == v)
                return directions[i];
        }
        return Point3D();
    }

private:
    EditMoveHooks saved_;
};

} // namespace zarn::test
