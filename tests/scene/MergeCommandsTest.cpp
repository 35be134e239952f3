// Combine Objects, Merge, Break, the Booleans and Bridge through the
// dispatcher: what each joins or separates, the selection it leaves, one undo
// step that gives the scene back exactly, and the refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/options/OptionVariables.h"
#include "scene/options/PrefGroup.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/undo/URchangeTextures.h"
#include "scene/undo/UndoCommand.h"
#include "scene/ZarnWindow.h"
#include "shapes/SubdivisionLevels.h"
#include "shapes/TextureProxy.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/scene/CommandSceneFixture.h"
#include "tests/support/scene/SceneSnapshot.h"

using namespace zarn::test;

namespace {

// Flag bits handed to the snapshots as the ones to leave out of a comparison, so that matches()
// judges the geometry and the remaining flags.
const uint16_t kIgnored = ElementFlags::Changed | ElementFlags::Selected;

bool isSelected(const Shape& shape) { return (shape.flags & ElementFlags::Selected) != 0; }

// Writes the coordinates in place and leaves no undo record, so where a test takes snapshots it
// calls this before the first one. A later undo therefore can't be expected to take the shift
// back.
void move(Shape& shape, float dx, float dy = 0.0f, float dz = 0.0f)
{
    for (int32_t i = 0; i < shape.vertices.count; ++i) {
        shape.vertices[i]->x += dx;
        shape.vertices[i]->y += dy;
        shape.vertices[i]->z += dz;
    }
    // The loop wrote the coordinates past the shape, so its axis and computed data have to catch
    // up before a command reads them.
    shape.resetAxis();
    shape.recompute(true, true, -1);
}

// The face whose centroid lies furthest along the direction.
Face* faceToward(Shape& shape, const Point3D& direction)
{
    // Compares positions, not normals, so the result depends on where the shape lies. A shape
    // without faces gives null, and on a tie the strict comparison keeps the face listed first.
    Face* best = nullptr;
    // Starts far below zero because the products may all be negative: centroids at x 3 and x 5
    // give -3 and -5 against kLeft, and the face at x 3 must win.
    float far = -1e30f;
    for (int32_t i = 0; i < shape.faces.count; ++i) {
        const float d = dot(shape.faces[i]->centroid(), direction);
        if (d > far) {
            far = d;
            best = shape.faces[i];
        }
    }
    return best;
}

const Point3D kUp(0, 0, 1), kDown(0, 0, -1), kRight(1, 0, 0), kLeft(-1, 0, 0);

// The border edges of the shape (one face each).
std::vector<Edge*> borderEdges(Shape& shape)
{
    // Holds plain pointers to the edges as they are now, so the list has to be taken again after
    // an edit of the topology. A loose edge has no faces and is left out.
    std::vector<Edge*> out;
    for (int32_t i = 0; i < shape.edges.count; ++i)
        if (shape.edges[i]->faces.count == 1)
            out.push_back(shape.edges[i]);
    return out;
}

void removeFaces(Shape& shape, std::initializer_list<Face*> faces)
{
    // Edits the shape directly, without a command. The edges round the hole keep one face and so
    // turn up in borderEdges(), which is how the bridge test gets its loops.
    shape.deleteFaces(arrayOf<Face*>(faces));
    shape.recompute(true, true, -1);
}

// The command scene with the program's option table; the cubes a, b and c
// and a spare shape m that a test may build and add.
struct MergeScene : CommandScene {
    // Copied once the CommandScene base is built and written back at the end of the destructor, so
    // a test may change the global editOptions without touching the next one. Such a change has to
    // come after the MergeScene is made.
    EditOptions savedOptions = editOptions;
    // As a member of the derived struct, m is destroyed before the base and its scene. The
    // destructor must therefore take it out of the scene first.
    CountedShape m;
    SceneSelectionManager& selection = *scene->selectionManager;
    SceneObjectManager& objects = *scene->objectManager;
    // The stack for model changes, which steps() counts. Selection changes have a stack of their
    // own in selectionUndoStack.
    UndoStack& undo = commands.modelUndoStack;

    MergeScene() : CommandScene(true)
    {
        for (Shape* shape : {&a, &b, &c})
            shape->recompute(true, true, -1);
    }
    // The order matters: tools end first, then the undo records go, then m leaves the scene, and
    // the options come back last.
    ~MergeScene()
    {
        // A test may finish with a tool still running, as the one-vertex Merge does with the merge
        // tool.
        scene->toolManager->endTools();
        // the records hand back what they hold while the shapes still live
        undo.clear();
        commands.selectionUndoStack.clear();
        // Runs for the tests that never added m as well.
        objects.removeShapes(arrayOf<Shape*>({&m}), false);
        editOptions = savedOptions;
    }

