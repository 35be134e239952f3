// The selection record: applying it exchanges the recorded and the current
// selection, in either direction, and never touches what an edit removed.

#include <vector>

#include <gtest/gtest.h>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/tools/Tool.h"
#include "scene/undo/URchangeSelection.h"
#include "tests/support/scene/SelectionFixtures.h"

using namespace zarn::test;

namespace {

bool flagged(const Geometry* g) { return (g->flags & ElementFlags::Selected) != 0; }

// Copies the list into a standard vector, so that EXPECT_EQ can compare contents and order and
// print both sides on failure. An empty list gives an empty vector.
template <class T>
std::vector<T*> items(const Array<T*>& list)
{
    return std::vector<T*>(list.data, list.data + list.count);
}

// Refuses mode changes for good, while the refusal of selection changes can be switched. The two
// guards can thus be tested apart.
struct GuardTool : Tool {
    bool refusesSelection = false;
    bool allowsSelectionChange() override { return !refusesSelection; }
    bool allowsSelectionModeChange() override { return false; }
};

// Puts tool alone among the active tools for the scope.
struct OnlyActiveTool {
    // A reference to the manager's own list, declared before saved because members are initialised
    // in declaration order and saved is copied from it.
    Array<Tool*>& active;
    Array<Tool*> saved;
    OnlyActiveTool(SelectionScene& f, Tool* tool) : active(f.scene->toolManager->activeTools), saved(active)
    {
        active.clear();
        active.append(tool);
    }
    // Declare this object after the tool it lists: destruction runs in reverse, so the old list is
    // back before the tool is gone.
    ~OnlyActiveTool() { active = saved; }
};

} // namespace

TEST(SelectionRecord, UndoAndRedoExchangeModeAndSelection)
{
    SelectionScene f;
    SceneSelectionManager& sel = f.selection();
    sel.setSelectionMode(SelectionMode::Face);
    sel.setSelection(arrayOf<Geometry*>({f.cubeA.faces[0], f.cubeA.faces[3]}));
    // The record takes the mode and selection at construction. What is selected afterwards is the
    // other side of the exchange.
    URchangeSelection record(&sel);
    EXPECT_TRUE(record.commit());

    sel.setSelectionMode(SelectionMode::Edge);
    sel.setSelection(arrayOf<Geometry*>({f.cubeB.edges[1]}));

    ASSERT_TRUE(record.undo());
    EXPECT_EQ(sel.mode, SelectionMode::Face);
    EXPECT_EQ(items(sel.faceList), (std::vector<Face*>{f.cubeA.faces[0], f.cubeA.faces[3]}));
    EXPECT_EQ(sel.edgeList.count, 0);
    EXPECT_FALSE(flagged(f.cubeB.edges[1]));

    // The undo left the edge selection in the record, which is why redo has something to bring
    // back although the record was never told about it.
    ASSERT_TRUE(record.redo());
    EXPECT_EQ(sel.mode, SelectionMode::Edge);
    EXPECT_EQ(items(sel.edgeList), (std::vector<Edge*>{f.cubeB.edges[1]}));
    EXPECT_EQ(sel.faceList.count, 0);
    EXPECT_FALSE(flagged(f.cubeA.faces[0]));
}

TEST(SelectionRecord, ObjectRecordRestoresOnlyShapes)
{
    SelectionScene f;
    SceneSelectionManager& sel = f.selection();
    sel.setSelection(arrayOf<Geometry*>({&f.cubeB}));
    URchangeSelection record(&sel);
    // In object mode the record lists shapes alone, with no components.
    EXPECT_EQ(items(record.items), (std::vector<Geometry*>{&f.cubeB}));

    sel.setSelectionMode(SelectionMode::Face);
    sel.setSelection(arrayOf<Geometry*>({f.cubeB.faces[2]}));
    ASSERT_TRUE(record.undo());
    EXPECT_EQ(sel.mode, SelectionMode::Object);
    EXPECT_EQ(items(sel.shapeList), (std::vector<Shape*>{&f.cubeB}));
    EXPECT_FALSE(flagged(f.cubeB.faces[2]));
    EXPECT_EQ(sel.faceList.count, 0);
    // the record now holds the face selection
    EXPECT_EQ(record.mode, SelectionMode::Face);
    // In a component mode the edited shape is recorded too, ahead of its selected face. Both are
    // needed to restore the face selection with its shape.
    EXPECT_EQ(items(record.items), (std::vector<Geometry*>{&f.cubeB, f.cubeB.faces[2]}));
}

