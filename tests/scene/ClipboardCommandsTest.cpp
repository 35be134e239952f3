// Copy, Paste, Duplicate, Delete, the nudges, Undo, Redo and Repeat through
// the dispatcher, on pooled cubes made by the Cube command.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "shapes/Light.h"
#include "shapes/ShapeInstance.h"
#include "shapes/TransformSet.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/TopologyCheck.h"
#include "tests/support/gl/GLContext.h"
#include "tests/support/scene/CommandDoubles.h"
#include "tests/support/scene/SceneModelSnapshot.h"
#include "tests/support/scene/SelectionFixtures.h"

using namespace zarn::test;

namespace {

// Paste answers with this popup in two cases tested below: nothing was copied, or the copied faces
// have since gone back to the pool.
const std::string kNothingToPaste = "There is nothing copied to the clipboard to paste";

// Each test builds its own scene on a window double and drives it through run(). The member order
// matters: the scene takes the window's address and the references below are bound through the
// scene, so window comes first, then scene, then the references. Destruction runs the other way,
// so the scene is gone before the window it points to.
struct ClipboardFixture {
    DispatchingWindow window;
    std::unique_ptr<Scene> scene{new Scene(&window)};
    SceneCommandManager& commands = *scene->commandManager;
    SceneObjectManager& objects = *scene->objectManager;
    SceneSelectionManager& selection = *scene->selectionManager;
    UndoStack& undo = commands.modelUndoStack;

    ClipboardFixture()
    {
        // The window is built before the scene, so its pointer back can only be filled in here,
        // before the first command is run.
        window.scene = scene.get();
        scene->applicationManager->buildOptionTable();
        scene->startUp();
        useKnownCamera(*scene->displayManager, 800, 600);
        // Whatever start-up logged is dropped, so a test starts from an empty log.
        eventLog().clear();
    }
    ~ClipboardFixture()
    {
        // The destructor body runs before the members are destroyed, so the scene goes down with
        // no tool in its active list.
        scene->toolManager->activeTools.clear();
        // This is a global that the nudge test sets to true. Left alone it would carry over into
        // the next test.
        manipulatorEditMode = false;
        eventLog().clear();
    }

