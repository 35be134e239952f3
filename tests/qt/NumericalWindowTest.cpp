// "Numerical Editor" in the real window: opened from its command, docked,
// driven by typing key by key, by dragging and by the wheel on its fields,
// checked on the scene's geometry, the transform set and the undo stack.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QWheelEvent>

#include "InterfaceQt/QTZ_NumericalWindow.h"
#include "InterfaceQt/QTZ_Widgets.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/commands/CommandNames.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "shapes/Shape.h"
#include "shapes/TransformSet.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/qt/MenuClicks.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::arrayOf;
using zarn::test::DataFolderSandbox;
using zarn::test::expectPoint;
using zarn::test::ModalScript;
using zarn::test::ProgramWindow;

// field indices in the window's list
enum { PosX = 0, PosY = 1, RotX = 3, ScaleX = 6, ScaleAll = 9, SizeX = 10, Dist = 13, Angle = 14 };

// selection modes
enum { VertexMode = 32, EdgeMode = 33, FaceMode = 34, ObjectMode = 35 };

// Undo is chosen from the menu as a user would, not called on the undo stack, so these tests cover
// that route as well. The view image is requested before the caller checks anything.
void undoFromEditMenu(ProgramWindow& program)
{
    zarn::test::chooseMenuRow(program.window->menuBar, comIDFromName("Undo"));
    program.viewImage();
}

// Returns null if the command brought up no editor, so callers assert on it. The main window is
// activated because a field can take the keyboard focus only in an active window.
QTZ_NumericalWindow* openEditor(ProgramWindow& program)
{
    program.fromMenu("Numerical Editor");
    auto* editor = program.window->findChild<QTZ_NumericalWindow*>();
    if (editor) {
        QApplication::setActiveWindow(program.window.get());
        QCoreApplication::processEvents();
    }
    return editor;
}

// Selects the whole text as the user does, then types it key by key.
void typeInto(QTZ_NumberField* field, const char* text)
{
    // Activation has to come before setFocus. With all the text selected, the first key replaces
    // the old value and does not extend it. The edit is left open, so a caller can look at
    // intermediate states or type again before calling finish.
    QApplication::setActiveWindow(field->window());
    field->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QString::fromLatin1(text));
}

// Return ends the edit sequence: whatever was typed since the last end counts as one undo step.
// The tests compare the undo count after this call.
void finish(QTZ_NumberField* field)
{
    QTest::keyClick(field, Qt::Key_Return);
    QCoreApplication::processEvents();
}

