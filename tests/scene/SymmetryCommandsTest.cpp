// The symmetry commands through the dispatcher: the seam rule, switching
// symmetry on and off, restoring symmetric positions on the base and the
// levels, the mirrored mesh and the mirrored instance; undo and refusals.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/ElementFlags.h"
#include "core/PrefItem.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/options/PrefGroup.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/undo/URChangeGeometry.h"
#include "scene/undo/URmovePoints.h"
#include "shapes/MirroredInstance.h"
#include "shapes/ShapeInstance.h"
#include "shapes/SubdivisionLevels.h"
#include "tests/support/scene/CommandSceneFixture.h"
#include "tests/support/scene/FakeEditorWindow.h"
#include "tests/support/scene/SceneSnapshot.h"
#include "tests/support/RandomPoint.h"

using namespace zarn::test;

namespace {

// The command scene with the program's option table and the cubes' normals.
struct SymmetryScene : CommandScene {
    SymmetryScene() : CommandScene(true)
    {
        for (Shape* shape : {&a, &b, &c})
            shape->recompute(true, true, -1);
    }
};

// Reads the display bit alone and says nothing about vertex pairs. The two are independent: the
// restore test leaves shapes paired with the bit off, and the toggle test starts one with the bit
// on and no pairs. Check pairedCount as well when pairs matter.
bool symmetric(const Shape& shape) { return shape.display & DisplayFlags::Symmetry; }

// Both ends of a pair count, so a fully paired cube gives 8 and not 4. A vertex linked to itself
// counts too, as its link is not null.
int pairedCount(const Shape& shape)
{
    int n = 0;
    for (int32_t i = 0; i < shape.vertices.count; ++i)
        n += shape.vertices[i]->mirror != nullptr;
    return n;
}

// The plane stores its normal as a Vertex; the copy makes it a Point3D that along() can compare.
Point3D normalOf(const Shape& shape)
{
    const Vertex& n = shape.mirrorPlane.normal;
    return Point3D(n.x, n.y, n.z);
}

// Whether the plane's normal lies along the direction, either way.
bool along(const Point3D& normal, const Point3D& direction)
{
    // The dot product of two unit vectors is the cosine of their angle, so both arguments must
    // have length 1. Taking its absolute value accepts the opposite normal as the same plane: (0,
    // 0.707, -0.707) against its negative gives -1 and passes. The 1e-3 slack allows about 2.5
    // degrees.
    const float d = normal.x * direction.x + normal.y * direction.y + normal.z * direction.z;
    return std::fabs(std::fabs(d) - 1.0f) < 1e-3f;
}

// The cube's edge from (-1, 1, 1) to (1, 1, 1), and one parallel to it.
Edge* topEdge(Shape& shape, float z)
{
    // The sign of z picks the edge: with z = -1 a vertex at z = -1 gives the product 1 and passes.
    // A top edge running along z has one end on each side, so one product is negative and the edge
    // is rejected. The cube must still be at its starting place, since the limits are absolute
    // coordinates.
    for (int32_t i = 0; i < shape.edges.count; ++i) {
        const Edge* e = shape.edges[i];
        if (e->start->y > 0.5f && e->end->y > 0.5f && e->start->z * z > 0.5f && e->end->z * z > 0.5f)
            return shape.edges[i];
    }
    return nullptr;
}

// Writes the coordinates directly, so no undo step arises and a snapshot taken afterwards holds
// the moved shape. The recompute must follow the loop, to bring the data derived from the vertices
// up to date.
void moveShape(Shape& shape, const Point3D& offset)
{
    for (int32_t i = 0; i < shape.vertices.count; ++i) {
        shape.vertices[i]->x += offset.x;
        shape.vertices[i]->y += offset.y;
        shape.vertices[i]->z += offset.z;
    }
    shape.recompute(true, true, -1);
}

// Whether every paired vertex sits at the reflection of its partner.
bool pairsSymmetric(const Shape& shape)
{
    // Unpaired vertices are skipped, so a shape without pairs also returns true; callers check
    // pairedCount beside it. A vertex linked to itself passes only if it lies on the plane, where
    // its reflection is itself. The limit of 1e-4 is on the sum of the three differences.
    for (int32_t i = 0; i < shape.vertices.count; ++i) {
        const Vertex* v = shape.vertices[i];
        if (!v->mirror)
            continue;
        const Point3D r = shape.mirrorPlane.reflectPoint(v->mirror->x, v->mirror->y, v->mirror->z);
        if (std::fabs(r.x - v->x) + std::fabs(r.y - v->y) + std::fabs(r.z - v->z) > 1e-4f)
            return false;
    }
    return true;
}

// Returns the live option of this scene, so a value set through it is what the next command reads.
// The name must match an item of the group exactly, because the result of the lookup is
// dereferenced at once.
PrefItem& mirrorOption(SymmetryScene& f, const char* name)
{
    return *f.scene->applicationManager->prefGroup(ComID::MirrorGeometryOptions)->findItem(name);
}

} // namespace

