// The shape-set records: shapes taken out and put back by undo and redo, and
// released once when the record leaves the history.

#include <gtest/gtest.h>

#include <string>

#include "mesh/Vertex.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/undo/ShapeSetUndo.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/scene/SceneDoubles.h"

using namespace zarn::test;

namespace {

// Joins the names in array order. Every fixture shape has a one-letter name, so a single string
// compare checks both which shapes are there and their order.
std::string namesOf(const Array<Shape*>& shapes)
{
    std::string text;
    for (int32_t i = 0; i < shapes.count; ++i)
        text += shapes[i]->name.text();
    return text;
}

// Reads the global limit when constructed and writes it back on scope exit, even when a failed
// assertion leaves the test early. Declared ahead of the fixtures, it outlives them.
struct LimitGuard {
    int32_t saved = maxUndoLevels;
    ~LimitGuard() { maxUndoLevels = saved; }
};

// The shapes are members of the fixture, not heap objects, and each counts its releases, so a test
// can still read a shape after a record has released it.
struct FiveShapes : SceneFixture {
    CountedShape shapes[5];
    FiveShapes()
    {
        for (int i = 0; i < 5; ++i) {
            shapes[i].name = std::string(1, char('a' + i)).c_str();
            scene->objectManager->addShape(&shapes[i]);
        }
        shapes[1].flags |= ElementFlags::Hidden;
        shapes[3].display |= DisplayFlags::Locked;
    }
    // The stack goes first: its records may still hold shapes.
    ~FiveShapes() { scene->commandManager->modelUndoStack.clear(); }
    SceneObjectManager& objects() { return *scene->objectManager; }
    UndoStack& stack() { return scene->commandManager->modelUndoStack; }
};

} // namespace

TEST(ShapeSetUndo, DeletedShapesComeBackAtTheEndInTheirOldOrder)
{
    FiveShapes f;
    // b is hidden and d locked: both take part
    auto* record = new URdeleteShapes(&f.objects(), true);
    // The record is never told which shapes go: it is built before the removal and pushed after
    // it. The shapes are passed as d, b, a, yet held lists them as a, b, d, the order they had in
    // the scene.
    f.objects().removeShapes(arrayOf<Shape*>({&f.shapes[3], &f.shapes[1], &f.shapes[0]}), false);
    f.stack().push(record);
    EXPECT_EQ(namesOf(record->held), "abd");
    EXPECT_EQ(namesOf(f.objects().allShapes), "ce");

    // c stays in the scene throughout, so selecting it gives the undo a live selection to clear.
    f.shapes[2].flags |= ElementFlags::Selected;
    f.scene->selectionManager->selectionChanged(true);
    f.stack().undo();
    // c and e keep their places and the returning shapes are appended, so the result is not the
    // original abcde.
    EXPECT_EQ(namesOf(f.objects().allShapes), "ceabd");
    // A shape is in one list at a time: live while it is in the scene, held while the record keeps
    // it out. Undo and redo move the shapes between the two.
    EXPECT_EQ(namesOf(record->live), "abd");
    EXPECT_EQ(record->held.count, 0);
    EXPECT_EQ(f.scene->selectionManager->mode, SelectionMode::Object);
    EXPECT_EQ(f.scene->selectionManager->shapeList.count, 0);

    f.stack().redo();
    EXPECT_EQ(namesOf(f.objects().allShapes), "ce");
    EXPECT_EQ(namesOf(record->held), "abd");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(f.shapes[i].releases, 0) << "nothing released while the record can undo";

    // The record goes while it holds a, b and d, so those are released. c and e still belong to
    // the scene and stay at 0.
    f.stack().clear();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(f.shapes[i].releases, (i == 0 || i == 1 || i == 3) ? 1 : 0) << i;
}

TEST(ShapeSetUndo, RecordsLeavingTheHistoryReleaseTheirShapesOnce)
{
    LimitGuard limit;
    {
        // pushed out by the limit
        FiveShapes f;
        maxUndoLevels = 1;
        auto* record = new URdeleteShapes(&f.objects(), true);
        f.objects().removeShapes(arrayOf<Shape*>({&f.shapes[4]}), false);
        f.stack().push(record);
        // With room for one step, this push drops the delete record, which still holds e.
        f.stack().push(new URaddShapes(&f.objects(), true));
        EXPECT_EQ(f.shapes[4].releases, 1);
    }
    {
        // discarded with the redo list
        FiveShapes f;
        CountedShape added;
        auto* record = new URaddShapes(&f.objects(), true);
        f.objects().addShape(&added);
        f.stack().push(record);
        EXPECT_EQ(record->live.count, 1);
        // Undoing an add takes the shape out of the scene into the record, unreleased because redo
        // may need it.
        f.stack().undo();
        EXPECT_EQ(f.objects().allShapes.indexOf(&added), -1);
        EXPECT_EQ(added.releases, 0);
        // A new push empties the redo list, where the undone record sits with its shape.
        f.stack().push(new URaddShapes(&f.objects(), true));
        EXPECT_EQ(added.releases, 1);
    }
}

TEST(ShapeSetUndo, WithoutOwnedElementsTheShapesGoButNotTheirElements)
{
    for (bool owns : {true, false}) {
        SCOPED_TRACE(owns);
        FiveShapes f;
        CountedShape& combined = f.shapes[2];
        buildCube(combined);
        // Fetched before the record goes, because without owned elements the shape's vertex array
        // ends up empty.
        Vertex* first = combined.vertices[0];
        auto* record = new URdeleteShapes(&f.objects(), owns);
        f.objects().removeShapes(arrayOf<Shape*>({&combined}), false);
        f.stack().push(record);
        f.stack().clear();
        EXPECT_EQ(combined.releases, 1);
        // a counted shape releases nothing itself: only the record empties it
        EXPECT_EQ(combined.vertices.count, owns ? 8 : 0);
        EXPECT_NE(first->flags & ElementFlags::InUse, 0);
    }
}

TEST(ShapeSetUndo, AnAddThatAddsNothingIsStillAStep)
{
    FiveShapes f;
    auto* record = new URaddShapes(&f.objects(), true);
    f.stack().push(record);
    EXPECT_EQ(record->live.count, 0);
    EXPECT_EQ(f.stack().undoList.count, 1);
    f.stack().undo();
    f.stack().redo();
    EXPECT_EQ(namesOf(f.objects().allShapes), "abcde");
}

TEST(ShapeSetUndo, ANewSceneReleasesEachShapeOnceWhetherInTheSceneOrHeld)
{
    FiveShapes f;
    auto* record = new URdeleteShapes(&f.objects(), true);
    f.objects().removeShapes(arrayOf<Shape*>({&f.shapes[0], &f.shapes[4]}), false);
    f.stack().push(record);
    // a and e are held by the record while b, c and d are in the scene, so both routes to a
    // release are covered.
    f.objects().clearScene();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(f.shapes[i].releases, 1) << i;
}