// Button is the one that changed and held is the state after the event, so a move passes no button
// with the left one held, and a release passes the left one with none held. sendEvent delivers the
// event before it returns.
void mouseOn(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

// The mean of the vertices, not the middle of the bounds. It divides by the vertex count, so the
// shape must have at least one.
Point3D centreOf(const Shape* shape)
{
    Point3D sum;
    for (int32_t i = 0; i < shape->vertices.count; ++i)
        sum = sum + *shape->vertices[i];
    return sum * (1.0f / float(shape->vertices.count));
}

// Copies the points, so the result keeps the old positions while the shape is edited.
std::vector<Point3D> positions(const Shape* shape)
{
    std::vector<Point3D> out;
    for (int32_t i = 0; i < shape->vertices.count; ++i)
        out.push_back(*shape->vertices[i]);
    return out;
}

// The count is asserted first, which keeps the indexing below in range. The trace names the vertex
// that differs.
void expectPositions(const Shape* shape, const std::vector<Point3D>& expected)
{
    ASSERT_EQ(shape->vertices.count, int32_t(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        expectPoint(*shape->vertices[int32_t(i)], expected[i], 1e-4f);
    }
}

float extentAlongX(const Shape* shape)
{
    // The limits start beyond any coordinate in these tests, so the first vertex replaces both.
    float lo = 1e30f, hi = -1e30f;
    for (int32_t i = 0; i < shape->vertices.count; ++i) {
        lo = std::min(lo, shape->vertices[i]->x);
        hi = std::max(hi, shape->vertices[i]->x);
    }
    return hi - lo;
}

// Shapes of the test's own, taken out of the scene before they are freed.
struct OwnShapes {
    Scene* scene;
    std::vector<std::unique_ptr<Shape>> shapes;
    explicit OwnShapes(Scene* s) : scene(s) {}
    Shape* add(const std::vector<Point3D>& corners, const std::vector<std::vector<int>>& faces)
    {
        // The list owns the shape and the scene gets a plain pointer. Growing the list moves the
        // owning pointers but not the shapes, so those returned earlier stay valid.
        shapes.emplace_back(new Shape());
        Shape* shape = shapes.back().get();
        for (const Point3D& c : corners)
            shape->addVertex(c.x, c.y, c.z);
        for (const auto& f : faces) {
            Array<int> indices;
            for (int i : f)
                indices.append(i);
            // The order of a face's corners sets the side its normal points to, which the distance
            // test on two faces depends on.
            shape->addFace(indices)->computeNormal();
        }
        scene->objectManager->addShapes(arrayOf<Shape*>({shape}));
        return shape;
    }
    ~OwnShapes()
    {
        // Runs before the list frees its shapes, so the scene is not left pointing at freed
        // memory. An OwnShapes must be declared after the fixture, so that it is destroyed while
        // the scene still exists.
        for (auto& shape : shapes)
            scene->objectManager->removeShapes(arrayOf<Shape*>({shape.get()}), false);
    }
};

// Members are built from top to bottom: the data folder and the dialog script have to be in place
// before the program starts, and the scene, undo stack and transform set are then taken from it.
// The editor stays null, as each test opens its own.
struct EditorFixture {
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    Scene* scene = program.scene();
    UndoStack& undo = scene->commandManager->modelUndoStack;
    TransformSet& set = *scene->toolManager->transformSet;
    QTZ_NumericalWindow* editor = nullptr;

    // Every shape selected, then the component mode.
    void editShapes(int mode)
    {
        // Everything is selected in object mode first, so that the component mode entered last
        // applies to all shapes, including those a test has added itself.
        program.fromMenu(ObjectMode);
        program.fromMenu("Select All");
        program.fromMenu(mode);
    }

    void selectVertices(Shape* shape, std::initializer_list<int> indices)
    {
        editShapes(VertexMode);
        SceneSelectionManager& selection = *scene->selectionManager;
        // The old selection is cleared before the new flags are set, and selectionChanged comes
        // last, since flags written by hand are not announced otherwise.
        selection.clearSelection();
        for (int i : indices)
            shape->vertices[i]->flags |= ElementFlags::Selected;
        selection.selectionChanged(true);
        program.viewImage();
    }
};

// Follows one coordinate through all the ways to change it. Undo counts are taken before each
// stage, and most stages are undone, so that expected positions can be given relative to the
// start.
TEST(NumericalWindow, PositionTypedDraggedAndWheeledInWorldAndManipulatorAxes)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    EditorFixture f;
    f.program.fromMenu("Cube");
    ASSERT_EQ(f.scene->objectManager->modelShapes.count, 1);
    Shape* box = f.scene->objectManager->modelShapes[0];
    QTZ_NumericalWindow* editor = openEditor(f.program);
    ASSERT_TRUE(editor && editor->isOpenFlag && editor->built);
    ASSERT_EQ(editor->fields.count, 15);
    ASSERT_TRUE(f.set.pivot);
    const std::vector<Point3D> start = positions(box);
    const Point3D pivot0 = *f.set.pivot;
    const Point3D centre0 = centreOf(box);
    EXPECT_FLOAT_EQ(editor->positionX, pivot0.x);
    EXPECT_FLOAT_EQ(editor->positionY, pivot0.y);

    // World: typed 2 moves pivot and cube to x = 2; one Undo restores
    const int32_t steps = f.undo.undoList.count;
    typeInto(editor->fields[PosX], "2");
    finish(editor->fields[PosX]);
    EXPECT_EQ(f.undo.undoList.count, steps + 1);
    EXPECT_NEAR(f.set.pivot->x, 2.0f, 1e-5f);
    // The cube moves by what the pivot moved, 2 - pivot0.x, and not to x = 2 itself. With a pivot
    // at 0.5 that is a shift of 1.5.
    EXPECT_NEAR(centreOf(box).x, centre0.x + 2.0f - pivot0.x, 1e-5f);
    undoFromEditMenu(f.program);
    expectPositions(box, start);

    // Manipulator: the fields show 0; 1 moves one unit along the frame's X
    QTest::keyClick(editor->coordinatesBox, Qt::Key_Down);
    ASSERT_EQ(editor->coordinateMode, 1);
    EXPECT_EQ(editor->positionX, 0.0f);
    EXPECT_EQ(editor->fields[PosX]->text().toDouble(), 0.0);
    // Normalised so that the expected shift is one unit long whatever the length of the stored
    // axis.
    const Point3D axisX = normalized(*f.set.axisX);
    typeInto(editor->fields[PosX], "1");
    finish(editor->fields[PosX]);
    expectPoint(*box->vertices[0], start[0] + axisX, 1e-4f);
    undoFromEditMenu(f.program);
    expectPositions(box, start);

    // World again: a drag 9 pixels right is 2 steps of 0.02, one undo step
    QTest::keyClick(editor->coordinatesBox, Qt::Key_Up);
    ASSERT_EQ(editor->coordinateMode, 0);
    QTZ_NumberField* field = editor->fields[PosX];
    const int32_t beforeDrag = f.undo.undoList.count;
    const QPoint from(10, 9);
    mouseOn(field, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int dx : {3, 6, 9})
        mouseOn(field, QEvent::MouseMove, from + QPoint(dx, 0), Qt::NoButton, Qt::LeftButton);
    mouseOn(field, QEvent::MouseButtonRelease, from + QPoint(9, 0), Qt::LeftButton, Qt::NoButton);
    // The drag sent three separate moves. Ending the sequence here must leave a single undo step
    // for all of them.
    finish(field);
    EXPECT_EQ(f.undo.undoList.count, beforeDrag + 1);
    EXPECT_NEAR(box->vertices[0]->x, start[0].x + 0.04f, 1e-5f);
    EXPECT_NEAR(f.set.pivot->x, pivot0.x + 0.04f, 1e-5f);

    // one wheel step: 0.02 more, its own undo step
    QWheelEvent wheel(QPointF(10, 9), field->mapToGlobal(QPoint(10, 9)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // An angle delta of 120 is one notch of an ordinary wheel, which counts as one step of 0.02.
    QCoreApplication::sendEvent(field, &wheel);
    finish(field);
    EXPECT_EQ(f.undo.undoList.count, beforeDrag + 2);
    EXPECT_NEAR(box->vertices[0]->x, start[0].x + 0.06f, 1e-5f);
    // Takes back the wheel alone: the offset falls from 0.06 to 0.04, what the drag had left.
    undoFromEditMenu(f.program);
    EXPECT_NEAR(box->vertices[0]->x, start[0].x + 0.04f, 1e-5f);

    // Tab from field to field ends the sequence: two undo steps
    const int32_t beforeTab = f.undo.undoList.count;
    typeInto(editor->fields[PosX], "1");
    QTest::keyClick(editor->fields[PosX], Qt::Key_Tab);
    // Marks that the next change opens a new undo step, which is why the two fields add two steps
    // although Return is pressed just once.
    EXPECT_TRUE(editor->newEdit);
    typeInto(editor->fields[PosY], "1");
    finish(editor->fields[PosY]);
    EXPECT_EQ(f.undo.undoList.count, beforeTab + 2);
    EXPECT_NEAR(f.set.pivot->x, 1.0f, 1e-5f);
    EXPECT_NEAR(f.set.pivot->y, 1.0f, 1e-5f);
}

// Values are applied from the frame captured when the edit began, not from the last intermediate
// result. Each part undoes its steps, so the same start positions and step count serve the next
// one.
TEST(NumericalWindow, RotationScaleAndSizeFromTheCapturedFrame)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    EditorFixture f;
    f.program.fromMenu("Cube");
    Shape* box = f.scene->objectManager->modelShapes[0];
    QTZ_NumericalWindow* editor = openEditor(f.program);
    ASSERT_TRUE(editor);
    const std::vector<Point3D> start = positions(box);
    const Point3D pivot = *f.set.pivot;
    const float width = extentAlongX(box);
    ASSERT_GT(width, 0.0f);

    // rotation: the text stays while typing, 45 degrees about X through the
    // pivot, 0 after Return, a further edit is a second step
    const int32_t steps = f.undo.undoList.count;
    // Typing goes through 4 on its way to 45. The result must be a turn of 45 degrees, not 4 and
    // 45 added up to 49.
    typeInto(editor->fields[RotX], "45");
    EXPECT_EQ(editor->fields[RotX]->text(), QStringLiteral("45"));
    // The first 45 is typed before the loop, so that its text could be checked before Return. The
    // second turn adds to the first and leaves the cube at 90 degrees from the start.
    for (int turn = 1; turn <= 2; ++turn) {
        if (turn == 2)
            typeInto(editor->fields[RotX], "45");
        finish(editor->fields[RotX]);
        EXPECT_EQ(editor->fields[RotX]->text(), QStringLiteral("0"));
        EXPECT_EQ(f.undo.undoList.count, steps + turn);
        for (size_t i = 0; i < start.size(); ++i) {
            Point3D p = start[i] - pivot;
            // The expected point is worked out separately: the offset from the pivot is turned
            // about X and the pivot added back.
            p.rotate(1, 0, 0, 45.0f * float(turn));
            expectPoint(*box->vertices[int32_t(i)], pivot + p, 1e-4f);
        }
    }
    undoFromEditMenu(f.program);
    undoFromEditMenu(f.program);
    expectPositions(box, start);

    // scale: 2 replaced by 3 leaves x 3, not 6; the size fields follow
    typeInto(editor->fields[ScaleX], "2");
    typeInto(editor->fields[ScaleX], "3");
    // Checked before Return, so the size must follow while the scale is still being typed. For a
    // cube 2 wide the field would show 6, not 12.
    EXPECT_NEAR(editor->sizeX, 3.0f * width, 1e-4f);
    EXPECT_NEAR(editor->fields[SizeX]->text().toDouble(), 3.0 * width, 1e-3);
    finish(editor->fields[ScaleX]);
    EXPECT_NEAR(extentAlongX(box), 3.0f * width, 1e-4f);
    // Both typings belong to one sequence, hence one step. The count is compared with the original
    // because the two rotation steps have been undone.
    EXPECT_EQ(f.undo.undoList.count, steps + 1);
    undoFromEditMenu(f.program);
    expectPositions(box, start);

    // "All" scales uniformly about the pivot
    typeInto(editor->fields[ScaleAll], "2");
    finish(editor->fields[ScaleAll]);
    for (size_t i = 0; i < start.size(); ++i)
        expectPoint(*box->vertices[int32_t(i)], pivot + 2.0f * (start[i] - pivot), 1e-4f);
    undoFromEditMenu(f.program);

    // size typed sets the extent
    typeInto(editor->fields[SizeX], "5");
    finish(editor->fields[SizeX]);
    // The size is the wanted extent, not a factor: a cube 2 wide would be scaled by 2.5 to reach
    // 5.
    EXPECT_NEAR(extentAlongX(box), 5.0f, 1e-4f);
    EXPECT_EQ(f.undo.undoList.count, steps + 1);
    undoFromEditMenu(f.program);
    expectPositions(box, start);

    // a selection flat along X stays as it is: finite, one undo step
    OwnShapes own(f.scene);
    // All four corners have x = 1, so the extent is 0 and no factor can bring it to 3. A plain
    // division of 3 by 0 would send the vertices to infinity.
    Shape* flat = own.add({{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}, {{0, 1, 2, 3}});
    f.selectVertices(flat, {0, 1, 2, 3});
    const std::vector<Point3D> flatStart = positions(flat);
    const int32_t beforeSize = f.undo.undoList.count;
    typeInto(editor->fields[SizeX], "3");
    finish(editor->fields[SizeX]);
    expectPositions(flat, flatStart);
    EXPECT_EQ(f.undo.undoList.count, beforeSize + 1);
}

TEST(NumericalWindow, DistanceAndAngleOnChainsAndCorners)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    EditorFixture f;
    QTZ_NumericalWindow* editor = openEditor(f.program);
    ASSERT_TRUE(editor);
    OwnShapes own(f.scene);
    // Vertex 1 is the corner at the origin. Its arms run to (1, 0, 0), of length 1, and to (1, 1,
    // 0), of length root 2, with 45 degrees between them.
    Shape* tri = own.add({{1, 0, 0}, {0, 0, 0}, {1, 1, 0}}, {{0, 1, 2}});

    // two vertices 1 apart become 2 apart, the first kept
    f.selectVertices(tri, {0, 1});
    EXPECT_NEAR(editor->distance, 1.0f, 1e-5f);
    typeInto(editor->fields[Dist], "2");
    finish(editor->fields[Dist]);
    expectPoint(*tri->vertices[0], Point3D(1, 0, 0), 1e-4f);
    // The direction from the first vertex to the second is -x, so 2 units from (1, 0, 0) end at
    // (-1, 0, 0).
    expectPoint(*tri->vertices[1], Point3D(-1, 0, 0), 1e-4f);
    undoFromEditMenu(f.program);

    // the angle at the second of three vertices: only the third moves
    f.selectVertices(tri, {0, 1, 2});
    EXPECT_NEAR(editor->angle, 45.0f, 1e-3f);
    typeInto(editor->fields[Angle], "90");
    finish(editor->fields[Angle]);
    expectPoint(*tri->vertices[0], Point3D(1, 0, 0), 1e-4f);
    expectPoint(*tri->vertices[1], Point3D(0, 0, 0), 1e-4f);
    // The arm keeps its length of root 2 while it turns, so at 90 degrees it lies along y. The
    // sign is left open, as either side of the first arm makes the same angle.
    EXPECT_NEAR(tri->vertices[2]->x, 0.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(tri->vertices[2]->y), std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(editor->angle, 90.0f, 1e-3f);
    EXPECT_EQ(editor->fields[Angle]->text(), QStringLiteral("90"));
    undoFromEditMenu(f.program);

    // no corner (two vertices): the angle edit changes nothing
    f.selectVertices(tri, {0, 2});
    const std::vector<Point3D> before = positions(tri);
    typeInto(editor->fields[Angle], "30");
    finish(editor->fields[Angle]);
    expectPositions(tri, before);

    // two skew edges whose closest points lie outside them give no
    // direction: that gap stays
    Shape* skew = own.add({{0, 0, 0}, {1, 0, 0}, {3, 1, 1}, {3, 2, 1}, {0, 5, 5}}, {{0, 1, 4}, {2, 3, 4}});
    f.editShapes(EdgeMode);
    f.scene->selectionManager->clearSelection();
    Edge* first = nullptr;
    Edge* second = nullptr;
    // An edge may run either way between its two vertices, so both directions are compared.
    for (int32_t i = 0; i < skew->edges.count; ++i) {
        Edge* e = skew->edges[i];
        if ((e->start == skew->vertices[0] && e->end == skew->vertices[1]) ||
            (e->start == skew->vertices[1] && e->end == skew->vertices[0]))
            first = e;
        if ((e->start == skew->vertices[2] && e->end == skew->vertices[3]) ||
            (e->start == skew->vertices[3] && e->end == skew->vertices[2]))
            second = e;
    }
    ASSERT_TRUE(first && second);
    first->flags |= ElementFlags::Selected;
    second->flags |= ElementFlags::Selected;
    f.scene->selectionManager->selectionChanged(true);
    f.program.viewImage();
    // Confirms that the selection reached the transform set; otherwise unchanged positions would
    // prove nothing.
    ASSERT_EQ(f.set.selectedEdges.count, 2);
    // The first edge lies on the x axis from 0 to 1, the second at x = 3, z = 1 from y = 1 to 2.
    // Their lines come closest at (3, 0, 0) and (3, 0, 1), outside both edges.
    const std::vector<Point3D> skewStart = positions(skew);
    typeInto(editor->fields[Dist], "9");
    finish(editor->fields[Dist]);
    expectPositions(skew, skewStart);
    // One infinite or undefined coordinate makes the whole sum so, hence one test for each vertex
    // is enough.
    for (int32_t i = 0; i < skew->vertices.count; ++i)
        EXPECT_TRUE(std::isfinite(skew->vertices[i]->x + skew->vertices[i]->y + skew->vertices[i]->z));
}

// In both halves the first face stays where it is and the second takes the whole change, so the
// vertices of each are checked apart.
TEST(NumericalWindow, TwoFacesMoveAlongTheNormalAndTurnAboutTheirHinge)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    EditorFixture f;
    QTZ_NumericalWindow* editor = openEditor(f.program);
    ASSERT_TRUE(editor);
    OwnShapes own(f.scene);
    // Picks the faces of one shape. Clearing after the change of mode also drops the faces of
    // shapes added earlier, and the count of 2 confirms it.
    auto selectFaces = [&](Shape* shape) {
        f.editShapes(FaceMode);
        f.scene->selectionManager->clearSelection();
        for (int32_t i = 0; i < shape->faces.count; ++i)
            shape->faces[i]->flags |= ElementFlags::Selected;
        f.scene->selectionManager->selectionChanged(true);
        f.program.viewImage();
        ASSERT_EQ(f.set.selectedFaces.count, 2);
    };

    // parallel faces 2 apart: the second moves along the first's normal
    Shape* stack = own.add({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}},
                           {{0, 1, 2, 3}, {7, 6, 5, 4}});
    selectFaces(stack);
    EXPECT_NEAR(editor->distance, 2.0f, 1e-5f);
    typeInto(editor->fields[Dist], "3");
    finish(editor->fields[Dist]);
    // By the order of its corners the first face looks up along z and the second down. The second
    // must still rise from 2 to 3, so the direction comes from the first face.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(stack->vertices[i]->z, 0.0f, 1e-5f) << i;
        EXPECT_NEAR(stack->vertices[i + 4]->z, 3.0f, 1e-5f) << i;
    }

    // two faces sharing an edge: the second turns about it to 90 degrees
    Shape* hinged =
        own.add({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}}, {{0, 1, 2, 3}, {1, 4, 5, 2}});
    selectFaces(hinged);
    // The faces lie flat side by side, which counts as 180 degrees and not 0.
    EXPECT_NEAR(editor->angle, 180.0f, 1e-3f);
    typeInto(editor->fields[Angle], "90");
    finish(editor->fields[Angle]);
    // Compared exactly, with no tolerance: the first face, including the two vertices on the
    // shared edge, must not be touched at all.
    for (int i : {0, 1, 2, 3})
        EXPECT_EQ(hinged->vertices[i]->z, 0.0f) << i;
    // These vertices lie 1 away from the shared edge at x = 1. After a quarter turn they stand
    // straight above or below it, so x is 1 and z is 1 or -1.
    for (int i : {4, 5}) {
        EXPECT_NEAR(hinged->vertices[i]->x, 1.0f, 1e-4f) << i;
        EXPECT_NEAR(std::fabs(hinged->vertices[i]->z), 1.0f, 1e-4f) << i;
    }
    EXPECT_NEAR(editor->angle, 90.0f, 1e-3f);
}

