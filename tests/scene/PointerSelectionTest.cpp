// Pointer selection on a hand-filled selection buffer: the click types of
// the select commands, paint strokes, area drags after a click, Tweak, the
// hover and the lasso points of a gesture.

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "mesh/Face.h"
#include "scene/commands/ComID.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/selection/SelectionBuffer.h"
#include "scene/undo/UndoStack.h"
#include "shapes/TransformSet.h"
#include "tests/support/scene/SelectionFixtures.h"

using namespace zarn::test;

namespace {

// Face mode on both cubes of the selection scene; the buffer holds the six
// faces of cubeA as 10 x 10 blocks in a row from the window origin, and
// nothing else.
class PointerSelection : public ::testing::Test
{
protected:
    SelectionScene s;
    // Belongs to the scene's display manager; the fixture only fills it.
    SelectionBuffer* buffer;

    PointerSelection()
    {
        useKnownCamera(*s.scene->displayManager, 1024, 512);
        s.selection().setSelectionMode(SelectionMode::Face);
        buffer = s.scene->displayManager->selectionBuffer;
        // With the window origin at 0, a scale of 1 and a row of 1024 pixels, a pointer position
        // is also the pixel position in the buffer, so the tests can work out by hand what lies
        // under the pointer.
        buffer->viewX0 = 0, buffer->viewY0 = 0;
        buffer->viewX1 = 1024, buffer->viewY1 = 512;
        buffer->scaleX = buffer->scaleY = 1.0f;
        buffer->stride = 1024, buffer->rows = 512;
        buffer->drawnCode = SelectionMode::Face;
        buffer->idRanges.clear();
        // Each range ends before its endId and starts where the one before it ended. Id 0 is thus
        // the empty background, and ids 1 to 6 are faces 0 to 5 of cubeA; id 3 means face 2.
        IdRange first, cube;
        first.endId = 1;
        cube.shape = &s.cubeA;
        cube.endId = 7;
        buffer->idRanges.append(first);
        buffer->idRanges.append(cube);
        std::memset(buffer->idPixels, 0, SelectionBuffer::pixelBytes);
        // A pixel takes four bytes and the id goes into the first, the others staying 0 from the
        // memset. For face 2 at x 25, y 5 the byte is (25 + 5 * 1024) * 4 = 20580 and its value is
        // 3.
        for (int f = 0; f < 6; ++f)
            for (int y = 0; y < 10; ++y)
                for (int x = 10 * f; x < 10 * f + 10; ++x)
                    buffer->idPixels[(x + y * 1024) * 4] = uint8_t(f + 1);
    }

    Face* face(int f) { return s.cubeA.faces[f]; }
    // The middle column of a face's block: at(2) is 25 in the block from 20 to 29. With y 5 it is
    // well inside the rows 0 to 9.
    static int at(int f) { return 10 * f + 5; }

    void selectFaces(std::initializer_list<int> faces)
    {
        Array<Geometry*> list;
        for (int f : faces)
            list.append(face(f));
        s.selection().setSelection(list);
    }

    // A set, so the comparisons do not depend on the order in which faces were selected.
    std::set<Face*> selectedFaces()
    {
        const Array<Face*>& l = s.selection().faceList;
        return std::set<Face*>(l.data, l.data + l.count);
    }
    std::set<Face*> faces(std::initializer_list<int> list)
    {
        std::set<Face*> out;
        for (int f : list)
            out.insert(face(f));
        return out;
    }

    // Runs the command as a pointer press at the given place. For a select command this is the
    // step that changes the selection and sets the drag operation; a following mouseDrag carries
    // that operation on.
    void run(int comID, int x, int y) { s.scene->commandManager->executeCommand(comID, "", CommandPhase::Press, x, y); }
};

} // namespace

