// The Selection menu commands through the dispatcher: the records each
// leaves on the selection stack, Undo and Redo Selection, the drag styles,
// invert, hide and show, Deselect Inactive, grow and shrink.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ElementFlags.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/tools/SceneToolManager.h"
#include "shapes/TransformSet.h"
#include "tests/support/scene/CommandSceneFixture.h"
#include "tests/support/shapes/LevelChecks.h"

using namespace zarn::test;

namespace {

// Runs the Selection menu commands on three cubes and a 5 x 5 grid and checks the flags, lists,
// popups and undo counts they leave. A test first sets a known state with pick(), which adds no
// selection record, then sends a command and reads the selection back. Selection records and model
// edits sit on separate undo stacks, so the two kinds of Undo are tested apart.
// manipulatorEditMode and maxUndoLevels live outside the fixture, so the tests that change them
// put them back.
bool flagged(const Geometry* g) { return (g->flags & ElementFlags::Selected) != 0; }
bool hidden(const Geometry* g) { return (g->flags & ElementFlags::Hidden) != 0; }

// The command scene with a 5 x 5 grid g after the three cubes.
struct GridScene : CommandScene {
    CountedShape g;

    GridScene()
    {
        buildGrid(g, 5, 5);
        scene->objectManager->addShapes(arrayOf<Shape*>({&g}));
    }
    // The grid is a member and is destroyed before the base that holds the scene, so it has to be
    // taken out of the object manager first.
    ~GridScene() { scene->objectManager->removeShapes(arrayOf<Shape*>({&g}), false); }

    SceneSelectionManager& selection() { return *scene->selectionManager; }
    int records() const { return commands.selectionUndoStack.undoList.count; }
    // An empty string stands for no popup so far, which lets the tables below compare it directly.
    std::string lastPopup() const { return window.popups.empty() ? "" : window.popups.back(); }
    // Faces are stored row by row, five to a row, so cell(2, 2) is face 12 and cell(4, 4) is face
    // 24. Both i and j must lie in 0 to 4. The lookup is by index, so after a face is deleted the
    // same cell may name another face.
    Face* cell(int i, int j) { return g.faces[j * 5 + i]; }