TEST(SymmetryCommands, CalculateUsesTheOneSelectedEdgeAsSeamOfEveryShapeElseTheSymmetryAxis)
{
    for (int edges : {1, 2}) {
        SCOPED_TRACE(edges == 1 ? "one edge" : "two edges");
        SymmetryScene f;
        f.select({&f.a, &f.b});
        if (edges == 1)
            f.selectIn(SelectionMode::Edge, {topEdge(f.a, 1.0f)});
        else
            f.selectIn(SelectionMode::Edge, {topEdge(f.a, 1.0f), topEdge(f.a, -1.0f)});
        // Picking edges must leave both shapes selected, or the checks on b below would test
        // nothing.
        ASSERT_EQ(f.scene->selectionManager->shapeList.count, 2);
        f.run(ComID::CalculateSymmetry);
        // the seam's plane is y = z: its normal lies in the y-z plane
        const Point3D expected = edges == 1 ? Point3D(0.0f, 0.70710678f, -0.70710678f) : Point3D(1.0f, 0.0f, 0.0f);
        // The seam edge belongs to a alone, yet b must get the same plane direction and pairs of
        // its own. With two edges there is no single seam, and both shapes fall back to the X
        // axis.
        for (Shape* shape : {&f.a, &f.b}) {
            EXPECT_TRUE(symmetric(*shape));
            EXPECT_TRUE(along(normalOf(*shape), expected));
            EXPECT_GT(pairedCount(*shape), 0);
        }
        EXPECT_FALSE(symmetric(f.c));
        // Calculating symmetry records no undo step, in contrast to restoring it or mirroring the
        // geometry.
        EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 0);
        // The bit is cleared by hand so that the check after Repeat can pass only if the command
        // really ran again. The cast is needed because the bitwise operators widen the value to
        // int.
        f.a.display = uint16_t(f.a.display & ~DisplayFlags::Symmetry);
        f.run(ComID::Repeat);
        EXPECT_TRUE(symmetric(f.a));
    }
}

TEST(SymmetryCommands, ModeToggleSwitchesPairedShapesAndPairsTheOthers)
{
    // a paired shape goes off, then on, keeping its pairs as they were
    {
        SymmetryScene f;
        f.select({&f.a});
        f.run(ComID::CalculateSymmetry);
        Vertex* partner = f.a.vertices[0]->mirror;
        ASSERT_NE(partner, nullptr);
        // The false link is a marker. If switching off and on built the pairs afresh, vertex 0
        // would get its real partner again; that the self-link survives shows that the toggle
        // touched the bit and left the pairs alone.
        f.a.vertices[0]->mirror = f.a.vertices[0]; // a recompute would mend this link
        f.run(ComID::SymmetryModeToggle);
        EXPECT_FALSE(symmetric(f.a));
        f.run(ComID::Repeat);
        EXPECT_TRUE(symmetric(f.a));
        EXPECT_EQ(f.a.vertices[0]->mirror, f.a.vertices[0]);
        f.a.vertices[0]->mirror = partner;
    }
    // an unpaired shape, its bit on or off, ends on with pairs
    for (bool bitOn : {false, true}) {
        SymmetryScene f;
        // With the bit on but no pairs, a plain flip would switch symmetry off. The command must
        // look at the pairs first, so both starting states end with the bit on and all 8 corners
        // paired.
        if (bitOn)
            f.a.display |= DisplayFlags::Symmetry;
        f.select({&f.a});
        f.run(ComID::SymmetryModeToggle);
        EXPECT_TRUE(symmetric(f.a));
        EXPECT_EQ(pairedCount(f.a), 8);
        EXPECT_FALSE(symmetric(f.b));
    }
    // nothing selected: every visible shape
    {
        SymmetryScene f;
        // The hidden shape shows that the fallback for an empty selection covers visible shapes
        // and not the whole scene.
        f.c.flags |= ElementFlags::Hidden;
        f.run(ComID::SymmetryModeToggle);
        EXPECT_TRUE(symmetric(f.a) && symmetric(f.b));
        EXPECT_FALSE(symmetric(f.c));
        EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 0);
    }
}

