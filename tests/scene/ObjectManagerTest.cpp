// The object manager: which lists a shape joins, the queries, the bounds,
// switching spaces and starting a new scene.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mesh/SelectionGroup.h"
#include "mesh/Vertex.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/undo/UndoCommand.h"
#include "shapes/TransformSet.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/EditChecks.h"
#include "tests/support/scene/SceneDoubles.h"

using namespace zarn::test;

namespace {

// Which of allShapes, modelShapes, lights and uvShapes hold the shape.
std::string membership(const SceneObjectManager& objects, Shape* shape)
{
    // The four marks keep a fixed order, so one string compare checks all four lists at once: a
    // light in the first three reads "AML-". The test is >= 0 because index 0 is a valid hit.
    std::string text;
    text += objects.allShapes.indexOf(shape) >= 0 ? "A" : "-";
    text += objects.modelShapes.indexOf(shape) >= 0 ? "M" : "-";
    text += objects.lights.indexOf(shape) >= 0 ? "L" : "-";
    text += objects.uvShapes.indexOf(shape) >= 0 ? "U" : "-";
    return text;
}

// A record whose three operations report success and touch nothing, so an undo stack can be filled
// and stepped without any real edit behind it.
class CountedRecord : public UndoCommand
{
public:
    bool commit() override { return true; }
    bool undo() override { return true; }
    bool redo() override { return true; }
};

} // namespace

