// The UV commands in the real window: seams marked from the menu bar, a
// conformal layout recreated from the Recreate UVs submenu, a nudge from the
// "Nudge UVs Options" buttons and from the Nudge UVs submenu, Edit ▸ Undo;
// Live UV Unwrapping while the Move manipulator drags a pinned UV vertex; and
// Arrange UVs In Bounds and Move and Sew in the UV 2D view.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <QApplication>
#include <QPushButton>

#include "InterfaceQt/QTZ_CustomMenu.h"
#include "core/ElementFlags.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/MeshQueries.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandNames.h"
#include "scene/options/InputBindings.h"
#include "scene/options/PrefGroup.h"
#include "scene/options/OptionVariables.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "shapes/TextureProxy.h"
#include "shapes/TransformSet.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/qt/MenuClicks.h"
#include "tests/support/qt/ProgramWindow.h"

using zarn::test::arrayOf;
using zarn::test::chooseMenuRow;
using zarn::test::DataFolderSandbox;
using zarn::test::ModalScript;
using zarn::test::ProgramWindow;

namespace {

// The shown button of that name (dialogs of earlier windows may linger).
QPushButton* buttonNamed(const char* name)
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* button = qobject_cast<QPushButton*>(widget);
            button && button->objectName() == name && button->isVisible())
            return button;
    return nullptr;
}

std::vector<float> texCoords(const Shape& shape)
{
    std::vector<float> out;
    for (int32_t f = 0; f < shape.faces.count; ++f)
        for (int32_t c = 0; c < shape.faces[f]->corners.count; ++c) {
            const FaceCorner& corner = shape.faces[f]->corners[c];
            out.insert(out.end(), {corner.u, corner.v, corner.w});
        }
    return out;
}

std::vector<bool> seams(const Shape& shape)
{
    std::vector<bool> out;
    for (int32_t i = 0; i < shape.edges.count; ++i)
        out.push_back((shape.edges[i]->flags & ElementFlags::Seam) != 0);
    return out;
}

// The two lists agree within float rounding: coinciding sides of an edge
// may differ in the last bit, and a join keeps either.
void expectNear(const std::vector<float>& got, const std::vector<float>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-5f) << "at " << i;
}

// The edge two faces share.
Edge* sharedEdge(const Face* a, const Face* b)
{
    for (int32_t c = 0; c < a->corners.count; ++c) {
        Edge* e = a->corners[c].edge;
        if (e->faces.indexOf(const_cast<Face*>(b)) >= 0)
            return e;
    }
    return nullptr;
}

// The texture coordinates each corner of the face shows, in corner order.
std::vector<float> faceCoords(const Face* face)
{
    std::vector<float> out;
    for (int32_t c = 0; c < face->corners.count; ++c)
        out.insert(out.end(), {face->corners[c].u, face->corners[c].v});
    return out;
}

} // namespace

