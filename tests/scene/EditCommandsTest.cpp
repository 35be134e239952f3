// The mesh commands of the Modify and Subdivision menus through the
// dispatcher: what each changes, its one undo step that puts the mesh, its
// levels and displacement back exactly, its refusals, and the levels left
// as a fresh build would make them.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/ElementFlags.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/VectorMath.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/options/OptionVariables.h"
#include "scene/options/PrefGroup.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/undo/URChangeGeometry.h"
#include "scene/undo/URchangeFaceNormals.h"
#include "scene/undo/URmovePoints.h"
#include "shapes/TransformSet.h"
#include "tests/support/EditChecks.h"
#include "tests/support/scene/CommandSceneFixture.h"
#include "tests/support/scene/FakeEditorWindow.h"
#include "tests/support/scene/SceneSnapshot.h"
#include "tests/support/shapes/LevelChecks.h"

using namespace zarn::test;

namespace {

// Deletes the shape's last face: a box open at one side.
void openOneSide(Shape& shape)
{
    Array<Face*> last;
    last.append(shape.faces[shape.faces.count - 1]);
    // Removing one of the box's six faces leaves five, and the edges around the opening then
    // belong to a single face each.
    shape.deleteFaces(last);
}

// Finds the first edge used by exactly one face. A closed mesh has none and gives null, so the box
// has to be opened before this is called.
Edge* borderEdge(const Shape& shape)
{
    for (int32_t i = 0; i < shape.edges.count; ++i)
        if (shape.edges[i]->faces.count == 1)
            return shape.edges[i];
    return nullptr;
}

// Switches the mode and selects the elements (flags, then the lists).
using Kinds = std::vector<std::string>;

bool creased(const Edge* edge) { return edge->flags & ElementFlags::Crease; }

} // namespace

