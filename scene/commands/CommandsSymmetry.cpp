// The symmetry commands: Calculate Symmetry, Symmetry Mode Toggle, Restore
// Symmetry, Mirror Geometry and Instance Mirror Toggle. Restore Symmetry and
// Mirror Geometry are undoable; the others change the shapes' symmetry state
// without a record.

#include "core/String.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/MirrorGeometry.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandDispatcher.h"
#include "scene/commands/CommandSteps.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/undo/URChangeGeometry.h"
#include "scene/undo/URmovePoints.h"
#include "scene/ZarnWindow.h"
#include "shapes/MirroredInstance.h"
#include "shapes/Shape.h"
#include "shapes/SubdivisionLevels.h"

namespace {

const char* const kCalculateRefusal = "You must select at least one object or edge to calculate symmetry";
const char* const kToggleRefusal = "There are no shapes in the scene to toggle symmetry";

// The one selected edge is the seam; any other count gives none.
Edge* seamEdge(const SceneSelectionManager& selection)
{
    return selection.edgeList.count == 1 ? selection.edgeList[0] : nullptr;
}

// One paired vertex is enough, so a shape with only some of its vertices paired counts as paired
// and the callers below don't compute its pairs again.
bool hasPairs(const Shape& shape)
{
    for (int32_t i = 0; i < shape.vertices.count; ++i)
        if (shape.vertices[i]->mirror)
            return true;
    return false;
}

// The shapes holding the selection, else the visible shapes of the space.
Array<Shape*> holdingOrVisible(Scene& scene)
{
    const Array<Shape*>& holding = scene.selectionManager->holdingShapeList;
    return holding.count > 0 ? holding : scene.objectManager->shapesInSpace(false, false);
}

// ---- Calculate Symmetry and Symmetry Mode Toggle ---------------------------------

void calculateSymmetryCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneSelectionManager& selection = *commands.sceneRecord->selectionManager;
    const Array<Shape*> shapes = selection.shapeList;
    if (shapes.count == 0) {
        showMessage(commands, kCalculateRefusal);
        return;
    }
    // The same seam is handed to every shape; null means that no edge, or more than one, is
    // selected.
    Edge* seam = seamEdge(selection);
    for (int32_t i = 0; i < shapes.count; ++i)
        selection.calculateSymmetry(shapes[i], seam);
}

void symmetryModeToggleCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    SceneSelectionManager& selection = *scene.selectionManager;
    Edge* seam = seamEdge(selection);
    const Array<Shape*> targets = holdingOrVisible(scene);
    if (targets.count == 0) {
        showMessage(commands, kToggleRefusal);
        return;
    }
    for (int32_t i = 0; i < targets.count; ++i) {
        Shape& shape = *targets[i];
        // Each shape flips its own bit, so a mixed selection stays mixed: the shapes that had
        // symmetry on lose it and the others gain it. The cast is there because ^ works on int.
        shape.display = uint16_t(shape.display ^ DisplayFlags::Symmetry);
        shape.syncSymmetryToLevels();
        // Pairs are computed only for a shape that has none, so toggling off and on again keeps an
        // existing pairing.
        if (!hasPairs(shape))
            selection.calculateSymmetry(&shape, seam);
    }
}

// ---- Restore Symmetry -------------------------------------------------------------

void restoreSymmetryCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    SceneSelectionManager& selection = *scene.selectionManager;
    // A list of its own, not a reference, because the fallback below appends to it and must not
    // touch the selection.
    Array<Vertex*> vertices = selection.vertexList;
    const Array<Shape*> shapes = holdingOrVisible(scene);
    // Without selected vertices the command works on whole shapes: two shapes with 8 and 12
    // vertices give a list of 20.
    if (vertices.count == 0)
        for (int32_t s = 0; s < shapes.count; ++s)
            for (int32_t i = 0; i < shapes[s]->vertices.count; ++i)
                vertices.append(shapes[s]->vertices[i]);

    // the level vertices under the moved faces move too: with displacement
    // the record keeps the levels, or Undo would leave them moved
    bool withLevels = false;
    // One shape with displacement settles the matter, since a single record covers all the shapes.
    for (int32_t s = 0; s < shapes.count && !withLevels; ++s)
        withLevels = shapes[s]->hasDisplacements();
    // Created ahead of the loop, while the vertices are still at the positions Undo has to bring
    // back.
    commands.pushModelRecord(new URmovePoints(vertices, shapes, true, withLevels));

    for (int32_t s = 0; s < shapes.count; ++s) {
        Shape& shape = *shapes[s];
        if (!hasPairs(shape)) {
            // the pairs are computed for the restore only; the bit stays
            const uint16_t symmetryBit = uint16_t(shape.display & DisplayFlags::Symmetry);
            // No seam is passed, even when one edge is selected; this differs from the other two
            // symmetry commands.
            selection.calculateSymmetry(&shape, nullptr);
            shape.display = uint16_t((shape.display & ~DisplayFlags::Symmetry) | symmetryBit);
        }
        // Comes after the Symmetry bit is put back and before the level meshes are restored below,
        // which rely on the state handed down here.
        shape.syncSymmetryToLevels();
        shape.restoreSymmetry(vertices, false);

        Array<Face*> faces;
        shape.collectFacesOfVertices(vertices, faces);
        // Runs from the highest level down to 1; with a levelCount() of 4 that is 3, 2, 1. Level 0
        // is left out because the shape's own restoreSymmetry() above has dealt with the base
        // mesh, and a shape with one level skips the loop.
        for (int32_t level = shape.subdivision.levelCount() - 1; level >= 1; --level) {
            Array<Vertex*> levelVertices;
            // Only the level vertices under faces that touch the listed vertices are collected, so
            // the rest of the level is not passed on.
            for (int32_t f = 0; f < faces.count; ++f)
                shape.collectLevelVerticesOfFace(faces[f], level, levelVertices);
            shape.subdivision.levelMesh(level)->restoreSymmetry(levelVertices, true);
        }
        // Runs once per shape, after the base and all its levels have their final positions.
        shape.recompute(true, true, -1);
    }
    selection.selectionChanged(true);
    selection.needsRedrawFlag = true;
    selection.needsUpdateFlag = true;
}

// ---- Mirror Geometry --------------------------------------------------------------

// The level work of the mirror on a shape.
class ShapeMirrorLevels : public MirrorGeometryLevels
{
public:
    // Keeps a reference, so it must not outlive the shape. Mirror Geometry creates one on the
    // stack for each shape and passes its address to mirrorShapeGeometry(), which reaches the
    // levels through this interface.
    explicit ShapeMirrorLevels(Shape& target) : shape(target) {}
    void rebuildKeepingDisplacements() override { shape.subdivision.rebuildKeepingDisplacements(); }
    void syncSymmetryToLevels() override { shape.syncSymmetryToLevels(); }

private:
    Shape& shape;
};

// The geometry record of Mirror Geometry: besides the mesh it exchanges the
// symmetry bit and the MirrorPlane, which the mirror sets.
class URmirrorGeometry : public URChangeGeometry
{
public:
    // Reads the bit and the plane as they are at construction, so the record has to be created
    // before the mirror runs.
    explicit URmirrorGeometry(Shape* target)
        : URChangeGeometry(target, true), symmetryBit(uint16_t(target->display & DisplayFlags::Symmetry)),
          plane(target->mirrorPlane)
    {
    }

