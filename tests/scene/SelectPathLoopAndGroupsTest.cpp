// Select Path, Select Loop and Ring, Select Special, the select-by commands,
// the soft-selection commands and the selection groups, through the
// dispatcher.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/ElementFlags.h"
#include "core/PrefItem.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Material.h"
#include "mesh/SelectionGroup.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/options/OptionVariables.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/ViewportLayout.h"
#include "scene/display/Viewport.h"
#include "shapes/TransformSet.h"
#include "tests/support/scene/CommandSceneFixture.h"
#include "tests/support/shapes/ShapeBuilders.h"

using namespace zarn::test;

namespace {

// Reads the Selected bit of the element itself, so it does not depend on the selection lists.
bool flagged(const Geometry* g) { return (g->flags & ElementFlags::Selected) != 0; }

template <class T>
std::set<T*> asSet(const Array<T*>& list)
{
    // A set drops order and duplicates, so tests that care which element is newest look at the end
    // of the list as well.
    return std::set<T*>(list.data, list.data + list.count);
}

// The command scene with a w x d grid g after the three cubes.
struct PathScene : CommandScene {
    // The grid is a member and is not owned by the scene, which is why the destructor has to take
    // it out again.
    CountedShape g;
    int width;

    explicit PathScene(int w = 6, int d = 6) : width(w)
    {
        buildGrid(g, w, d);
        scene->objectManager->addShapes(arrayOf<Shape*>({&g}));
    }
    ~PathScene()
    {
        // The pointers are copied into a set first, so each group is deleted once and the loop
        // does not walk the list while groups go away.
        for (SelectionGroup* group : std::set<SelectionGroup*>(asSet(scene->objectManager->selectionGroups)))
            delete group;
        scene->objectManager->selectionGroups.clear();
        // Members of this struct are destroyed before its base, which holds the scene. The grid
        // must leave the scene here, or the scene would keep a pointer to a dead shape.
        scene->objectManager->removeShapes(arrayOf<Shape*>({&g}), false);
    }

    SceneSelectionManager& selection() { return *scene->selectionManager; }
    // Counts the undo records of the selection. Picking elements adds to it as well, so tests take
    // the number just before the command they watch.
    int records() const { return commands.selectionUndoStack.undoList.count; }
    std::string lastPopup() const { return window.popups.empty() ? "" : window.popups.back(); }
    // Faces are stored row by row, so on the default grid cell(4, 2) is face 2 * 6 + 4 = 16.
    Face* cell(int i, int j) { return g.faces[j * width + i]; }
    // A row of points is one longer than a row of cells, so point(4, 3) is vertex 3 * 7 + 4 = 25.
    Vertex* point(int i, int j) { return g.vertices[j * (width + 1) + i]; }
    // An edge may run either way between its two points, so both directions are compared. Points
    // that no edge joins give null.
    Edge* edge(Vertex* p, Vertex* q)
    {
        for (int32_t i = 0; i < g.edges.count; ++i)
            if ((g.edges[i]->start == p && g.edges[i]->end == q) || (g.edges[i]->start == q && g.edges[i]->end == p))
                return g.edges[i];
        return nullptr;
    }
    // The edge along y = j from column i to i + 1.
    Edge* row(int i, int j) { return edge(point(i, j), point(i + 1, j)); }