TEST(UVCommandsWindow, SeamLoopLSCMNudgeAndUndoFromTheMenus)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    Scene& scene = *program.scene();
    QTZ_CustomMenuBar* bar = program.window->menuBar;
    auto run = [&](const char* name) {
        program.window->zarnWindow->executeCommand(comIDFromName(name), "", CommandPhase::Menu, 0, 0);
        QCoreApplication::processEvents();
    };
    run("Cylinder");
    SceneObjectManager& objects = *scene.objectManager;
    SceneSelectionManager& selection = *scene.selectionManager;
    UndoStack& stack = scene.commandManager->modelUndoStack;
    ASSERT_EQ(objects.modelShapes.count, 1);
    Shape* cylinder = objects.modelShapes[0];
    for (int32_t i = 0; i < cylinder->edges.count; ++i)
        cylinder->edges[i]->flags &= uint16_t(~ElementFlags::Seam);
    const std::vector<bool> seamsAtStart = seams(*cylinder);
    const std::vector<float> coordsAtStart = texCoords(*cylinder);

    // closed and seamless: the conformal layout is refused
    const int32_t steps = stack.undoList.count;
    chooseMenuRow(bar, comIDFromName("Recreate UVs Using LSCM Unwrapping"));
    EXPECT_EQ(stack.undoList.count, steps);

    // the rim of the largest face (a cap) becomes a seam loop
    Face* cap = cylinder->faces[0];
    for (int32_t i = 1; i < cylinder->faces.count; ++i)
        if (cylinder->faces[i]->corners.count > cap->corners.count)
            cap = cylinder->faces[i];
    Array<Geometry*> loop;
    for (int32_t k = 0; k < cap->corners.count; ++k)
        loop.append(cap->corners[k].edge);
    selection.setSelectionMode(SelectionMode::Edge);
    selection.setSelection(loop);
    chooseMenuRow(bar, comIDFromName("Mark UV Seams"));
    for (int32_t k = 0; k < cap->corners.count; ++k)
        EXPECT_TRUE(cap->corners[k].edge->flags & ElementFlags::Seam);
    EXPECT_EQ(stack.undoList.count, steps + 1);

    selection.setSelectionMode(SelectionMode::Object);
    selection.setSelection(arrayOf<Geometry*>({cylinder}));
    chooseMenuRow(bar, comIDFromName("Recreate UVs Using LSCM Unwrapping"));
    QCoreApplication::processEvents();
    EXPECT_EQ(stack.undoList.count, steps + 2);
    ASSERT_EQ(objects.uvShapes.count, 1);
    auto* proxy = static_cast<TextureProxy*>(objects.uvShapes[0]);
    EXPECT_EQ(proxy->sourceShape, cylinder);
    // cut along the loop: the rim's vertices stand twice in the layout
    EXPECT_GE(proxy->vertices.count, cylinder->vertices.count + cap->corners.count);
    const std::vector<float> unwrapped = texCoords(*cylinder);
    EXPECT_NE(unwrapped, coordsAtStart);
    for (size_t i = 0; i < unwrapped.size(); ++i)
        if (i % 3 != 2) {
            EXPECT_GE(unwrapped[i], -1e-4f);
            EXPECT_LE(unwrapped[i], 1.0f + 1e-4f);
        }

    // nudge one vertex with the option group's button, then back from the menu
    Vertex* moved = cylinder->vertices[0];
    selection.setSelectionMode(SelectionMode::Vertex);
    selection.setSelection(arrayOf<Geometry*>({moved}));
    run("Nudge UVs Options");
    QPushButton* uPlus = buttonNamed("Nudge U+");
    ASSERT_TRUE(uPlus);
    QTest::mouseClick(uPlus, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(stack.undoList.count, steps + 3);
    const std::vector<float> nudged = texCoords(*cylinder);
    int movedCorners = 0;
    for (size_t i = 0; i < nudged.size(); i += 3)
        if (nudged[i] != unwrapped[i]) {
            ++movedCorners;
            EXPECT_NEAR(nudged[i] - unwrapped[i], uvOptions.nudgeU, 1e-4f);
            EXPECT_EQ(nudged[i + 1], unwrapped[i + 1]);
        }
    EXPECT_GT(movedCorners, 0);
    chooseMenuRow(bar, comIDFromName("Nudge UVs U -"));
    EXPECT_EQ(stack.undoList.count, steps + 4);
    const std::vector<float> back = texCoords(*cylinder);
    for (size_t i = 0; i < back.size(); ++i)
        EXPECT_NEAR(back[i], unwrapped[i], 1e-4f);

    // Edit ▸ Undo four times: the layout, then the seams come back exactly
    for (int i = 0; i < 2; ++i)
        chooseMenuRow(bar, comIDFromName("Undo"));
    EXPECT_EQ(texCoords(*cylinder), unwrapped);
    chooseMenuRow(bar, comIDFromName("Undo"));
    EXPECT_EQ(texCoords(*cylinder), coordsAtStart);
    chooseMenuRow(bar, comIDFromName("Undo"));
    EXPECT_EQ(seams(*cylinder), seamsAtStart);
    EXPECT_EQ(stack.undoList.count, steps);
}