TEST_F(PointerSelection, ClickTypesByWhetherTheElementWasSelected)
{
    // The rows show type 1 replacing the selection, 2 adding, 3 removing and 4 switching the
    // clicked face. Operation 2 makes the following paint stroke add and 3 makes it remove; in
    // area style type 4 gives 4 whichever way the click went.
    struct Case {
        int type;
        bool wasSelected;
        int style;
        std::initializer_list<int> after;
        int dragOperation;
    };
    // face 1 is selected throughout; face 0 is clicked
    const Case cases[] = {
        {1, false, SelectionStyle::Paint, {0}, 2},    {1, true, SelectionStyle::Paint, {0}, 2},
        {2, false, SelectionStyle::Paint, {0, 1}, 2}, {2, true, SelectionStyle::Paint, {0, 1}, 2},
        {3, false, SelectionStyle::Paint, {1}, 3},    {3, true, SelectionStyle::Paint, {1}, 3},
        {4, false, SelectionStyle::Paint, {0, 1}, 2}, {4, true, SelectionStyle::Paint, {1}, 3},
        {4, false, SelectionStyle::Area, {0, 1}, 4},  {4, true, SelectionStyle::Area, {1}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.wasSelected ? " on selected" : " on unselected")
                                        << " style " << c.style);
        if (c.wasSelected)
            selectFaces({1, 0});
        else
            selectFaces({1});
        // The style has to be set before the click, because the click picks the drag operation by
        // it: type 4 on a selected face gives 3 when painting and 4 in area style.
        s.selection().selectionStyle = c.style;
        s.selection().clickSelect(at(0), 5, c.type, false);
        EXPECT_EQ(selectedFaces(), faces(c.after));
        EXPECT_EQ(s.selection().dragOperation, c.dragOperation);
        EXPECT_EQ(s.selection().mode, SelectionMode::Face);
    }
}

TEST_F(PointerSelection, AComplementStrokeStartedOnASelectedFaceRemovesAlongItsPath)
{
    s.selection().selectionStyle = SelectionStyle::Paint;
    selectFaces({0, 1, 2, 3});
    // The press opens the gesture and the command after it decides what the stroke does, so the
    // two are called in this order.
    s.selection().mousePress(at(0), 5, MouseButtonCode::Left, ModifierCode::None, 9007, false);
    run(ComID::SelectVisibleComplement, at(0), 5); // Select Visible Complement
    // Face 0 was selected, so the stroke removes: the click takes out 0 and the drags take out 1
    // and 2, leaving 3 of the four.
    EXPECT_EQ(s.selection().dragOperation, 3);
    EXPECT_TRUE(s.selection().mouseDrag(at(1), 5));
    EXPECT_TRUE(s.selection().mouseDrag(at(2), 5));
    s.selection().mouseRelease(at(2), 5);
    EXPECT_EQ(selectedFaces(), faces({3}));
    EXPECT_EQ(s.selection().dragOperation, 0);

    // started on an unselected face the stroke adds
    s.selection().mousePress(at(4), 5, MouseButtonCode::Left, ModifierCode::None, 9007, false);
    run(ComID::SelectVisibleComplement, at(4), 5);
    // The operation is chosen afresh at each start. Face 4 is not selected, so this stroke adds 4
    // and then 5 to the remaining 3.
    EXPECT_EQ(s.selection().dragOperation, 2);
    s.selection().mouseDrag(at(5), 5);
    EXPECT_EQ(selectedFaces(), faces({3, 4, 5}));
    // without a drag operation a paint drag is not consumed
    s.selection().mouseRelease(at(5), 5);
    EXPECT_FALSE(s.selection().mouseDrag(at(0), 5));
}