    // The shapes selected in object mode, then the mode, then the elements
    // in order, each a selection change of its own.
    void pick(std::initializer_list<Shape*> shapes, int mode, std::initializer_list<Geometry*> elements)
    {
        selection().setSelectionMode(SelectionMode::Object);
        // Clears the grid's own flag first, so that it ends up selected only if the caller lists
        // it.
        g.flags = uint16_t(g.flags & ~ElementFlags::Selected);
        select(shapes);
        // In object mode there are no elements to pick, and what is hovered stays as it was.
        if (mode == SelectionMode::Object)
            return;
        selection().setSelectionMode(mode);
        for (Geometry* element : elements) {
            // Each element is flagged and announced before the next, so the lists grow in the
            // order given. The path commands take the last one as B, the end of the path.
            element->flags |= ElementFlags::Selected;
            selection().selectionChanged(true);
        }
        // Nothing counts as hovered after a pick. A test that needs a hovered element must set it
        // after this call, not before.
        selection().hoverFace = nullptr;
        selection().hoverEdge = nullptr;
        selection().hoverVertex = nullptr;
    }
};

TEST(SelectPathCommand, FacePathsOnAGrid)
{
    PathScene f;
    SceneSelectionManager& s = f.selection();
    // The first face given is A and the last is B. Both lie in row 2, so the one shortest strip is
    // the straight one.
    f.pick({&f.g}, SelectionMode::Face, {f.cell(0, 2), f.cell(4, 2)});
    f.run(ComID::SelectPath);
    EXPECT_EQ(asSet(s.faceList),
              (std::set<Face*>{f.cell(0, 2), f.cell(1, 2), f.cell(2, 2), f.cell(3, 2), f.cell(4, 2)}));
    ASSERT_GT(s.faceList.count, 0);
    EXPECT_EQ(s.faceList[s.faceList.count - 1], f.cell(4, 2)) << "B stays the newest";

    // a second run extends from B
    f.cell(4, 5)->flags |= ElementFlags::Selected;
    s.selectionChanged(true);
    f.run(ComID::SelectPath);
    // The new path starts at (4, 2), the B of the first run, and adds (4, 3), (4, 4) and (4, 5) to
    // the five faces already there.
    EXPECT_EQ(s.faceList.count, 8);
    EXPECT_TRUE(flagged(f.cell(4, 3)) && flagged(f.cell(4, 4)));

    // one selected face and the hovered one: the hovered face is B
    f.pick({&f.g}, SelectionMode::Face, {f.cell(0, 0)});
    // The hovered face and its shape are set by hand after the pick, which would have cleared the
    // face.
    s.hoverFace = f.cell(3, 2);
    s.hoverShape = &f.g;
    f.run(ComID::SelectPath);
    // Five steps join six faces. Several strips are equally short, so the count and the last face
    // are checked and not the route.
    EXPECT_EQ(s.faceList.count, 6) << "a shortest strip of 3 + 2 steps";
    EXPECT_EQ(s.faceList[s.faceList.count - 1], f.cell(3, 2));

    // faces that share an edge: a record and nothing else
    f.pick({&f.g}, SelectionMode::Face, {f.cell(1, 1), f.cell(2, 1)});
    const int before = f.records();
    f.window.popups.clear();
    f.run(ComID::SelectPath);
    EXPECT_EQ(s.faceList.count, 2);
    EXPECT_EQ(f.records(), before + 1);
    EXPECT_EQ(f.lastPopup(), "");
}

TEST(SelectPathCommand, EdgeAndVertexPathsAlongAGridLine)
{
    PathScene f;
    SceneSelectionManager& s = f.selection();
    // The two edges lie on the border line y = 0 with three more between them, so the path has
    // five.
    f.pick({&f.g}, SelectionMode::Edge, {f.row(0, 0), f.row(4, 0)});
    f.run(ComID::SelectPath);
    std::set<Edge*> line;
    for (int i = 0; i < 5; ++i)
        line.insert(f.row(i, 0));
    EXPECT_EQ(asSet(s.edgeList), line);
    EXPECT_EQ(s.edgeList[s.edgeList.count - 1], f.row(4, 0));

    f.pick({&f.g}, SelectionMode::Vertex, {f.point(0, 3), f.point(4, 3)});
    f.run(ComID::SelectPath);
    std::set<Vertex*> points;
    for (int i = 0; i <= 4; ++i)
        points.insert(f.point(i, 3));
    EXPECT_EQ(asSet(s.vertexList), points);
    EXPECT_EQ(s.vertexList[s.vertexList.count - 1], f.point(4, 3));

    // with soft selection on, the soft-selected vertices after the selected
    // ones are no ends of the path
    f.scene->applicationManager->buildOptionTable();
    *f.scene->applicationManager->softSelectionFlag("Enabled") = true;
    // Setting the option is not enough; this command makes the selection take it over. The same
    // pair of steps turns it off again below.
    f.run(ComID::SoftSelectionOptionsChanged);
    f.pick({&f.g}, SelectionMode::Vertex, {f.point(0, 5), f.point(4, 5)});
    // More than the two picked vertices must be listed, or there would be no soft-selected ones to
    // mistake for an end of the path.
    ASSERT_GT(s.vertexList.count, 2);
    f.run(ComID::SelectPath);
    // The list also holds soft-selected vertices here, so the Selected flags are checked instead
    // of comparing it as a set.
    for (int i = 0; i <= 4; ++i)
        EXPECT_TRUE(flagged(f.point(i, 5))) << i;
    *f.scene->applicationManager->softSelectionFlag("Enabled") = false;
    f.run(ComID::SoftSelectionOptionsChanged);

    // no shared grid line: one of the equally short paths, three vertices
    f.pick({&f.g}, SelectionMode::Vertex, {f.point(0, 0), f.point(1, 1)});
    f.run(ComID::SelectPath);
    ASSERT_EQ(s.vertexList.count, 3);
    // Two paths are equally short, one through (1, 0) and one through (0, 1). Comparing the flags
    // with != demands exactly one of them.
    EXPECT_TRUE(flagged(f.point(1, 0)) != flagged(f.point(0, 1)));
}

TEST(SelectPathCommand, LongEdgeAndVertexPathsKeepTheTwentyOneNearestB)
{
    // A long strip of 32 cells, so that a path along its border is longer than the limit.
    PathScene f(32, 1);
    SceneSelectionManager& s = f.selection();
    f.pick({&f.g}, SelectionMode::Edge, {f.row(0, 0), f.row(31, 0)});
    f.run(ComID::SelectPath); // 30 edges between them
    // Edges 1 to 30 lie between the ends. The 21 nearest B are 10 to 30, and with both ends the
    // selection has 23 edges, with a gap after the first.
    std::set<Edge*> expected{f.row(0, 0)};
    for (int i = 10; i <= 31; ++i)
        expected.insert(f.row(i, 0));
    EXPECT_EQ(asSet(s.edgeList), expected);

    f.pick({&f.g}, SelectionMode::Vertex, {f.point(0, 0), f.point(31, 0)});
    f.run(ComID::SelectPath);
    // For vertices the 21 include B itself, so they run from 11 to 31 and 22 are selected in all.
    // The edge path counts its 21 without B.
    std::set<Vertex*> points{f.point(0, 0)}; // B is the first of its 21
    for (int i = 11; i <= 31; ++i)
        points.insert(f.point(i, 0));
    EXPECT_EQ(asSet(s.vertexList), points);
}

TEST(SelectPathCommand, RefusalsAndGuard)
{
    PathScene f;
    SceneSelectionManager& s = f.selection();
    struct Row {
        int mode;
        bool twoShapes;
        const char* popup;
    };
    // The face message appears twice: once for faces of two shapes, once for a single face with
    // nothing hovered to serve as the other end.
    const Row rows[] = {
        {SelectionMode::Face, true, "Two or more faces from exactly one object must be selected to select face path"},
        {SelectionMode::Edge, true, "Two or more edges from exactly one object must be selected to select edge path"},
        {SelectionMode::Vertex, true,
         "Two or more vertices from exactly one object must be selected to select vertex path"},
        {SelectionMode::Face, false, "Two or more faces from exactly one object must be selected to select face path"},
        {SelectionMode::Object, false, "You must select vertices, edges, or faces to select a path"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.popup);
        f.window.popups.clear();
        if (row.mode == SelectionMode::Object) {
            f.pick({&f.g}, SelectionMode::Object, {});
        } else {
            // The casts give the three branches one common type, which the conditional operator
            // needs.
            Geometry* own = row.mode == SelectionMode::Face   ? static_cast<Geometry*>(f.cell(0, 0))
                            : row.mode == SelectionMode::Edge ? static_cast<Geometry*>(f.row(0, 0))
                                                              : static_cast<Geometry*>(f.point(0, 0));
            Geometry* other = row.mode == SelectionMode::Face   ? static_cast<Geometry*>(f.a.faces[0])
                              : row.mode == SelectionMode::Edge ? static_cast<Geometry*>(f.a.edges[0])
                                                                : static_cast<Geometry*>(f.a.vertices[0]);
            if (row.twoShapes)
                f.pick({&f.g, &f.a}, row.mode, {own, other});
            else
                f.pick({&f.g}, row.mode, {own}); // one face, nothing hovered
        }
        const int before = f.records();
        f.run(ComID::SelectPath);
        EXPECT_EQ(f.lastPopup(), row.popup);
        // A refused command still leaves one undo record behind its popup.
        EXPECT_EQ(f.records(), before + 1);
    }

    // manipulator edit mode: a record, nothing else
    f.pick({&f.g}, SelectionMode::Face, {f.cell(0, 2), f.cell(4, 2)});
    f.window.popups.clear();
    // This is a global, so it is put back right after the run; the commands further down would
    // otherwise be stopped as well.
    manipulatorEditMode = true;
    f.run(ComID::SelectPath);
    manipulatorEditMode = false;
    EXPECT_EQ(s.faceList.count, 2);
    EXPECT_EQ(f.lastPopup(), "");

    // Undo Selection restores the selection before the path, Repeat runs it again
    f.run(ComID::SelectPath);
    ASSERT_EQ(s.faceList.count, 5);
    // One undo step takes away the whole path and leaves the two picked faces.
    f.run(ComID::UndoSelection);
    EXPECT_EQ(s.faceList.count, 2);
    f.run(ComID::SelectPath);
    // Two new ends in another row. Repeat works on the selection of the moment, so it fills row 4
    // and does not bring back the path in row 2.
    f.pick({&f.g}, SelectionMode::Face, {f.cell(0, 4), f.cell(4, 4)});
    f.run(ComID::Repeat);
    EXPECT_EQ(s.faceList.count, 5);
    EXPECT_TRUE(flagged(f.cell(2, 4)));
}

TEST(SelectByCommands, LoopRingSpecialMaterialCreasesAndSeams)
{
    PathScene f;
    SceneSelectionManager& s = f.selection();
    f.pick({&f.g}, SelectionMode::Edge, {});
    int before = f.records();
    f.run(ComID::SelectLoop);
    EXPECT_EQ(f.lastPopup(), "You must select at least one edge or two faces to select a loop");
    f.run(ComID::SelectRing);
    EXPECT_EQ(f.lastPopup(), "You must select at least one edge or two faces to select a ring");
    // The loop and the ring were both refused, and each still made its record.
    EXPECT_EQ(f.records(), before + 2);

    // a loop along a grid line
    f.pick({&f.g}, SelectionMode::Edge, {f.row(2, 3)});
    f.run(ComID::SelectLoop);
    // The loop runs both ways from the picked edge to the border of the grid, six edges for six
    // columns.
    EXPECT_EQ(s.edgeList.count, 6);

    // Select Special: faces with more than 4 sides of every visible shape,
    // beside the quads a mixed mesh whose only such face is its pentagon (its
    // quad with a hole counts its outer corners alone), no record
    ShapePtr mixed = makeMixedMesh();
    f.scene->objectManager->addShapes(arrayOf<Shape*>({mixed.get()}));
    f.pick({}, SelectionMode::Object, {});
    selectionOptions.selectSpecialType = 3;
    selectionOptions.selectSpecialCount = 4;
    before = f.records();
    f.run(ComID::SelectSpecialGeometry);
    // The command started in object mode with nothing selected and switched to face mode itself to
    // show what it found.
    EXPECT_EQ(s.mode, SelectionMode::Face);
    EXPECT_EQ(asSet(s.faceList), std::set<Face*>{mixed->faces[8]});
    EXPECT_EQ(f.records(), before);
    f.pick({}, SelectionMode::Object, {});
    // The scene does not own this shape, so it is taken out while the pointer still holds it.
    f.scene->objectManager->removeShapes(arrayOf<Shape*>({mixed.get()}), false);

    // faces of either of two materials on the selected shapes
    Material red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1);
    // The three materials go round by index, so each gets 12 of the 36 faces.
    for (int32_t i = 0; i < f.g.faces.count; ++i)
        f.g.faces[i]->material = i % 3 == 0 ? &red : i % 3 == 1 ? &green : &blue;
    f.pick({&f.g}, SelectionMode::Face, {});
    f.run(ComID::SelectAllWithSameMaterial);
    EXPECT_EQ(f.lastPopup(), "You must select at least one face to select all with same material");
    f.pick({&f.g}, SelectionMode::Face, {f.g.faces[0], f.g.faces[1]});
    f.run(ComID::SelectAllWithSameMaterial);
    // Faces 0 and 1 are red and green, so the result is the 12 red and the 12 green faces
    // together.
    EXPECT_EQ(s.faceList.count, 24);
    for (int32_t i = 0; i < s.faceList.count; ++i)
        EXPECT_NE(s.faceList[i]->material, &blue);