    // Commands go in by way of the window, as menu commands with no text and the pointer at 0,0.
    void run(int comID) { window.executeCommand(comID, "", CommandPhase::Menu, 0, 0); }
    // Popups pile up over the life of the fixture, so this is the latest one since it was built or
    // since popups was cleared, not necessarily one from the last command. An empty string stands
    // for no popup at all.
    std::string lastPopup() const { return window.popups.empty() ? "" : window.popups.back(); }
    // The last shape added that is not a UV proxy.
    Shape* newest() const
    {
        // The walk starts at the back because added shapes are expected at the end of the list,
        // where a proxy may follow the shape it belongs to.
        for (int32_t i = objects.allShapes.count - 1; i >= 0; --i)
            if (objects.allShapes[i]->shapeKind() != ShapeKind::TextureProxy)
                return objects.allShapes[i];
        return nullptr;
    }
    // Shapes of the scene other than UV proxies.
    int32_t shapeCount() const
    {
        int32_t n = 0;
        for (int32_t i = 0; i < objects.allShapes.count; ++i)
            n += objects.allShapes[i]->shapeKind() != ShapeKind::TextureProxy;
        return n;
    }
    // The shape at position i of allShapes with the UV proxies left out.
    Shape* shapeAt(int32_t i) const
    {
        // The && evaluates i-- only for a shape that is no proxy, so proxies use up no position.
        // With cube, proxy, copy in the list, shapeAt(1) counts i down to 0 at the cube, skips the
        // proxy and returns the copy.
        for (int32_t k = 0; k < objects.allShapes.count; ++k)
            if (objects.allShapes[k]->shapeKind() != ShapeKind::TextureProxy && i-- == 0)
                return objects.allShapes[k];
        // Reached when i is shapeCount() or more, so callers check the count before they use the
        // result.
        return nullptr;
    }
    // A cube with its UV proxy made, so that the seams the proxy derives
    // are on the cube before any snapshot.
    Shape* addCube()
    {
        run(ComID::Cube);
        commands.syncUVProxies(true);
        return newest();
    }
    // The listed components of the shape become the selection of the mode.
    template <class T>
    void selectComponents(Shape* shape, int mode, std::initializer_list<T*> elements)
    {
        // The shape is selected in Object mode first and the mode switched afterwards, so that the
        // components are picked within a shape that is already selected. An empty list leaves the
        // shape selected with none of its components, which the hover test relies on.
        selection.setSelectionMode(SelectionMode::Object);
        selection.clearSelection();
        shape->flags |= ElementFlags::Selected;
        // The flags are written straight into the elements, so each round of flagging is followed
        // by selectionChanged to let the selection manager take it up.
        selection.selectionChanged(true);
        selection.setSelectionMode(mode);
        for (T* element : elements)
            element->flags |= ElementFlags::Selected;
        selection.selectionChanged(true);
    }
    // An empty list is allowed and leaves nothing selected.
    void selectShapes(std::initializer_list<Shape*> shapes)
    {
        selection.setSelectionMode(SelectionMode::Object);
        selection.clearSelection();
        for (Shape* shape : shapes)
            shape->flags |= ElementFlags::Selected;
        selection.selectionChanged(true);
    }
    // Undo gives the before-snapshot, Redo the after-snapshot.
    void expectUndoRedo(const SceneModelSnapshot& before, int stepsBefore)
    {
        // The caller takes stepsBefore and the before-snapshot ahead of the command under test.
        // Exactly one new step is accepted, so a Copy followed by a Paste passes only if Copy adds
        // none.
        EXPECT_EQ(undo.undoList.count, stepsBefore + 1);
        // Taken before the Undo, while the edit still stands. The function ends with the edit
        // redone, so a caller that wants the old state again has to run Undo once more.
        const SceneModelSnapshot after(*scene);
        run(ComID::Undo);
        EXPECT_TRUE(before.sameModel(*scene));
        run(ComID::Redo);
        EXPECT_TRUE(after.sameModel(*scene));
    }
};

TEST(ClipboardCommands, EmptySelectionChangesNothing)
{
    struct Row {
        int comID;
        int space;
        const char* popup; // "" none
    };
    const Row rows[] = {
        {ComID::Copy, 0, ""},
        {ComID::Paste, 0, "There is nothing copied to the clipboard to paste"},
        {ComID::Duplicate, 0, "You must select vertices, edges, faces, or objects to duplicate"},
        {ComID::Delete, 0, ""},
        {ComID::Delete, 1, "UV components cannot be deleted."},
        {ComID::MoveSelectionUp, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.comID);
        // A fresh fixture for each row keeps the popups and the clipboard of one command out of
        // the next.
        ClipboardFixture f;
        // The cube gives a command something it could wrongly change although nothing is selected.
        f.addCube();
        f.selectShapes({});
        // Space 1 is UV space, where Delete refuses with its own popup instead of staying silent.
        f.objects.space = row.space;
        const SceneModelSnapshot before(*f.scene);
        // Counted after the cube is made, because adding it has its own place in the history.
        const int32_t steps = f.undo.undoList.count;
        f.run(row.comID);
        EXPECT_EQ(f.lastPopup(), row.popup);
        EXPECT_TRUE(before.sameModel(*f.scene));
        EXPECT_EQ(f.commands.clipboardShapes.count, 0);
        if (row.comID != ComID::MoveSelectionUp) { // a nudge pushes its record even without a selection
            EXPECT_EQ(f.undo.undoList.count, steps);
        }
        f.objects.space = 0;
    }
}

TEST(ClipboardCommands, PasteFacesMakesOneNewShape)
{
    ClipboardFixture f;
    Shape* cube = f.addCube();
    // The two faces of one edge are neighbours, so the pasted pair has to keep its shared edge and
    // not fall apart into two loose quads.
    Face* top = cube->edges[0]->faces[0];
    Face* side = cube->edges[0]->faces[1];
    // Values unlike each other show that u and v are both carried over and not swapped. Both are
    // exact in binary, which lets the checks below compare with EXPECT_EQ.
    top->corners[0].u = 0.25f;
    top->corners[0].v = 0.75f;
    f.selectComponents(cube, SelectionMode::Face, {top, side});
    const MeshSnapshot source(*cube, ElementFlags::Selected);
    // The snapshot follows the UV edit and the selection, so Undo has to return to this state and
    // not to the untouched cube.
    const SceneModelSnapshot before(*f.scene);
    const int32_t steps = f.undo.undoList.count;

    f.run(ComID::Copy);
    f.run(ComID::Paste);

    Shape* pasted = f.newest();
    // Without a new shape newest() would still be the cube, and the checks below would be reading
    // the source.
    ASSERT_NE(pasted, cube);
    EXPECT_EQ(pasted->faces.count, 2);
    // Two quads have 4 + 4 = 8 corners and share 2 of them, which leaves 6 vertices. Of their 4 +
    // 4 = 8 sides one is shared, which leaves 7 edges.
    EXPECT_EQ(pasted->vertices.count, 6);
    EXPECT_EQ(pasted->edges.count, 7);
    EXPECT_TRUE(checkOrientation(*pasted));
    // A negative index means not found: the paste owns new vertices and shares none with the cube.
    for (int32_t i = 0; i < pasted->vertices.count; ++i)
        EXPECT_LT(cube->vertices.indexOf(pasted->vertices[i]), 0);
    EXPECT_EQ(pasted->faces[0]->corners[0].u, 0.25f);
    EXPECT_EQ(pasted->faces[0]->corners[0].v, 0.75f);
    EXPECT_EQ(pasted->faces[0]->material, top->material);
    EXPECT_EQ(pasted->faces[0]->holes.count, 0);
    // the axis sits at the centre of the pasted faces' box
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    // The bounds start far outside the mesh and the wrong way round, so the first vertex replaces
    // them all.
    for (int32_t i = 0; i < pasted->vertices.count; ++i) {
        const float p[3] = {pasted->vertices[i]->x, pasted->vertices[i]->y, pasted->vertices[i]->z};
        for (int k = 0; k < 3; ++k)
            lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
    }
    EXPECT_TRUE(pointNear(pasted->axisOrigin, (lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2, 1e-5f));
    // The copy was made in Face mode, but the paste ends in Object mode with the new shape as the
    // whole selection.
    EXPECT_EQ(f.selection.mode, SelectionMode::Object);
    ASSERT_EQ(f.selection.shapeList.count, 1);
    EXPECT_EQ(f.selection.shapeList[0], pasted);
    EXPECT_TRUE(source.matches(*cube));
    f.expectUndoRedo(before, steps);
}

TEST(ClipboardCommands, PastedFacesOfASculptedShapeBringTheirDisplacement)
{
    for (bool bake : {false, true}) {
        SCOPED_TRACE(bake ? "baked to the base first" : "levels only");
        ClipboardFixture f;
        // Both settings are globals, so their values are kept here and put back at the end of the
        // pass.
        const bool bakeBefore = propagateDisplacementToBase, lowerBefore = propagateDisplacementToLower;
        propagateDisplacementToBase = bake;
        propagateDisplacementToLower = true; // the bake carries level 2 down through level 1
        Shape* cube = f.addCube();
        cube->setSubdivisionLevel(2);
        Face* face = cube->faces[0];
        Array<Vertex*> under;
        cube->collectLevelVerticesOfFace(face, 2, under);
        // With an empty list nothing would be displaced and the rest of the test would prove
        // nothing.
        ASSERT_GT(under.count, 0);
        for (int32_t i = 0; i < under.count; ++i)
            under[i]->setDisplacement(Point3D(0.0f, 0.0f, 0.1f));
        cube->recompute(true, true, -1);
        f.selectComponents(cube, SelectionMode::Face, {face});
        // Taken after the sculpting, so Undo must bring back the displaced shape and not the plain
        // cube.
        const SceneModelSnapshot before(*f.scene);
        const int32_t steps = f.undo.undoList.count;

        f.run(ComID::Copy);
        f.run(ComID::Paste);

        Shape* pasted = f.newest();
        ASSERT_NE(pasted, cube);
        if (!bake) {
            // Without the bake the displacement lives on the subdivision levels alone, so the new
            // shape has to carry displacements of its own.
            EXPECT_TRUE(pasted->hasDisplacements());
        } else {
            EXPECT_FALSE(before.sameModel(*f.scene)) << "the bake moved the source's base";
        }
        f.expectUndoRedo(before, steps); // the bake undoes with the paste
        propagateDisplacementToBase = bakeBefore;
        propagateDisplacementToLower = lowerBefore;
    }
}

TEST(ClipboardCommands, PasteEdgesAndVertices)
{
    ClipboardFixture f;
    Shape* cube = f.addCube();
    // Which two edges these are depends on how the cube numbers them, so the expected vertex count
    // is worked out below.
    f.selectComponents(cube, SelectionMode::Edge, {cube->edges[0], cube->edges[1]});
    f.run(ComID::Copy);
    f.run(ComID::Paste);
    Shape* edges = f.newest();
    EXPECT_TRUE(checkTopology(*edges)); // numbered as every mesh is
    EXPECT_EQ(edges->faces.count, 0);
    EXPECT_EQ(edges->edges.count, 2);
    // Edges that meet at one end share that vertex, giving 3, and separate edges give 2 + 2 = 4.
    // The four comparisons cover each pairing of their ends.
    EXPECT_EQ(edges->vertices.count,
              cube->edges[0]->start == cube->edges[1]->start || cube->edges[0]->end == cube->edges[1]->start ||
                      cube->edges[0]->start == cube->edges[1]->end || cube->edges[0]->end == cube->edges[1]->end
                  ? 3
                  : 4);

    // The second Copy has to replace the edges on the clipboard, because the next paste may hold
    // two vertices and nothing else.
    f.selectComponents(cube, SelectionMode::Vertex, {cube->vertices[0], cube->vertices[5]});
    f.run(ComID::Copy);
    f.run(ComID::Paste);
    Shape* points = f.newest();
    EXPECT_TRUE(checkTopology(*points));
    EXPECT_EQ(points->vertices.count, 2);
    EXPECT_EQ(points->edges.count + points->faces.count, 0);
    // A tolerance of zero asks for the exact position: the paste lands in place without an offset,
    // and the second selected vertex is also the second pasted one.
    EXPECT_TRUE(
        pointNear(*points->vertices[1], cube->vertices[5]->x, cube->vertices[5]->y, cube->vertices[5]->z, 0.0f));
}

TEST(ClipboardCommands, PasteShapesCopiesEachKind)
{
    ClipboardFixture f;
    Shape* cube = f.addCube();
    // One subdivision gives the cube a level other than 0, so the check on the copy can tell
    // whether the level came along.
    cube->subdivide();
    Light* light = new (ObjectPool<Light>::allocate()) Light();
    auto* instance = new (ObjectPool<ShapeInstance>::allocate()) ShapeInstance(cube, false);
    // Moving the instance off its default origin makes the later comparison with 3.0f mean
    // something.
    instance->axisOrigin.x = 3.0f;
    instance->updateMatrix(true);
    f.objects.addShapes(arrayOf<Shape*>({light, instance}));
    f.selectShapes({cube, light, instance});
    const SceneModelSnapshot before(*f.scene);
    // This count doubles as the position of the first copy. With cube, light and instance it is 3,
    // so the copies are expected at positions 3, 4 and 5, in the order of their sources.
    const int32_t shapes = f.shapeCount();
    const int32_t steps = f.undo.undoList.count;

    f.run(ComID::Copy);
    f.run(ComID::Paste);

    // This has to hold before shapeAt is used, since it returns null past the last shape.
    ASSERT_EQ(f.shapeCount(), shapes + 3);
    Shape* cubeCopy = f.shapeAt(shapes);
    EXPECT_EQ(cubeCopy->shapeKind(), ShapeKind::Shape);
    EXPECT_EQ(cubeCopy->subdivision.currentLevel, 1);
    EXPECT_EQ(f.shapeAt(shapes + 1)->shapeKind(), ShapeKind::Light);
    auto* instanceCopy = static_cast<ShapeInstance*>(f.shapeAt(shapes + 2));
    ASSERT_EQ(instanceCopy->shapeKind(), ShapeKind::Instance);
    // The copied instance still refers to the original cube, even though the cube was pasted in
    // the same step.
    EXPECT_EQ(instanceCopy->master, cube);
    EXPECT_EQ(instanceCopy->axisOrigin.x, 3.0f);
    EXPECT_EQ(f.selection.shapeList.count, 3);
    EXPECT_FALSE(cube->flags & ElementFlags::Selected);
    f.expectUndoRedo(before, steps);
}

TEST(ClipboardCommands, MultiModeCopiesNothingAndDuplicateKeepsSources)
{
    ClipboardFixture f;
    Shape* cube = f.addCube();
    f.selectShapes({cube});
    f.selection.setSelectionMode(SelectionMode::Multi);
    ASSERT_EQ(f.selection.mode, SelectionMode::Multi);
    f.run(ComID::Copy);
    f.run(ComID::Paste);
    // Copy in Multi mode left the clipboard empty although the cube had been selected.
    EXPECT_EQ(f.lastPopup(), kNothingToPaste);

    f.selectComponents(cube, SelectionMode::Face, {cube->faces[2]});
    const int32_t shapes = f.shapeCount();
    f.run(ComID::Duplicate);
    EXPECT_EQ(f.shapeCount(), shapes + 1);
    ASSERT_EQ(f.commands.clipboardFaces.count, 1);
    // Duplicate also fills the clipboard, and with the source face itself, not the face of the new
    // shape. The Paste that follows can therefore make a further copy.
    EXPECT_EQ(f.commands.clipboardFaces[0], cube->faces[2]);
    f.run(ComID::Paste);
    EXPECT_EQ(f.shapeCount(), shapes + 2);
}

TEST(ClipboardCommands, StaleClipboardPastesNothing)
{
    ClipboardFixture f;
    Shape* cube = f.addCube();
    // These pointers are kept only to compare addresses. Once the faces are back in the pool they
    // must not be read through.
    Face* copied[2] = {cube->faces[0], cube->faces[1]};
    f.selectComponents(cube, SelectionMode::Face, {copied[0], copied[1]});
    f.run(ComID::Copy);
    f.run(ComID::Delete);
    // the delete's record leaves the history: its faces go back to the pool
    f.undo.clear();
    // The new cube draws its faces from the pool, where the deleted ones have just been returned.
    Shape* reuser = f.addCube();
    bool reused = false;
    for (int32_t i = 0; i < reuser->faces.count; ++i)
        reused = reused || reuser->faces[i] == copied[0] || reuser->faces[i] == copied[1];
    // The case under test arises only if a copied address now belongs to a face of the new cube.
    // Paste has to see that this is another face, though the pointer on the clipboard is the same.
    EXPECT_TRUE(reused);
    const int32_t shapes = f.shapeCount();
    f.run(ComID::Paste);
    EXPECT_EQ(f.lastPopup(), kNothingToPaste);
    EXPECT_EQ(f.shapeCount(), shapes);
}

TEST(ClipboardCommands, DeleteUndoesInOneStep)
{
    struct Row {
        const char* name;
        int mode;
        int faces, edges, vertices; // left in the cube
    };
    // Two of 6 faces deleted leave 4 and all 8 vertices. Deleting one corner leaves 7 vertices and
    // also 4 faces: the three around the corner give way to one, 6 - 3 + 1 = 4.
    const Row rows[] = {
        {"faces", SelectionMode::Face, 4, 12, 8},
        {"vertices", SelectionMode::Vertex, 4, 9, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClipboardFixture f;
        Shape* cube = f.addCube();
        // The element type is a template argument taken from the list, so faces and vertices need
        // separate calls.
        if (row.mode == SelectionMode::Face)
            f.selectComponents(cube, row.mode, {cube->faces[0], cube->faces[3]});
        else
            f.selectComponents(cube, row.mode, {cube->vertices[0]});
        const SceneModelSnapshot before(*f.scene);
        const int32_t steps = f.undo.undoList.count;
        f.run(ComID::Delete);
        EXPECT_EQ(cube->faces.count, row.faces);
        EXPECT_EQ(cube->vertices.count, row.vertices);
        f.expectUndoRedo(before, steps);
    }
}

TEST(ClipboardCommands, DeleteTheHoveredFace)
{
    ClipboardFixture f;
    Shape* cube = f.addCube();
    // The type is spelled out because it cannot be deduced from an empty list. No face is
    // selected, so Delete has to turn to the one under the pointer.
    f.selectComponents<Face>(cube, SelectionMode::Face, {});
    f.selection.hoverShape = cube;
    f.selection.hoverFace = cube->faces[4];
    // Remembered before the Delete, since afterwards position 4 may hold another face.
    Face* hovered = cube->faces[4];
    f.run(ComID::Delete);
    EXPECT_EQ(cube->faces.count, 5);
    EXPECT_LT(cube->faces.indexOf(hovered), 0);
}

TEST(ClipboardCommands, DeleteEdgeDissolvesEndsLeftWithTwoEdges)
{
    ClipboardFixture f;
    auto* grid = new (ObjectPool<Shape>::allocate()) Shape();
    // Two by two quads give 9 vertices, 4 faces and a single vertex in the middle that has four
    // edges.
    buildGrid(*grid, 2, 2);
    grid->recompute(true, false, -1);
    f.objects.addShape(grid);
    // the edge between the two lower quads: from the border middle (three
    // edges) to the centre (four edges)
    Vertex* border = vertexAt(*grid, 1.0f, 0.0f, 0.0f);
    Vertex* centre = vertexAt(*grid, 1.0f, 1.0f, 0.0f);
    ASSERT_TRUE(border && centre);
    Edge* between = edgeJoining(*grid, border, centre);
    ASSERT_TRUE(between);
    f.selectComponents(grid, SelectionMode::Edge, {between});
    const SceneModelSnapshot before(*f.scene);
    const int32_t steps = f.undo.undoList.count;
    f.run(ComID::Delete);
    // The two quads on either side of the edge become one, so 4 faces turn into 3.
    EXPECT_EQ(grid->faces.count, 3);
    EXPECT_LT(grid->vertices.indexOf(border), 0); // dissolved: two edges left
    EXPECT_GE(grid->vertices.indexOf(centre), 0); // three edges left: stays
    // The 9 grid vertices less the dissolved border vertex.
    EXPECT_EQ(grid->vertices.count, 8);
    f.expectUndoRedo(before, steps);
}

TEST(ClipboardCommands, DeletingAMasterTakesItsInstancesAlong)
{
    ClipboardFixture f;
    Shape* cube = f.addCube();
    auto* instance = new (ObjectPool<ShapeInstance>::allocate()) ShapeInstance(cube, false);
    f.objects.addShapes(arrayOf<Shape*>({instance}));
    // Only the master is selected; the instance must go because of its link to the cube.
    f.selectShapes({cube});
    const SceneModelSnapshot before(*f.scene);
    const int32_t steps = f.undo.undoList.count;
    f.run(ComID::Delete);
    EXPECT_LT(f.objects.allShapes.indexOf(cube), 0);
    EXPECT_LT(f.objects.allShapes.indexOf(instance), 0);
    f.expectUndoRedo(before, steps);
    // expectUndoRedo ended with the delete redone, so one more Undo is needed to see the instance
    // return.
    f.run(ComID::Undo);
    EXPECT_GE(f.objects.allShapes.indexOf(instance), 0);
}

TEST(ClipboardCommands, NudgeMovesOnePixel)
{
    // Declared before the fixture, so the context outlives the scene that uses it.
    GLContext gl{800, 600};
    ClipboardFixture f;
    Shape* cube = f.addCube();
    f.selectComponents(cube, SelectionMode::Vertex, {cube->vertices[0]});
    Viewport* viewport = f.scene->displayManager->currentLayout->activeViewport;
    Vertex* v = cube->vertices[0];

    // Nudges the vertex up once and returns how far it moved along y in the scene, which depends
    // on the zoom, while the step on the screen does not.
    auto stepOfNudge = [&] {
        const Point3D start = *v;
        const Point3D w0 = viewport->project(start);
        f.run(ComID::MoveSelectionUp);
        const Point3D w1 = viewport->project(*v);
        // The nudge lands on the next whole pixel, not one pixel from where it began: a vertex
        // projected to 300.4 goes to floor(300.4) + 1 = 301.
        EXPECT_NEAR(w1.y - std::floor(w0.y), 1.0, 1e-3);
        return std::fabs(v->y - start.y);
    };
    const float near = stepOfNudge();
    ViewCamera* camera = viewport->camera;
    camera->eye.z *= 4.0f; // zoomed out
    const float far = stepOfNudge();
    // Four times the eye distance does not give exactly four times the step, since each nudge
    // covers only the rest of its pixel. Twice is a bound with room to spare.
    EXPECT_GT(far, near * 2.0f);

    // manipulator edit mode: only the pivot moves, yet the step is recorded
    manipulatorEditMode = true;
    TransformSet& set = *f.scene->toolManager->transformSet;
    const Point3D vertexBefore = *v;
    const Point3D pivotBefore = *set.pivot;
    const int32_t steps = f.undo.undoList.count;
    f.run(ComID::MoveSelectionLeft);
    EXPECT_EQ(v->x, vertexBefore.x);
    EXPECT_LT(set.pivot->x, pivotBefore.x);
    EXPECT_EQ(f.undo.undoList.count, steps + 1);
}

TEST(ClipboardCommands, UndoRedoCounterAndTitle)
{
    ClipboardFixture f;
    f.addCube();
    // Makes the present state the saved one, so that the count below goes from 0 to 1 with the
    // next cube.
    f.undo.markSaved();
    f.window.titles.clear();
    f.run(ComID::Cube);
    EXPECT_EQ(f.undo.changeCount, 1);
    f.run(ComID::Undo);
    EXPECT_EQ(f.undo.changeCount, 0);
    f.run(ComID::Redo);
    EXPECT_EQ(f.undo.changeCount, 1);
    EXPECT_FALSE(f.window.titles.empty());

    // a tool that takes the undo leaves the stack alone
    LoggingTool tool("point");
    tool.consumesUndo = true;
    f.scene->toolManager->activeTools.append(&tool);
    const int32_t steps = f.undo.undoList.count;
    f.run(ComID::Undo);
    // The tool took the Undo, so the step it would have removed is still there.
    EXPECT_EQ(f.undo.undoList.count, steps);
    // The list holds a pointer to a local tool, so it is emptied before the test goes on.
    f.scene->toolManager->activeTools.clear();

    // empty lists change nothing
    f.undo.clear();
    const SceneModelSnapshot before(*f.scene);
    f.run(ComID::Undo);
    f.run(ComID::Redo);
    EXPECT_TRUE(before.sameModel(*f.scene));
}

TEST(ClipboardCommands, RepeatRunsTheLastCommandBeforeUndo)
{
    ClipboardFixture f;
    f.run(ComID::Repeat); // nothing before it: nothing happens
    EXPECT_EQ(f.shapeCount(), 0);
    // Only the Cube command passes through the dispatcher here, so it is what Repeat will run.
    f.addCube();
    const int32_t shapes = f.shapeCount();
    f.run(ComID::Repeat);
    EXPECT_EQ(f.shapeCount(), shapes + 1);
    f.run(ComID::Undo);
    f.run(ComID::Repeat);
    // Undo took the second cube away and did not become the last command, so Repeat makes a cube
    // again: shapes + 1 - 1 + 1.
    EXPECT_EQ(f.shapeCount(), shapes + 1);

    // a refused command is repeated (and refused again)
    f.selectShapes({});
    f.run(ComID::Duplicate);
    // Cleared so that the popup read below can only come from the repeated command.
    f.window.popups.clear();
    f.run(ComID::Repeat);
    EXPECT_EQ(f.lastPopup(), "You must select vertices, edges, faces, or objects to duplicate");
}

} // namespace

// Paste makes the UV proxies of the shapes that have none, and a proxy marks
// seams along the border of its source's layout: one undo gives those edges
// back as they were (here a border edge, InUse and Border, came back with
// the seam bit too).
TEST(ClipboardCommands, PasteUndoesTheSeamsOfTheProxiesItMakes)
{
    ClipboardFixture f;
    // Run directly and not by addCube, which would make the proxy at once and leave Paste nothing
    // to mark.
    f.run(ComID::Cube);
    Shape* cube = f.newest();
    f.selectComponents(cube, SelectionMode::Face, {cube->faces[0]});
    // Removing one face leaves the cube with border edges.
    f.run(ComID::Delete);
    f.selectComponents(cube, SelectionMode::Face, {cube->faces[1]});
    const SceneModelSnapshot before(*f.scene);
    const int32_t steps = f.undo.undoList.count;
    f.run(ComID::Copy);
    f.run(ComID::Paste);
    bool seam = false;
    for (int32_t i = 0; i < cube->edges.count; ++i)
        seam = seam || (cube->edges[i]->flags & ElementFlags::Seam);
    // Without a seam on the cube the undo below would have no flags to restore.
    EXPECT_TRUE(seam) << "the cube's proxy marked its seams";
    f.expectUndoRedo(before, steps);
}
