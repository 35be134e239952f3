// The object commands: Array, Instance, De-Instantiate Instance, Set Object
// Axis, Recenter Object Axis and Orient Selection To World.

#include <cmath>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "core/String.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandDispatcher.h"
#include "scene/commands/CommandSteps.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/undo/ShapeSetUndo.h"
#include "scene/ZarnWindow.h"
#include "shapes/Shape.h"
#include "shapes/ShapeInstance.h"
#include "shapes/SubdivisionLevels.h"
#include "shapes/TransformSet.h"

namespace {

// Each refusal is shown by its command when the selection does not fit; the recenter command uses
// the reset text.
const char* const kArrayRefusal = "You must select exactly two objects to create an array";
const char* const kInstanceRefusal =
    "You must select at least one object in object selection mode to create an instance";
const char* const kDeInstantiateRefusal = "You must select at least one instance object to de-instantiate";
const char* const kSetAxisRefusal = "You must select at least one shape to set axis";
const char* const kResetAxisRefusal = "You must select at least one shape to reset axis";

// Adds the shape and selects it (adding clears the selection).
void addSelected(Scene& scene, Shape* shape)
{
    scene.objectManager->addShape(shape);
    shape->flags |= ElementFlags::Selected;
}

// ---- Array, Instance and De-Instantiate --------------------------------------------

void arrayCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    auto* record = new URaddShapes(scene.objectManager, true);
    // Held as a separate array, because addSelected changes the selection while the loop still
    // needs the two original shapes.
    const Array<Shape*> selected = scene.selectionManager->shapeList;
    if (selected.count != 2) {
        showMessage(commands, kArrayRefusal);
    } else {
        // The order of selection matters: the first shape is the master, and the second only
        // supplies positions through its vertices. With an eight-vertex cube as the second shape,
        // the loop adds eight instances of the first.
        Shape* master = selected[0];
        const Array<Vertex*> corners = selected[1]->vertices;
        for (int32_t i = 0; i < corners.count; ++i) {
            // The instance is constructed in memory taken from the ShapeInstance pool, not with a
            // plain new.
            auto* instance = new (ObjectPool<ShapeInstance>::allocate()) ShapeInstance(master, false);
            instance->axisOrigin = Point3D(corners[i]->x, corners[i]->y, corners[i]->z);
            // The normal is set separately, because the point assigned above is built from the
            // three coordinates alone.
            instance->axisOrigin.normal = corners[i]->normal;
            addSelected(scene, instance);
        }
        scene.selectionManager->selectionChanged(true);
    }
    scene.applicationManager->redrawViews();
    commands.pushModelRecord(record);
}

void instanceCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    SceneSelectionManager& selection = *scene.selectionManager;
    const Array<Shape*> sources = selection.shapeList;
    // Both conditions must hold before a record is made, so a refused call returns without
    // touching the scene or the undo history.
    if (selection.mode != SelectionMode::Object || sources.count == 0) {
        showMessage(commands, kInstanceRefusal);
        return;
    }
    // unrecorded, an Undo of a master's creation would leave its instance
    // pointing at a shape out of the scene
    auto* record = new URaddShapes(scene.objectManager, true);
    for (int32_t i = 0; i < sources.count; ++i)
        addSelected(scene, new (ObjectPool<ShapeInstance>::allocate()) ShapeInstance(sources[i], false));
    selection.selectionChanged(true);
    commands.pushModelRecord(record);
}

void deInstantiateCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    // the removed instances are recorded too, or Undo would lose them
    auto* added = new URaddShapes(scene.objectManager, true);
    auto* removed = new URdeleteShapes(scene.objectManager, true);
    // A separate array again: addSelected changes the selection inside the loop, which must go on
    // walking the shapes that held it at the start.
    const Array<Shape*> holding = scene.selectionManager->holdingShapeList;
    Array<Shape*> replaced;
    for (int32_t i = 0; i < holding.count; ++i) {
        if (holding[i]->shapeKind() != ShapeKind::Instance)
            continue;
        // a master is never an instance itself
        auto* instance = static_cast<ShapeInstance*>(holding[i]);
        Shape* master = instance->master;
        // An instance whose master is missing or is not a plain shape is skipped and stays in the
        // scene, as there is nothing suitable to copy.
        if (!master || master->shapeKind() != ShapeKind::Shape)
            continue;
        Shape* copy = copyOfShape(master);
        // The copy starts with the master's vertex positions. Passing each one through the
        // instance's worldPosition puts the copy where the instance stands, so the master itself
        // is not moved.
        for (int32_t v = 0; v < copy->vertices.count; ++v) {
            Vertex& vertex = *copy->vertices[v];
            vertex = instance->worldPosition(Point3D(vertex.x, vertex.y, vertex.z));
        }
        // The axis frame comes from the instance too, since the copied one would describe the
        // master's placement.
        copy->setAxisFrame(Point3D(instance->axisOrigin.x, instance->axisOrigin.y, instance->axisOrigin.z),
                           Point3D(instance->axisY.x, instance->axisY.y, instance->axisY.z),
                           Point3D(instance->axisZ.x, instance->axisZ.y, instance->axisZ.z));
        // The subdivision rebuild and the recompute come after the vertices and the axis are in
        // place, so that they work from the final positions.
        copy->subdivision.rebuildKeepingDisplacements();
        copy->recompute(true, true, -1);
        // Instances are only collected here and removed together after the loop, because
        // worldPosition and the axis fields are still read from them while the copies are made.
        replaced.append(instance);
        addSelected(scene, copy);
    }
    if (replaced.count > 0) {
        scene.objectManager->removeShapes(replaced, false);
        scene.selectionManager->selectionChanged(true);
    } else {
        showMessage(commands, kDeInstantiateRefusal);
    }
    scene.applicationManager->redrawViews();
    // The additions and the removals go into one group, so the swap of instances for copies is
    // kept together in the history.
    commands.openModelGroup();
    commands.pushModelRecord(added);
    commands.pushModelRecord(removed);
    commands.closeModelGroup();
}

// ---- Object axis ------------------------------------------------------------------

Point3D positionOf(const Vertex* vertex) { return vertex ? Point3D(vertex->x, vertex->y, vertex->z) : Point3D(); }

// The shapes holding the selection, else the selected shapes.
Array<Shape*> axisTargets(const SceneSelectionManager& selection)
{
    return selection.holdingShapeList.count > 0 ? selection.holdingShapeList : selection.shapeList;
}

// Shared ending of both axis commands: the tools redraw and the numeric windows are marked stale,
// since they may show the old axis.
void axisChanged(Scene& scene)
{
    scene.toolManager->needsRedrawFlag = true;
    scene.applicationManager->numericWindowsDirty = true;
}

void setObjectAxisCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    const Array<Shape*> targets = axisTargets(*scene.selectionManager);
    if (targets.count == 0) {
        showMessage(commands, kSetAxisRefusal);
        return;
    }
    // The current manipulator frame is written to every target, so several shapes end up with the
    // same pivot and axes. positionOf turns a missing frame vertex into a default point instead of
    // dereferencing null.
    const TransformSet& frame = *scene.toolManager->transformSet;
    for (int32_t i = 0; i < targets.count; ++i)
        targets[i]->setAxisFrame(positionOf(frame.pivot), positionOf(frame.axisY), positionOf(frame.axisZ));
    axisChanged(scene);
}

void recenterObjectAxisCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    const Array<Shape*> targets = axisTargets(*scene.selectionManager);
    if (targets.count == 0) {
        showMessage(commands, kResetAxisRefusal);
        return;
    }
    for (int32_t i = 0; i < targets.count; ++i) {
        Shape& shape = *targets[i];
        // resetAxis must run first, because the next call reads back the origin it leaves. The
        // frame is then set again at that origin with Y as (0, 1, 0) and Z as (0, 0, 1), which
        // lines it up with the world axes.
        shape.resetAxis();
        shape.setAxisFrame(Point3D(shape.axisOrigin.x, shape.axisOrigin.y, shape.axisOrigin.z),
                           Point3D(0.0f, 1.0f, 0.0f), Point3D(0.0f, 0.0f, 1.0f));
    }
    TransformSet& frame = *scene.toolManager->transformSet;
    // The manipulator frame is recomputed only after all the shapes have their new axes, the pivot
    // before the axes.
    frame.computePivot();
    frame.computeAxes();
    axisChanged(scene);
}

// ---- Orient Selection To World ----------------------------------------------------

constexpr double kDegreesPerRadian = 57.29577951308232;

// Scales v to length 1, so (0, 3, 4) with length 5 becomes (0, 0.6, 0.8). A zero vector gives a
// default point, which avoids a division by zero.
Point3D unit(const Point3D& v)
{
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0.0f ? Point3D(v.x / l, v.y / l, v.z / l) : Point3D();
}