TEST(EditCommands, EachCommandIsOneUndoStepThatRestoresMeshLevelsAndDisplacement)
{
    struct Row {
        const char* name;
        int comID;
        bool open; // the shape is a box open at one side
        std::function<void(CommandScene&)> select;
        // Runs before the snapshot is taken, so any change it makes to the mesh belongs to the
        // state that Undo has to bring back.
        Kinds step;
    };
    // The expected kinds follow what a command changes: moved vertices are recorded as "points",
    // new or removed faces as "geometry", and flipped faces as "normals". A leading "group" wraps
    // the records into one step; the commands that only move points have none, nor does reversing
    // a whole object.
    const Row rows[] = {
        {"triangulate faces",
         ComID::Triangulate,
         false,
         [](CommandScene& f) {
             f.selectIn(SelectionMode::Face, {f.a.faces[0], f.a.faces[2]});
         },
         {"group", "geometry"}},
        {"triangulate objects",
         ComID::Triangulate,
         false,
         [](CommandScene& f) { f.select({&f.a}); },
         {"group", "geometry"}},
        {"refine", ComID::RefineControlMesh, false, [](CommandScene& f) { f.select({&f.a}); }, {"group", "geometry"}},
        {"spin edge",
         ComID::SpinEdge,
         false,
         [](CommandScene& f) { f.selectIn(SelectionMode::Edge, {f.a.edges[0]}); },
         {"group", "geometry"}},
        {"smooth vertices",
         ComID::Smooth,
         false,
         [](CommandScene& f) {
             f.selectIn(SelectionMode::Vertex, {f.a.vertices[0], f.a.vertices[1]});
         },
         {"points"}},
        {"smooth object", ComID::Smooth, false, [](CommandScene& f) { f.select({&f.a}); }, {"points"}},
        {"fill hole",
         ComID::FillHole,
         true,
         [](CommandScene& f) { f.selectIn(SelectionMode::Edge, {borderEdge(f.a)}); },
         {"group", "geometry"}},
        {"flatten faces",
         ComID::Flatten,
         false,
         [](CommandScene& f) {
             f.selectIn(SelectionMode::Face, {f.a.faces[0], f.a.faces[1], f.a.faces[2]});
         },
         {"points"}},
        {"flatten object", ComID::Flatten, false, [](CommandScene& f) { f.select({&f.a}); }, {"points"}},
        {"unify faces",
         ComID::UnifyNormals,
         false,
         [](CommandScene& f) {
             // One face is turned against its neighbours first, since an even box would give the
             // command nothing to unify.
             Array<Face*> one;
             one.append(f.a.faces[3]);
             f.a.reverseFaces(one);
             f.selectIn(SelectionMode::Face, {f.a.faces[3]});
         },
         {"group", "normals"}},
        {"unify object",
         ComID::UnifyNormals,
         false,
         [](CommandScene& f) {
             Array<Face*> one;
             one.append(f.a.faces[3]);
             f.a.reverseFaces(one);
             f.select({&f.a});
         },
         {"group", "normals"}},
        {"reverse faces",
         ComID::ReverseNormals,
         false,
         [](CommandScene& f) { f.selectIn(SelectionMode::Face, {f.a.faces[4]}); },
         {"group", "normals"}},
        {"reverse object", ComID::ReverseNormals, false, [](CommandScene& f) { f.select({&f.a}); }, {"normals"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new scene for each row starts with an empty undo list, so the counts below refer to
        // this row alone.
        CommandScene f;
        editOptions.flattenAxis = 4;
        // The side is removed before the displacement is added, because the subdivision levels are
        // built from the control mesh.
        if (row.open)
            openOneSide(f.a);
        displaceAtLevel2(f.a, 11);
        row.select(f);
        const SceneSnapshot before(*f.scene);

        f.run(row.comID);
        // Asserted before the newest step is read, which needs the list to hold one.
        ASSERT_EQ(f.commands.modelUndoStack.undoList.count, 1);
        EXPECT_EQ(newestStep(f.commands), row.step);
        const SceneSnapshot after(*f.scene);
        // Without this, a command that did nothing would pass the undo and redo checks.
        EXPECT_FALSE(before.matches(*f.scene)) << "nothing changed";

        f.run(ComID::Undo);
        EXPECT_TRUE(before.matches(*f.scene));
        f.run(ComID::Redo);
        EXPECT_TRUE(after.matches(*f.scene));

        // Repeat runs the row's command again and not the Redo before it, so the list grows to two
        // steps.
        f.run(ComID::Repeat);
        EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 2);
        editOptions.flattenAxis = 0;
    }
}

TEST(EditCommands, RefusalsShowTheirTextAndChangeNothing)
{
    struct Row {
        int comID;
        std::function<void(CommandScene&)> select;
        const char* text;
        // Flatten is the exception in this table: it leaves one step behind although it refuses
        // and moves nothing.
        int steps; // undo steps left
    };
    const auto nothing = [](CommandScene&) {};
    const Row rows[] = {
        {ComID::Triangulate, nothing, "You must select at least one object or face in order to triangulate", 0},
        {ComID::SpinEdge, nothing, "You must select at least one edge to perform a spin edge command", 0},
        // two edges of one quad
        {ComID::SpinEdge,
         [](CommandScene& f) {
             // Corners 0 and 1 belong to the same face, so their edges cannot both be spun.
             f.selectIn(SelectionMode::Edge, {f.a.faces[0]->corners[0].edge, f.a.faces[0]->corners[1].edge});
         },
         "Cannot Spin Edge because more than one edge per face is selected.", 0},
        {ComID::Smooth, nothing, "You must select shapes, faces, edges, or vertices to use the smooth command", 0},
        {ComID::FillHole, nothing, "You must select at least one edge to use the fill hole command", 0},
        {ComID::Flatten, nothing, "You must select vertices, edges, faces, or objects to use flatten", 1},
        {ComID::CreaseEdges, nothing, "You must select at least one edge or face group to change creasing", 0},
        {ComID::UncreaseEdges, nothing, "You must select at least one edge or face group to change creasing", 0},
        {ComID::ToggleEdgeCrease, nothing, "You must select at least one edge or face group to change creasing", 0},
        {ComID::UnifyNormals, nothing, "You must select faces or objects to unify normals", 0},
        {ComID::ReverseNormals, nothing, "You must select faces or objects to reverse normals", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        CommandScene f;
        row.select(f);
        const SceneSnapshot before(*f.scene);
        // Cleared first, so that flags found set afterwards come from the refused command.
        f.commands.needsRedrawFlag = f.commands.needsUpdateFlag = false;
        f.commands.executeCommand(row.comID, "", CommandPhase::Menu, 0, 0);
        // Comparing the whole list also rules out a second message.
        EXPECT_EQ(f.window.popups, std::vector<std::string>{row.text});
        EXPECT_TRUE(before.matches(*f.scene));
        EXPECT_EQ(f.commands.modelUndoStack.undoList.count, row.steps);
        if (row.comID == 143) {
            EXPECT_TRUE(f.commands.needsRedrawFlag && f.commands.needsUpdateFlag);
        }
    }
}

TEST(EditCommands, TriangulateChangesTheShapesOwningTheFacesOrEveryFaceOfTheSelectedShapes)
{
    // faces on a, a vertex on b: both hold the selection, one record each
    {
        CommandScene f;
        f.scene->selectionManager->setSelectionMode(SelectionMode::Multi);
        // The vertex makes shape b hold part of the selection, though it has no face to
        // triangulate.
        f.selectIn(SelectionMode::Multi, {f.a.faces[0], f.b.vertices[0]});
        ASSERT_EQ(f.scene->selectionManager->holdingShapeList.count, 2);
        const MeshSnapshot b(f.b);
        f.run(ComID::Triangulate);
        // One quad of six becomes two triangles: 6 - 1 + 2 = 7.
        EXPECT_EQ(f.a.faces.count, 7);
        EXPECT_TRUE(b.matches(f.b));
        // Shape b gets a record as well, although its mesh stays the same, because records are
        // made for every shape that holds a selection.
        EXPECT_EQ(newestStep(f.commands), (Kinds{"group", "geometry", "geometry"}));
    }
    // face mode, nothing selected or hovered: every face of the selected shapes
    {
        CommandScene f;
        f.select({&f.a, &f.c});
        // The shapes are selected first and the mode changed afterwards, which leaves face mode
        // with no face chosen. Every face of a and c is then split, 6 quads into 12 triangles,
        // while the unselected b keeps its 6.
        f.scene->selectionManager->setSelectionMode(SelectionMode::Face);
        f.run(ComID::Triangulate);
        EXPECT_EQ(f.a.faces.count, 12);
        EXPECT_EQ(f.b.faces.count, 6);
        EXPECT_EQ(f.c.faces.count, 12);
        EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 1);
    }
}

TEST(EditCommands, DirectEditsLeaveTheLevelsAsAFreshBuild)
{
    struct Row {
        const char* name;
        int comID;
        bool open;
        std::function<void(CommandScene&)> select;
    };
    const Row rows[] = {
        {"fill hole", ComID::FillHole, true,
         [](CommandScene& f) { f.selectIn(SelectionMode::Edge, {borderEdge(f.a)}); }},
        {"unify faces", ComID::UnifyNormals, false,
         [](CommandScene& f) {
             Array<Face*> flipped;
             flipped.append(f.a.faces[2]);
             flipped.append(f.a.faces[3]);
             // The qualified name calls the base class's version directly, and by this point the
             // shape is already at level 2.
             f.a.InnerShape::reverseFaces(flipped);
             f.selectIn(SelectionMode::Face, {f.a.faces[2], f.a.faces[3]});
         }},
        {"smooth", ComID::Smooth, false,
         [](CommandScene& f) {
             f.selectIn(SelectionMode::Vertex, {f.a.vertices[0], f.a.vertices[6]});
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CommandScene f;
        // Opening comes before the levels are built, so the command meets a five-sided box whose
        // level 2 already exists and has to be brought up to date.
        if (row.open)
            openOneSide(f.a);
        f.a.setSubdivisionLevel(2);
        row.select(f);
        f.run(row.comID);

        // Copies only the control mesh part of the edited shape and subdivides it from scratch.
        // Any level data the command left stale shows up as a difference from this copy.
        Shape fresh(static_cast<const InnerShape&>(f.a));
        fresh.setSubdivisionLevel(2);
        EXPECT_TRUE(checkLevels(f.a));
        EXPECT_TRUE(sameLevelSurface(f.a, fresh, 1e-5f, true));
        if (row.comID == 245) {
            EXPECT_EQ(f.a.faces.count, 6);
            EXPECT_TRUE(checkClosed(f.a));
        }
        if (row.comID == 75) {
            EXPECT_TRUE(checkOrientation(f.a));
        }
    }
}

TEST(EditCommands, FlattenProjectsOntoThePlaneAcrossTheChosenAxis)
{
    struct Row {
        const char* name;
        // Goes straight into editOptions.flattenAxis, so the ComID constants in the rows serve as
        // plain numbers here and no such command is run.
        int axis;
        std::function<void(CommandScene&)> select;
        Point3D direction; // the expected projection direction
    };
    const Row rows[] = {
        {"world Y", ComID::GroupSelection,
         [](CommandScene& f) {
             f.selectIn(SelectionMode::Face, {f.a.faces[0], f.a.faces[1]});
         },
         Point3D(0, 1, 0)},
        {"local X", ComID::Copy, [](CommandScene& f) { f.select({&f.a}); }, Point3D(0.6f, 0.8f, 0)},
        {"normal of faces", ComID::MoveSelectionDown,
         [](CommandScene& f) { f.selectIn(SelectionMode::Face, {f.a.faces[0]}); }, Point3D()},
        {"normal of one edge", ComID::MoveSelectionDown,
         [](CommandScene& f) { f.selectIn(SelectionMode::Edge, {f.a.faces[0]->corners[0].edge}); }, Point3D()},
        {"normal of vertices", ComID::MoveSelectionDown,
         [](CommandScene& f) {
             f.selectIn(SelectionMode::Vertex, {f.a.faces[0]->corners[0].vertex, f.a.faces[0]->corners[1].vertex,
                                                f.a.faces[0]->corners[2].vertex});
         },
         Point3D()},
        {"fallback with two edges", ComID::MoveSelectionDown,
         [](CommandScene& f) {
             // Two edges give no single normal in this mode, so the expected direction is world Y,
             // unlike the row with one edge.
             f.selectIn(SelectionMode::Edge, {f.a.faces[0]->corners[0].edge, f.a.faces[1]->corners[2].edge});
         },
         Point3D(0, 1, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CommandScene f;
        // a sheared cube, so that every face and direction tells
        for (int32_t i = 0; i < f.a.vertices.count; ++i)
            f.a.vertices[i]->x += 0.3f * f.a.vertices[i]->y;
        // The vertices were moved directly, so the mesh is recomputed before any normal is read.
        f.a.recompute(true, false, -1);
        row.select(f);
        if (row.axis == 0) {
            TransformSet& frame = *f.scene->toolManager->transformSet;
            // The vector has unit length, as 0.36 + 0.64 = 1, and lies between the world axes, so
            // flattening along a world axis would fail this row.
            frame.axisX->x = 0.6f, frame.axisX->y = 0.8f, frame.axisX->z = 0.0f;
        }
        // The rows with an empty direction take it from the sheared mesh below. This has to happen
        // before the command runs, as flattening changes the normals.
        Point3D direction = row.direction;
        if (row.name == std::string("normal of faces"))
            direction = f.a.faces[0]->normal;
        if (row.name == std::string("normal of one edge")) {
            Array<Edge*> one;
            one.append(f.a.faces[0]->corners[0].edge);
            direction = averageEdgeNormal(one);
        }
        if (row.name == std::string("normal of vertices"))
            direction = averageVertexNormal(f.scene->selectionManager->selectedVertices(false));
        // The vertices and their centre are fixed before the command. The expected plane passes
        // through this centre, so each moved vertex must have no offset from it along the
        // direction.
        const Array<Vertex*> moved = f.scene->selectionManager->selectedVertices(true);
        const Point3D centre = centroidOfVertices(moved.data, moved.count);

        editOptions.flattenAxis = row.axis;
        f.run(ComID::Flatten);
        editOptions.flattenAxis = 0;
        for (int32_t i = 0; i < moved.count; ++i)
            EXPECT_NEAR(dot(*moved[i] - centre, direction), 0.0, 1e-4) << i;
        // something other than the projection direction would leave some
        // vertex off the plane
        EXPECT_NE(moved.count, 0);
    }
}

TEST(EditCommands, CreasingMarksEdgesRebuildsLevelsAndIsNoUndoStep)
{
    // a face group creases its outline only
    {
        CommandScene f;
        f.selectIn(SelectionMode::Face, {f.a.faces[0], f.a.faces[1]});
        Array<Face*> group;
        group.append(f.a.faces[0]);
        group.append(f.a.faces[1]);
        // Found before the command runs. An edge between the two faces is not on the boundary and
        // has to stay uncreased.
        const Array<Edge*> outline = f.a.boundaryEdges(group);
        f.run(ComID::CreaseEdges);
        int count = 0;
        for (int32_t i = 0; i < f.a.edges.count; ++i) {
            count += creased(f.a.edges[i]);
            EXPECT_EQ(creased(f.a.edges[i]), outline.indexOf(f.a.edges[i]) >= 0) << i;
        }
        // The loop has matched each edge with the outline; equal totals also show that no outline
        // edge is missing from the shape's list.
        EXPECT_EQ(count, outline.count);
        // flat at level 0: the hint
        EXPECT_EQ(f.window.popups, std::vector<std::string>{"You may need to change your object shading mode to "
                                                            "Smooth Shade Mode or subdivide to see changes to "
                                                            "creasing."});
        f.run(ComID::UncreaseEdges);
        for (int32_t i = 0; i < f.a.edges.count; ++i)
            EXPECT_FALSE(creased(f.a.edges[i]));
    }
    // toggle inverts each listed edge; subdivided: no hint, the levels follow;
    // Undo undoes the command before
    {
        CommandScene f;
        f.a.setSubdivisionLevel(1);
        f.select({&f.b});
        // Puts an unrelated step on the undo list, so the end of the test can show that creasing
        // added none of its own.
        f.run(ComID::Triangulate);
        Edge* e0 = f.a.edges[0];
        Edge* e1 = f.a.edges[5];
        // Creased by hand so that one command has to toggle both ways: this edge loses its crease
        // and the other gains one.
        e0->flags |= ElementFlags::Crease;
        // The flag is changed directly, so the selection manager has to be told before the edges
        // are selected.
        f.b.flags = uint16_t(f.b.flags & ~ElementFlags::Selected);
        f.scene->selectionManager->selectionChanged(true);
        f.selectIn(SelectionMode::Edge, {e0, e1});
        f.run(ComID::ToggleEdgeCrease);
        EXPECT_FALSE(creased(e0));
        EXPECT_TRUE(creased(e1));
        EXPECT_TRUE(f.window.popups.empty());
        // The copy takes over the creases along with the control mesh, so equal surfaces show that
        // the level was rebuilt with the toggled edges.
        Shape fresh(static_cast<const InnerShape&>(f.a));
        fresh.setSubdivisionLevel(1);
        EXPECT_TRUE(sameLevelSurface(f.a, fresh, 1e-5f));

        ASSERT_EQ(f.commands.modelUndoStack.undoList.count, 1);
        // Takes back the triangulation of b, from 12 faces to 6, and leaves the crease alone.
        f.run(ComID::Undo);
        EXPECT_EQ(f.b.faces.count, 6);
        EXPECT_TRUE(creased(e1));
    }
}

namespace {

// Makes cube a symmetric across x = 0; returns its first vertex.
Vertex* symmetricCubeVertex(CommandScene& f)
{
    f.a.display |= DisplayFlags::Symmetry;
    const Point3D origin, normal(1, 0, 0);
    // The mirror plane passes through the origin with its normal along x, and this call is what
    // sets the mirror links the tests follow.
    f.a.calculateSymmetry(&origin, &normal, nullptr, 1e-4f);
    return f.a.vertices[0];
}

} // namespace

TEST(EditCommands, SmoothMovesMirrorPartnersInOneRecord)
{
    CommandScene f;
    Vertex* v = symmetricCubeVertex(f);
    // A vertex could also be its own mirror, and then there would be no partner to move.
    ASSERT_TRUE(v->mirror && v->mirror != v);
    Vertex* partner = v->mirror;
    f.selectIn(SelectionMode::Vertex, {v});
    f.run(ComID::Smooth);
    EXPECT_EQ(newestStep(f.commands), Kinds{"points"});
    EXPECT_LT(std::abs(v->x), 0.9f);
    EXPECT_LT(std::abs(partner->x), 0.9f);
    const URmovePoints* record = dynamic_cast<URmovePoints*>(f.commands.modelUndoStack.undoList[0]);
    ASSERT_TRUE(record);
    // Only one vertex was selected, yet its partner's old position is saved too; otherwise Undo
    // would bring back just one side.
    EXPECT_EQ(record->savedPositions.count, 2);
}

// Edits may leave mirror links that are not mutual; the undo still puts back
// every vertex the smoothing moved, a partner's partner included.
TEST(EditCommands, SmoothUndoPutsBackThePartnersOfPartners)
{
    CommandScene f;
    Vertex* v = symmetricCubeVertex(f);
    Vertex* partner = v->mirror;
    ASSERT_TRUE(partner && partner != v);
    Vertex* further = nullptr;
    // Takes the first vertex that is neither of the pair.
    for (int i = 0; i < f.a.vertices.count && !further; ++i)
        if (f.a.vertices[i] != v && f.a.vertices[i] != partner)
            further = f.a.vertices[i];
    // Makes a chain from v to partner to further, while partner no longer points back to v.
    partner->mirror = further;
    f.selectIn(SelectionMode::Vertex, {v});
    const MeshSnapshot before(f.a);
    const Point3D furtherBefore = *further;
    f.run(ComID::Smooth);
    // Asserts that the third vertex did move, although it was neither selected nor linked directly
    // to v. Otherwise the undo check would prove nothing about it.
    ASSERT_FALSE(pointNear(*further, furtherBefore.x, furtherBefore.y, furtherBefore.z, 1e-6f));
    f.run(ComID::Undo);
    EXPECT_TRUE(before.matches(f.a));
}

TEST(EditCommands, RefineWithoutASelectionRefinesEveryVisibleShape)
{
    CommandScene f;
    f.a.setSubdivisionLevel(1);
    f.c.setSubdivisionLevel(2);
    // Hidden shapes are left out, so b has to keep both its mesh and its level 1.
    f.b.flags |= ElementFlags::Hidden;
    f.b.setSubdivisionLevel(1);
    const MeshSnapshot b(f.b);
    // Read before the command, because refining turns the current level into the control mesh.
    const int levelFaces = f.c.currentLevelMesh()->faces.count;
    f.run(ComID::RefineControlMesh);
    // The 6 faces become 6 * 4 = 24 of level 1, and the shape returns to level 0, as the detail is
    // now in its control mesh.
    EXPECT_EQ(f.a.faces.count, 24);
    EXPECT_EQ(f.a.subdivision.currentLevel, 0);
    EXPECT_EQ(f.c.faces.count, levelFaces);
    EXPECT_TRUE(b.matches(f.b));
    EXPECT_EQ(f.b.subdivision.currentLevel, 1);
    EXPECT_EQ(newestStep(f.commands), (Kinds{"group", "geometry", "geometry"}));

    // a level-0 shape is unchanged
    CommandScene g;
    g.select({&g.a});
    const MeshSnapshot a(g.a);
    g.run(ComID::RefineControlMesh);
    EXPECT_TRUE(a.matches(g.a));
}

TEST(EditCommands, SmoothAndFlattenShowTheirOptionsOnlyInAnOpenToolDialog)
{
    CommandScene f;
    GroupDialog dialog;
    EditorWindowSet windows;
    windows.toolProperties = &dialog;
    f.scene->applicationManager->registerWindows(&windows);
    f.select({&f.a});
    f.run(ComID::Smooth);
    f.run(ComID::Flatten);
    // With the dialog closed, the commands neither ask for their options nor open it.
    EXPECT_TRUE(dialog.groups.empty());
    EXPECT_FALSE(dialog.shown);
    dialog.open();
    f.run(ComID::Smooth);
    f.run(ComID::Flatten);
    // One group for each command, in the order they ran; the two runs before opening have left
    // nothing behind.
    EXPECT_EQ(dialog.groups, (std::vector<int>{244, 189}));
    // The window set and the dialog were declared after the scene and are destroyed before it, so
    // the manager's pointer is cleared while they still exist.
    f.scene->applicationManager->editorWindows = nullptr;
}
