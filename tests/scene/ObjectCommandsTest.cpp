// The object commands through the dispatcher: arrays and instances, their
// undo, instances turned back into shapes, the object axis set from the
// manipulator or recentred, and the selection turned onto the world axes.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/ElementFlags.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/tools/SceneToolManager.h"
#include "shapes/ShapeInstance.h"
#include "shapes/TransformSet.h"
#include "tests/support/scene/CommandSceneFixture.h"
#include "tests/support/scene/SceneSnapshot.h"

using namespace zarn::test;

namespace {

// The command scene with the cubes' normals.
struct ObjectScene : CommandScene {
    // The tests below look for faces by their normals, so these must be worked out before any
    // command runs.
    ObjectScene()
    {
        for (Shape* shape : {&a, &b, &c})
            shape->recompute(true, true, -1);
    }
};

// Also used for pivots and axes, which are read as vertices here; the result is a copy that later
// commands cannot change.
Point3D at(const Vertex& v) { return Point3D(v.x, v.y, v.z); }

std::vector<ShapeInstance*> instancesIn(const Scene& scene)
{
    // The result keeps the order of the scene's list, so a newly made instance is found at the
    // end: the tests read it as made[1] when one was there before. The kind is tested before the
    // cast.
    std::vector<ShapeInstance*> found;
    const Array<Shape*>& shapes = scene.objectManager->allShapes;
    for (int32_t i = 0; i < shapes.count; ++i)
        if (shapes[i]->shapeKind() == ShapeKind::Instance)
            found.push_back(static_cast<ShapeInstance*>(shapes[i]));
    return found;
}

void moveShape(Shape& shape, const Point3D& offset)
{
    // The vertices themselves are moved, with no command involved, so this adds nothing to the
    // undo list.
    for (int32_t i = 0; i < shape.vertices.count; ++i) {
        shape.vertices[i]->x += offset.x;
        shape.vertices[i]->y += offset.y;
        shape.vertices[i]->z += offset.z;
    }
    shape.recompute(true, true, -1);
}

// Exactly the listed shapes of the scene end up selected.
void selectOnly(ObjectScene& f, std::initializer_list<Shape*> selected)
{
    // Flags are cleared first because earlier commands may have left other shapes selected. They
    // are set directly, so one call to selectionChanged at the end has to tell the manager.
    const Array<Shape*>& shapes = f.scene->objectManager->allShapes;
    for (int32_t i = 0; i < shapes.count; ++i)
        shapes[i]->flags = uint16_t(shapes[i]->flags & ~ElementFlags::Selected);
    for (Shape* shape : selected)
        shape->flags |= ElementFlags::Selected;
    f.scene->selectionManager->selectionChanged(true);
}

std::vector<Point3D> positionsOf(const Shape& shape)
{
    // Copies the coordinates in vertex order, so the result stays as it is while the shape goes on
    // changing.
    std::vector<Point3D> positions;
    for (int32_t i = 0; i < shape.vertices.count; ++i)
        positions.push_back(at(*shape.vertices[i]));
    return positions;
}

::testing::AssertionResult samePositions(const Shape& shape, const std::vector<Point3D>& positions)
{
    // The counts are compared first so that the loop cannot index past either list.
    if (size_t(shape.vertices.count) != positions.size())
        return ::testing::AssertionFailure() << "vertex count";
    // The tolerance of 1e-3 is ten times wider than the 1e-4 used for single points in these
    // tests.
    for (size_t i = 0; i < positions.size(); ++i)
        if (!pointNear(at(*shape.vertices[int32_t(i)]), positions[i], 1e-3f))
            return ::testing::AssertionFailure()
                   << "vertex " << i << ": "
                   << pointNear(at(*shape.vertices[int32_t(i)]), positions[i], 1e-3f).message();
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(ObjectCommands, ArrayPutsAnInstanceAtEveryVertexInOneUndoStep)
{
    ObjectScene f;
    // Moves b away from a, so an instance left at its master's place cannot pass for one placed at
    // a vertex of b.
    moveShape(f.b, Point3D(5.0f, 0.0f, 0.0f));
    f.select({&f.a, &f.b});
    const SceneSnapshot before(*f.scene);

    f.run(ComID::Array);
    const std::vector<ShapeInstance*> made = instancesIn(*f.scene);
    // Shape a becomes the master and b only supplies places: its 8 vertices give 8 instances, and
    // instance i sits at vertex i.
    ASSERT_EQ(made.size(), 8u);
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i]->master, &f.a);
        EXPECT_TRUE(pointNear(at(made[i]->axisOrigin), at(*f.b.vertices[int32_t(i)]), 1e-4f));
    }
    // All eight instances belong to one step, so a single Undo removes them together.
    EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 1);
    f.run(ComID::Undo);
    EXPECT_TRUE(before.matches(*f.scene));
    f.run(ComID::Redo);
    EXPECT_EQ(instancesIn(*f.scene).size(), 8u);
    // Clears the scene of instances again, so the later count is 8 from Array plus 8 from Repeat,
    // 16 in all.
    f.run(ComID::Undo);

    // Repeat with the same two objects selected makes another eight
    selectOnly(f, {&f.a, &f.b});
    f.run(ComID::Array);
    selectOnly(f, {&f.a, &f.b});
    f.run(ComID::Repeat);
    EXPECT_EQ(instancesIn(*f.scene).size(), 16u);
}