float dotOf(const Point3D& a, const Point3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// acos in degrees. A rounding step past +-1 counts as +-1; a value further
// out (a zero axis) gives 0.
float angleOf(float cosine)
{
    constexpr float rounding = 1e-4f;
    if (cosine > 1.0f && cosine <= 1.0f + rounding)
        cosine = 1.0f;
    if (cosine < -1.0f && cosine >= -1.0f - rounding)
        cosine = -1.0f;
    // std::acos returns NaN outside -1 to 1, which is why the near misses are clamped first. An
    // input of 1.00005 becomes 1 and gives 0 degrees, 0.5 gives 60, and 1.5 ends as NaN and is
    // turned into 0.
    const double a = std::acos(double(cosine)) * kDegreesPerRadian;
    return std::isnan(a) ? 0.0f : float(a);
}

// v turned about axis by angle degrees, in the sense TransformSet::rotate turns.
Point3D turned(Point3D v, const Point3D& axis, float angle)
{
    v.rotate(axis.x, axis.y, axis.z, angle);
    return v;
}

// Works out three angles on local copies of the manipulator axes, then applies them to the
// selection as turns about its own Z, Y and X axes. The later angles depend on the earlier turns,
// so neither the order of the calculations nor that of the turns can be changed alone.
void orientSelectionToWorldCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    SceneToolManager& tools = *scene.toolManager;
    // the turn carries the mirror partners of the vertices along: recorded
    // with them
    tools.pushTransformUndo(true, true);
    TransformSet& set = *tools.transformSet;

    const Point3D x = unit(positionOf(set.axisX));
    const Point3D y = unit(positionOf(set.axisY));
    const Point3D z = unit(positionOf(set.axisZ));
    // X x z: the line where the plane normal to z meets the plane normal to X
    Point3D n = unit(Point3D(0.0f, -z.z, z.y));
    // n and -n lie on the same line; taking the one with a non-negative y fixes which direction
    // the first angle is measured from.
    if (n.y < 0.0f)
        n = -n;
    float a1 = angleOf(dotOf(n, y));
    // acos only covers 0 to 180 degrees, so the side on which n lies picks the other half of the
    // circle. With x (0, 1, 0), y (-1, 0, 0) and z (0, 0, 1), n is flipped to (0, 1, 0), its
    // product with y is 0 and gives 90, and its product with x is 1, making a1 270.
    if (dotOf(n, x) > 0.0f)
        a1 = 360.0f - a1;
    const Point3D x1 = turned(x, z, -a1);
    const Point3D y1 = turned(y, z, -a1);
    const Point3D z1 = turned(z, z, -a1);
    // x1.x is the cosine between the turned X axis and world X, so no dot product is needed. The
    // sign of z1.x then chooses the half circle, as for a1.
    float a2 = angleOf(x1.x);
    if (z1.x > 0.0f)
        a2 = 360.0f - a2;
    // The second turn is tried out on z1 and y1 in the same way: the z part of the first gives the
    // cosine to world Z, that of the second the side. For axes already on the world axes all three
    // angles are 0.
    float a3 = angleOf(turned(z1, y1, -a2).z);
    if (turned(y1, y1, -a2).z > 0.0f)
        a3 = 360.0f - a3;

    if (set.vertices.count > 0) {
        // The pivot is read once and serves all three turns, but each axis is read from the set
        // just before its own turn, so that it includes the turns already made.
        const Point3D pivot = positionOf(set.pivot);
        set.rotate(pivot, positionOf(set.axisZ), true, -a1);
        set.rotate(pivot, positionOf(set.axisY), true, -a2);
        set.rotate(pivot, positionOf(set.axisX), true, -a3);
    }
    tools.needsRedrawFlag = true;
}

} // namespace

// The handlers are private to this file, so this function is the way for the command table to
// reach them.
void installObjectCommands(CommandCaseTable& table)
{
    table.install(ComID::Array, arrayCase);
    table.install(ComID::Instance, instanceCase);
    table.install(ComID::DeInstantiateInstance, deInstantiateCase);
    table.install(ComID::SetObjectAxis, setObjectAxisCase);
    table.install(ComID::RecenterObjectAxis, recenterObjectAxisCase);
    table.install(ComID::OrientSelectionToWorld, orientSelectionToWorldCase);
}