TEST(SymmetryCommands, RestoreMakesTheVisibleShapesSymmetricInOneUndoStepKeepingTheBit)
{
    SymmetryScene f;
    // One corner each of a and b is pushed out of place, while c stays symmetric. Only b has its
    // bit on, so the checks below can tell whether restoring changes the bit.
    f.a.vertices[0]->x += 0.3f;
    f.b.vertices[5]->y -= 0.2f;
    f.b.display |= DisplayFlags::Symmetry;
    f.a.recompute(true, true, -1);
    f.b.recompute(true, true, -1);
    // Taken after the damage and the recomputes, so Undo is expected to bring back the asymmetric
    // shapes, not the original cubes.
    const SceneSnapshot before(*f.scene);

    f.run(ComID::RestoreSymmetry);
    EXPECT_FALSE(symmetric(f.a));
    EXPECT_TRUE(symmetric(f.b));
    for (Shape* shape : {&f.a, &f.b, &f.c}) {
        // Pairs are built for every shape, including a, whose bit stays off, and c, which had
        // nothing to restore.
        EXPECT_EQ(pairedCount(*shape), 8);
        EXPECT_TRUE(pairsSymmetric(*shape));
    }
    // Three shapes are handled, yet one undo step must cover them, so that a single Undo is
    // enough.
    ASSERT_EQ(f.commands.modelUndoStack.undoList.count, 1);
    EXPECT_NE(dynamic_cast<URmovePoints*>(f.commands.modelUndoStack.undoList[0]), nullptr);
    const SceneSnapshot after(*f.scene);
    f.run(ComID::Undo);
    EXPECT_TRUE(before.matches(*f.scene));
    f.run(ComID::Redo);
    EXPECT_TRUE(after.matches(*f.scene));
    // The shapes are symmetric again after Redo, so this run has nothing left to correct and still
    // adds a second step.
    f.run(ComID::Repeat);
    EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 2);
}

TEST(SymmetryCommands, RestoreOnASculptedLevelMovesTheLevelVerticesAndUndoesThem)
{
    SymmetryScene f;
    f.a.setSubdivisionLevel(2);
    // The fixed seed gives the same displacements on each run. They stay within 0.05 per axis,
    // small beside a cube 2 units wide, but differ from vertex to vertex, so the levels start out
    // asymmetric.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> d(-0.05f, 0.05f);
    for (int L = 1; L <= 2; ++L) {
        InnerShape* mesh = f.a.subdivision.levelMesh(L);
        for (int32_t i = 0; i < mesh->vertices.count; ++i)
            mesh->vertices[i]->setDisplacement(zarn::test::randomPoint(random, d));
    }
    f.a.recompute(true, true, -1);
    // the vertices at x = 1
    f.select({&f.a});
    f.scene->selectionManager->setSelectionMode(SelectionMode::Vertex);
    for (int32_t i = 0; i < f.a.vertices.count; ++i)
        if (f.a.vertices[i]->x > 0.0f)
            f.a.vertices[i]->flags |= ElementFlags::Selected;
    // The flags were set directly on the vertices, so the selection must be told before the
    // command runs; its lists are gathered from the flags here.
    f.scene->selectionManager->selectionChanged(true);
    const SceneSnapshot before(*f.scene);

    f.run(ComID::RestoreSymmetry);
    // each paired level-2 vertex's displacement mirrors its partner's
    InnerShape& top = *f.a.subdivision.levelMesh(2);
    // Counts the pairs that were really compared. The loop skips vertices without a partner,
    // without a displacement on either side or with an empty stencil, and could otherwise pass
    // without checking anything.
    int paired = 0;
    for (int32_t i = 0; i < top.vertices.count; ++i) {
        const Vertex* v = top.vertices[i];
        if (!v->mirror || !v->displacement || !v->mirror->displacement || v->stencil.count == 0)
            continue;
        ++paired;
        // A displacement is an offset, and reflecting it as a point is exact only for a plane
        // through the origin, which suits a cube centred there. Across x = 0, an offset of (0.03,
        // 0.01, 0) needs the partner (-0.03, 0.01, 0).
        const Point3D m = top.mirrorPlane.reflectPoint(v->mirror->displacement->x, v->mirror->displacement->y,
                                                       v->mirror->displacement->z);
        EXPECT_NEAR(m.x, v->displacement->x, 1e-4f);
        EXPECT_NEAR(m.y, v->displacement->y, 1e-4f);
        EXPECT_NEAR(m.z, v->displacement->z, 1e-4f);
    }
    EXPECT_GT(paired, 0);
    // The command must have changed something, or the comparison after Undo would prove nothing.
    EXPECT_FALSE(before.matches(*f.scene));
    f.run(ComID::Undo);
    EXPECT_TRUE(before.matches(*f.scene));
}