// Shapes are listed in the order they were selected (Combine and the
// Booleans read it); the record gives that order back, from object mode and
// from a component mode whose edited shape is not among the recorded ones.
TEST(SelectionRecord, ObjectRecordRestoresTheOrderOfTheShapes)
{
    for (const int32_t from : {SelectionMode::Object, SelectionMode::Face}) {
        SCOPED_TRACE(from == SelectionMode::Object ? "from object mode" : "from face mode");
        SelectionScene f;
        SceneSelectionManager& sel = f.selection();
        // cubeB is selected first and cubeA toggled in after it. A restore that listed cubeA first
        // would fail the comparison below.
        sel.setSelection(arrayOf<Geometry*>({&f.cubeB}));
        sel.toggleSelection(arrayOf<Geometry*>({&f.cubeA}));
        ASSERT_EQ(items(sel.shapeList), (std::vector<Shape*>{&f.cubeB, &f.cubeA}));
        URchangeSelection record(&sel);

        if (from == SelectionMode::Object) {
            sel.clearSelection();
        } else {
            // Leaves cubeA as the selected, edited shape when undo runs. Undo must still list it
            // second, behind cubeB, rather than keep it in front because it was selected already.
            sel.setSelection(arrayOf<Geometry*>({&f.cubeA}));
            sel.setSelectionMode(SelectionMode::Face);
            sel.setSelection(arrayOf<Geometry*>({f.cubeA.faces[1]}));
        }
        ASSERT_TRUE(record.undo());
        EXPECT_EQ(sel.mode, SelectionMode::Object);
        EXPECT_EQ(items(sel.shapeList), (std::vector<Shape*>{&f.cubeB, &f.cubeA}));
        // A second round trip shows that the order survives being exchanged into the record and
        // out again.
        ASSERT_TRUE(record.redo());
        ASSERT_TRUE(record.undo());
        EXPECT_EQ(items(sel.shapeList), (std::vector<Shape*>{&f.cubeB, &f.cubeA}));
    }
}

TEST(SelectionRecord, ModeStaysWithoutToolAllowingItAndGuardRefusalChangesNothing)
{
    SelectionScene f;
    SceneSelectionManager& sel = f.selection();
    sel.setSelectionMode(SelectionMode::Face);
    sel.setSelection(arrayOf<Geometry*>({f.cubeA.faces[1]}));
    URchangeSelection record(&sel);
    sel.setSelectionMode(SelectionMode::Edge);
    sel.setSelection(arrayOf<Geometry*>({f.cubeA.edges[2]}));

    // The guard goes in only after both selections are made, since the tool would have blocked the
    // mode changes above.
    GuardTool tool;
    OnlyActiveTool only(f, &tool);
    tool.refusesSelection = true;
    // A refused undo reports false and must also leave the record as it was, because the same
    // record is applied again below.
    EXPECT_FALSE(record.undo());
    EXPECT_EQ(sel.mode, SelectionMode::Edge);
    EXPECT_TRUE(flagged(f.cubeA.edges[2]));
    EXPECT_FALSE(flagged(f.cubeA.faces[1]));
    EXPECT_EQ(items(sel.edgeList), (std::vector<Edge*>{f.cubeA.edges[2]}));

    tool.refusesSelection = false;
    // Now the selection may change but the mode may not. The edge is deselected, while the
    // recorded face has no place in edge mode, so the outcome is an empty edge list and still a
    // success.
    EXPECT_TRUE(record.undo());
    EXPECT_EQ(sel.mode, SelectionMode::Edge);
    EXPECT_FALSE(flagged(f.cubeA.edges[2]));
    EXPECT_EQ(sel.edgeList.count, 0);
}

TEST(SelectionRecord, DeletedFacesStayUnselectedEvenWhenTheirStorageIsReused)
{
    SelectionScene f;
    SceneSelectionManager& sel = f.selection();
    sel.setSelectionMode(SelectionMode::Face);
    // Pointers are taken before the edit and serve for comparison afterwards, when an index may no
    // longer name the same face.
    Face* kept = f.cubeA.faces[0];
    Face* gone = f.cubeA.faces[1];
    sel.setSelection(arrayOf<Geometry*>({kept, gone}));
    URchangeSelection record(&sel);
    sel.clearSelection();

    f.cubeA.deleteFaces(arrayOf<Face*>({gone}));
    // a new shape takes freed storage, perhaps the deleted face's
    CountedShape other;
    buildCube(other);
    f.scene->objectManager->addShapes(arrayOf<Shape*>({&other}));

    ASSERT_TRUE(record.undo());
    EXPECT_EQ(items(sel.faceList), (std::vector<Face*>{kept}));
    // If the record wrote through its stale pointer, the flag could turn up on a face of the new
    // cube.
    for (int32_t i = 0; i < other.faces.count; ++i)
        EXPECT_FALSE(flagged(other.faces[i])) << i;
    // The cube is a local declared after the scene and dies first, so it has to leave the scene
    // here.
    f.scene->objectManager->removeShapes(arrayOf<Shape*>({&other}), false);
}

TEST(SelectionRecord, ShapesGoneFromTheSceneAreSkipped)
{
    SelectionScene f;
    SceneSelectionManager& sel = f.selection();
    sel.setSelection(arrayOf<Geometry*>({&f.cubeA, &f.cubeB}));
    URchangeSelection record(&sel);
    sel.clearSelection();
    f.scene->objectManager->removeShapes(arrayOf<Shape*>({&f.cubeA}), false);
    // A missing shape does not make undo fail: cubeB is restored, and cubeA, which still exists
    // outside the scene, keeps its flag clear.
    ASSERT_TRUE(record.undo());
    EXPECT_EQ(items(sel.shapeList), (std::vector<Shape*>{&f.cubeB}));
    EXPECT_FALSE(flagged(&f.cubeA));
    f.scene->objectManager->addShapes(arrayOf<Shape*>({&f.cubeA}));
}