    // Swaps instead of just restoring: the live bit and plane are read, the stored ones written,
    // and the live ones stored in their place. If symmetry was off before the mirror and on after
    // it, the first call writes off and keeps on, and the next call does the reverse.
    bool undo() override
    {
        const uint16_t currentBit = uint16_t(shape->display & DisplayFlags::Symmetry);
        const MirrorPlane currentPlane = shape->mirrorPlane;
        // On failure nothing of this class has changed yet, so the stored bit and plane still
        // belong to the other state.
        if (!URChangeGeometry::undo())
            return false;
        // Only the Symmetry bit is replaced; other display bits changed since the command keep
        // their present value.
        shape->display = uint16_t((shape->display & ~DisplayFlags::Symmetry) | symmetryBit);
        shape->mirrorPlane = plane;
        shape->syncSymmetryToLevels();
        symmetryBit = currentBit;
        plane = currentPlane;
        return true;
    }
    // Works because each call leaves the opposite state in the record, so the same exchange leads
    // back.
    bool redo() override { return undo(); }

private:
    uint16_t symmetryBit; // the other state's
    MirrorPlane plane;
};

void mirrorGeometryCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.showOptionsInToolDialog(ComID::MirrorGeometryOptions);
    Scene& scene = *commands.sceneRecord;
    SceneApplicationManager& application = *scene.applicationManager;
    MirrorGeometryOptions options;
    // The options are read once, so every shape in the step is mirrored with the same values.
    options.axis = application.getIntOption(ComID::MirrorGeometryOptions, "Mirror From Axis");
    options.tolerance = application.getFloatOption(ComID::MirrorGeometryOptions, "Tolerance");
    options.enableSymmetry = application.getBoolOption(ComID::MirrorGeometryOptions, "Enable Symmetry");

    Array<Shape*> shapes;
    const Array<Shape*>& holding = scene.selectionManager->holdingShapeList;
    // Shapes of other kinds are passed over without a message as long as one plain shape remains.
    // Unlike Restore Symmetry, this command has no fallback to the visible shapes.
    for (int32_t i = 0; i < holding.count; ++i)
        if (holding[i]->shapeKind() == ShapeKind::Shape)
            shapes.append(holding[i]);
    if (shapes.count == 0) {
        showMessage(commands, kMirrorGeometryNeedsObjectMessage);
        return;
    }
    // The group makes the records of all the shapes a single undo step.
    commands.openModelGroup();
    for (int32_t i = 0; i < shapes.count; ++i) {
        Shape& shape = *shapes[i];
        // The order within a turn matters: the record takes the old state, then the mesh is
        // mirrored and recomputed, and only then is the record pushed.
        auto* record = new URmirrorGeometry(&shape);
        ShapeMirrorLevels levels(shape);
        mirrorShapeGeometry(shape, options, &levels);
        shape.recompute(true, true, -1);
        commands.pushModelRecord(record);
    }
    commands.closeModelGroup();
    commands.needsRedrawFlag = true;
    scene.selectionManager->selectionChanged(true);
}

// ---- Instance Mirror Toggle ---------------------------------------------------------

void instanceMirrorToggleCase(SceneCommandManager& commands, const CommandCall&)
{
    // Passed to toggleInstanceMirror() to be filled in; its text is shown when the call returns
    // false, and no redraw is asked for then.
    String message;
    if (!toggleInstanceMirror(commands.sceneRecord->selectionManager->shapeList, message)) {
        commands.sceneRecord->applicationManager->appWindow->showStatusPopup(message);
        return;
    }
    commands.needsRedrawFlag = true;
}

} // namespace

// Registers the handlers by command ID; they can't be named outside this source because of the
// unnamed namespace.
void installSymmetryCommands(CommandCaseTable& table)
{
    table.install(ComID::CalculateSymmetry, calculateSymmetryCase);
    table.install(ComID::SymmetryModeToggle, symmetryModeToggleCase);
    table.install(ComID::RestoreSymmetry, restoreSymmetryCase);
    table.install(ComID::MirrorGeometry, mirrorGeometryCase);
    table.install(ComID::InstanceMirrorToggle, instanceMirrorToggleCase);
}