TEST(UVCommandsWindow, LiveUnwrappingReSolvesTheIslandWhileDragging)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    program.window->resize(1000, 800);
    QCoreApplication::processEvents();
    Scene& scene = *program.scene();
    QTZ_CustomMenuBar* bar = program.window->menuBar;
    auto run = [&](const char* name) {
        program.window->zarnWindow->executeCommand(comIDFromName(name), "", CommandPhase::Menu, 0, 0);
        QCoreApplication::processEvents();
    };
    run("Grid");
    run("UV 2D View");
    SceneObjectManager& objects = *scene.objectManager;
    ASSERT_EQ(objects.space, 1);
    ASSERT_EQ(objects.uvShapes.count, 1);
    const bool live = liveUVUnwrapping;

    // drags a pinned corner 40 pixels along U; returns how many other proxy
    // vertices moved
    auto dragPinned = [&]() {
        auto* proxy = static_cast<TextureProxy*>(objects.uvShapes[0]);
        Vertex* corner = proxy->vertices[0];
        std::vector<Point3D> before;
        for (int32_t i = 0; i < proxy->vertices.count; ++i)
            before.push_back(*proxy->vertices[i]);
        scene.selectionManager->setSelectionMode(SelectionMode::Vertex);
        scene.selectionManager->setSelection(arrayOf<Geometry*>({corner}));
        chooseMenuRow(bar, comIDFromName("Pin UV Vertices"));
        EXPECT_TRUE(corner->flags & ElementFlags::Pinned);
        run("Move Manipulator Tool");
        program.viewImage();
        SceneToolManager& tools = *scene.toolManager;
        Viewport* viewport = scene.displayManager->currentLayout->activeViewport;
        const Point3D pivot = *tools.transformSet->pivot;
        const int x = int(std::lround(viewport->project(pivot).x + 0.85f * toolOptions.manipulatorSize));
        const int y = scene.displayManager->viewHeight - int(std::lround(viewport->project(pivot).y));
        program.view()->doneCurrent();
        program.mouseEvent(QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton);
        program.view()->doneCurrent();
        program.drag(x, y, x + 40, y, {Qt::LeftButton});
        proxy = static_cast<TextureProxy*>(objects.uvShapes[0]);
        int others = 0;
        for (int32_t i = 1; i < proxy->vertices.count && size_t(i) < before.size(); ++i)
            others += proxy->vertices[i]->x != before[size_t(i)].x || proxy->vertices[i]->y != before[size_t(i)].y;
        EXPECT_NE(proxy->vertices[0]->x, before[0].x);
        run("Undo");
        run("No Manipulator Tool");
        return others;
    };

    if (liveUVUnwrapping)
        chooseMenuRow(bar, comIDFromName("Live UV Unwrapping Toggle"));
    EXPECT_FALSE(liveUVUnwrapping);
    EXPECT_EQ(dragPinned(), 0);
    chooseMenuRow(bar, comIDFromName("Live UV Unwrapping Toggle"));
    EXPECT_TRUE(liveUVUnwrapping);
    EXPECT_GT(dragPinned(), 0);
    liveUVUnwrapping = live;
}

TEST(UVCommandsWindow, ArrangeAndSewInTheUVViewThenUndo)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    Scene& scene = *program.scene();
    QTZ_CustomMenuBar* bar = program.window->menuBar;
    auto run = [&](const char* name) {
        program.window->zarnWindow->executeCommand(comIDFromName(name), "", CommandPhase::Menu, 0, 0);
        QCoreApplication::processEvents();
    };
    run("Cube");
    chooseMenuRow(bar, comIDFromName("Recreate UVs Per Face"));
    run("UV 2D View");
    SceneObjectManager& objects = *scene.objectManager;
    SceneSelectionManager& selection = *scene.selectionManager;
    UndoStack& stack = scene.commandManager->modelUndoStack;
    ASSERT_EQ(objects.space, 1);
    ASSERT_EQ(objects.uvShapes.count, 1);
    Shape* cube = objects.modelShapes[0];
    auto* proxy = static_cast<TextureProxy*>(objects.uvShapes[0]);
    auto islands = [&proxy]() {
        Array<Array<Face*>> found;
        groupFacesIntoIslands(proxy->faces, found);
        return found.count;
    };
    ASSERT_EQ(islands(), 6);
    const std::vector<float> start = texCoords(*cube);
    const std::vector<bool> seamsAtStart = seams(*cube);
    const int32_t steps = stack.undoList.count;

    // two pieces far off the square, then packed back into it
    for (int32_t f = 0; f < 2; ++f)
        for (int32_t c = 0; c < proxy->faces[f]->corners.count; ++c)
            proxy->faces[f]->corners[c].vertex->x += 3.0f;
    proxy->writeTexCoords();
    const std::vector<float> moved = texCoords(*cube);
    selection.setSelectionMode(SelectionMode::Face);
    selection.setSelection(arrayOf<Geometry*>({proxy->faces[0], proxy->faces[1]}));
    chooseMenuRow(bar, comIDFromName("Arrange UVs In Bounds"));
    EXPECT_EQ(stack.undoList.count, steps + 1);
    proxy = static_cast<TextureProxy*>(objects.uvShapes[0]);
    for (int32_t i = 0; i < proxy->vertices.count; ++i) {
        EXPECT_GE(proxy->vertices[i]->x, -1e-5f);
        EXPECT_LE(proxy->vertices[i]->x, 1.0f + 1e-5f);
    }
    const std::vector<float> arranged = texCoords(*cube);

    // an edge on a piece's border whose model edge joins two faces
    Edge* border = proxy->faces[0]->corners[0].edge;
    selection.setSelectionMode(SelectionMode::Edge);
    selection.setSelection(arrayOf<Geometry*>({border}));
    chooseMenuRow(bar, comIDFromName("Move and Sew"));
    EXPECT_EQ(stack.undoList.count, steps + 2);
    proxy = static_cast<TextureProxy*>(objects.uvShapes[0]);
    EXPECT_EQ(islands(), 5);
    program.viewImage();

    chooseMenuRow(bar, comIDFromName("Undo"));
    EXPECT_EQ(texCoords(*cube), arranged);
    EXPECT_EQ(seams(*cube), seamsAtStart);
    chooseMenuRow(bar, comIDFromName("Undo"));
    EXPECT_EQ(texCoords(*cube), moved);
    EXPECT_NE(moved, start);
    EXPECT_EQ(stack.undoList.count, steps);
}