TEST(ObjectCommands, InstanceOfAnInstanceHasTheOrdinaryShapeAsMasterAndUndoes)
{
    ObjectScene f;
    f.select({&f.a});
    f.run(ComID::Instance);
    std::vector<ShapeInstance*> made = instancesIn(*f.scene);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->master, &f.a);
    EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 1);

    // The source is now itself an instance. The new one must refer to a directly and not to the
    // instance it was made from, so that masters do not form a chain.
    selectOnly(f, {made[0]});
    const SceneSnapshot before(*f.scene);
    f.run(ComID::Instance);
    made = instancesIn(*f.scene);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1]->master, &f.a);
    f.run(ComID::Undo);
    EXPECT_TRUE(before.matches(*f.scene));

    // Undo has left one instance. Repeat runs Instance again, not Undo, and works on the present
    // selection, so the second instance has b as its master.
    selectOnly(f, {&f.b});
    f.run(ComID::Repeat);
    made = instancesIn(*f.scene);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1]->master, &f.b);
}

TEST(ObjectCommands, DeInstantiateMakesAnOrdinaryShapeWithTheInstancesPlaceAndFrame)
{
    ObjectScene f;
    f.select({&f.a});
    f.run(ComID::Instance);
    ShapeInstance* instance = instancesIn(*f.scene)[0];
    // away from the master and turned a quarter about Z
    instance->setAxisFrame(Point3D(5.0f, 1.0f, 0.0f), Point3D(-1.0f, 0.0f, 0.0f), Point3D(0.0f, 0.0f, 1.0f));
    // The wanted positions are taken while the instance is still in the scene: each vertex of the
    // master, in order, passed through the instance's frame.
    std::vector<Point3D> expected;
    for (int32_t i = 0; i < f.a.vertices.count; ++i)
        expected.push_back(instance->worldPosition(at(*f.a.vertices[i])));
    selectOnly(f, {instance});
    const SceneSnapshot before(*f.scene);

    f.run(ComID::DeInstantiateInstance);
    EXPECT_TRUE(instancesIn(*f.scene).empty());
    const Array<Shape*>& shapes = f.scene->objectManager->allShapes;
    // Three cubes and the copy make four; the instance is gone from the list and the copy is last,
    // at index 3.
    ASSERT_EQ(shapes.count, 4);
    Shape& copy = *shapes[3];
    EXPECT_EQ(copy.shapeKind(), ShapeKind::Shape);
    ASSERT_EQ(copy.vertices.count, 8);
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_TRUE(pointNear(at(*copy.vertices[i]), expected[size_t(i)], 1e-4f));
    // The copy must take over the frame too, not just the vertex positions. The turned Y axis (-1,
    // 0, 0) tells it apart from a shape with a default frame.
    EXPECT_TRUE(pointNear(at(copy.axisOrigin), Point3D(5.0f, 1.0f, 0.0f), 1e-4f));
    EXPECT_TRUE(pointNear(at(copy.axisY), Point3D(-1.0f, 0.0f, 0.0f), 1e-4f));
    EXPECT_TRUE(pointNear(at(copy.axisZ), Point3D(0.0f, 0.0f, 1.0f), 1e-4f));
    // One step for Instance and one for the de-instantiation; setting the axis frame directly
    // added none.
    EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 2);
    const SceneSnapshot after(*f.scene);

    // the instance comes back with Undo
    f.run(ComID::Undo);
    EXPECT_TRUE(before.matches(*f.scene));
    ASSERT_EQ(instancesIn(*f.scene).size(), 1u);
    // Undo must bring back the same object, not an equal new one, so the pointers are compared.
    EXPECT_EQ(instancesIn(*f.scene)[0], instance);
    f.run(ComID::Redo);
    EXPECT_TRUE(after.matches(*f.scene));
    // Repeat on the copy, which is no instance
    f.run(ComID::Repeat);
    EXPECT_EQ(f.window.popups.back(), "You must select at least one instance object to de-instantiate");
    // The refused Repeat still pushes its step, taking the count from 2 to 3.
    EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 3);
}

