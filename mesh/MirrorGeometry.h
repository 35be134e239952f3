#pragma once

class InnerShape;

// The options of the "Mirror Geometry" group.
struct MirrorGeometryOptions {
    int axis = 0;               // "Mirror From Axis": World X, Y, Z, -X, -Y, -Z (0 to 5)
    float tolerance = 0.0f;     // "Tolerance": distance from the plane that counts as on it
    bool enableSymmetry = true; // "Enable Symmetry"
};

// Shown when the command runs with no object selected.
extern const char* const kMirrorGeometryNeedsObjectMessage;

// What the Mirror Geometry command needs of a shape's subdivision levels.
// The scene layer implements it; a bare mesh has no levels and passes null.
class MirrorGeometryLevels
{
public:
    virtual ~MirrorGeometryLevels() = default;
    // Rebuilds the levels from the mirrored base mesh, keeping displacements.
    virtual void rebuildKeepingDisplacements() = 0;
    // Copies the base mesh's mirror partners and symmetry bit to the levels.
    virtual void syncSymmetryToLevels() = 0;
};

// The command's work on one selected shape, between its undo snapshot and
// pushing the record: mirrors the mesh, rebuilds the levels, pairs the
// partners on the plane just set, recentres the axis and, with
// enableSymmetry, switches symmetry on. levels may be null.
void mirrorShapeGeometry(InnerShape& shape, const MirrorGeometryOptions& options, MirrorGeometryLevels* levels);