TEST(SymmetryCommands, MirrorGeometryDoublesTheMeshAcrossEachWorldAxis)
{
    // The index is also the value given to the axis option: 0 to 2 keep the positive side of X, Y
    // and Z, and 3 to 5 the negative side. The order must stay in step with the option.
    const Point3D directions[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    for (int axis = 0; axis < 6; ++axis) {
        for (float tolerance : {0.0f, 0.05f}) {
            SCOPED_TRACE("axis " + std::to_string(axis) + " tolerance " + std::to_string(tolerance));
            SymmetryScene f;
            mirrorOption(f, "Mirror From Axis").setIntValue(axis);
            mirrorOption(f, "Tolerance").setFloatValue(tolerance);
            // on the kept side, its near face 0.01 off the plane
            moveShape(f.a, directions[axis] * 1.01f);
            f.select({&f.a});
            // The cube's 8 corners and their 8 reflections make 16 vertices. With a tolerance of
            // 0.05 the 4 near corners, 0.01 off the plane, are shared by both halves: 4 far, 4
            // shared and 4 reflected make 12.
            f.run(ComID::MirrorGeometry);
            // within the tolerance the near corners lie on the plane and weld
            EXPECT_EQ(f.a.vertices.count, tolerance > 0.0f ? 12 : 16);
            EXPECT_TRUE(along(normalOf(f.a), directions[axis]));
            EXPECT_TRUE(symmetric(f.a));
            // the corners off the plane, at least
            EXPECT_GE(pairedCount(f.a), 8);
            EXPECT_TRUE(pairsSymmetric(f.a));
            // recentred: the box is symmetric about the origin
            EXPECT_NEAR(f.a.axisOrigin.x, 0.0f, 1e-4f);
            EXPECT_NEAR(f.a.axisOrigin.y, 0.0f, 1e-4f);
            EXPECT_NEAR(f.a.axisOrigin.z, 0.0f, 1e-4f);
            EXPECT_FLOAT_EQ(f.a.axisY.y, 1.0f);
        }
    }
}

TEST(SymmetryCommands, MirrorGeometryIsOneStepThatPutsBackMeshSymmetryBitAndPlane)
{
    for (bool enable : {true, false}) {
        SCOPED_TRACE(enable ? "symmetry enabled" : "symmetry left off");
        SymmetryScene f;
        mirrorOption(f, "Mirror From Axis").setIntValue(1);
        mirrorOption(f, "Enable Symmetry").setBoolValue(enable);
        // The cube now spans y from 1 to 3 and its reflection from -3 to -1. The near faces are
        // well clear of the plane, so no corners merge and 16 vertices remain.
        moveShape(f.a, Point3D(0.0f, 2.0f, 0.0f));
        moveShape(f.b, Point3D(0.0f, 3.0f, 0.0f));
        f.select({&f.a, &f.b});
        const SceneSnapshot before(*f.scene);
        const Point3D planeBefore = normalOf(f.a);

        f.run(ComID::MirrorGeometry);
        // The option governs the display bit alone. The pairs are built either way, so all 16
        // vertices are linked even when symmetry is left off.
        EXPECT_EQ(symmetric(f.a), enable);
        EXPECT_EQ(pairedCount(f.a), 16);
        EXPECT_EQ(f.b.vertices.count, 16);
        // A reference to the live list, not a copy, so the count read after Repeat at the end of
        // the loop includes the new step.
        const Array<UndoCommand*>& undo = f.commands.modelUndoStack.undoList;
        ASSERT_EQ(undo.count, 1);
        auto* group = dynamic_cast<URcombinedCommands*>(undo[0]);
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->children.count, 2);
        for (int32_t i = 0; i < 2; ++i)
            EXPECT_NE(dynamic_cast<URChangeGeometry*>(group->children[i]), nullptr);
        const SceneSnapshot after(*f.scene);

        f.run(ComID::Undo);
        EXPECT_TRUE(before.matches(*f.scene));
        // The bit, the plane and the pairs are checked by hand beside the snapshot, so the test
        // does not depend on the snapshot covering them. After Redo the plane must be the Y plane
        // again, not the one from before the command.
        EXPECT_FALSE(symmetric(f.a) || symmetric(f.b));
        EXPECT_TRUE(along(normalOf(f.a), planeBefore));
        EXPECT_EQ(pairedCount(f.a), 0);
        f.run(ComID::Redo);
        EXPECT_TRUE(after.matches(*f.scene));
        EXPECT_EQ(symmetric(f.a), enable);
        EXPECT_TRUE(along(normalOf(f.a), Point3D(0.0f, 1.0f, 0.0f)));
        EXPECT_TRUE(pairsSymmetric(f.a));

        f.run(ComID::Repeat);
        EXPECT_EQ(undo.count, 2);
    }
}

