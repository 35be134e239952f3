#pragma once

#include <cstdint>
#include <vector>

#include "core/Array.h"
#include "mesh/Face.h"
#include "scene/undo/UndoCommand.h"
#include "shapes/SubdivisionLevels.h"

class Shape;
class Vertex;

// The undo record of a change of vertex positions that leaves the topology
// alone. It saves each vertex's position when built (a displaced level
// vertex: its displacement vector); undo and redo are one exchange of the
// saved and the current values.
class URmovePoints : public UndoCommand
{
public:
    // One saved vertex. A vertex of a listed shape's base mesh is found again
    // through its owner and index, so that undo reaches whatever vertex holds
    // that place; so is the axis origin (index AxisOrigin), mirror-plane
    // point (MirrorPoint) or mirror-plane normal (MirrorNormal) of one of its
    // level meshes, through its level, since a rebuild of the levels releases
    // those meshes; any other vertex through its pointer.
    struct SavedPosition {
        Shape* owner;
        Vertex* vertex;
        int32_t index;
        float x, y, z;
        int32_t level = 0; // above 0: the level mesh of index
    };
    static constexpr int32_t AxisOrigin = -2;
    static constexpr int32_t MirrorPoint = -3;
    static constexpr int32_t MirrorNormal = -4;

    Array<Vertex*> vertices;                     // as given; used while building only
    Array<Shape*> shapes;                        // not owned
    Array<DisplacementSnapshot*> levelSnapshots; // one per shape with withLevels
    Array<SavedPosition*> savedPositions;        // owned

    // A face with holes around a saved base vertex of a shape with levels,
    // and the division it keeps in the other state. A move that folds its
    // children divides it afresh, and the fresh division settles where the
    // corners are, so that putting the positions back alone would keep it.
    struct HeldDivision {
        int32_t shape; // place in shapes
        int32_t index; // place in the shape's faces
        Face* face;    // not owned; compared before it is read
        Array<Face> division;
    };
    std::vector<HeldDivision> divisions;
    // On a sculpted shape without a level snapshot: the displacement under
    // its held faces in the other state, whose level vertices a rebuild for
    // another division cannot pair one to one.
    struct HeldDisplacement {
        int32_t shape; // place in shapes
        DisplacementSnapshot values;
    };
    std::vector<HeldDisplacement> displacements;

    // includeMirrors: also the mirror partners that are not listed
    // themselves, each once; withLevels: also the displacement of every
    // shape's subdivision levels.
    URmovePoints(const Array<Vertex*>& vertices, const Array<Shape*>& shapes, bool includeMirrors, bool withLevels);
    ~URmovePoints() override;

    bool commit() override;
    // Exchanges, then recomputes every shape; a UV proxy writes its positions
    // into its source's texture coordinates.
    bool undo() override;
    bool redo() override;
    // False when no vertex and no level was saved.
    bool changesScene() const override;

private:
    void holdDivisions();
    // Gives the held faces of shape s the divisions of the other state and,
    // where one has other cells, builds the levels again.
    void exchangeDivisions(int32_t s);
};