// Three objects form a chain whose distance is measured from the first to the last. Both the frame
// and the geometry of each one have to move together.
TEST(NumericalWindow, DistanceBetweenObjectsKeepsFramesOnTheirShapes)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    EditorFixture f;
    QTZ_NumericalWindow* editor = openEditor(f.program);
    ASSERT_TRUE(editor);
    OwnShapes own(f.scene);
    Shape* objects[3];
    const float at[3] = {0, 1, 3};
    for (int k = 0; k < 3; ++k) {
        const float x = at[k];
        objects[k] = own.add({{x, 0, 0}, {x + 0.2f, 0, 0}, {x, 0.2f, 0}}, {{0, 1, 2}});
        // Places the frame on the shape's first vertex, so that the checks below can expect the
        // same x for both.
        objects[k]->axisOrigin.x = x;
    }
    f.program.fromMenu(ObjectMode);
    SceneSelectionManager& selection = *f.scene->selectionManager;
    selection.clearSelection();
    for (Shape* s : objects)
        s->flags |= ElementFlags::Selected;
    selection.selectionChanged(true);
    f.program.viewImage();
    ASSERT_EQ(f.set.selectedObjects.count, 3);
    EXPECT_NEAR(editor->distance, 3.0f, 1e-5f);

    // typed as "6", and as "12", two Backspaces and "6": the same result
    const char* const typings[2][3] = {{"6", nullptr, nullptr}, {"12", nullptr, "6"}};
    for (const auto& typing : typings) {
        SCOPED_TRACE(typing[0]);
        const int32_t steps = f.undo.undoList.count;
        typeInto(editor->fields[Dist], typing[0]);
        if (typing[2]) {
            QTest::keyClick(editor->fields[Dist], Qt::Key_Backspace);
            QTest::keyClick(editor->fields[Dist], Qt::Key_Backspace);
            QTest::keyClicks(editor->fields[Dist], QString::fromLatin1(typing[2]));
        }
        finish(editor->fields[Dist]);
        EXPECT_EQ(f.undo.undoList.count, steps + 1);
        // Going from 3 to 6 doubles every gap: 1 becomes 2 and 2 becomes 4, with the first object
        // kept at 0.
        const float expected[3] = {0, 2, 6};
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(objects[k]->axisOrigin.x, expected[k], 1e-4f) << k;
            EXPECT_NEAR(objects[k]->vertices[0]->x, expected[k], 1e-4f) << k;
        }
        undoFromEditMenu(f.program);
        // Also sets up the next round, which has to start from the same positions as the first.
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(objects[k]->axisOrigin.x, at[k], 1e-5f) << k;
            EXPECT_NEAR(objects[k]->vertices[0]->x, at[k], 1e-5f) << k;
        }
    }
}