TEST(ObjectCommands, SetAndRecenterObjectAxisFollowTheManipulatorOrTheBoundingBox)
{
    ObjectScene f;
    // Puts the cube's centre at (2, 0, 0), so a recentred axis can be told from one reset to the
    // origin.
    moveShape(f.a, Point3D(2.0f, 0.0f, 0.0f));
    f.select({&f.a});
    // the +x face, the manipulator along its normal
    Face* side = nullptr;
    for (int32_t i = 0; i < f.a.faces.count; ++i)
        if (f.a.faces[i]->normal.x > 0.9f)
            side = f.a.faces[i];
    ASSERT_NE(side, nullptr);
    SceneSelectionManager& selection = *f.scene->selectionManager;
    selection.setSelectionMode(SelectionMode::Face);
    side->flags |= ElementFlags::Selected;
    // The face flag was set by hand, so the manager has to be told before the manipulator can be
    // oriented to that face.
    selection.selectionChanged(true);
    f.scene->toolManager->orientManipulator(AxisMode::Normal);
    const TransformSet& frame = *f.scene->toolManager->transformSet;
    // Pivot and Y axis are copied now, because the commands below must be checked against the
    // frame as it stood before they ran.
    const Point3D pivot = at(*frame.pivot), y = at(*frame.axisY);
    ASSERT_TRUE(pointNear(y, Point3D(1.0f, 0.0f, 0.0f), 1e-4f));

    // Lowered by hand so that the check after the command shows that this command raised it.
    f.scene->applicationManager->numericWindowsDirty = false;
    f.run(ComID::SetObjectAxis);
    EXPECT_TRUE(pointNear(at(f.a.axisOrigin), pivot, 1e-4f));
    EXPECT_TRUE(pointNear(at(f.a.axisY), y, 1e-4f));
    EXPECT_TRUE(pointNear(at(f.a.axisZ), at(*frame.axisZ), 1e-4f));
    EXPECT_TRUE(f.scene->applicationManager->numericWindowsDirty);
    // Undoes the effect of the first run, so that Repeat has to set the axis again for the next
    // check to hold.
    f.a.resetAxis();
    f.run(ComID::Repeat);
    EXPECT_TRUE(pointNear(at(f.a.axisY), y, 1e-4f));

    f.scene->applicationManager->numericWindowsDirty = false;
    f.run(ComID::RecenterObjectAxis);
    // The origin goes to the middle of the moved cube's box, (2, 0, 0), and the axes return to the
    // world's.
    EXPECT_TRUE(pointNear(at(f.a.axisOrigin), Point3D(2.0f, 0.0f, 0.0f), 1e-4f));
    EXPECT_TRUE(pointNear(at(f.a.axisX), Point3D(1.0f, 0.0f, 0.0f), 1e-4f));
    EXPECT_TRUE(pointNear(at(f.a.axisY), Point3D(0.0f, 1.0f, 0.0f), 1e-4f));
    EXPECT_TRUE(pointNear(at(f.a.axisZ), Point3D(0.0f, 0.0f, 1.0f), 1e-4f));
    EXPECT_TRUE(f.scene->applicationManager->numericWindowsDirty);
    // Setting, repeating and recentring have all run by now, and none of them adds an undo step.
    EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 0);

    // Repeat runs Recenter again on a moved axis
    f.a.setAxisFrame(Point3D(9.0f, 9.0f, 9.0f), Point3D(0.0f, 0.0f, 1.0f), Point3D(1.0f, 0.0f, 0.0f));
    f.run(ComID::Repeat);
    EXPECT_TRUE(pointNear(at(f.a.axisOrigin), Point3D(2.0f, 0.0f, 0.0f), 1e-4f));
}