// Runs the same add and remove steps for four kinds, each with a fresh scene, and compares the
// lists joined with the string in the table.
TEST(ObjectManager, ListsFollowTheShapeKind)
{
    struct Case {
        int kind;
        const char* lists;
    };
    const Case cases[] = {{ShapeKind::Shape, "AM--"},
                          {ShapeKind::Instance, "AM--"},
                          {ShapeKind::Light, "AML-"},
                          {ShapeKind::TextureProxy, "A--U"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SceneFixture f;
        SceneObjectManager& objects = *f.scene->objectManager;
        CountedShape shape(c.kind);
        objects.addShape(&shape);
        // The second add of the same pointer has to be ignored; the count of 1 below shows it.
        objects.addShape(&shape);
        EXPECT_EQ(membership(objects, &shape), c.lists);
        EXPECT_EQ(objects.allShapes.count, 1) << "no duplicate";
        // With false the shape leaves its lists but is not released, so the same object can be
        // added again further down.
        objects.removeShapes(Array<Shape*>(arrayOf<Shape*>({&shape})), false);
        EXPECT_EQ(membership(objects, &shape), "----");
        EXPECT_EQ(shape.releases, 0);

        CountedShape second(c.kind);
        // The array names the first shape twice, and still the count is 2: the check for
        // duplicates also covers repeats within one call.
        objects.addShapes(arrayOf<Shape*>({&shape, &second, &shape}));
        EXPECT_EQ(membership(objects, &second), c.lists);
        EXPECT_EQ(objects.allShapes.count, 2);
        // With true the manager releases what it removes, once, and the other shape stays listed.
        objects.removeShapes(arrayOf<Shape*>({&second}), true);
        EXPECT_EQ(second.releases, 1);
        EXPECT_EQ(objects.allShapes.count, 1);
        // The shapes are locals declared after the fixture, so they are destroyed before the
        // scene. Taking them out first keeps the manager from holding pointers to dead objects.
        objects.removeShapes(arrayOf<Shape*>({&shape}), false);
    }
}

// Builds a vertex selection by hand, then adds a second shape and checks that mode, lists and
// flags were all reset.
TEST(ObjectManager, AddingAShapeSelectsNothingInObjectMode)
{
    SceneFixture f;
    SceneObjectManager& objects = *f.scene->objectManager;
    SceneSelectionManager& selection = *f.scene->selectionManager;
    CountedShape first, second;
    buildCube(first);
    objects.addShape(&first);
    // The flags are the source of the selection: they are set directly here, and selectionChanged
    // then fills the lists from them, which gives the one vertex asserted below.
    first.flags |= ElementFlags::Selected;
    first.vertices[0]->flags |= ElementFlags::Selected;
    selection.mode = SelectionMode::Vertex;
    selection.selectionChanged(true);
    ASSERT_EQ(selection.vertexList.count, 1);

    objects.addShape(&second);
    EXPECT_EQ(selection.mode, SelectionMode::Object);
    EXPECT_EQ(selection.shapeList.count, 0);
    EXPECT_EQ(selection.vertexList.count, 0);
    // Emptying the lists is not enough. A flag left on the shape or its vertex would bring the
    // selection back at the next rebuild from the flags.
    EXPECT_EQ(first.flags & ElementFlags::Selected, 0);
    EXPECT_EQ(first.vertices[0]->flags & ElementFlags::Selected, 0);
    EXPECT_TRUE(objects.needsRedrawFlag);
    objects.removeShapes(arrayOf<Shape*>({&first, &second}), false);
}

// The proxy is built on the source, so removing the source alone changes which lists the proxy is
// in.
TEST(ObjectManager, RemovingASourceTakesItsProxyOutOfTheUvViewOnly)
{
    SceneFixture f;
    SceneObjectManager& objects = *f.scene->objectManager;
    CountedShape source;
    CountedProxy proxy(&source);
    objects.addShapes(arrayOf<Shape*>({&source, &proxy}));
    // The member is written directly, without setSpace, so no selection or frame is stored or
    // restored; the query alone sees UV space.
    objects.space = 1;
    ASSERT_EQ(objects.shapesInSpace(true, true).count, 1);

    objects.removeShapes(arrayOf<Shape*>({&source}), false);
    // The proxy loses its place in uvShapes but stays in allShapes. That is why shapesInSpace
    // finds nothing while collectShapes still returns it.
    EXPECT_EQ(membership(objects, &proxy), "A---");
    EXPECT_EQ(objects.shapesInSpace(true, true).count, 0);
    const Array<Shape*> all = objects.collectShapes(true, true);
    ASSERT_EQ(all.count, 1);
    EXPECT_EQ(all[0], &proxy);
    EXPECT_EQ(proxy.releases, 0);
    objects.space = 0;
}

TEST(ObjectManager, QueriesLeaveOutHiddenAndLockedShapesUnlessAsked)
{
    SceneFixture f;
    SceneObjectManager& objects = *f.scene->objectManager;
    CountedShape plain, hidden, locked, light(ShapeKind::Light);
    hidden.flags |= ElementFlags::Hidden;
    locked.display |= DisplayFlags::Locked;
    objects.addShapes(arrayOf<Shape*>({&plain, &hidden, &locked, &light}));

    // Plain shape and light are counted in every row, which gives 2; each flag set to true adds
    // the one shape it admits, up to 4.
    struct Case {
        bool hidden, locked;
        int count;
    };
    for (const Case& c : {Case{false, false, 2}, Case{true, false, 3}, Case{false, true, 3}, Case{true, true, 4}}) {
        EXPECT_EQ(objects.collectShapes(c.hidden, c.locked).count, c.count);
        // None of the four shapes is a UV shape, so the query for the current space agrees with
        // the one over the whole scene.
        EXPECT_EQ(objects.shapesInSpace(c.hidden, c.locked).count, c.count);
    }
    // Kind Shape matches the plain, hidden and locked ones. The flag admits hidden shapes, so the
    // count goes from 2 to 3; the light never counts here.
    EXPECT_EQ(objects.shapesOfKind(ShapeKind::Shape, false).count, 2) << "locked counts, hidden does not";
    EXPECT_EQ(objects.shapesOfKind(ShapeKind::Shape, true).count, 3);
    EXPECT_EQ(objects.shapesOfKind(ShapeKind::Light, false).count, 1);
    objects.removeShapes(arrayOf<Shape*>({&plain, &hidden, &locked, &light}), false);
}

TEST(ObjectManager, BoundsOfAUnitProxyAndOfAnEmptyList)
{
    SceneFixture f;
    SceneObjectManager& objects = *f.scene->objectManager;
    CountedShape proxy(ShapeKind::TextureProxy);
    // The origin lies in the middle of the unit quad, so the expected box is the same whether or
    // not the origin counts towards it.
    proxy.axisOrigin.x = 0.5f;
    proxy.axisOrigin.y = 0.5f;
    for (const auto& p : {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(1, 1, 0), Point3D(0, 1, 0)})
        proxy.vertices.append(newVertex(p.x, p.y, p.z));
    objects.addShape(&proxy);
    EXPECT_TRUE(pointNear(objects.uvBoundsMin, 0, 0, 0, 1e-6f));
    EXPECT_TRUE(pointNear(objects.uvBoundsMax, 1, 1, 0, 1e-6f));
    // A proxy does not count for the model box, which with no model shape yet spans -10 to 10 on
    // each axis.
    EXPECT_TRUE(pointNear(objects.boundsMin, -10, -10, -10, 1e-6f));
    EXPECT_TRUE(pointNear(objects.boundsMax, 10, 10, 10, 1e-6f));

    Array<Point3D> corners;
    // Space 1 selects the UV box. Its corners come with x changing slowest, then y, then z; the
    // box is flat in z, so each corner appears twice in a row.
    objects.appendBoundsCorners(1, corners);
    const float expected[8][3] = {{0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 1, 0},
                                  {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}};
    ASSERT_EQ(corners.count, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(pointNear(corners[i], expected[i][0], expected[i][1], expected[i][2], 1e-6f));

    // a model shape far away; once it is gone the model box keeps its last value
    CountedShape shape;
    shape.axisOrigin.x = 3.0f;
    shape.vertices.append(newVertex(3, -2, 1));
    shape.vertices.append(newVertex(5, 4, -1));
    objects.addShape(&shape);
    // Each component is taken on its own: the low corner has x and y from the first vertex and z
    // from the second.
    EXPECT_TRUE(pointNear(objects.boundsMin, 3, -2, -1, 1e-6f));
    EXPECT_TRUE(pointNear(objects.boundsMax, 5, 4, 1, 1e-6f));
    objects.removeShapes(arrayOf<Shape*>({&shape, &proxy}), false);
    EXPECT_TRUE(pointNear(objects.boundsMin, 3, -2, -1, 1e-6f));
    EXPECT_TRUE(pointNear(objects.boundsMax, 5, 4, 1, 1e-6f));
    // The UV box also keeps its last value after its only shape is gone.
    EXPECT_TRUE(pointNear(objects.uvBoundsMax, 1, 1, 0, 1e-6f));
}

// Goes from space 0 to 1, back to 0 and to 1 again, marking selection and frame differently in
// each space to see which state returns.
TEST(ObjectManager, EachSpaceKeepsItsSelectionAndManipulatorFrame)
{
    SceneFixture f;
    SceneObjectManager& objects = *f.scene->objectManager;
    SceneSelectionManager& selection = *f.scene->selectionManager;
    TransformSet& frame = *f.scene->toolManager->transformSet;
    // a frame the user placed: the rebuild after the switch leaves it alone
    const bool repositioning = manipRepositioningEnabled;
    // This is a global, so its old value is kept above and put back in the last line for the tests
    // that follow.
    manipRepositioningEnabled = false;
    frame.axisMode = AxisMode::Off;
    CountedShape cube;
    buildCube(cube);
    objects.addShape(&cube);
    cube.flags |= ElementFlags::Selected;
    selection.selectionChanged(true);
    ASSERT_EQ(selection.shapeList.count, 1);
    frame.pivot->x = 7.0f;
    frame.axisY->z = 2.0f;

    // a space never visited keeps the lists as they are
    objects.setSpace(1);
    EXPECT_EQ(objects.space, 1);
    EXPECT_EQ(selection.shapeList.count, 1);
    // In object mode the selected cube also lists its 8 vertices.
    EXPECT_EQ(selection.vertexList.count, 8);
    EXPECT_EQ(selection.mode, SelectionMode::Object);
    EXPECT_EQ(frame.pivot->x, 7.0f);

    // changed in UV space ...
    selection.shapeList.clear();
    // Mode, lists and frame are altered directly, so the way back has to replace every one of
    // them.
    selection.holdingShapeList.clear();
    selection.vertexList.clear();
    selection.mode = SelectionMode::Face;
    frame.pivot->x = -1.0f;
    frame.axisY->z = 0.0f;

    // ... and restored on the way back
    objects.setSpace(0);
    EXPECT_EQ(objects.space, 0);
    EXPECT_EQ(selection.mode, SelectionMode::Object);
    ASSERT_EQ(selection.shapeList.count, 1);
    EXPECT_EQ(selection.shapeList[0], &cube);
    EXPECT_EQ(selection.holdingShapeList.count, 1);
    EXPECT_EQ(selection.vertexList.count, 8);
    EXPECT_EQ(frame.axisY->z, 2.0f);
    // One stored selection for each of the two spaces visited.
    ASSERT_EQ(selection.spaceSelections.count, 2);

    // and the UV selection came back when entering UV space again
    objects.setSpace(1);
    EXPECT_EQ(selection.mode, SelectionMode::Face);
    EXPECT_EQ(frame.pivot->x, -1.0f);
    objects.setSpace(0);
    objects.removeShapes(arrayOf<Shape*>({&cube}), false);
    manipRepositioningEnabled = repositioning;
}

// Fills the lists, groups, materials and undo stacks first, so that each check after clearScene
// has something to lose.
TEST(ObjectManager, ClearSceneReleasesEveryShapeOnceAndZeroesTheCounters)
{
    SceneFixture f;
    SceneObjectManager& objects = *f.scene->objectManager;
    SceneCommandManager& commands = *f.scene->commandManager;
    CountedShape shape, light(ShapeKind::Light), proxy(ShapeKind::TextureProxy);
    objects.addShapes(arrayOf<Shape*>({&shape, &light, &proxy}));
    objects.addSelectionGroup(new SelectionGroup);
    objects.materials.append(nullptr);
    commands.modelUndoStack.push(new CountedRecord);
    commands.selectionUndoStack.push(new CountedRecord);
    // One undo step gives the redo list a record, so its emptying is tested too.
    commands.modelUndoStack.undo();
    objects.setSpace(1);

    objects.clearScene();
    // The light sits in three lists and the proxy in two, yet each is released once: release goes
    // by shape, not by list entry.
    EXPECT_EQ(shape.releases, 1);
    EXPECT_EQ(light.releases, 1);
    EXPECT_EQ(proxy.releases, 1);
    for (const Array<Shape*>* list : {&objects.allShapes, &objects.modelShapes, &objects.lights, &objects.uvShapes})
        EXPECT_EQ(list->count, 0);
    EXPECT_EQ(objects.selectionGroups.count, 0);
    EXPECT_EQ(objects.materials.count, 0);
    for (UndoStack* stack : {&commands.modelUndoStack, &commands.selectionUndoStack}) {
        EXPECT_EQ(stack->undoList.count, 0);
        EXPECT_EQ(stack->redoList.count, 0);
        EXPECT_EQ(stack->changeCount, 0);
    }
    EXPECT_EQ(objects.space, 1) << "a new scene keeps the space";
    EXPECT_EQ(f.scene->selectionManager->mode, SelectionMode::Object);
    EXPECT_TRUE(objects.needsRedrawFlag);
    EXPECT_TRUE(objects.needsUpdateFlag);
}

// The groups still listed when the scene goes are deleted with it (the leak
// checker of the sanitized build reports them otherwise).
TEST(ObjectManager, GroupsGoWithTheScene)
{
    SceneFixture f;
    CountedShape shape;
    f.scene->objectManager->addShapes(arrayOf<Shape*>({&shape}));
    f.scene->objectManager->addSelectionGroup(
        new SelectionGroup(SelectionGroup::ObjectGroup, arrayOf<Geometry*>({&shape}), arrayOf<Shape*>({&shape})));
    f.scene->objectManager->addSelectionGroup(new SelectionGroup);
    // The shape leaves the scene unreleased because it is a local, while both groups stay listed
    // until the fixture is destroyed.
    f.scene->objectManager->removeShapes(arrayOf<Shape*>({&shape}), false);
}