    // To be called when m has its vertices, edges and faces, since the computed data and the axis
    // are taken from the geometry present at this moment.
    void addM()
    {
        m.recompute(true, true, -1);
        m.resetAxis();
        objects.addShapes(arrayOf<Shape*>({&m}));
    }
    // Selected one by one, so that the selection order is the listed one.
    void selectShapes(std::initializer_list<Shape*> shapes)
    {
        // Object mode comes first so that the flags set below are read as a selection of whole
        // shapes.
        selection.setSelectionMode(SelectionMode::Object);
        selection.clearSelection();
        // Reporting the change after each shape makes the list grow one by one. Combining keeps
        // the first shape and Bridge pairs neighbours in the list, so flagging the shapes together
        // and reporting once would leave the order open. An empty list leaves nothing selected.
        for (Shape* shape : shapes) {
            shape->flags |= ElementFlags::Selected;
            selection.selectionChanged(true);
        }
    }
    // The shapes edit in the mode with exactly the listed components selected.
    void selectIn(std::initializer_list<Shape*> shapes, int mode, std::vector<Geometry*> elements)
    {
        // The shapes have to be picked in object mode before the mode changes, because they are
        // the ones whose components can then be selected.
        selectShapes(shapes);
        selection.setSelectionMode(mode);
        // The elements are flagged after the mode change and reported with one call. They must
        // belong to the listed shapes, and an empty list gives a component mode with nothing
        // picked, which the refusal of Break needs.
        for (Geometry* element : elements)
            element->flags |= ElementFlags::Selected;
        selection.selectionChanged(true);
    }
    // Shapes an undo puts back return at the end of the scene's list: with c
    // gone they return to their old places.
    void dropC() { objects.removeShapes(arrayOf<Shape*>({&c}), false); }
    // Compares addresses, so it can also be asked about a shape that a command has taken out. The
    // cast is there because the list holds non-const pointers.
    bool inScene(const Shape* shape) const { return objects.allShapes.indexOf(const_cast<Shape*>(shape)) >= 0; }
    int32_t steps() const { return undo.undoList.count; }
    // A cube primitive with its texture coordinates and its UV proxy, seen
    // in UV space with an empty history; the proxy, or null.
    Shape* cubeInUVSpace(Shape*& cube)
    {
        run(ComID::Cube);
        // The command appends its new shape, so the cube is the last in the list.
        cube = objects.allShapes[objects.allShapes.count - 1];
        // Makes the proxy for the new cube, which the loop below then looks up by its source.
        commands.syncUVProxies(true);
        // Drops the step that making the cube left, so that steps() counts from zero in the test.
        undo.clear();
        Shape* proxy = nullptr;
        for (int32_t i = 0; i < objects.uvShapes.count; ++i)
            if (proxySource(objects.uvShapes[i]) == cube)
                proxy = objects.uvShapes[i];
        // Space 1 is the UV space. The switch comes after the cube is made and its proxy found.
        objects.setSpace(1);
        return proxy;
    }
    std::string lastPopup() const { return window.popups.empty() ? "" : window.popups.back(); }
    // Returned by value, since the object-mode bridge test holds on to the order across a command
    // that changes the selection.
    Array<Shape*> selectedShapes() const { return selection.shapeList; }
};

// A vector of Edge pointers doesn't convert to a vector of Geometry pointers, so the elements are
// converted one by one through the iterators.
std::vector<Geometry*> asElements(const std::vector<Edge*>& edges) { return {edges.begin(), edges.end()}; }

// Undo gives the scene before, Redo the scene after, both exactly.
void expectUndoRedo(MergeScene& f, const SceneSnapshot& before, const SceneSnapshot& after)
{
    // Expects the command under test to be the latest step and the scene to be as it left it. One
    // Undo takes back that step alone, and the Redo leaves the scene in the after state again.
    f.run(ComID::Undo);
    EXPECT_TRUE(before.matches(*f.scene));
    f.run(ComID::Redo);
    EXPECT_TRUE(after.matches(*f.scene));
}

} // namespace

TEST(MergeCommands, CombineObjectsJoinsTheSelectedShapesIntoTheFirstInOneStep)
{
    MergeScene f;
    f.selectShapes({&f.a, &f.b, &f.c});
    const SceneSnapshot before(*f.scene, kIgnored);
    // The vertex addresses of c, copied out before the command empties or drops the shape. Finding
    // the same addresses in a afterwards tells a move from a copy.
    const std::vector<Vertex*> corners(f.c.vertices.data, f.c.vertices.data + f.c.vertices.count);

    f.run(ComID::CombineObjects);
    EXPECT_EQ(f.steps(), 1);
    EXPECT_TRUE(f.inScene(&f.a));
    EXPECT_FALSE(f.inScene(&f.b));
    EXPECT_FALSE(f.inScene(&f.c));
    // Three cubes of 6 faces each.
    EXPECT_EQ(f.a.faces.count, 18);
    for (Vertex* v : corners)
        EXPECT_GE(f.a.vertices.indexOf(v), 0) << "the elements move, not copies";
    const SceneSnapshot after(*f.scene, kIgnored);
    expectUndoRedo(f, before, after);
}