TEST(SymmetryCommands, MirrorGeometryShowsItsGroupInAnOpenToolDialog)
{
    SymmetryScene f;
    GroupDialog dialog;
    EditorWindowSet windows;
    windows.toolProperties = &dialog;
    f.scene->applicationManager->registerWindows(&windows);
    dialog.open();
    // Nothing is selected, so the mirror itself is refused. The dialog must switch to the option
    // group all the same.
    f.run(ComID::MirrorGeometry);
    EXPECT_EQ(dialog.groups, std::vector<int>{177});
    // The window set and the dialog are locals declared after the scene and are destroyed before
    // it, so the manager must let go of its pointer first.
    f.scene->applicationManager->editorWindows = nullptr;
}

TEST(SymmetryCommands, InstanceMirrorToggleAddsThenRemovesTheMirroredInstance)
{
    SymmetryScene f;
    // The axis is a global, so it is set back at the end to keep it from leaking into other tests.
    // The value 2 gives a plane with its normal along Z. This is the shape's separate
    // instancePlane, not the mirrorPlane used for vertex pairs.
    instanceMirrorAxis = 2;
    f.select({&f.a});
    f.run(ComID::InstanceMirrorToggle);
    ASSERT_NE(f.a.mirroredInstance, nullptr);
    EXPECT_EQ(f.a.mirrorType, 2);
    EXPECT_TRUE(along(Point3D(f.a.instancePlane.normal.x, f.a.instancePlane.normal.y, f.a.instancePlane.normal.z),
                      Point3D(0.0f, 0.0f, 1.0f)));
    EXPECT_TRUE(f.a.mirroredInstance->mirrors());
    f.run(ComID::Repeat);
    EXPECT_EQ(f.a.mirroredInstance, nullptr);
    EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 0);
    instanceMirrorAxis = 0;
}

TEST(SymmetryCommands, RefusalsShowTheirTextAndChangeNothing)
{
    struct Row {
        int comID;
        // Needed for the mode toggle: with nothing selected it works on the visible shapes, so it
        // refuses only when there are none. The other rows are refused for the empty selection
        // alone.
        bool hideAll;
        const char* text;
    };
    const Row rows[] = {
        {ComID::CalculateSymmetry, false, "You must select at least one object or edge to calculate symmetry"},
        {ComID::SymmetryModeToggle, true, "There are no shapes in the scene to toggle symmetry"},
        {ComID::MirrorGeometry, false, "You must select at least one object to perform the mirror command"},
        {ComID::InstanceMirrorToggle, false, "You must select at least one object to set instance mirroring"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        SymmetryScene f;
        if (row.hideAll)
            for (Shape* shape : {&f.a, &f.b, &f.c})
                shape->flags |= ElementFlags::Hidden;
        // Taken after the hiding, so that the test's own flag changes are not counted as the
        // command's.
        const SceneSnapshot before(*f.scene);
        f.run(row.comID);
        EXPECT_EQ(f.window.popups, std::vector<std::string>{row.text});
        EXPECT_TRUE(before.matches(*f.scene));
        EXPECT_FALSE(symmetric(f.a));
        EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 0);
    }
    // Restore Symmetry never refuses: an empty scene gets an empty step
    SymmetryScene f;
    for (Shape* shape : {&f.a, &f.b, &f.c})
        shape->flags |= ElementFlags::Hidden;
    f.run(ComID::RestoreSymmetry);
    EXPECT_TRUE(f.window.popups.empty());
    EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 1);
}