TEST_F(PointerSelection, AnAreaDragAwayFromTheClickedFaceDropsIt)
{
    s.selection().selectionStyle = SelectionStyle::Area;
    // The hover comes first because the command below takes the hovered face.
    s.selection().mouseHover(at(2), 5);
    ASSERT_EQ(s.selection().hoverFace, face(2));
    s.selection().mousePress(at(2), 5, MouseButtonCode::Left, ModifierCode::None, 9010, false);
    run(ComID::SelectVisibleNew, at(2), 5); // Select Visible New takes the hovered face
    EXPECT_EQ(selectedFaces(), faces({2}));
    EXPECT_EQ(s.selection().pendingClickElement, face(2));
    // The distances count both axes together: 10 across and 10 down make 20, then 30 and 10 make
    // 40. The limit at which the clicked face is dropped lies between the two.
    EXPECT_TRUE(s.selection().mouseDrag(at(2) + 10, 15)); // 20 pixels: kept
    EXPECT_EQ(selectedFaces(), faces({2}));
    EXPECT_TRUE(s.selection().mouseDrag(at(2) + 30, 15)); // 40 pixels: dropped
    // Row 15 lies below the blocks, which end at row 9, but the rectangle still starts on face 2;
    // the drop comes from the distance, not from what the pointer is over.
    EXPECT_TRUE(selectedFaces().empty());
    EXPECT_EQ(s.selection().mode, SelectionMode::Face);
    EXPECT_EQ(s.selection().pointerX, at(2) + 30);
}

TEST_F(PointerSelection, AnAreaReleaseSelectsTheRectangleAndUndoSelectionTakesItBack)
{
    UndoStack& records = s.scene->commandManager->selectionUndoStack;
    selectFaces({0});
    s.selection().selectionStyle = SelectionStyle::Area;
    s.selection().mouseHover(at(2), 5);
    s.selection().mousePress(at(2), 5, MouseButtonCode::Left, ModifierCode::None, 9010, false);
    run(ComID::SelectVisibleNew, at(2), 5);
    // The selection made directly by selectFaces left no record, so the one counted here comes
    // from the click.
    EXPECT_EQ(records.undoList.count, 1);
    // The rectangle runs from column 25 to 45 and so touches the blocks of faces 2, 3 and 4.
    EXPECT_TRUE(s.selection().mouseDrag(at(4), 8));
    s.selection().mouseRelease(at(4), 8);
    EXPECT_EQ(selectedFaces(), faces({2, 3, 4}));
    EXPECT_EQ(s.selection().dragOperation, 0);

    // The click and the release share one record: a single undo goes past both {2, 3, 4} and the
    // clicked {2} to {0}, and redo returns to the state after the release.
    run(ComID::UndoSelection, 0, 0); // Undo Selection: the selection before the click
    EXPECT_EQ(selectedFaces(), faces({0}));
    run(ComID::RedoSelection, 0, 0);
    EXPECT_EQ(selectedFaces(), faces({2, 3, 4}));

    run(ComID::Tweak, at(1), 5); // Tweak records nothing
    EXPECT_EQ(records.undoList.count, 1);
}

TEST_F(PointerSelection, TweakSelectsForOneDragOnlyWhenNothingIsSelected)
{
    run(ComID::Tweak, at(3), 5);
    EXPECT_EQ(selectedFaces(), faces({3}));
    EXPECT_TRUE(s.selection().tweakSelected);
    EXPECT_TRUE(s.scene->toolManager->hideManipulators);
    // The operation stays 0, so the drag that follows is not taken as a selection stroke.
    EXPECT_EQ(s.selection().dragOperation, 0);
    // The face was selected for this drag alone, so the release drops it and shows the
    // manipulators again.
    s.selection().mouseRelease(at(3), 5);
    EXPECT_TRUE(selectedFaces().empty());
    EXPECT_FALSE(s.selection().tweakSelected);
    EXPECT_FALSE(s.scene->toolManager->hideManipulators);

    // With something already selected, the press on face 3 changes nothing, and as tweakSelected
    // stays false the release has nothing to drop.
    selectFaces({1});
    run(ComID::Tweak, at(3), 5);
    EXPECT_EQ(selectedFaces(), faces({1}));
    EXPECT_FALSE(s.selection().tweakSelected);
    s.selection().mouseRelease(at(3), 5);
    EXPECT_EQ(selectedFaces(), faces({1}));
}

