// The least selection and tool managers: the lists rebuilt from the flags,
// the TransformSet that follows them, and ending the tools.

#include <gtest/gtest.h>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/tools/Tool.h"
#include "shapes/TransformSet.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/scene/SceneDoubles.h"

using namespace zarn::test;

namespace {

// Sets element flags by hand on two cubes, calls selectionChanged() and checks what the selection
// manager's lists and the tool manager's TransformSet hold afterwards. A flag alone changes no
// list, so flags are set first and the call follows; selectAll() and clearSelection() need no such
// call here. The last test leaves the selection aside and fills activeTools directly, to see how
// endTools() and returnKey() treat persistent and other tools.
void setSelected(Geometry* g) { g->flags |= ElementFlags::Selected; }

struct TwoCubes : SceneFixture {
    CountedShape a, b;
    TwoCubes()
    {
        buildCube(a);
        buildCube(b, 2.0f);
        scene->objectManager->addShapes(arrayOf<Shape*>({&a, &b}));
    }
    // The cubes are members, so they are destroyed before the SceneFixture base that owns the
    // scene. They must leave the object manager here, or it would be left with pointers to dead
    // shapes.
    ~TwoCubes() { scene->objectManager->removeShapes(arrayOf<Shape*>({&a, &b}), false); }
};

} // namespace

TEST(SelectionManager, VertexListKeepsTheOrderOfSelection)
{
    TwoCubes f;
    SceneSelectionManager& selection = *f.scene->selectionManager;
    setSelected(&f.a);
    selection.mode = SelectionMode::Vertex;
    setSelected(f.a.vertices[5]);
    // The list is rebuilt after each single flag because the flags hold no order. Vertex 5 comes
    // before vertex 2 only if the second call keeps the existing entry and appends the new one; a
    // plain walk over the mesh would give 2, then 5.
    selection.selectionChanged(true);
    setSelected(f.a.vertices[2]);
    selection.selectionChanged(true);
    ASSERT_EQ(selection.vertexList.count, 2);
    EXPECT_EQ(selection.vertexList[0], f.a.vertices[5]);
    EXPECT_EQ(selection.vertexList[1], f.a.vertices[2]);
    EXPECT_EQ(selection.holdingShapeList.count, 1);

    f.a.vertices[5]->flags &= ~ElementFlags::Selected;
    selection.selectionChanged(true);
    ASSERT_EQ(selection.vertexList.count, 1);
    EXPECT_EQ(selection.vertexList[0], f.a.vertices[2]);
    const TransformSet& set = *f.scene->toolManager->transformSet;
    ASSERT_EQ(set.vertices.count, 1);
    EXPECT_EQ(set.vertices[0], f.a.vertices[2]);
    // With one vertex left in the set, the pivot sits on that vertex.
    EXPECT_EQ(set.pivot->x, f.a.vertices[2]->x);
}

TEST(SelectionManager, FaceModeDerivesEachCornerVertexOnce)
{
    TwoCubes f;
    SceneSelectionManager& selection = *f.scene->selectionManager;
    setSelected(&f.b);
    selection.mode = SelectionMode::Face;
    setSelected(f.b.faces[0]);
    setSelected(f.b.faces[1]);
    selection.selectionChanged(true);
    EXPECT_EQ(selection.faceList.count, 2);
    // Each quad has 4 corners and 2 of them are shared, so 4 + 4 - 2 = 6.
    EXPECT_EQ(selection.vertexList.count, 6) << "two faces sharing an edge: its two corners once";
    for (int32_t i = 0; i < selection.vertexList.count; ++i)
        EXPECT_EQ(selection.vertexList[i]->weight, 1.0f);
    EXPECT_EQ(selection.shapeList.count, 1);
    EXPECT_EQ(f.scene->toolManager->transformSet->selectedFaces.count, 2);
}

TEST(SelectionManager, ObjectModeMovesEveryVertexAndLockedShapesLoseTheirSelection)
{
    TwoCubes f;
    SceneSelectionManager& selection = *f.scene->selectionManager;
    setSelected(&f.a);
    setSelected(&f.b);
    // The lock is set in display, after the shape was flagged as selected. So selectionChanged()
    // has to take the Selected flag away from b, not just leave b out of shapeList.
    f.b.display |= DisplayFlags::Locked;
    selection.selectionChanged(true);
    ASSERT_EQ(selection.shapeList.count, 1);
    EXPECT_EQ(selection.shapeList[0], &f.a);
    EXPECT_EQ(f.b.flags & ElementFlags::Selected, 0);
    const TransformSet& set = *f.scene->toolManager->transformSet;
    // No vertex was flagged here; the eight are the corners of cube a, taken because the whole
    // shape is selected.
    EXPECT_EQ(selection.vertexList.count, 8);
    EXPECT_GE(set.vertices.count, 8 + 2) << "the vertices, the axis origin and the mirror-plane point";
    EXPECT_EQ(set.selectedObjects.count, 1);

    selection.clearSelection();
    EXPECT_EQ(selection.shapeList.count, 0);
    EXPECT_EQ(f.a.flags & ElementFlags::Selected, 0);
    EXPECT_TRUE(selection.needsRedrawFlag);
}