TEST(NumericalWindow, ManipulatorEditModeMovesOnlyThePivotYetRecordsUndo)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    EditorFixture f;
    f.program.fromMenu("Cube");
    Shape* box = f.scene->objectManager->modelShapes[0];
    QTZ_NumericalWindow* editor = openEditor(f.program);
    ASSERT_TRUE(editor);
    const std::vector<Point3D> start = positions(box);
    f.program.fromMenu("Manipulator Edit Mode Toggle");
    ASSERT_TRUE(manipulatorEditMode);
    // The mode is a global that outlives the fixture. The destructor switches it off on every way
    // out, including a failed assertion, so later tests do not start in it.
    struct Off {
        ~Off() { manipulatorEditMode = false; }
    } off;
    const int32_t steps = f.undo.undoList.count;
    typeInto(editor->fields[PosX], "3");
    finish(editor->fields[PosX]);
    EXPECT_NEAR(f.set.pivot->x, 3.0f, 1e-5f);
    expectPositions(box, start);
    typeInto(editor->fields[ScaleX], "2");
    finish(editor->fields[ScaleX]);
    expectPositions(box, start);
    // Each finished edit leaves an undo step, although neither one changed a vertex.
    EXPECT_EQ(f.undo.undoList.count, steps + 2);
}

// Two programs run one after the other on one data folder. The second is given no command to open
// the editor, so finding it docked there means that its state was stored and read back.
TEST(NumericalWindow, DockedAtCloseReopensDockedAndReadsTheSelection)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    {
        ProgramWindow program;
        QTZ_NumericalWindow* editor = openEditor(program);
        ASSERT_TRUE(editor && editor->dock);
        EXPECT_FALSE(editor->dock->isFloating());
        EXPECT_EQ(editor->sizeHint(), QSize(188, 360));

        // the look: a label column, then the fields
        const QImage picture = editor->grab().toImage();
        EXPECT_GE(picture.width(), 100);
        int labels = 0;
        for (QLabel* label : editor->findChildren<QLabel*>())
            labels += label->isVisible() ? 1 : 0;
        EXPECT_EQ(labels, 16);
        // The space to the left of the field is where the label column stands.
        EXPECT_GT(editor->fields[Dist]->geometry().left(), 40);
        // The program has to close properly before the block destroys it, as the second one
        // depends on what the first has left in the data folder.
        ASSERT_TRUE(program.close());
    }
    ProgramWindow again;
    QCoreApplication::processEvents();
    auto* editor = again.window->findChild<QTZ_NumericalWindow*>();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isOpenFlag);
    ASSERT_TRUE(editor->dock);
    EXPECT_FALSE(editor->dock->isFloating());
    // The cube is made after the editor has been restored, so the fields must follow the new
    // selection without the window being opened again.
    again.fromMenu("Cube");
    const TransformSet& set = *again.scene()->toolManager->transformSet;
    ASSERT_TRUE(set.pivot);
    EXPECT_FLOAT_EQ(editor->positionX, set.pivot->x);
    EXPECT_GT(editor->sizeX, 0.0f);
}

} // namespace