TEST(ObjectCommands, OrientSelectionToWorldTurnsTheFrameBackOntoTheWorldAxes)
{
    ObjectScene f;
    f.select({&f.a});
    // Taken before the turn: frame and vertices turn together, so bringing the frame back onto the
    // world axes must bring the vertices back to these places.
    const std::vector<Point3D> world = positionsOf(f.a);
    TransformSet& frame = *f.scene->toolManager->transformSet;
    ASSERT_GT(frame.vertices.count, 0);
    // Turned through the transform set and not by a command, so the undo list stays empty and the
    // later count of 1 is the orient command's own.
    frame.rotate(at(*frame.pivot), Point3D(0.0f, 1.0f, 0.0f), true, 30.0f);
    f.a.recompute(true, true, -1);
    ASSERT_FALSE(pointNear(at(*frame.axisX), Point3D(1.0f, 0.0f, 0.0f), 1e-4f));
    const SceneSnapshot turned(*f.scene);

    f.run(ComID::OrientSelectionToWorld);
    EXPECT_TRUE(pointNear(at(*frame.axisX), Point3D(1.0f, 0.0f, 0.0f), 1e-4f));
    EXPECT_TRUE(pointNear(at(*frame.axisY), Point3D(0.0f, 1.0f, 0.0f), 1e-4f));
    EXPECT_TRUE(pointNear(at(*frame.axisZ), Point3D(0.0f, 0.0f, 1.0f), 1e-4f));
    EXPECT_TRUE(samePositions(f.a, world));
    EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 1);
    f.run(ComID::Undo);
    EXPECT_TRUE(turned.matches(*f.scene));

    // Repeat: a frame already on the world axes stays
    f.run(ComID::Redo);
    f.run(ComID::Repeat);
    EXPECT_TRUE(samePositions(f.a, world));
    // The repeated command finds nothing to turn but still pushes a step, making two.
    EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 2);
}

