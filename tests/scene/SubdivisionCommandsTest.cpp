// Subdivide, Unsubdivide, Toggle Current Subdivision and Clear Higher
// Subdivision through the dispatcher: their targets, the held key, the
// remembered level, the dropped cache, and that none of them is an edit.

#include <gtest/gtest.h>

#include "core/ElementFlags.h"
#include "mesh/InnerShape.h"
#include "scene/commands/ComID.h"
#include "scene/application/SceneApplicationManager.h"
#include "tests/support/scene/CommandSceneFixture.h"

using namespace zarn::test;

namespace {

int level(const Shape& shape) { return shape.subdivision.currentLevel; }

} // namespace

TEST(SubdivisionCommands, TargetsAreTheSelectionElseTheVisibleUnlockedShapes)
{
    CommandScene f;
    f.b.flags |= ElementFlags::Hidden;
    f.c.display |= DisplayFlags::Locked;
    f.run(ComID::Subdivide);
    EXPECT_EQ(level(f.a), 1);
    EXPECT_EQ(level(f.b), 0);
    EXPECT_EQ(level(f.c), 0);
    EXPECT_GT(f.a.subdivision.levelMesh(1)->faces.count, f.a.faces.count);
    EXPECT_TRUE(f.scene->applicationManager->infoWindowsDirty);

    // with a selection only the selected shape steps
    f.b.flags &= uint16_t(~ElementFlags::Hidden);
    f.select({&f.b});
    f.run(ComID::Subdivide);
    f.run(ComID::Subdivide);
    EXPECT_EQ(level(f.a), 1);
    EXPECT_EQ(level(f.b), 2);
    f.run(ComID::Unsubdivide);
    EXPECT_EQ(level(f.b), 1);

    // no undo step and no unsaved mark
    EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 0);
    EXPECT_EQ(f.commands.modelUndoStack.changeCount, 0);
    EXPECT_TRUE(f.window.titles.empty());
}

TEST(SubdivisionCommands, AHeldKeyShowsTheOtherLevelOnlyWhileHeld)
{
    struct Row {
        int comID;
        int start;
        int whileHeld;
    };
    const Row rows[] = {{ComID::Subdivide, 1, 2}, {ComID::Unsubdivide, 1, 0}, {ComID::ToggleCurrentSubdivision, 1, 0}};
    for (const Row& row : rows) {
        CommandScene f;
        f.select({&f.a});
        f.a.setSubdivisionLevel(row.start);
        f.run(row.comID, CommandPhase::Press);
        EXPECT_EQ(level(f.a), row.whileHeld) << row.comID;
        f.run(row.comID, CommandPhase::Repeat);
        f.run(row.comID, CommandPhase::HoldRelease);
        EXPECT_EQ(level(f.a), row.start) << row.comID;

        // a short press keeps the step
        f.run(row.comID, CommandPhase::Press);
        f.run(row.comID, CommandPhase::Release);
        EXPECT_EQ(level(f.a), row.whileHeld) << row.comID;
    }
}

TEST(SubdivisionCommands, ToggleRemembersTheLevelItLeaves)
{
    CommandScene f;
    f.select({&f.a});
    // a new shape goes to level 1 and back, remembering 1
    f.run(ComID::ToggleCurrentSubdivision);
    EXPECT_EQ(level(f.a), 1);
    f.run(ComID::ToggleCurrentSubdivision);
    EXPECT_EQ(level(f.a), 0);
    EXPECT_EQ(f.a.toggleLevel, 1);

    // from level 2 it remembers 2; after a Subdivide from 0 it remembers 1
    f.a.setSubdivisionLevel(2);
    f.run(ComID::ToggleCurrentSubdivision);
    EXPECT_EQ(level(f.a), 0);
    EXPECT_EQ(f.a.toggleLevel, 2);
    f.run(ComID::Subdivide);
    f.run(ComID::ToggleCurrentSubdivision);
    EXPECT_EQ(level(f.a), 0);
    EXPECT_EQ(f.a.toggleLevel, 1);
    f.run(ComID::ToggleCurrentSubdivision);
    EXPECT_EQ(level(f.a), 1);
}

TEST(SubdivisionCommands, ClearHigherDropsTheCachedLevelsAboveTheShownOne)
{
    CommandScene f;
    f.select({&f.a, &f.b});
    f.a.setSubdivisionLevel(3);
    f.a.setSubdivisionLevel(1);
    f.b.setSubdivisionLevel(2);
    ASSERT_EQ(f.a.subdivision.levelCount(), 4);
    f.run(ComID::ClearHigherSubdivision);
    EXPECT_EQ(f.a.subdivision.levelCount(), 2);
    EXPECT_EQ(level(f.a), 1);
    // a shape at its highest level keeps every level
    EXPECT_EQ(f.b.subdivision.levelCount(), 3);
    EXPECT_EQ(level(f.b), 2);

    // a later Subdivide builds the dropped level again
    f.run(ComID::Subdivide);
    EXPECT_EQ(level(f.a), 2);
    EXPECT_EQ(f.a.subdivision.levelCount(), 3);
    EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 0);
}
