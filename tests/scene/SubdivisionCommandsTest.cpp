// Subdivide, Unsubdivide, Toggle Current Subdivision and Clear Higher
// Subdivision through the dispatcher: their targets, the held key, the
// remembered level, the dropped cache, and that none of them is an edit
// unless a step down carries displacement down to the lower levels.

#include <gtest/gtest.h>

#include "core/ElementFlags.h"
#include "mesh/InnerShape.h"
#include "scene/commands/ComID.h"
#include "scene/application/SceneApplicationManager.h"
#include "tests/support/scene/CommandSceneFixture.h"
#include "tests/support/scene/SceneModelSnapshot.h"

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

// A step down that carries a sculpted level down (the propagation options on)
// is one undo step: undo brings back the shown level, every level's places and
// displacement and the base, redo the step's result.
TEST(SubdivisionCommands, AStepDownThatBakesUndoesExactly)
{
    struct Row {
        const char* name;
        int comID;
        int start;
        bool toBase;
        int after;
    };
    const Row rows[] = {
        {"unsubdivide from level 2", ComID::Unsubdivide, 2, false, 1},
        {"unsubdivide from level 1 into the base", ComID::Unsubdivide, 1, true, 0},
        {"toggle from level 2", ComID::ToggleCurrentSubdivision, 2, false, 0},
    };
    const bool lower = propagateDisplacementToLower, base = propagateDisplacementToBase;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CommandScene f;
        f.select({&f.a});
        propagateDisplacementToLower = false;
        displaceAtLevel2(f.a, 5);
        f.a.setSubdivisionLevel(row.start);
        propagateDisplacementToLower = true;
        propagateDisplacementToBase = row.toBase;
        const SceneModelSnapshot before(*f.scene);

        f.run(row.comID);
        EXPECT_EQ(level(f.a), row.after);
        EXPECT_FALSE(before.sameModel(*f.scene)) << "the step carried nothing down";
        const SceneModelSnapshot after(*f.scene);
        ASSERT_EQ(f.commands.modelUndoStack.undoList.count, 1);

        for (int round = 0; round < 2; ++round) {
            f.run(ComID::Undo);
            EXPECT_EQ(level(f.a), row.start);
            EXPECT_TRUE(before.sameModel(*f.scene));
            f.run(ComID::Redo);
            EXPECT_EQ(level(f.a), row.after);
            EXPECT_TRUE(after.sameModel(*f.scene));
        }
    }
    propagateDisplacementToLower = lower;
    propagateDisplacementToBase = base;
}