TEST_F(PointerSelection, TheHoverFollowsThePointerAndTheMode)
{
    SceneSelectionManager& sel = s.selection();
    // Cleared by hand before each step, so a set flag can only come from the hover call that
    // follows.
    sel.needsRedrawFlag = false;
    sel.mouseHover(at(4), 5);
    EXPECT_EQ(sel.hoverFace, face(4));
    EXPECT_EQ(sel.hoverShape, &s.cubeA);
    EXPECT_TRUE(sel.needsRedrawFlag);
    sel.needsRedrawFlag = false;
    sel.mouseHover(at(4) + 1, 5); // the same face: no redraw
    EXPECT_FALSE(sel.needsRedrawFlag);
    // The blocks end at column 59 and row 9, far from this point.
    sel.mouseHover(500, 300); // nothing within the radius
    EXPECT_EQ(sel.hoverFace, nullptr);
    EXPECT_EQ(sel.hoverShape, nullptr);

    // a face found in edge mode leaves the hover as it was
    sel.mouseHover(at(1), 5);
    // The mode is set directly and the buffer still holds face ids, so the next hover meets face 2
    // while edges are wanted, and face 1 stays hovered.
    sel.mode = SelectionMode::Edge;
    sel.mouseHover(at(2), 5);
    EXPECT_EQ(sel.hoverFace, face(1));
}

TEST_F(PointerSelection, EveryReleaseEmptiesTheLassoPoints)
{
    SceneSelectionManager& sel = s.selection();
    sel.selectionStyle = SelectionStyle::Lasso;
    sel.mousePress(100, 100, MouseButtonCode::Left, ModifierCode::None, -1, false);
    // Four points with the press make eight numbers, stored as x and y in turn, so entries 4 and 5
    // are the third point.
    const int drags[][2] = {{110, 100}, {120, 110}, {130, 130}};
    for (const auto& d : drags)
        EXPECT_TRUE(sel.mouseDrag(d[0], d[1]));
    // the press point first; the point before the newest is smoothed
    ASSERT_EQ(sel.lassoPoints.count, 8);
    // The pointer was at (120, 110) there; smoothing pulls y to 115, towards the newest point at y
    // 130, and leaves x at 120.
    EXPECT_EQ(sel.lassoPoints[4], 120);
    EXPECT_EQ(sel.lassoPoints[5], 115);
    sel.mouseRelease(130, 130);
    EXPECT_EQ(sel.lassoPoints.count, 0);
    EXPECT_EQ(sel.dragOperation, 0);
}

TEST_F(PointerSelection, RefusedSelectCommandsChangeNothing)
{
    SceneSelectionManager& sel = s.selection();
    sel.selectionStyle = SelectionStyle::Paint;
    // While this global is set, the select commands are refused. It outlives the fixture, so it is
    // cleared at the end; left on, it would also refuse the commands of tests run later in the
    // same process.
    manipulatorEditMode = true;
    for (int comID : {9003, 9004, 9005, 9006, 9007, 9008, 9009, 9010}) {
        SCOPED_TRACE(comID);
        // For 9004 the flag starts false, so a command that set its own value before being refused
        // would leave true behind.
        sel.selectThru = comID >= 9007; // the opposite of what the command sets
        const bool thruBefore = sel.selectThru;
        run(comID, at(0), 5);
        EXPECT_TRUE(selectedFaces().empty());
        EXPECT_EQ(sel.dragOperation, 0);
        EXPECT_EQ(sel.selectThru, thruBefore);
        // A refused command starts no stroke, so the drag is not consumed.
        EXPECT_FALSE(sel.mouseDrag(at(1), 5));
    }
    manipulatorEditMode = false;
}