// Move and Sew in the UV 2D view on a 2 x 2 grid laid out a piece per face,
// the edge picked with the mouse each time: on a seam between two islands
// the second island is moved and turned onto the edge and the two join;
// another edge between the same two islands, now one, only loses its seam;
// so does a seam marked inside one island, and nothing moves; an edge that
// the layout does not split changes nothing. Each is one step; Undo takes a
// join back.
TEST(UVCommandsWindow, MoveAndSewJoinsOrClearsSeamsOrLeavesTheLayout)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    zarn::test::ProgramInView w;
    ASSERT_TRUE(w.program.exposed);
    InputBindings& b = *w.program.application()->inputBindings;
    b.mouseCommand[0] = ComID::SelectVisibleNew; // on the left button
    QTZ_CustomMenuBar* bar = w.program.window->menuBar;
    PrefGroup* gridOptions = w.program.application()->prefGroup(ComID::GridOptions);
    gridOptions->findItem("Width Sections")->setIntValue(2);
    gridOptions->findItem("Depth Sections")->setIntValue(2);
    gridOptions->findItem("Width")->setFloatValue(2.0f);
    gridOptions->findItem("Depth")->setFloatValue(2.0f);
    w.run("Grid");
    chooseMenuRow(bar, comIDFromName("Recreate UVs Per Face"));
    w.run("UV 2D View");
    SceneObjectManager& objects = *w.scene.objectManager;
    ASSERT_EQ(objects.space, 1);
    ASSERT_EQ(objects.uvShapes.count, 1);
    Shape* grid = objects.modelShapes[0];
    ASSERT_EQ(grid->faces.count, 4);
    auto cell = [&](float x, float z) -> Face* {
        for (int32_t i = 0; i < grid->faces.count; ++i)
            if (length(grid->faces[i]->centroid() - Point3D(x, 0.0f, z)) < 0.01f)
                return grid->faces[i];
        return nullptr;
    };
    Face* a1 = cell(-0.5f, -0.5f);
    Face* a2 = cell(-0.5f, 0.5f);
    Face* b1 = cell(0.5f, -0.5f);
    Face* b2 = cell(0.5f, 0.5f);
    ASSERT_TRUE(a1 && a2 && b1 && b2);
    auto proxy = [&] { return static_cast<TextureProxy*>(objects.uvShapes[0]); };
    auto islands = [&] {
        Array<Array<Face*>> found;
        groupFacesIntoIslands(proxy()->faces, found);
        return found.count;
    };
    auto seam = [](const Edge* e) { return (e->flags & ElementFlags::Seam) != 0; };
    // the proxy edge that shows the model edge on the side of the model face
    auto shown = [&](Face* side, Edge* modelEdge) -> Edge* {
        TextureProxy* p = proxy();
        for (int32_t i = 0; i < p->faces.count; ++i) {
            if (p->linkedSourceFace(p->faces[i]) != side)
                continue;
            for (int32_t c = 0; c < side->corners.count; ++c)
                if (side->corners[c].edge == modelEdge)
                    return p->faces[i]->corners[c].edge;
        }
        return nullptr;
    };
    // the proxy edge picked in edge mode by a click at its middle (or the
    // other side's where the two coincide), then Move and Sew from the menu
    auto sew = [&](Face* side, Edge* modelEdge) {
        w.selection.setSelectionMode(SelectionMode::Edge);
        w.selection.clearSelection();
        w.program.viewImage();
        Edge* pe = shown(side, modelEdge);
        ASSERT_NE(pe, nullptr);
        w.program.view()->makeCurrent();
        const QPoint at = w.at((Point3D(*pe->start) + Point3D(*pe->end)) * 0.5f);
        w.click(at);
        ASSERT_EQ(w.selection.edgeList.count, 1);
        // where the two sides coincide either may be picked: both show the edge
        Face* other = modelEdge->faces[0] == side ? modelEdge->faces[1] : modelEdge->faces[0];
        Edge* picked = w.selection.edgeList[0];
        ASSERT_TRUE(picked == pe || (picked == shown(other, modelEdge) &&
                                     length(*picked->start - *pe->end) + length(*picked->end - *pe->start) < 1e-6f))
            << "the edge under the pointer";
        chooseMenuRow(bar, comIDFromName("Move and Sew"));
    };
    UndoStack& stack = w.stack;
    ASSERT_EQ(islands(), 4);

    // a seam between two islands: a2's island comes onto a1's edge
    Edge* a1a2 = sharedEdge(a1, a2);
    ASSERT_TRUE(seam(a1a2));
    const std::vector<float> a1Before = faceCoords(a1);
    const std::vector<float> perFace = texCoords(*grid);
    const std::vector<bool> seamsPerFace = seams(*grid);
    int32_t steps = stack.undoList.count;
    sew(a1, a1a2);
    EXPECT_EQ(stack.undoList.count, steps + 1);
    EXPECT_EQ(islands(), 3);
    EXPECT_FALSE(seam(a1a2));
    EXPECT_EQ(faceCoords(a1), a1Before) << "the island of the picked edge stays";
    for (const Vertex* end : {a1a2->start, a1a2->end}) {
        float uv[2][2] = {};
        for (int k = 0; k < 2; ++k)
            for (int32_t c = 0; c < a1a2->faces[k]->corners.count; ++c)
                if (a1a2->faces[k]->corners[c].vertex == end) {
                    uv[k][0] = a1a2->faces[k]->corners[c].u;
                    uv[k][1] = a1a2->faces[k]->corners[c].v;
                }
        EXPECT_NEAR(uv[0][0], uv[1][0], 1e-5f);
        EXPECT_NEAR(uv[0][1], uv[1][1], 1e-5f);
    }
    const std::vector<float> joined = texCoords(*grid);
    chooseMenuRow(bar, comIDFromName("Undo"));
    EXPECT_EQ(texCoords(*grid), perFace);
    EXPECT_EQ(seams(*grid), seamsPerFace);
    EXPECT_EQ(islands(), 4);
    chooseMenuRow(bar, comIDFromName("Redo"));
    EXPECT_EQ(texCoords(*grid), joined);

    // b2 onto a2's edge, picked where a2 has just been moved; b1 then holds
    // two edges with that island: sewn along a1|b1, b1|b2 lies between the
    // same two islands, now one, and only loses its seam
    sew(a2, sharedEdge(a2, b2));
    ASSERT_EQ(islands(), 2);
    sew(a1, sharedEdge(a1, b1));
    ASSERT_EQ(islands(), 1);
    Edge* b1b2 = sharedEdge(b1, b2);
    ASSERT_TRUE(seam(b1b2));
    std::vector<float> layout = texCoords(*grid);
    steps = stack.undoList.count;
    sew(b2, b1b2);
    EXPECT_EQ(stack.undoList.count, steps + 1);
    EXPECT_FALSE(seam(b1b2));
    expectNear(texCoords(*grid), layout);
    EXPECT_EQ(islands(), 1);

    // a seam marked inside the island: cleared, nothing moves
    w.selection.setSelectionMode(SelectionMode::Edge);
    w.selection.setSelection(arrayOf<Geometry*>({shown(a1, a1a2)}));
    chooseMenuRow(bar, comIDFromName("Mark UV Seams Toggle"));
    ASSERT_TRUE(seam(a1a2));
    ASSERT_EQ(islands(), 1);
    sew(a1, a1a2);
    EXPECT_FALSE(seam(a1a2));
    expectNear(texCoords(*grid), layout);
    EXPECT_EQ(islands(), 1);

    // an edge the layout does not split: nothing changes
    const std::vector<bool> seamsNow = seams(*grid);
    steps = stack.undoList.count;
    sew(b1, sharedEdge(a1, b1));
    EXPECT_EQ(stack.undoList.count, steps + 1);
    expectNear(texCoords(*grid), layout);
    EXPECT_EQ(seams(*grid), seamsNow);
}