// Combining a shape shown at a level with a chain of edges whose ends carry
// no border flag: the combined levels flag the chain's ends, and the undo
// gives every flag word back. Beside a sculpted shape the undo carries the
// displacement back to the partner's faces, which classifies its elements
// again.
TEST(MergeCommands, CombineUndoesTheFlagsItsLevelsGaveTheElements)
{
    const struct {
        const char* name;
        bool sculpted; // the chain lies in the cube b beside a sculpted a
    } rows[] = {{"a chain alone beside a shape at a level", false},
                {"a chain in a cube beside a sculpted shape", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MergeScene f;
        f.dropC();
        if (row.sculpted)
            displaceAtLevel2(f.a, 5);
        // Both rows show a at level 1, so the combined shape has levels that must take in the
        // chain as well.
        f.a.setSubdivisionLevel(1);
        f.a.recompute(true, true, -1);
        // The two branches have different static types, and the cast lets both bind as Shape.
        Shape& holder = row.sculpted ? static_cast<Shape&>(f.b) : f.m;
        // Three vertices and two edges: ends[1] lies on both edges, while ends[0] and ends[2] lie
        // on one each and are the ends of the chain. They stand at x 5 and 6, apart from the cube
        // a.
        Vertex* ends[3] = {holder.addVertex(5.0f, 0.0f, 0.0f), holder.addVertex(6.0f, 0.0f, 0.0f),
                           holder.addVertex(6.0f, 1.0f, 0.0f)};
        holder.addEdge(ends[0], ends[1]);
        holder.addEdge(ends[1], ends[2]);
        // In the sculpted row the chain lies in b, which is in the scene already, so m is added in
        // the other row alone.
        if (!row.sculpted)
            f.addM();
        f.selectShapes({&f.a, &holder});
        // Covers the whole holder, so in the second row it includes the cube b beside the chain.
        // The snapshots are taken per shape, with the undo expected to fill both again.
        const MeshSnapshot chain(holder, kIgnored);
        const MeshSnapshot cube(f.a, kIgnored);
        f.run(ComID::CombineObjects);
        ASSERT_EQ(f.steps(), 1);
        // Without this check the test could pass with no flag ever changed. The pointer still
        // serves after the command because the elements move into a.
        EXPECT_TRUE(ends[0]->flags & ElementFlags::Border) << "flagged by the combined levels";
        f.run(ComID::Undo);
        EXPECT_TRUE(chain.matches(holder));
        EXPECT_TRUE(cube.matches(f.a));
    }
}

TEST(MergeCommands, MergeCombinesObjectsOrCollapsesFacesOfTwoShapesToVertices)
{
    {
        SCOPED_TRACE("object mode");
        MergeScene f;
        f.selectShapes({&f.a, &f.b});
        f.run(ComID::Merge);
        EXPECT_FALSE(f.inScene(&f.b));
        EXPECT_EQ(f.a.faces.count, 12);
        EXPECT_EQ(f.steps(), 1);
    }
    {
        SCOPED_TRACE("faces on two shapes");
        MergeScene f;
        f.dropC();
        move(f.b, 4.0f);
        // Kept to show afterwards that this very face is gone, which the face count alone wouldn't
        // prove.
        Face* top = faceToward(f.a, kUp);
        f.selectIn({&f.a, &f.b}, SelectionMode::Face, {top, faceToward(f.b, kUp)});
        const SceneSnapshot before(*f.scene, kIgnored);
        f.run(ComID::Merge);
        EXPECT_FALSE(f.inScene(&f.b));
        // each cube's top collapses to one vertex: four triangles round it
        EXPECT_EQ(f.a.faces.count, 10);
        // In each cube the 4 top corners become 1 and the 4 bottom ones stay, which makes 5. The
        // faces come to the same number, four triangles and the bottom, so both counts are 2 times
        // 5.
        EXPECT_EQ(f.a.vertices.count, 10);
        EXPECT_EQ(f.a.faces.indexOf(top), -1);
        EXPECT_EQ(f.steps(), 1);
        const SceneSnapshot after(*f.scene, kIgnored);
        expectUndoRedo(f, before, after);
    }
}

TEST(MergeCommands, MergeWeldsVerticesWithinTheToleranceOrStartsTheMergeTool)
{
    // The distance between the corners p and q, and the vertices expected after the merge out of
    // the 6 at the start.
    struct Row {
        float gap;
        int32_t vertices;
    };
    // The gaps lie on either side of the tolerance 0.01: at 0.005 the two corners weld and 6
    // vertices become 5, at 0.02 all 6 stay.
    for (const Row row : {Row{0.005f, 5}, Row{0.02f, 6}}) {
        SCOPED_TRACE(row.gap);
        MergeScene f;
        // two triangles whose corners p and q lie gap apart
        for (const Point3D& p : {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(0, 1, 0), Point3D(1 + row.gap, 0, 0),
                                 Point3D(2, 0, 0), Point3D(2, 1, 0)})
            f.m.addVertex(p.x, p.y, p.z);
        f.m.addFace(arrayOf<int>({0, 1, 2}));
        f.m.addFace(arrayOf<int>({3, 4, 5}));
        f.m.rebuildTopology(false);
        f.addM();
        // three listed (two always weld): p, q and a corner 1 away
        f.selectIn({&f.m}, SelectionMode::Vertex, {f.m.vertices[0], f.m.vertices[1], f.m.vertices[3]});
        const SceneSnapshot before(*f.scene, kIgnored);
        f.run(ComID::Merge);
        // Pins the option value that the two rows are built around. With another default the
        // expected counts would no longer follow from the gaps.
        EXPECT_EQ(editOptions.mergeVertexTolerance, 0.01f);
        EXPECT_EQ(f.m.vertices.count, row.vertices);
        // The count is 1 for the wide gap too, where the number of vertices doesn't change.
        EXPECT_EQ(f.steps(), 1);
        const SceneSnapshot after(*f.scene, kIgnored);
        expectUndoRedo(f, before, after);
    }

    // One vertex has no partner to weld with, so Merge starts its tool instead. The tool is left
    // running and ended by the destructor of the scene.
    MergeScene f;
    f.selectIn({&f.a}, SelectionMode::Vertex, {f.a.vertices[0]});
    f.run(ComID::Merge);
    SceneToolManager& tools = *f.scene->toolManager;
    ASSERT_EQ(tools.activeTools.count, 1);
    EXPECT_EQ(tools.activeTools[0], tools.mergeTool);
}

// A weld's clean-up also splits a face through one vertex twice far from the
// welded vertices; on a sculpted shape the undo gives that face's sculpting
// back with the rest.
TEST(MergeCommands, MergeUndoGivesBackTheSculptingOfFacesTheCleanUpSplits)
{
    MergeScene f;
    // two triangles whose corners 1 and 3 weld, and a bowtie 4 units away:
    // one face round two triangles that meet at vertex 6
    for (const Point3D& p :
         {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(0, 1, 0), Point3D(1.005f, 0, 0), Point3D(2, 0, 0),
          Point3D(2, 1, 0), Point3D(5, 0, 0), Point3D(6, -1, 0), Point3D(6, 1, 0), Point3D(4, 1, 0), Point3D(4, -1, 0)})
        f.m.addVertex(p.x, p.y, p.z);
    f.m.addFace(arrayOf<int>({0, 1, 2}));
    f.m.addFace(arrayOf<int>({3, 4, 5}));
    // Vertex 6 stands in the list twice, at places 0 and 3, so the outline 6, 7, 8, 6, 9, 10
    // passes through it between the two triangles.
    Array<Vertex*> bowtie;
    for (int i : {6, 7, 8, 6, 9, 10})
        bowtie.append(f.m.vertices[i]);
    // Made in storage from the face pool and put straight into the list, ahead of the topology
    // rebuild that takes in all three faces.
    f.m.faces.append(new (ObjectPool<Face>::allocate()) Face(bowtie));
    f.m.rebuildTopology(false);
    f.addM();
    // Sculpting comes after the topology is built and m is in the scene, so the bowtie carries
    // displacements before the merge.
    displaceAtLevel2(f.m, 11);
    // The two vertices lie 0.005 apart. No vertex of the bowtie is selected, so its split comes
    // from the clean-up and not from the weld itself.
    f.selectIn({&f.m}, SelectionMode::Vertex, {f.m.vertices[1], f.m.vertices[3]});
    const SceneSnapshot before(*f.scene, kIgnored);
    f.run(ComID::Merge);
    // Two welded triangles and two halves of the bowtie, where there were 3 faces before.
    EXPECT_EQ(f.m.faces.count, 4) << "the bowtie splits in two";
    EXPECT_EQ(f.steps(), 1);
    const SceneSnapshot after(*f.scene, kIgnored);
    expectUndoRedo(f, before, after);
}

// A break along an edge whose ends stay whole leaves twin edges, which the
// topology rebuild of a later edit joins wherever they lie: on a sculpted
// shape, that edit's undo record reaches the twins' faces.
TEST(MergeCommands, UndoOfABreakElsewhereGivesBackTheSculptingAlongTwinEdges)
{
    MergeScene f;
    // A grid of 5 by 5 faces has 6 by 6 vertices, so the grid indices run from 0 to 5 in both
    // directions.
    buildGrid(f.m, 5, 5);
    f.addM();
    // the edge from (2, 2) to (3, 2): both ends inside the grid
    Edge* inner = edgeJoining(f.m, gridIndex(5, 2, 2), gridIndex(5, 3, 2));
    ASSERT_NE(inner, nullptr);
    f.selectIn({&f.m}, SelectionMode::Edge, {inner});
    f.run(ComID::Break);
    // The outline of the grid has 4 times 5 edges, and the twins add 2.
    ASSERT_EQ(borderEdges(f.m).size(), 22u) << "two twins in the edge's place";
    // Sculpted after the first break, so the displacements lie on faces that already meet along
    // the twins.
    displaceAtLevel2(f.m, 5);

    // The vertex (5, 4) lies on the right border, away from the twins, and one inner edge runs
    // into it.
    f.selectIn({&f.m}, SelectionMode::Vertex, {f.m.vertices[gridIndex(5, 5, 4)]});
    const SceneSnapshot before(*f.scene, kIgnored);
    f.run(ComID::Break);
    // The 22 lose the 2 twins when they join and gain 2 where the inner edge at (5, 4) parts. The
    // equal total thus hides two changes that the undo must both take back.
    EXPECT_EQ(borderEdges(f.m).size(), 22u) << "the twins join, and the inner edge at the broken vertex parts";
    // The two breaks. The undo below takes back the second and leaves the first in place.
    EXPECT_EQ(f.steps(), 2);
    const SceneSnapshot after(*f.scene, kIgnored);
    expectUndoRedo(f, before, after);
}

// Merging a loose edge of a sculpted shape moves vertices without faces.
TEST(MergeCommands, MergeOfALooseEdgeOfASculptedShapeIsUndone)
{
    MergeScene f;
    buildGrid(f.m, 2, 2);
    // Two vertices and an edge at x 4, beside the grid and part of no face, so no face leads to
    // them when the undo record is gathered.
    Edge* loose = f.m.addEdge(f.m.addVertex(4, 0, 0), f.m.addVertex(4, 1, 0));
    f.addM();
    displaceAtLevel2(f.m, 3);
    f.selectIn({&f.m}, SelectionMode::Edge, {loose});
    const SceneSnapshot before(*f.scene, kIgnored);
    f.run(ComID::Merge);
    // The 9 vertices of the grid and 1 for the 2 ends of the loose edge.
    EXPECT_EQ(f.m.vertices.count, 10);
    const SceneSnapshot after(*f.scene, kIgnored);
    expectUndoRedo(f, before, after);
}

// Merge welds the groups of listed edges one after the other, and each weld
// pairs the mirror partners anew: a later group's partners can differ from
// those it had before the merge.
TEST(MergeCommands, MergeUndoOfEdgesOnASymmetricShapeGivesBackTheSculptingOfNewPartners)
{
    MergeScene f;
    buildGrid(f.m, 4, 6);
    // The grid is 4 faces wide, so the shift by -2 puts its middle column on the plane x = 0 and
    // gives the columns on either side a partner.
    move(f.m, -2.0f);
    f.m.display |= DisplayFlags::Symmetry;
    const Point3D origin, normal(1, 0, 0);
    f.m.calculateSymmetry(&origin, &normal, nullptr, 1e-4f);
    f.addM();
    displaceAtLevel2(f.m, 7);
    // one edge at the bottom left and one at the top left, whose ends have
    // lost their partners (the first weld pairs them again)
    Edge* bottom = edgeJoining(f.m, gridIndex(4, 0, 0), gridIndex(4, 1, 0));
    Edge* top = edgeJoining(f.m, gridIndex(4, 0, 6), gridIndex(4, 1, 6));
    ASSERT_TRUE(bottom && top);
    // Done after calculateSymmetry and the sculpting and before the snapshot, so the top edge
    // enters the merge with no partners to be found through its ends.
    top->start->mirror = nullptr;
    top->end->mirror = nullptr;
    f.selectIn({&f.m}, SelectionMode::Edge, {bottom, top});
    const SceneSnapshot before(*f.scene, kIgnored);
    f.run(ComID::Merge);
    // The grid has 5 by 7 vertices. Four edges shrink to a point, the two listed and their two
    // mirror images, and each costs one vertex.
    EXPECT_EQ(f.m.vertices.count, 35 - 4) << "each edge and its mirror image welded";
    const SceneSnapshot after(*f.scene, kIgnored);
    expectUndoRedo(f, before, after);
}

TEST(MergeCommands, BreakInObjectModeMakesAShapeOfEachPieceButOne)
{
    MergeScene f;
    // The cubes must lie apart, so that the centre of a piece tells later which cube it was.
    move(f.b, 4.0f);
    move(f.c, 8.0f);
    f.selectShapes({&f.a, &f.b, &f.c});
    f.run(ComID::CombineObjects);
    // Leaves the Break as the one step, so that the count and the undo below concern it alone.
    f.undo.clear();
    ASSERT_EQ(f.a.faces.count, 18);
    // Counted after the combining, when b and c have left the scene.
    const int32_t shapes = f.objects.allShapes.count;
    const SceneSnapshot before(*f.scene, kIgnored);

    f.selectShapes({&f.a});
    f.run(ComID::Break);
    EXPECT_EQ(f.steps(), 1);
    // Of the three pieces one stays in a, and the other two become new shapes.
    ASSERT_EQ(f.objects.allShapes.count, shapes + 2);
    EXPECT_EQ(f.a.faces.count, 6);
    EXPECT_FALSE(isSelected(f.a));
    ASSERT_EQ(f.selectedShapes().count, 2);
    // every piece in one shape: the centres of the three shapes are 0, 4 and 8 apart
    std::vector<float> centres;
    // The cast gives the three entries one type, without which the list in the loop couldn't be
    // deduced.
    for (Shape* shape : {static_cast<Shape*>(&f.a), f.selectedShapes()[0], f.selectedShapes()[1]}) {
        EXPECT_EQ(shape->faces.count, 6);
        float sum = 0;
        for (int32_t i = 0; i < shape->vertices.count; ++i)
            sum += shape->vertices[i]->x;
        centres.push_back(sum / float(shape->vertices.count));
    }
    // Which piece stays in a is left open, so the centres are sorted before they are compared.
    std::sort(centres.begin(), centres.end());
    EXPECT_NEAR(centres[0], 0.0f, 1e-5f);
    EXPECT_NEAR(centres[1], 4.0f, 1e-5f);
    EXPECT_NEAR(centres[2], 8.0f, 1e-5f);
    const SceneSnapshot after(*f.scene, kIgnored);
    expectUndoRedo(f, before, after);
}

TEST(MergeCommands, BreakSeparatesFacesEdgesAndVerticesOfASculptedShape)
{
    // One row for each component mode. The element is picked by a function because every row
    // builds its own scene, and a pointer could not be stored before that scene exists.
    struct Row {
        const char* name;
        int mode;
        std::function<Geometry*(Shape&)> element;
        std::function<void(MergeScene&)> check;
    };
    const std::vector<Row> rows = {
        {"faces", SelectionMode::Face, [](Shape& s) -> Geometry* { return faceToward(s, kUp); },
         [](MergeScene& f) {
             // Breaking off faces ends in object mode with the new part as the selection, although
             // the command was started in face mode.
             EXPECT_EQ(f.selection.mode, SelectionMode::Object);
             ASSERT_EQ(f.selectedShapes().count, 1);
             Shape* part = f.selectedShapes()[0];
             EXPECT_NE(part, &f.a);
             // The one face that was broken off, which leaves 5 of the 6 in a.
             EXPECT_EQ(part->faces.count, 1);
             // The part takes over the level and the sculpting that displaceAtLevel2 gave the
             // cube.
             EXPECT_EQ(part->subdivision.currentLevel, 2);
             EXPECT_TRUE(part->hasDisplacements());
             EXPECT_EQ(f.a.faces.count, 5);
         }},
        {"edges", SelectionMode::Edge, [](Shape& s) -> Geometry* { return s.edges[0]; },
         [](MergeScene& f) {
             // A cube has 12 edges, and the broken one becomes two. No face is lost, since the
             // edge is only doubled.
             EXPECT_EQ(f.a.edges.count, 13);
             EXPECT_EQ(f.a.faces.count, 6);
         }},
        {"vertices", SelectionMode::Vertex, [](Shape& s) -> Geometry* { return s.vertices[0]; },
         [](MergeScene& f) { EXPECT_EQ(f.a.vertices.count, 10) << "one copy per face"; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MergeScene f;
        displaceAtLevel2(f.a, 7);
        f.selectIn({&f.a}, row.mode, {row.element(f.a)});
        const SceneSnapshot before(*f.scene, kIgnored);
        f.run(ComID::Break);
        EXPECT_EQ(f.steps(), 1);
        row.check(f);
        // The face counts could be right with the sculpting lost, so it is asked for here and once
        // more after the Redo.
        EXPECT_TRUE(f.a.hasDisplacements());
        const SceneSnapshot after(*f.scene, kIgnored);
        f.run(ComID::Undo);
        EXPECT_TRUE(before.matches(*f.scene));
        f.run(ComID::Redo);
        EXPECT_TRUE(after.matches(*f.scene));
        EXPECT_TRUE(f.a.hasDisplacements());
    }
}

TEST(MergeCommands, BooleansMakeTheSelectedResultAndDeleteOrKeepTheSources)
{
    // Three operations, with the sources deleted and kept, make six runs, each in a scene of its
    // own.
    for (const int comID : {ComID::BooleanSubtract, ComID::BooleanCombine, ComID::BooleanIntersect}) {
        for (const bool deleteOriginals : {true, false}) {
            SCOPED_TRACE(std::to_string(comID) + (deleteOriginals ? " delete" : " keep"));
            MergeScene f;
            f.dropC();
            // Set after f is built, because f has by then saved the options that its destructor
            // puts back.
            editOptions.booleanDeleteOriginals = deleteOriginals;
            // A different shift along each axis. The cubes must still overlap, as even the
            // intersection is expected to have faces.
            move(f.b, 1.0f, 0.5f, 0.25f);
            f.selectShapes({&f.a, &f.b});
            const int32_t shapes = f.objects.allShapes.count;
            const SceneSnapshot before(*f.scene, kIgnored);

            f.run(comID);
            // If the operation was refused there is no step, and the popup text printed here says
            // why.
            ASSERT_EQ(f.steps(), 1) << f.lastPopup();
            ASSERT_EQ(f.selectedShapes().count, 1);
            Shape* result = f.selectedShapes()[0];
            EXPECT_TRUE(f.inScene(result));
            EXPECT_GT(result->faces.count, 0);
            EXPECT_EQ(f.inScene(&f.a), !deleteOriginals);
            EXPECT_EQ(f.inScene(&f.b), !deleteOriginals);
            EXPECT_FALSE(isSelected(f.a));
            EXPECT_FALSE(isSelected(f.b));
            // The result adds one shape and deleting takes away two: from 2 shapes this gives 1
            // with the sources deleted and 3 with them kept.
            EXPECT_EQ(f.objects.allShapes.count, shapes + 1 - (deleteOriginals ? 2 : 0));

            const SceneSnapshot after(*f.scene, kIgnored);
            f.run(ComID::Undo);
            EXPECT_TRUE(before.matches(*f.scene));
            // Once undone, the result must have left the scene, and the Redo below has to bring
            // back the state that held it.
            EXPECT_FALSE(f.inScene(result));
            f.run(ComID::Redo);
            EXPECT_TRUE(after.matches(*f.scene));
        }
    }
}

TEST(MergeCommands, BooleanOfAMeshWithAThreeFaceEdgeLeavesTheSceneAndOneEmptyStep)
{
    MergeScene f;
    // three quads round the edge from (0,0,0) to (0,0,1)
    for (const Point3D& p : {Point3D(0, 0, 0), Point3D(0, 0, 1), Point3D(1, 0, 0), Point3D(1, 0, 1), Point3D(0, 1, 0),
                             Point3D(0, 1, 1), Point3D(-1, -1, 0), Point3D(-1, -1, 1)})
        f.m.addVertex(p.x, p.y, p.z);
    // Each of the three faces names the vertices 0 and 1 next to each other, so the edge between
    // them gets three faces, one more than the operation accepts.
    f.m.addFace(arrayOf<int>({0, 2, 3, 1}));
    f.m.addFace(arrayOf<int>({0, 1, 5, 4}));
    f.m.addFace(arrayOf<int>({0, 6, 7, 1}));
    f.m.rebuildTopology(false);
    f.addM();
    f.selectShapes({&f.a, &f.m});
    const SceneSnapshot before(*f.scene, kIgnored);

    f.run(ComID::BooleanSubtract);
    EXPECT_EQ(f.lastPopup(),
              "Could not perform the boolean operation (mesh has edges with more than 2 adjacent faces)");
    EXPECT_TRUE(before.matches(*f.scene));
    // This failure shows itself after the undo group was opened, so a step remains, unlike the
    // refusals in the table further down, which leave none.
    ASSERT_EQ(f.steps(), 1);
    auto* group = dynamic_cast<URcombinedCommands*>(f.undo.undoList[0]);
    // The group must be of the combined kind before its children can be counted. With none in it,
    // undoing the step changes nothing.
    ASSERT_TRUE(group);
    EXPECT_EQ(group->children.count, 0);
}

TEST(MergeCommands, BooleanOptionsShowInTheToolDialogWhileItIsOpen)
{
    MergeScene f;
    // The dialog and the window set are locals declared after f, so they are destroyed before it.
    // The scene must have let go of them by then.
    GroupDialog dialog;
    EditorWindowSet windows;
    windows.toolProperties = &dialog;
    f.scene->applicationManager->registerWindows(&windows);
    f.run(ComID::BooleanSubtract);
    // The dialog is registered but not yet open, so the command must not ask it for a group.
    EXPECT_TRUE(dialog.groups.empty());
    dialog.open();
    for (const int comID : {ComID::BooleanSubtract, ComID::BooleanCombine, ComID::BooleanIntersect})
        f.run(comID);
    // One entry for each of the three commands, since the run with the dialog closed added none,
    // and the same group for them all.
    EXPECT_EQ(dialog.groups, (std::vector<int>{138, 138, 138}));
    // Takes back the pointer to the local window set before it goes out of scope, so that the
    // destructor of f can't reach it.
    f.scene->applicationManager->editorWindows = nullptr;
}

TEST(MergeCommands, BridgeJoinsBorderLoopsChainsOnTwoShapesAndTwoFaces)
{
    // m: two squares facing each other, at z 0 and z 2
    const auto twoSquares = [](MergeScene& f) {
        // Vertices 0 to 3 form the square at z 0 and 4 to 7 the one at z 2, in the same order
        // round, so vertex i lies below vertex i + 4.
        for (const float z : {0.0f, 2.0f})
            for (const Point3D& p : {Point3D(0, 0, z), Point3D(1, 0, z), Point3D(1, 1, z), Point3D(0, 1, z)})
                f.m.addVertex(p.x, p.y, p.z);
        f.m.addFace(arrayOf<int>({0, 1, 2, 3}));
        // Listed backwards, so that this square is wound against the first and the two face each
        // other.
        f.m.addFace(arrayOf<int>({7, 6, 5, 4}));
        f.m.rebuildTopology(false);
        f.addM();
    };
    {
        SCOPED_TRACE("two border loops");
        MergeScene f;
        twoSquares(f);
        // The 4 edges of each square, 8 in all, which form two separate loops.
        f.selectIn({&f.m}, SelectionMode::Edge, asElements(borderEdges(f.m)));
        const SceneSnapshot before(*f.scene, kIgnored);
        f.run(ComID::Bridge);
        // The two squares and 4 faces between them, one for each pair of facing edges.
        EXPECT_EQ(f.m.faces.count, 6);
        EXPECT_TRUE(borderEdges(f.m).empty()) << "a closed box";
        EXPECT_EQ(f.steps(), 1);
        const SceneSnapshot after(*f.scene, kIgnored);
        expectUndoRedo(f, before, after);
    }
    {
        SCOPED_TRACE("chains on two shapes");
        MergeScene f;
        f.dropC();
        // Lifts b above a, so that the holes cut next, in the top of a and the bottom of b, face
        // each other.
        move(f.b, 0.0f, 0.0f, 4.0f);
        removeFaces(f.a, {faceToward(f.a, kUp)});
        removeFaces(f.b, {faceToward(f.b, kDown)});
        // Gathered after the faces are removed, because a closed cube has no border edges.
        std::vector<Edge*> edges = borderEdges(f.a);
        for (Edge* e : borderEdges(f.b))
            edges.push_back(e);
        f.selectIn({&f.a, &f.b}, SelectionMode::Edge, asElements(edges));
        const SceneSnapshot before(*f.scene, kIgnored);
        f.run(ComID::Bridge);
        EXPECT_FALSE(f.inScene(&f.b));
        // Each open cube has 5 faces, and 4 more join the two holes.
        EXPECT_EQ(f.a.faces.count, 14);
        EXPECT_TRUE(borderEdges(f.a).empty());
        EXPECT_EQ(f.steps(), 1);
        const SceneSnapshot after(*f.scene, kIgnored);
        expectUndoRedo(f, before, after);
    }
    {
        SCOPED_TRACE("two faces");
        MergeScene f;
        twoSquares(f);
        // The addresses are kept because the count alone wouldn't show that the two selected faces
        // are the ones that went.
        Face* first = f.m.faces[0];
        Face* second = f.m.faces[1];
        f.selectIn({&f.m}, SelectionMode::Face, {first, second});
        const SceneSnapshot before(*f.scene, kIgnored);
        f.run(ComID::Bridge);
        EXPECT_EQ(f.m.faces.indexOf(first), -1);
        EXPECT_EQ(f.m.faces.indexOf(second), -1);
        // Both squares are used up and 4 side faces take their place, while the bridge between
        // edge loops above keeps the squares and ends with 6.
        EXPECT_EQ(f.m.faces.count, 4) << "a tube between the two borders";
        EXPECT_EQ(f.steps(), 1);
        const SceneSnapshot after(*f.scene, kIgnored);
        expectUndoRedo(f, before, after);
    }
}

TEST(MergeCommands, BridgeInObjectModePairsTheFacingFacesOfConsecutiveShapes)
{
    {
        SCOPED_TRACE("two cubes");
        MergeScene f;
        f.dropC();
        // The shift of 0.5 along y puts the facing faces out of line, so the pair has to be found
        // without an exact match.
        move(f.b, 4.0f, 0.5f);
        // Both faces are looked up before the command, while the cubes are still two shapes and
        // the search in each is clear.
        Face* facingB = faceToward(f.a, kRight);
        Face* facingA = faceToward(f.b, kLeft);
        f.selectShapes({&f.a, &f.b});
        const SceneSnapshot before(*f.scene, kIgnored);
        f.run(ComID::Bridge);
        EXPECT_FALSE(f.inScene(&f.b));
        // Each cube gives up its facing face and keeps 5, and 4 faces join them.
        EXPECT_EQ(f.a.faces.count, 14);
        EXPECT_EQ(f.a.faces.indexOf(facingB), -1);
        EXPECT_EQ(f.a.faces.indexOf(facingA), -1);
        EXPECT_TRUE(borderEdges(f.a).empty());
        EXPECT_EQ(f.steps(), 1);
        const SceneSnapshot after(*f.scene, kIgnored);
        expectUndoRedo(f, before, after);
    }
    // Cases in which m stands between two cubes and gives no pair of faces to bridge. The count
    // covers a and m, and the check adds the 6 of b.
    struct Row {
        const char* name;
        std::function<void(MergeScene&)> build; // m, added to the scene
        int32_t faces;                          // of a afterwards
    };
    const std::vector<Row> rows = {
        {"a cube and a triangle",
         [](MergeScene& f) {
             for (const Point3D& p : {Point3D(3, 0, 0), Point3D(4, 0, 0), Point3D(3, 1, 0)})
                 f.m.addVertex(p.x, p.y, p.z);
             f.m.addFace(arrayOf<int>({0, 1, 2}));
             f.m.rebuildTopology(false);
         },
         7},
        {"a faceless shape in the pairs",
         [](MergeScene& f) {
             for (const Point3D& p : {Point3D(3, 0, 0), Point3D(4, 0, 0)})
                 f.m.addVertex(p.x, p.y, p.z);
             // A single edge between two vertices: the shape has geometry but no face to offer.
             f.m.appendEdges(arrayOf<Vertex*>({f.m.vertices[0], f.m.vertices[1]}));
         },
         6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MergeScene f;
        f.dropC();
        // Leaves room for m, whose vertices lie at x 3 and 4, between a and b.
        move(f.b, 8.0f);
        row.build(f);
        f.addM();
        f.selectShapes({&f.a, &f.m, &f.b});
        // The list as it stood before the command, which empties two of its places. The first
        // entry is the shape that takes in the others.
        const Array<Shape*> order = f.selectedShapes();
        ASSERT_EQ(order.count, 3);
        const SceneSnapshot before(*f.scene, kIgnored);
        f.run(ComID::Bridge);
        EXPECT_EQ(f.objects.allShapes.indexOf(order[1]), -1);
        EXPECT_EQ(f.objects.allShapes.indexOf(order[2]), -1);
        // 7 and 6 make 13 with the triangle, 6 and 6 make 12 with the faceless shape. A bridge
        // would have changed these sums.
        EXPECT_EQ(order[0]->faces.count, row.faces + 6) << "combined, nothing bridged";
        EXPECT_EQ(f.steps(), 1);
        const SceneSnapshot after(*f.scene, kIgnored);
        expectUndoRedo(f, before, after);
    }
}

// Each refusal word for word, the flags and steps it leaves, and Repeat
// running the command once more.
TEST(MergeCommands, RefusalsAndRepeat)
{
    struct Row {
        const char* name;
        int comID;
        std::function<void(MergeScene&)> select;
        const char* text;
        bool flags; // redraw and update asked
    };
    // The flags are true for the two Bridge rows that have at least one shape selected in object
    // mode. The other rows must leave both flags down.
    const std::vector<Row> rows = {
        {"combine one shape", ComID::CombineObjects, [](MergeScene& f) { f.selectShapes({&f.a}); },
         "You must select faces, edges, or multiple shapes or vertices to merge", false},
        {"merge in UV space", ComID::Merge,
         [](MergeScene& f) {
             f.objects.setSpace(1);
             f.selection.setSelectionMode(SelectionMode::Vertex);
         },
         "You must select at least two UV vertices to merge UV coordinates.", false},
        {"break nothing", ComID::Break, [](MergeScene& f) { f.selectIn({&f.a}, SelectionMode::Vertex, {}); },
         "You must select vertices, edges, faces, or objects to use the break command", false},
        {"boolean of three", ComID::BooleanSubtract,
         [](MergeScene& f) {
             f.selectShapes({&f.a, &f.b, &f.c});
         },
         "You must select exactly two shapes in order to perform a boolean operation", false},
        {"intersect of one", ComID::BooleanIntersect, [](MergeScene& f) { f.selectShapes({&f.a}); },
         "You must select exactly two shapes in order to perform a boolean operation", false},
        {"bridge one edge", ComID::Bridge,
         [](MergeScene& f) { f.selectIn({&f.a}, SelectionMode::Edge, {f.a.edges[0]}); },
         "You must select two or more edges to bridge edges", false},
        {"bridge three faces", ComID::Bridge,
         [](MergeScene& f) {
             f.selectIn({&f.a}, SelectionMode::Face, {f.a.faces[0], f.a.faces[1], f.a.faces[2]});
         },
         "You must select exactly two faces to bridge faces", false},
        {"bridge no object", ComID::Bridge, [](MergeScene& f) { f.selectShapes({}); },
         "You must select multiple edges, faces, or objects to use the bridge command", false},
        {"bridge in vertex mode", ComID::Bridge,
         [](MergeScene& f) {
             f.selectIn({&f.a}, SelectionMode::Vertex, {f.a.vertices[0], f.a.vertices[1]});
         },
         "You must select multiple edges, faces, or objects to use the bridge command", false},
        {"bridge one object", ComID::Bridge, [](MergeScene& f) { f.selectShapes({&f.a}); },
         "You must select two or more objects to bridge shapes", true},
        {"bridge one shape with faces", ComID::Bridge,
         [](MergeScene& f) {
             // One vertex and no face: the shape counts towards the two that Bridge asks for, so
             // the command gets as far as its check for faces.
             f.m.addVertex(0, 0, 0);
             f.addM();
             f.selectShapes({&f.a, &f.m});
         },
         "Shapes must contain faces to bridge in Shape mode. Try changing selection modes.", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MergeScene f;
        row.select(f);
        // Taken after the selection is made, so that it shows what the command does and not what
        // the row prepared.
        const SceneSnapshot before(*f.scene, kIgnored);
        // What the preparation left behind is cleared, the popups and both request flags, so that
        // the checks below see the command alone.
        f.window.popups.clear();
        f.commands.clearRedraw();
        f.commands.clearUpdate();
        f.commands.executeCommand(row.comID, "", CommandPhase::Menu, 0, 0);
        EXPECT_EQ(f.lastPopup(), row.text);
        EXPECT_EQ(f.commands.needsRedrawFlag, row.flags);
        EXPECT_EQ(f.commands.needsUpdateFlag, row.flags);
        EXPECT_EQ(f.steps(), 0);
        EXPECT_TRUE(before.matches(*f.scene));
        // A refused command still counts as the last one: Repeat runs it again, and the same text
        // comes up a second time.
        f.run(ComID::Repeat);
        EXPECT_EQ(f.window.popups.size(), 2u);
        EXPECT_EQ(f.lastPopup(), row.text);
    }
}

TEST(MergeCommands, RepeatRunsAJoiningCommandAgain)
{
    MergeScene f;
    // The sources have to stay in the scene, because they are selected again for the second run.
    editOptions.booleanDeleteOriginals = false;
    move(f.b, 1.0f, 0.5f, 0.25f);
    f.selectShapes({&f.a, &f.b});
    f.run(ComID::BooleanCombine);
    // The first run leaves its result selected, and a boolean needs exactly two shapes, so the
    // sources are picked anew.
    f.selectShapes({&f.a, &f.b});
    const int32_t shapes = f.objects.allShapes.count;
    f.run(ComID::Repeat);
    // The count was taken after the first run, so the one new shape comes from Repeat.
    EXPECT_EQ(f.objects.allShapes.count, shapes + 1);
    EXPECT_EQ(f.steps(), 2);
}

// In UV space Merge welds proxy vertices under one texture record and Break
// cuts the layout (seams on the source) without an undo record.
TEST(MergeCommands, InUVSpaceMergeAndBreakWorkOnTheProxies)
{
    MergeScene f;
    Shape* cube = nullptr;
    Shape* proxy = f.cubeInUVSpace(cube);
    ASSERT_TRUE(proxy);
    // Counts on the cube and not on the proxy, since a break in UV space marks its seams on the
    // source.
    const auto seams = [cube] {
        int n = 0;
        for (int32_t i = 0; i < cube->edges.count; ++i)
            n += (cube->edges[i]->flags & ElementFlags::Seam) != 0;
        return n;
    };

    // The first edge between two faces of the layout. An edge with one face is a border already
    // and has nothing to cut.
    Edge* inner = nullptr;
    for (int32_t i = 0; i < proxy->edges.count && !inner; ++i)
        if (proxy->edges[i]->faces.count == 2)
            inner = proxy->edges[i];
    ASSERT_TRUE(inner);
    const int seamsBefore = seams();
    f.selectIn({proxy}, SelectionMode::Edge, {inner});
    f.run(ComID::Break);
    EXPECT_EQ(seams(), seamsBefore + 1);
    EXPECT_EQ(f.steps(), 0);

    // The vertices are read from the proxy after the break, and the count on the next line also
    // includes what the break added.
    f.selectIn({proxy}, SelectionMode::Vertex, {proxy->vertices[0], proxy->vertices[1]});
    const int32_t vertices = proxy->vertices.count;
    f.run(ComID::Merge);
    // The break left no step, so the merge is the first in the list.
    ASSERT_EQ(f.steps(), 1);
    auto* group = dynamic_cast<URcombinedCommands*>(f.undo.undoList[0]);
    ASSERT_TRUE(group);
    ASSERT_EQ(group->children.count, 1);
    EXPECT_TRUE(dynamic_cast<URchangeTextures*>(group->children[0]));
    // The two selected vertices become one, whatever the distance between them.
    EXPECT_EQ(proxy->vertices.count, vertices - 1);
}

// Merge and Break in UV space change the source's coordinates or seams, so
// the proxy built again from the source shows what the command left: the
// same places (and, after a break, the same vertices); a merge undoes to the
// layout before it.
TEST(MergeCommands, InUVSpaceMergeAndBreakSurviveAProxyRebuild)
{
    using Places = std::vector<std::tuple<float, float, float>>;
    // The distinct positions in sorted order, so that two layouts compare equal however their
    // vertices are numbered. The comparison is exact, with no tolerance.
    const auto places = [](const Shape& proxy) {
        Places out;
        for (int32_t i = 0; i < proxy.vertices.count; ++i)
            out.emplace_back(proxy.vertices[i]->x, proxy.vertices[i]->y, proxy.vertices[i]->z);
        std::sort(out.begin(), out.end());
        // Vertices at the same place count once, as after a break, where the copies lie on each
        // other. The vertex count is therefore checked separately for the breaks.
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    };
    // Tells whether one face of the layout has both vertices among its corners, which separates
    // the two kinds of merge tested below.
    const auto sharesFace = [](const Shape& proxy, const Vertex* a, const Vertex* b) {
        for (int32_t i = 0; i < proxy.faces.count; ++i) {
            bool hasA = false, hasB = false;
            for (int32_t k = 0; k < proxy.faces[i]->corners.count; ++k) {
                hasA = hasA || proxy.faces[i]->corners[k].vertex == a;
                hasB = hasB || proxy.faces[i]->corners[k].vertex == b;
            }
            if (hasA && hasB)
                return true;
        }
        return false;
    };
    // Two merges, of vertices that share no face and of two corners of one face, and two breaks,
    // of a face and of a vertex.
    enum What { MergeApart, MergeOneFace, BreakFace, BreakVertex };
    for (What what : {MergeApart, MergeOneFace, BreakFace, BreakVertex}) {
        SCOPED_TRACE(what);
        MergeScene f;
        Shape* cube = nullptr;
        Shape* proxy = f.cubeInUVSpace(cube);
        ASSERT_TRUE(proxy);
        const Places original = places(*proxy);
        const int32_t originalVertices = proxy->vertices.count;

        Vertex* first = proxy->vertices[0];
        switch (what) {
        case MergeApart:
            for (int32_t i = 1; i < proxy->vertices.count; ++i)
                if (!sharesFace(*proxy, first, proxy->vertices[i]) && length(*proxy->vertices[i] - *first) > 0.1f) {
                    // The partner lies more than 0.1 from the first vertex, so the merge must move
                    // at least one of them and the layout is sure to change.
                    f.selectIn({proxy}, SelectionMode::Vertex, {first, proxy->vertices[i]});
                    break;
                }
            break;
        case MergeOneFace:
            f.selectIn({proxy}, SelectionMode::Vertex,
                       {proxy->faces[0]->corners[0].vertex, proxy->faces[0]->corners[1].vertex});
            break;
        case BreakFace: f.selectIn({proxy}, SelectionMode::Face, {proxy->faces[0]}); break;
        case BreakVertex:
            for (int32_t i = 0; i < proxy->vertices.count; ++i) {
                // Counts the corners that use the vertex. With more than one the break has
                // something to separate, while a vertex with a single corner would stay as it is.
                int32_t faces = 0;
                for (int32_t k = 0; k < proxy->faces.count; ++k)
                    for (int32_t c = 0; c < proxy->faces[k]->corners.count; ++c)
                        faces += proxy->faces[k]->corners[c].vertex == proxy->vertices[i];
                if (faces > 1) {
                    f.selectIn({proxy}, SelectionMode::Vertex, {proxy->vertices[i]});
                    break;
                }
            }
            break;
        }
        const bool merging = what == MergeApart || what == MergeOneFace;
        f.run(merging ? ComID::Merge : ComID::Break);
        // A merge records its change of the coordinates, while a break in UV space leaves no step
        // to undo.
        ASSERT_EQ(f.steps(), merging ? 1 : 0);
        const Places after = places(*proxy);
        const int32_t vertices = proxy->vertices.count;
        if (merging)
            EXPECT_NE(after, original);
        else
            EXPECT_GT(vertices, originalVertices);

        // Throws away what the command did to the proxy itself, so the places compared next can
        // come from nothing but the source.
        asTextureProxy(proxy)->rebuildFromSource(nullptr, true, false);
        EXPECT_EQ(places(*proxy), after);
        if (!merging)
            EXPECT_EQ(proxy->vertices.count, vertices);
        else {
            f.run(ComID::Undo);
            // The undo restores the source, and the proxy has to be brought in line with it before
            // its places are read.
            f.commands.syncUVProxies(true);
            EXPECT_EQ(places(*proxy), original);
        }
    }
}