// With symmetry on the turn carries the mirror partners of the turned
// vertices along; one undo puts them back too.
TEST(ObjectCommands, OrientSelectionToWorldUndoesTheMirrorPartnersItTurned)
{
    ObjectScene f;
    f.select({&f.a});
    f.a.display = uint16_t(f.a.display | DisplayFlags::Symmetry);
    // Finds the mirror partners, without which the face chosen below would have no mirror.
    f.a.calculateSymmetry(nullptr, nullptr, nullptr, 1e-4f);
    // the face on the +x side, its mirror image on the -x side
    Face* side = nullptr;
    for (int32_t i = 0; i < f.a.faces.count && !side; ++i)
        if (f.a.faces[i]->centroid().x > 0.9f)
            side = f.a.faces[i];
    ASSERT_TRUE(side && side->mirror);
    f.selectIn(SelectionMode::Face, {side});
    TransformSet& frame = *f.scene->toolManager->transformSet;
    // The start state is stored before the turn and the dependents are updated after it. This test
    // needs that order because vertices outside the selected face take part.
    frame.storeStartState();
    frame.rotate(at(*frame.pivot), Point3D(0.0f, 1.0f, 0.0f), true, 30.0f);
    frame.updateDependents();
    f.a.recompute(true, true, -1);
    const std::vector<Point3D> turned = positionsOf(f.a);

    f.run(ComID::OrientSelectionToWorld);
    // Makes sure the command moved something; the comparison after Undo would otherwise hold
    // without any undoing.
    ASSERT_FALSE(samePositions(f.a, turned));
    f.run(ComID::Undo);
    // All vertices of the shape are compared, so a partner on the unselected -x side left behind
    // by Undo would show up.
    EXPECT_TRUE(samePositions(f.a, turned));
}

TEST(ObjectCommands, OrientSelectionToWorldOnAnEmptySetRecordsAndTurnsNothing)
{
    ObjectScene f;
    const SceneSnapshot before(*f.scene);
    const TransformSet& frame = *f.scene->toolManager->transformSet;
    const Point3D x = at(*frame.axisX);
    f.run(ComID::OrientSelectionToWorld);
    // Even with nothing selected the command pushes its step, though neither the scene nor the
    // frame changes.
    EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 1);
    EXPECT_TRUE(before.matches(*f.scene));
    EXPECT_TRUE(pointNear(at(*frame.axisX), x, 1e-4f));
}

// Each row gives a selection that the command must refuse, the text it must show, and the number
// of undo steps it pushes regardless: 1 for Array and DeInstantiateInstance, 0 for the others.
TEST(ObjectCommands, RefusalsShowTheirTextAndPushTheStepTheCommandPushesAnyway)
{
    struct Row {
        int comID;
        std::function<void(ObjectScene&)> select;
        const char* text;
        int steps;
    };
    const auto nothing = [](ObjectScene&) {};
    const Row rows[] = {
        {ComID::Array,
         [](ObjectScene& f) {
             f.select({&f.a, &f.b, &f.c});
         },
         "You must select exactly two objects to create an array", 1},
        {ComID::Array, [](ObjectScene& f) { f.select({&f.a}); },
         "You must select exactly two objects to create an array", 1},
        {ComID::Instance, nothing, "You must select at least one object in object selection mode to create an instance",
         0},
        {ComID::Instance,
         [](ObjectScene& f) {
             // The shape is selected, but the mode is then switched to faces, so the command
             // refuses for the mode and not for lack of a selection.
             f.select({&f.a});
             f.scene->selectionManager->setSelectionMode(SelectionMode::Face);
         },
         "You must select at least one object in object selection mode to create an instance", 0},
        {ComID::DeInstantiateInstance, [](ObjectScene& f) { f.select({&f.a}); },
         "You must select at least one instance object to de-instantiate", 1},
        {ComID::SetObjectAxis, nothing, "You must select at least one shape to set axis", 0},
        {ComID::RecenterObjectAxis, nothing, "You must select at least one shape to reset axis", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // A new scene for each row, so popups and undo steps of one row are not counted in the
        // next.
        ObjectScene f;
        row.select(f);
        // Taken after the row's own selection, so only what the command does can make a
        // difference.
        const SceneSnapshot before(*f.scene);
        f.run(row.comID);
        EXPECT_EQ(f.window.popups, std::vector<std::string>{row.text});
        EXPECT_TRUE(before.matches(*f.scene));
        EXPECT_EQ(f.commands.modelUndoStack.undoList.count, row.steps);
        // Where a step was pushed, undoing it must change nothing either, which shows that the
        // step is empty.
        if (row.steps > 0) {
            f.run(ComID::Undo);
            EXPECT_TRUE(before.matches(*f.scene));
        }
    }
}