    // Only the shape selected in object mode, then the mode, then the
    // elements.
    void pick(Shape& shape, int mode, std::initializer_list<Geometry*> elements)
    {
        selection().setSelectionMode(SelectionMode::Object);
        // The grid's flag is cleared by hand so that a grid left selected by an earlier pick does
        // not stay selected next to a cube. The cast is there because ~ and & work in int.
        g.flags = uint16_t(g.flags & ~ElementFlags::Selected);
        select({&shape});
        if (mode == SelectionMode::Object)
            return;
        // The mode is set before the elements are flagged, and the lists are rebuilt last, so that
        // they are read in the right mode with the new flags in place.
        selection().setSelectionMode(mode);
        for (Geometry* element : elements)
            element->flags |= ElementFlags::Selected;
        selection().selectionChanged(true);
    }
    void pickAllFaces(Shape& shape)
    {
        // An empty pick enters face mode on this shape. The faces are flagged afterwards, so the
        // lists need a second rebuild.
        pick(shape, SelectionMode::Face, {});
        for (int32_t i = 0; i < shape.faces.count; ++i)
            shape.faces[i]->flags |= ElementFlags::Selected;
        selection().selectionChanged(true);
    }
};

TEST(SelectionMenuCommands, RecordsRefusalsAndRepeat)
{
    struct Row {
        int comID;
        bool inFaceMode; // grid faces mode with nothing selected, else object mode with nothing selected
        // Number of selection records that one run of the command adds.
        int records;
        // Text of the last popup after the first run, or "" when none is expected.
        const char* popup;
    };
    // A popup and a record do not exclude each other. Invert, Expand and Shrink with nothing
    // selected show a message and still add a record, while Hide shows a message and adds none.
    const Row rows[] = {
        {ComID::VertexSelectionMode, false, 1, ""},
        {ComID::EdgeSelectionMode, false, 1, ""},
        {ComID::FaceSelectionMode, false, 1, ""},
        {ComID::ObjectSelectionMode, false, 1, ""},
        {ComID::MultiSelectionMode, false, 1, ""},
        {ComID::AreaStyleSelection, false, 0, ""},
        {ComID::PaintStyleSelection, false, 0, ""},
        {ComID::LassoStyleSelection, false, 0, ""},
        {ComID::SelectAll, false, 1, ""},
        {ComID::Deselect, false, 1, ""},
        {ComID::DeselectInactive, false, 1, ""},
        {ComID::InvertSelection, false, 1, "Nothing is selected"},
        {ComID::HideSelection, false, 0, "You must select at least one object or face to hide"},
        {ComID::ShowAll, false, 0, ""},
        {ComID::HideUnselected, true, 0, "You must select at least one face to hide unselected faces"},
        {ComID::ConvertToFaces, false, 1, ""},
        {ComID::ConvertToEdges, false, 1, ""},
        {ComID::ConvertToVertices, false, 1, ""},
        {ComID::ExpandSelection, false, 1, "Nothing is selected"},
        {ComID::GrowSelection, true, 1, ""},
        {ComID::ShrinkSelection, false, 1, "Nothing is selected"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.comID);
        GridScene f;
        if (row.inFaceMode) {
            f.pick(f.g, SelectionMode::Face, {});
            // A hovered face can stand in for a missing selection, as HideAndShow checks, so it is
            // cleared to make sure that nothing at all is picked.
            f.selection().hoverFace = nullptr;
        }
        const int before = f.records();
        // The model stack is watched too: none of these commands may add an undo step for the
        // model.
        const int modelBefore = f.commands.modelUndoStack.undoList.count;
        f.run(row.comID);
        EXPECT_EQ(f.records() - before, row.records);
        EXPECT_EQ(f.commands.modelUndoStack.undoList.count, modelBefore);
        EXPECT_EQ(f.lastPopup(), row.popup);
        // Repeat runs the same command again and must record the same way, so the total doubles: 1
        // becomes 2 and 0 stays 0.
        f.run(ComID::Repeat);
        EXPECT_EQ(f.records() - before, 2 * row.records);
    }
}

TEST(SelectionMenuCommands, HideRefusalsByMode)
{
    GridScene f;
    f.pick(f.g, SelectionMode::Edge, {});
    f.run(ComID::HideSelection);
    EXPECT_EQ(f.lastPopup(), "You must select at least one object or face to hide");
    // In edge mode the refusal names a face or an object, unlike the face mode text in the table
    // above, which names faces only.
    f.run(ComID::HideUnselected);
    EXPECT_EQ(f.lastPopup(), "You must select at least one face or object to hide unselected");
}

TEST(SelectionMenuCommands, UndoAndRedoSelection)
{
    GridScene f;
    f.run(ComID::UndoSelection); // empty lists change nothing
    f.run(ComID::RedoSelection);
    EXPECT_EQ(f.selection().mode, SelectionMode::Object);
    EXPECT_EQ(f.records(), 0);

    f.pick(f.g, SelectionMode::Face, {f.cell(2, 2)});
    // The record made here holds the state before the change, which is face mode with one face,
    // and that is what Undo Selection brings back.
    f.run(ComID::ObjectSelectionMode);
    ASSERT_EQ(f.selection().mode, SelectionMode::Object);
    f.run(ComID::UndoSelection);
    EXPECT_EQ(f.selection().mode, SelectionMode::Face);
    ASSERT_EQ(f.selection().faceList.count, 1);
    EXPECT_EQ(f.selection().faceList[0], f.cell(2, 2));
    f.run(ComID::RedoSelection);
    EXPECT_EQ(f.selection().mode, SelectionMode::Object);
    // Undone once more so that the redo list has an entry for the next command to drop.
    f.run(ComID::UndoSelection);
    EXPECT_EQ(f.commands.selectionUndoStack.redoList.count, 1);
    f.run(ComID::GrowSelection); // a new record drops the redo list
    EXPECT_EQ(f.commands.selectionUndoStack.redoList.count, 0);
    // The face and its four neighbours across an edge: 1 + 4 = 5. Diagonal neighbours are not
    // taken, or it would be 9.
    EXPECT_EQ(f.selection().faceList.count, 5);

    // a refused apply keeps both stacks and the selection
    manipulatorEditMode = true;
    // One record is left at this point, the one from Grow. The refused Undo must not use it up, so
    // that the same command works once the mode is off again and goes from 5 faces back to 1.
    const int undoCount = f.records();
    f.run(ComID::UndoSelection);
    EXPECT_EQ(f.records(), undoCount);
    EXPECT_EQ(f.selection().faceList.count, 5);
    manipulatorEditMode = false;
    f.run(ComID::UndoSelection);
    EXPECT_EQ(f.selection().faceList.count, 1);
}

TEST(SelectionMenuCommands, UndoLevelDropsTheOldestRecord)
{
    GridScene f;
    const int32_t saved = maxUndoLevels;
    maxUndoLevels = 3;
    f.pick(f.g, SelectionMode::Face, {f.cell(2, 2)});
    // Five runs against a limit of 3: once three records are held, each new one pushes out the
    // oldest.
    for (int i = 0; i < 5; ++i)
        f.run(ComID::GrowSelection);
    EXPECT_EQ(f.records(), 3);
    maxUndoLevels = saved;
}

TEST(SelectionMenuCommands, UndoSelectionAfterDeleteSelectsOnlySurvivors)
{
    GridScene f;
    f.pick(f.g, SelectionMode::Face, {f.cell(0, 0), f.cell(1, 0)});
    // Kept as a pointer, because cell() goes by index and an index need not name the same face
    // after the delete.
    Face* survivor = f.cell(1, 0);
    f.run(ComID::Deselect); // the record holds the two faces
    Array<Face*> gone;
    gone.append(f.cell(0, 0));
    f.g.deleteFaces(gone);
    f.selection().selectionChanged(true);
    // The record names two faces, of which one no longer exists. The restore has to skip that one
    // and still select the other.
    f.run(ComID::UndoSelection);
    ASSERT_EQ(f.selection().faceList.count, 1);
    EXPECT_EQ(f.selection().faceList[0], survivor);
}

TEST(SelectionMenuCommands, StyleMachine)
{
    struct Step {
        int comID;
        int current, previous;
    };
    // Each step lists the style and the previous style expected after it. A second run of the same
    // command swaps the two: 42 gives Lasso after Area, then Area after Lasso.
    const std::vector<std::vector<Step>> runs = {
        {{186, SelectionStyle::Area, SelectionStyle::Paint}, {186, SelectionStyle::Paint, SelectionStyle::Area}},
        {{186, SelectionStyle::Area, SelectionStyle::Paint},
         {42, SelectionStyle::Lasso, SelectionStyle::Area},
         {42, SelectionStyle::Area, SelectionStyle::Lasso}},
    };
    for (const auto& run : runs) {
        // A new scene for each run, so that every sequence starts from the same initial style.
        GridScene f;
        // Cleared first so that the check at the end can tell that a style change asks for no
        // redraw.
        f.selection().needsRedrawFlag = false;
        for (const Step& step : run) {
            f.commands.executeCommand(step.comID, "", CommandPhase::Menu, 0, 0);
            EXPECT_EQ(f.selection().selectionStyle, step.current);
            EXPECT_EQ(f.selection().previousStyle, step.previous);
        }
        EXPECT_EQ(f.records(), 0);
        EXPECT_FALSE(f.selection().needsRedrawFlag);
    }
}

TEST(SelectionMenuCommands, InvertSkipsHiddenUnselectableAndLockedShapes)
{
    GridScene f;
    f.cell(0, 0)->flags |= ElementFlags::Hidden;
    f.cell(1, 0)->flags |= ElementFlags::Locked;
    f.pick(f.g, SelectionMode::Face, {f.cell(2, 2)});
    f.run(ComID::InvertSelection);
    // 25 faces less the hidden one, the locked one and the one that was selected before: 22.
    EXPECT_EQ(f.selection().faceList.count, 22);
    EXPECT_FALSE(flagged(f.cell(0, 0)));
    EXPECT_FALSE(flagged(f.cell(1, 0)));
    EXPECT_FALSE(flagged(f.cell(2, 2)));

    f.pick(f.a, SelectionMode::Object, {});
    // A shape is locked through display, a face through its flags. With a selected, b hidden and c
    // locked, the grid is the only shape left for the invert to select.
    f.c.display |= DisplayFlags::Locked;
    f.b.flags |= ElementFlags::Hidden;
    f.selection().selectionChanged(true);
    f.run(ComID::InvertSelection);
    EXPECT_FALSE(flagged(&f.a));
    EXPECT_FALSE(flagged(&f.b));
    EXPECT_FALSE(flagged(&f.c));
    EXPECT_TRUE(flagged(&f.g));
}

TEST(SelectionMenuCommands, HideAndShow)
{
    GridScene f;
    // the hovered face when none is selected; an edge hides only with all its faces
    f.pick(f.g, SelectionMode::Face, {});
    f.selection().hoverFace = f.cell(0, 0);
    f.run(ComID::HideSelection);
    EXPECT_TRUE(hidden(f.cell(0, 0)));
    int hiddenEdges = 0;
    for (int32_t i = 0; i < f.g.edges.count; ++i)
        hiddenEdges += hidden(f.g.edges[i]);
    // The cell's other two edges also belong to neighbours that are still shown, so they stay
    // visible: 4 - 2 = 2.
    EXPECT_EQ(hiddenEdges, 2); // the two border edges of the corner cell
    // Cleared so that the next Hide works on the selection alone.
    f.selection().hoverFace = nullptr;

    f.pick(f.g, SelectionMode::Face, {f.cell(2, 2)});
    f.run(ComID::HideSelection);
    EXPECT_TRUE(hidden(f.cell(2, 2)));
    // A face that gets hidden also leaves the selection.
    EXPECT_EQ(f.selection().faceList.count, 0);

    // face mode: Hide Unselected keeps the selected faces
    f.pick(f.g, SelectionMode::Face, {f.cell(4, 4)});
    f.run(ComID::HideUnselected);
    for (int32_t i = 0; i < f.g.faces.count; ++i)
        EXPECT_EQ(hidden(f.g.faces[i]), f.g.faces[i] != f.cell(4, 4));

    // Show All in face mode: the faces come back, a hidden shape stays hidden
    f.a.flags |= ElementFlags::Hidden;
    // The grid itself is hidden as well, to tell the shape's own bit from those of its faces: in
    // face mode only the faces are brought back. It stays hidden until the Show All in object mode
    // below.
    f.g.flags |= ElementFlags::Hidden;
    f.run(ComID::ShowAll);
    EXPECT_FALSE(hidden(f.cell(2, 2)));
    EXPECT_TRUE(hidden(&f.g));
    EXPECT_TRUE(hidden(&f.a));

    // object mode: every shape, locked ones too
    f.pick(f.b, SelectionMode::Object, {});
    f.c.display |= DisplayFlags::Locked;
    f.c.flags |= ElementFlags::Hidden;
    f.run(ComID::ShowAll);
    for (Shape* shape : {(Shape*)&f.a, (Shape*)&f.c, (Shape*)&f.g})
        EXPECT_FALSE(hidden(shape));
    // Show All left b selected, so this hides b and empties the shape list.
    f.run(ComID::HideSelection);
    EXPECT_TRUE(hidden(&f.b));
    EXPECT_EQ(f.selection().shapeList.count, 0);
}

// The shown levels keep the base's hidden bits through hiding, an edit,
// Show All, hiding the edited face and the Undo and Redo of the edit.
TEST(SelectionMenuCommands, LevelsFollowHiddenFacesThroughEditsShowAndUndo)
{
    GridScene f;
    f.g.setSubdivisionLevel(2);
    f.pick(f.g, SelectionMode::Face, {f.cell(1, 1)});
    f.run(ComID::HideSelection);
    ASSERT_TRUE(hidden(f.cell(1, 1)));
    {
        SCOPED_TRACE("hidden");
        expectHiddenFlagsFollowTheBase(f.g);
    }

    f.pick(f.g, SelectionMode::Face, {f.cell(3, 3)});
    f.run(ComID::Extrude);
    f.scene->toolManager->endTools();
    // Extruding one quad adds a side face for each of its four edges: 25 + 4 = 29.
    ASSERT_EQ(f.g.faces.count, 29);
    {
        SCOPED_TRACE("extruded");
        expectHiddenFlagsFollowTheBase(f.g);
    }

    f.run(ComID::ShowAll);
    ASSERT_FALSE(hidden(f.cell(1, 1)));
    {
        SCOPED_TRACE("shown");
        expectHiddenFlagsFollowTheBase(f.g);
    }

    // Looked up again by index after the edit: face 18 is now the lifted face.
    f.pick(f.g, SelectionMode::Face, {f.cell(3, 3)});
    f.run(ComID::HideSelection);
    ASSERT_TRUE(hidden(f.cell(3, 3)));
    {
        SCOPED_TRACE("lifted face hidden");
        expectHiddenFlagsFollowTheBase(f.g);
    }

    // Hide and Show All add no step to the model stack, so this Undo goes straight to the extrude
    // although they ran after it. The hidden bits on the levels must then match a base with 25
    // faces again.
    f.run(ComID::Undo);
    ASSERT_EQ(f.g.faces.count, 25);
    {
        SCOPED_TRACE("undone");
        expectHiddenFlagsFollowTheBase(f.g);
    }
    f.run(ComID::Redo);
    ASSERT_EQ(f.g.faces.count, 29);
    {
        SCOPED_TRACE("redone");
        expectHiddenFlagsFollowTheBase(f.g);
    }
}

TEST(SelectionMenuCommands, DeselectInactive)
{
    GridScene f;
    f.pick(f.g, SelectionMode::Face, {});
    f.run(ComID::DeselectInactive);
    EXPECT_EQ(f.selection().mode, SelectionMode::Object);
    // Leaving face mode this way selects all four shapes, the three cubes and the grid, not just
    // the grid that was picked.
    EXPECT_EQ(f.selection().shapeList.count, 4);

    GridScene idle;
    idle.run(ComID::DeselectInactive);
    EXPECT_EQ(idle.selection().mode, SelectionMode::Object);
    // Started in object mode with nothing selected, the command leaves the selection empty.
    EXPECT_EQ(idle.selection().shapeList.count, 0);
}

TEST(SelectionMenuCommands, GrowAndShrinkFaces)
{
    GridScene f;
    f.pick(f.g, SelectionMode::Face, {f.cell(2, 2)});
    f.run(ComID::GrowSelection);
    EXPECT_EQ(f.selection().faceList.count, 5);
    // Shrink drops a face that has an unselected neighbour. Each of the four outer faces has one,
    // while all four neighbours of the centre are selected, so only the centre is left.
    f.run(ComID::ShrinkSelection);
    ASSERT_EQ(f.selection().faceList.count, 1);
    EXPECT_EQ(f.selection().faceList[0], f.cell(2, 2));
    f.run(ComID::ShrinkSelection); // a single face stays
    EXPECT_EQ(f.selection().faceList.count, 1);

    // a hidden neighbour stays unselected
    f.cell(2, 3)->flags |= ElementFlags::Hidden;
    f.run(ComID::GrowSelection);
    // One of the four neighbours is hidden: 1 + 4 - 1 = 4.
    EXPECT_EQ(f.selection().faceList.count, 4);

    f.cell(2, 3)->flags &= ~ElementFlags::Hidden;
    f.pickAllFaces(f.g); // the open border ring goes
    f.run(ComID::ShrinkSelection);
    // The border ring of a 5 x 5 grid has 16 cells, which leaves the inner 3 x 3: 25 - 16 = 9.
    EXPECT_EQ(f.selection().faceList.count, 9);

    // The cube has no open border and no unselected face, so Shrink finds nothing to drop.
    f.pickAllFaces(f.a); // a closed cube keeps all
    f.run(ComID::ShrinkSelection);
    EXPECT_EQ(f.selection().faceList.count, 6);

    // nothing selected: the hovered face, else every face
    f.pick(f.g, SelectionMode::Face, {});
    f.selection().hoverFace = f.cell(0, 0);
    f.run(ComID::GrowSelection);
    // With nothing selected, Grow takes the hovered face alone and does not add its neighbours in
    // the same run.
    EXPECT_EQ(f.selection().faceList.count, 1);
    f.selection().hoverFace = nullptr;
    // The last Grow left a face selected. It has to go, or the next Grow would extend it rather
    // than take every face.
    f.run(ComID::Deselect);
    f.run(ComID::GrowSelection);
    EXPECT_EQ(f.selection().faceList.count, 25);
}

TEST(SelectionMenuCommands, GrowAndShrinkEdgesAndVertices)
{
    GridScene f;
    // Five cells in a row need six points, so this is the point at row 2, column 2, index 14. It
    // lies inside the grid and has four neighbours, which gives 1 + 4 = 5 after Grow.
    Vertex* centre = f.g.vertices[2 * 6 + 2];
    f.pick(f.g, SelectionMode::Vertex, {centre});
    f.run(ComID::GrowSelection);
    EXPECT_EQ(f.selection().vertexList.count, 5);
    f.run(ComID::ShrinkSelection);
    EXPECT_EQ(f.selection().vertexList.count, 1);
    f.run(ComID::ShrinkSelection);
    EXPECT_EQ(f.selection().vertexList.count, 1);

    // The first edge found at the centre will do. All four neighbours of the centre are inner
    // points with four edges of their own, so the counts below do not depend on which edge it is.
    Edge* edge = nullptr;
    for (int32_t i = 0; i < f.g.edges.count && !edge; ++i)
        if (f.g.edges[i]->start == centre || f.g.edges[i]->end == centre)
            edge = f.g.edges[i];
    ASSERT_NE(edge, nullptr);
    f.pick(f.g, SelectionMode::Edge, {edge});
    f.run(ComID::GrowSelection); // every edge touching either end: 4 + 4 - 1
    EXPECT_EQ(f.selection().edgeList.count, 7);
    f.run(ComID::ShrinkSelection); // the edge whose ends touch only selected edges stays
    ASSERT_EQ(f.selection().edgeList.count, 1);
    EXPECT_EQ(f.selection().edgeList[0], edge);

    f.pick(f.g, SelectionMode::Edge, {edge});
    f.run(ComID::ShrinkSelection); // a single edge stays
    EXPECT_EQ(f.selection().edgeList.count, 1);

    f.pick(f.g, SelectionMode::Object, {});
    f.run(ComID::ObjectSelectionMode);
    f.run(ComID::SelectAll);
    // The commands above have left records of their own, so only the difference is checked.
    const int before = f.records();
    // Cleared so that the check below shows the redraw request comes from Shrink. In object mode
    // the command adds a record and asks for a redraw, but all four shapes stay selected.
    f.selection().needsRedrawFlag = false;
    f.commands.executeCommand(ComID::ShrinkSelection, "", CommandPhase::Menu, 0, 0);
    EXPECT_EQ(f.records(), before + 1);
    EXPECT_TRUE(f.selection().needsRedrawFlag);
    EXPECT_EQ(f.selection().shapeList.count, 4);
}

TEST(SelectionMenuCommands, ConvertAndExpandRecordOnce)
{
    struct Row {
        int comID;
        int mode;
        int count;
    };
    // A single quad has 4 edges and 4 corners. Expand goes from one face to the whole connected
    // grid, 25 faces.
    const Row rows[] = {{ComID::ConvertToEdges, SelectionMode::Edge, 4},
                        {ComID::ConvertToVertices, SelectionMode::Vertex, 4},
                        {ComID::ExpandSelection, SelectionMode::Face, 25}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.comID);
        GridScene f;
        f.pick(f.g, SelectionMode::Face, {f.cell(2, 2)});
        f.run(row.comID);
        EXPECT_EQ(f.records(), 1);
        EXPECT_EQ(f.selection().mode, row.mode);
        // Indexed by the mode itself, so the order of the entries has to match the values of
        // Vertex, Edge and Face in SelectionMode.
        const int counts[] = {f.selection().vertexList.count, f.selection().edgeList.count,
                              f.selection().faceList.count};
        EXPECT_EQ(counts[row.mode], row.count);
    }
    GridScene f; // and back to faces
    // With six points to a row, points 0, 1, 6 and 7 are the corners of cell (0, 0). The cells
    // next to it have only some of their corners selected and are not taken, so one face results.
    f.pick(f.g, SelectionMode::Vertex, {f.g.vertices[0], f.g.vertices[1], f.g.vertices[6], f.g.vertices[7]});
    f.run(ComID::ConvertToFaces);
    EXPECT_EQ(f.records(), 1);
    EXPECT_EQ(f.selection().faceList.count, 1);
}

} // namespace