    // creased edges of every visible, unlocked shape from object mode with nothing selected
    f.g.edges[3]->flags |= ElementFlags::Crease;
    f.b.edges[5]->flags |= ElementFlags::Crease;
    f.c.edges[1]->flags |= ElementFlags::Crease;
    // The locked shape has a creased edge too, and that edge must be missing from the result.
    f.c.display |= DisplayFlags::Locked;
    f.pick({}, SelectionMode::Object, {});
    f.run(ComID::SelectAllCreasedEdges);
    EXPECT_EQ(s.mode, SelectionMode::Edge);
    EXPECT_EQ(asSet(s.edgeList), (std::set<Edge*>{f.g.edges[3], f.b.edges[5]}));
    f.c.display &= ~DisplayFlags::Locked;

    // no seams: nothing changes, nothing is shown
    f.pick({}, SelectionMode::Object, {});
    // Older popups are dropped, so that an empty last popup means this command showed none.
    f.window.popups.clear();
    f.run(ComID::SelectAllUVSeams);
    EXPECT_EQ(s.mode, SelectionMode::Object);
    EXPECT_EQ(s.edgeList.count, 0);
    EXPECT_EQ(f.lastPopup(), "");
}

TEST(SoftSelectionCommands, ToggleStepsAndRadiusFromSelection)
{
    PathScene f;
    SceneSelectionManager& s = f.selection();
    SceneApplicationManager& app = *f.scene->applicationManager;
    app.buildOptionTable();
    PrefItem* falloff = app.softSelectionItem("Falloff");
    PrefItem* radius = app.softSelectionItem("Radius");

    // off: the steps do nothing, not even a redraw
    falloff->setFloatValue(0.5f);
    radius->setFloatValue(1.0f);
    for (int comID : {ComID::SoftSelectionFalloffUp, ComID::SoftSelectionFalloffDown, ComID::SoftSelectionRadiusUp,
                      ComID::SoftSelectionRadiusDown}) {
        // The flag is lowered before each command, so a redraw can be laid to the step that asked
        // for it.
        s.needsRedrawFlag = false;
        f.run(comID);
        EXPECT_FALSE(s.needsRedrawFlag) << comID;
    }
    EXPECT_FLOAT_EQ(falloff->floatValue(), 0.5f);
    EXPECT_FLOAT_EQ(radius->floatValue(), 1.0f);

    f.run(ComID::SoftSelectionToggle);
    // The toggle changes the stored option and the selection manager's own state together.
    EXPECT_TRUE(*app.softSelectionFlag("Enabled"));
    EXPECT_TRUE(s.softSelectionOn);

    falloff->setFloatValue(0.02f);
    f.run(ComID::SoftSelectionFalloffDown);
    // One step is 0.05, and 0.02 - 0.05 gives -0.03. The falloff may go below zero, unlike the
    // radius further down.
    EXPECT_NEAR(falloff->floatValue(), -0.03f, 1e-6f) << "no lower limit";
    f.run(ComID::SoftSelectionFalloffUp);
    EXPECT_NEAR(falloff->floatValue(), 0.02f, 1e-6f);

    const float scale = f.scene->displayManager->viewScale();
    ASSERT_GT(scale, 0.0f);
    f.run(ComID::SoftSelectionRadiusUp);
    // The radius step grows with the view scale, so the expected value is worked out from it and
    // not written as a number.
    EXPECT_NEAR(radius->floatValue(), 1.0f + 0.05f * scale, 1e-5f);
    radius->setFloatValue(0.01f);
    f.run(ComID::SoftSelectionRadiusDown);
    // The step down is larger than the 0.01 that was left, and the radius stops at zero instead of
    // turning negative.
    EXPECT_EQ(radius->floatValue(), 0.0f);

    f.run(ComID::SoftSelectionToggle);
    EXPECT_FALSE(s.softSelectionOn);

    // Radius From Sel
    struct Row {
        const char* what;
        int mode;
        std::initializer_list<Geometry*> picked;
        Face* hoverFace;
        Vertex* hoverVertex;
        float radius;
    };
    // The radius is the distance between the centres of the two elements. Cells are one unit wide,
    // so (0, 0) and (3, 4) are 5 apart, from sides of 3 and 4.
    const Row rows[] = {
        {"hovered face, one selected", SelectionMode::Face, {f.cell(0, 0)}, f.cell(3, 4), nullptr, 5.0f},
        {"two faces", SelectionMode::Face, {f.cell(0, 0), f.cell(0, 2)}, nullptr, nullptr, 2.0f},
        {"two edges", SelectionMode::Edge, {f.row(0, 0), f.row(0, 3)}, nullptr, nullptr, 3.0f},
        {"one vertex, hovered", SelectionMode::Vertex, {f.point(0, 0)}, nullptr, f.point(0, 4), 4.0f},
        {"two vertices", SelectionMode::Vertex, {f.point(0, 0), f.point(6, 0)}, nullptr, nullptr, 6.0f},
        {"nothing", SelectionMode::Vertex, {}, nullptr, nullptr, 7.5f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A value that no distance in the table gives, so the last row can show that the command
        // left the radius alone.
        radius->setFloatValue(7.5f);
        f.pick({&f.g}, row.mode, row.picked);
        // These follow the pick because it clears the hovered elements.
        s.hoverFace = row.hoverFace;
        s.hoverVertex = row.hoverVertex;
        s.hoverShape = row.hoverFace || row.hoverVertex ? &f.g : nullptr;
        f.run(ComID::AssignSoftSelectionRadius);
        EXPECT_NEAR(radius->floatValue(), row.radius, 1e-5f);
    }
}

TEST(SelectionGroupCommands, GroupAffectedAndNext)
{
    PathScene f;
    SceneSelectionManager& s = f.selection();
    // A reference to the scene's own list, so its count follows the commands without being read
    // again.
    Array<SelectionGroup*>& groups = f.scene->objectManager->selectionGroups;
    f.g.flags |= ElementFlags::InUse; // as a pooled shape; groups skip shapes gone back to their pool

    f.run(ComID::GroupSelection);
    EXPECT_EQ(f.lastPopup(), "You must select vertices, edges, faces, or objects to group");
    // There are no groups yet either, but the missing selection is reported first. The lack of
    // groups comes up further down, once a face is picked.
    f.run(ComID::SelectAffectedGroups);
    EXPECT_EQ(f.lastPopup(), "You must select vertices, edges, faces, or objects to select affected groups");
    f.run(ComID::SelectNextGroup);
    EXPECT_EQ(f.lastPopup(), "There are no groups in the scene to select next group");
    f.pick({&f.g}, SelectionMode::Face, {f.cell(0, 0)});
    f.run(ComID::SelectAffectedGroups);
    EXPECT_EQ(f.lastPopup(), "There are no groups in the scene to select affected groups");

    // three faces make a "Face Group"; the selection stays; a second is equal
    f.pick({&f.g}, SelectionMode::Face, {f.cell(0, 0), f.cell(1, 0), f.cell(2, 0)});
    const int before = f.records();
    f.run(ComID::GroupSelection);
    ASSERT_EQ(groups.count, 1);
    EXPECT_EQ(std::string(groups[0]->name.text()), "Face Group");
    EXPECT_EQ(groups[0]->kind, SelectionGroup::FaceGroup);
    EXPECT_EQ(asSet(groups[0]->members), (std::set<Geometry*>{f.cell(0, 0), f.cell(1, 0), f.cell(2, 0)}));
    EXPECT_EQ(s.faceList.count, 3);
    EXPECT_EQ(f.records(), before) << "no record";
    // Grouping the same faces again makes a second group with equal members and does not reuse the
    // first.
    f.run(ComID::GroupSelection);
    ASSERT_EQ(groups.count, 2);
    EXPECT_EQ(asSet(groups[1]->members), asSet(groups[0]->members));

    // next group: G1 -> G2 -> G3 -> G1, skipping a group whose members are all hidden
    f.pick({&f.g}, SelectionMode::Face, {f.cell(0, 3)});
    f.run(ComID::GroupSelection); // G1 (index 2)
    f.pick({&f.g}, SelectionMode::Face, {f.cell(1, 3)});
    f.run(ComID::GroupSelection); // hidden below
    f.pick({&f.g}, SelectionMode::Face, {f.cell(2, 3)});
    f.run(ComID::GroupSelection); // G2
    f.pick({&f.g}, SelectionMode::Face, {f.cell(3, 3), f.cell(4, 3)});
    f.run(ComID::GroupSelection); // G3
    // The face is hidden after its group was made, so the group still lists it but has no visible
    // member.
    f.cell(1, 3)->flags |= ElementFlags::Hidden;
    // only the last four groups stay
    delete groups[0];
    delete groups[1];
    // The six groups shrink to four: entries 2 to 5 move down to 0 to 3, in rising order so that
    // none is overwritten before it is copied. The two deleted ones are gone from the list once
    // the count drops.
    for (int32_t i = 2; i < groups.count; ++i)
        groups[i - 2] = groups[i];
    groups.count -= 2;
    // The selection matches G1, and the walk goes on from there.
    f.pick({&f.g}, SelectionMode::Face, {f.cell(0, 3)});
    f.run(ComID::SelectNextGroup);
    EXPECT_EQ(asSet(s.faceList), (std::set<Face*>{f.cell(2, 3)})) << "the hidden group is skipped";
    f.run(ComID::SelectNextGroup);
    EXPECT_EQ(asSet(s.faceList), (std::set<Face*>{f.cell(3, 3), f.cell(4, 3)}));
    f.run(ComID::SelectNextGroup);
    EXPECT_EQ(asSet(s.faceList), (std::set<Face*>{f.cell(0, 3)})) << "wraps to G1";
    f.pick({&f.g}, SelectionMode::Edge, {f.row(0, 0)});
    const int edgeRecords = f.records();
    f.run(ComID::SelectNextGroup);
    EXPECT_EQ(s.edgeList.count, 1) << "no group of the mode: nothing but the record";
    // A run that finds no group to select still costs one record, as the refused path commands do.
    EXPECT_EQ(f.records(), edgeRecords + 1);

    // affected groups in vertex mode ignore face groups sharing nothing of their kind
    f.pick({&f.g}, SelectionMode::Vertex, {f.point(0, 0), f.point(1, 0)});
    f.run(ComID::GroupSelection);
    EXPECT_EQ(groups[groups.count - 1]->kind, SelectionGroup::VertexGroup);
    // One of the two grouped vertices is selected, and the command completes the group by adding
    // the other.
    f.pick({&f.g}, SelectionMode::Vertex, {f.point(0, 0)});
    f.run(ComID::SelectAffectedGroups);
    EXPECT_EQ(asSet(s.vertexList), (std::set<Vertex*>{f.point(0, 0), f.point(1, 0)}));
}

} // namespace