TEST(SelectionManager, SelectAllAndModeChanges)
{
    TwoCubes f;
    SceneSelectionManager& selection = *f.scene->selectionManager;
    f.b.flags |= ElementFlags::Hidden;
    selection.selectAll();
    ASSERT_EQ(selection.shapeList.count, 1) << "hidden shapes are not selected";
    EXPECT_EQ(selection.shapeList[0], &f.a);

    EXPECT_EQ(selection.setSelectionMode(SelectionMode::Edge), SelectionMode::Edge);
    selection.selectAll();
    // Only cube a counts, with its 12 edges and 8 corners. The hidden b would double both numbers.
    EXPECT_EQ(selection.edgeList.count, 12);
    EXPECT_EQ(selection.vertexList.count, 8);

    // multi mode takes the kind of what is selected
    EXPECT_EQ(selection.setSelectionMode(SelectionMode::Multi), SelectionMode::Multi);
    setSelected(f.a.faces[3]);
    selection.selectionChanged(true);
    EXPECT_EQ(selection.mode, SelectionMode::Face);
    selection.clearSelection();
    EXPECT_EQ(selection.mode, SelectionMode::Multi) << "back to multi mode once nothing is selected";
}

TEST(SelectionManager, ModelShapesAndFacesOfTheSelectionInModelSpace)
{
    TwoCubes f;
    SceneSelectionManager& selection = *f.scene->selectionManager;
    selection.setSelectionMode(SelectionMode::Face);
    // Only the face is flagged by hand, not cube a, yet the shape query below must still name a as
    // the owner of the face.
    setSelected(f.a.faces[2]);
    selection.selectionChanged(true);
    Array<Shape*> shapes;
    Array<Face*> faces;
    selection.selectedModelShapes(shapes, false);
    selection.selectedModelFaces(faces);
    ASSERT_EQ(shapes.count, 1);
    EXPECT_EQ(shapes[0], &f.a);
    ASSERT_EQ(faces.count, 1);
    EXPECT_EQ(faces[0], f.a.faces[2]);
}

TEST(ToolManager, EndToolsKeepsPersistentToolsOrRestoresTheDefault)
{
    struct LoggingTool : Tool {
        bool persistent;
        int deactivations = 0;
        explicit LoggingTool(bool p) : persistent(p) {}
        bool isPersistent() override { return persistent; }
        void deactivate() override { ++deactivations; }
    };
    SceneFixture f;
    SceneToolManager& tools = *f.scene->toolManager;
    // A fresh tool manager already has one active tool, the move manipulator.
    ASSERT_EQ(tools.activeTools.count, 1);
    EXPECT_EQ(tools.activeTools[0], tools.moveManipulator);

    // Both tools live on the stack while activeTools holds plain pointers to them. By the end of
    // the test returnKey() has put the default tool in their place, so the list names neither when
    // they are destroyed.
    LoggingTool keeps(true), ends(false);
    tools.activeTools.clear();
    tools.activeTools.append(&ends);
    tools.activeTools.append(&keeps);
    // The tool that is not persistent is deactivated once and dropped, while the persistent one
    // stays without a deactivate() call. The default tool is not added, because the list is not
    // empty.
    tools.endTools();
    ASSERT_EQ(tools.activeTools.count, 1);
    EXPECT_EQ(tools.activeTools[0], &keeps);
    EXPECT_EQ(ends.deactivations, 1);
    EXPECT_EQ(keeps.deactivations, 0);

    tools.activeTools.clear();
    tools.activeTools.append(&ends);
    // This time no persistent tool is left to keep, so the list would end up empty and the default
    // tool takes the place of the ended one.
    EXPECT_FALSE(tools.returnKey()) << "a tool without Return handling ends the tools";
    ASSERT_EQ(tools.activeTools.count, 1);
    EXPECT_EQ(tools.activeTools[0], tools.defaultTool);
    EXPECT_TRUE(tools.needsRedrawFlag);
    EXPECT_TRUE(tools.needsUpdateFlag);

    // pivotPoint() reads the pivot of the TransformSet, so a value written there shows up at once.
    tools.transformSet->pivot->x = 4.0f;
    EXPECT_EQ(tools.pivotPoint().x, 4.0f);
}
