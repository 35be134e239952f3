// Selection from the mouse in the program's window: the mode shown, hover,
// the click commands, paint, complement, area and lasso drags, Tweak,
// picking through, the hover standing in for an empty selection,
// soft-selection weights, Undo Selection, a loop through the edge under the
// pointer, and loop and ring stretches and face strips from the menu.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "InterfaceQt/QTZ_GLWidget.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Geometry.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandNames.h"
#include "scene/options/InputBindings.h"
#include "scene/options/OptionVariables.h"
#include "scene/options/PrefGroup.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/ViewportLayout.h"
#include "shapes/Shape.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshValues.h"
#include "tests/support/qt/MenuClicks.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::chooseMenuRow;
using zarn::test::DataFolderSandbox;
using zarn::test::ModalScript;
using zarn::test::ProgramWindow;

// The program's window with the select commands on the left button: New
// alone, Add with Shift, Subtract with Ctrl, Thru New with Alt and
// Complement with Ctrl+Shift, Tweak with Ctrl+Alt. The manipulators are hidden: drawn at the
// selection, their handles would take the clicks meant for the faces.
struct SelectionWindow {
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    const bool manipulatorsShown = viewToggles.showManipulators;

    SelectionWindow()
    {
        viewToggles.showManipulators = false;
        program.window->resize(1000, 800);
        QCoreApplication::processEvents();
        InputBindings& b = *program.application()->inputBindings;
        b.mouseCommand[0] = ComID::SelectVisibleNew;
        b.mouseCommand[1] = ComID::SelectThruNew;
        b.mouseCommand[2] = ComID::SelectVisibleAdd;
        b.mouseCommand[3] = ComID::SelectVisibleSubtract;
        b.mouseCommand[5] = ComID::Tweak;
        b.mouseCommand[6] = ComID::SelectVisibleComplement;
        program.viewImage();
    }
    ~SelectionWindow() { viewToggles.showManipulators = manipulatorsShown; }

    Scene& scene() { return *program.scene(); }
    SceneSelectionManager& selection() { return *scene().selectionManager; }
    void run(int comID) { program.window->zarnWindow->executeCommand(comID, "", CommandPhase::Menu, 0, 0); }

    // A grid of w x d faces, or a cube, made through its command.
    Shape* makeGrid(int w, int d)
    {
        PrefGroup* g = program.application()->prefGroup(ComID::GridOptions);
        g->findItem("Width Sections")->setIntValue(w);
        g->findItem("Depth Sections")->setIntValue(d);
        g->findItem("Width")->setFloatValue(2.0f);
        g->findItem("Depth")->setFloatValue(2.0f);
        run(ComID::Grid);
        return lastShape();
    }
    // A grid seen from the top, its faces and edges well apart on screen.
    Shape* gridFromTheTop(int w, int d)
    {
        Shape* grid = makeGrid(w, d);
        run(comIDFromName("Top Orthographic View"));
        program.viewImage();
        return grid;
    }
    Shape* lastShape()
    {
        const Array<Shape*>& shapes = scene().objectManager->modelShapes;
        return shapes.count ? shapes[shapes.count - 1] : nullptr;
    }

    // Where a world point shows, in device pixels from the top of the view.
    QPoint at(const Point3D& p)
    {
        program.view()->makeCurrent();
        const Point3D w = scene().displayManager->currentLayout->activeViewport->project(p);
        program.view()->doneCurrent();
        return QPoint(int(std::lround(w.x)), scene().displayManager->viewHeight - int(std::lround(w.y)));
    }
    QPoint at(const Face* f) { return at(f->centroid()); }
    QPoint at(const Edge* e) { return at((Point3D(*e->start) + Point3D(*e->end)) * 0.5f); }

    void setMode(int mode)
    {
        selection().setSelectionMode(mode);
        selection().clearSelection();
        program.viewImage();
    }
    void hover(QPoint p)
    {
        program.mouseEvent(QEvent::MouseMove, p.x(), p.y(), Qt::NoButton, Qt::NoButton);
        QCoreApplication::processEvents();
    }
    // A click as the user makes it: the pointer arrives, then press and release.
    void click(QPoint p, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        hover(p);
        program.viewImage();
        program.mouseEvent(QEvent::MouseButtonPress, p.x(), p.y(), Qt::LeftButton, Qt::LeftButton, modifiers);
        program.mouseEvent(QEvent::MouseButtonRelease, p.x(), p.y(), Qt::LeftButton, Qt::NoButton, modifiers);
        QCoreApplication::processEvents();
        program.viewImage();
    }
    void drag(std::vector<QPoint> path, int steps = 30, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        hover(path.front());
        program.viewImage();
        program.mouseEvent(QEvent::MouseButtonPress, path[0].x(), path[0].y(), Qt::LeftButton, Qt::LeftButton,
                           modifiers);
        for (size_t k = 1; k < path.size(); ++k)
            for (int i = 1; i <= steps; ++i) {
                const QPoint p = path[k - 1] + (path[k] - path[k - 1]) * i / steps;
                program.mouseEvent(QEvent::MouseMove, p.x(), p.y(), Qt::NoButton, Qt::LeftButton, modifiers);
            }
        program.mouseEvent(QEvent::MouseButtonRelease, path.back().x(), path.back().y(), Qt::LeftButton, Qt::NoButton,
                           modifiers);
        QCoreApplication::processEvents();
        program.viewImage();
    }

    std::set<Edge*> edges()
    {
        const Array<Edge*>& l = selection().edgeList;
        return std::set<Edge*>(l.data, l.data + l.count);
    }
    std::set<Face*> faces()
    {
        const Array<Face*>& l = selection().faceList;
        return std::set<Face*>(l.data, l.data + l.count);
    }
    std::set<Shape*> shapes()
    {
        const Array<Shape*>& l = selection().shapeList;
        return std::set<Shape*>(l.data, l.data + l.count);
    }
    int undoCount() { return scene().commandManager->selectionUndoStack.undoList.count; }
};

// The pixels that differ between two pictures inside rect.
int changedPixels(const QImage& a, const QImage& b, QRect rect)
{
    rect = rect.intersected(a.rect()).intersected(b.rect());
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 24)
                ++count;
        }
    return count;
}

QRect around(QPoint p, int r) { return QRect(p.x() - r, p.y() - r, 2 * r + 1, 2 * r + 1); }

// The faces of the grid in the row of f (same depth), ordered along x.
std::vector<Face*> rowOf(Shape* grid, Face* f)
{
    std::vector<Face*> row;
    for (int32_t i = 0; i < grid->faces.count; ++i)
        if (std::fabs(grid->faces[i]->centroid().z - f->centroid().z) < 1e-4f)
            row.push_back(grid->faces[i]);
    std::sort(row.begin(), row.end(), [](Face* a, Face* b) { return a->centroid().x < b->centroid().x; });
    return row;
}

#define NEEDS_WINDOW()                                                                                                 \
    if (!zarn::test::haveWidgetApplication()) {                                                                        \
        GTEST_SKIP() << "no widget application";                                                                       \
    }

TEST(SelectionView, ModeChangeShowsInTheView)
{
    NEEDS_WINDOW();
    SelectionWindow w;
    ASSERT_TRUE(w.program.exposed);
    Shape* grid = w.makeGrid(6, 6);
    ASSERT_NE(grid, nullptr);
    const QImage objectPicture = w.program.viewImage();
    w.setMode(SelectionMode::Vertex);
    EXPECT_EQ(w.selection().mode, SelectionMode::Vertex);
    const QImage vertexPicture = w.program.viewImage();
    int pointsChanged = 0;
    for (int32_t i = 0; i < grid->vertices.count; ++i)
        pointsChanged += changedPixels(objectPicture, vertexPicture, around(w.at(*grid->vertices[i]), 2)) > 0;
    EXPECT_GT(pointsChanged, grid->vertices.count / 2);
}

TEST(SelectionView, ModeHoverClicksPaintAndObjectPicks)
{
    NEEDS_WINDOW();
    SelectionWindow w;
    ASSERT_TRUE(w.program.exposed);
    Shape* grid = w.makeGrid(6, 6);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->faces.count, 36);
    SceneSelectionManager& sel = w.selection();
    const QImage objectPicture = w.program.viewImage();

    // vertex mode draws the grid's points
    w.setMode(SelectionMode::Vertex);
    EXPECT_EQ(sel.mode, SelectionMode::Vertex);
    const QImage vertexPicture = w.program.viewImage();
    int pointsChanged = 0;
    for (int32_t i = 0; i < grid->vertices.count; ++i)
        pointsChanged += changedPixels(objectPicture, vertexPicture, around(w.at(*grid->vertices[i]), 2)) > 0;
    EXPECT_GT(pointsChanged, grid->vertices.count / 2);

    // hover in face mode: the field, the highlight and the stand-in for an empty selection
    w.setMode(SelectionMode::Face);
    ASSERT_EQ(sel.mode, SelectionMode::Face);
    Face* a = nullptr;
    for (int32_t i = 0; i < grid->faces.count && !a; ++i)
        if (rowOf(grid, grid->faces[i]).size() == 6 && std::fabs(grid->faces[i]->centroid().z) < 0.5f)
            a = grid->faces[i];
    ASSERT_NE(a, nullptr);
    const std::vector<Face*> row = rowOf(grid, a);
    ASSERT_EQ(row.size(), 6u);
    Face* b = row[1] == a ? row[2] : row[1];
    const QImage plain = w.program.viewImage();
    w.hover(w.at(a));
    EXPECT_EQ(sel.hoverFace, a);
    EXPECT_EQ(sel.hoverShape, grid);
    EXPECT_GT(changedPixels(plain, w.program.viewImage(), around(w.at(a), 6)), 20);
    EXPECT_TRUE(sel.faceList.count == 0);
    const Array<Face*> standIn = sel.selectedFaces();
    ASSERT_EQ(standIn.count, 1);
    EXPECT_EQ(standIn[0], a);
    EXPECT_EQ(sel.faceList.count, 0);

    // the click commands, each with its undo record
    using Faces = std::set<Face*>;
    struct Step {
        const char* what;
        Face* face;
        Qt::KeyboardModifiers modifiers;
        Faces after;
    };
    const Step steps[] = {
        {"new", a, Qt::NoModifier, {a}},
        {"add", b, Qt::ShiftModifier, {a, b}},
        {"subtract", a, Qt::ControlModifier, {b}},
        {"complement off", b, Qt::ControlModifier | Qt::ShiftModifier, {}},
        {"complement on", a, Qt::ControlModifier | Qt::ShiftModifier, {a}},
        {"new again", b, Qt::NoModifier, {b}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const int records = w.undoCount();
        w.click(w.at(s.face), s.modifiers);
        EXPECT_EQ(w.faces(), s.after);
        EXPECT_EQ(sel.mode, SelectionMode::Face);
        EXPECT_EQ(w.shapes(), std::set<Shape*>{grid});
        EXPECT_EQ(w.undoCount(), records + 1);
    }

    // a paint drag along the row from its second face to its fifth
    w.drag({w.at(row[1]), w.at(row[4])});
    EXPECT_EQ(w.faces(), (Faces{row[1], row[2], row[3], row[4]}));
    EXPECT_EQ(sel.mode, SelectionMode::Face);

    // object mode: a click picks the shape, a New click on the background clears
    w.setMode(SelectionMode::Object);
    ASSERT_EQ(sel.mode, SelectionMode::Object);
    w.click(w.at(a));
    EXPECT_EQ(w.shapes(), std::set<Shape*>{grid});
    EXPECT_EQ(sel.mode, SelectionMode::Object);
    const Viewport& v = *w.scene().displayManager->currentLayout->activeViewport;
    const int viewHeight = w.scene().displayManager->viewHeight;
    w.click(QPoint(v.x + 10, viewHeight - (v.y + 10)));
    EXPECT_TRUE(w.shapes().empty());
    EXPECT_TRUE(w.faces().empty());
}

// A click through the box takes the face under the pointer and the face the
// view ray leaves the box by: the camera looks at the box at a slant, so that
// face need not be the one opposite.
TEST(SelectionView, ThruClickOnABoxTakesFrontAndBack)
{
    NEEDS_WINDOW();
    SelectionWindow w;
    w.run(comIDFromName("Cube"));
    Shape* box = w.lastShape();
    ASSERT_NE(box, nullptr);
    w.setMode(SelectionMode::Face);
    // the face that faces the camera most
    const ViewCamera* camera = w.scene().displayManager->currentLayout->activeViewport->camera;
    const Point3D eye = camera->eye;
    const Point3D toEye = normalized(eye - Point3D(camera->target));
    Face* front = box->faces[0];
    for (int32_t i = 0; i < box->faces.count; ++i)
        if (dot(box->faces[i]->normal, toEye) > dot(front->normal, toEye))
            front = box->faces[i];
    const Point3D start = front->centroid();
    const Point3D ray = camera->projection == ProjectionKind::Perspective ? start - eye : toEye * -1.0f;
    Face* back = nullptr;
    float nearest = 0.0f;
    for (int32_t i = 0; i < box->faces.count; ++i) {
        Face* f = box->faces[i];
        const float leaving = dot(f->normal, ray);
        if (f == front || leaving <= 1e-6f)
            continue;
        const float t = dot(f->centroid() - start, f->normal) / leaving;
        if (!back || t < nearest) {
            back = f;
            nearest = t;
        }
    }
    ASSERT_NE(back, nullptr);

    w.click(w.at(front));
    EXPECT_EQ(w.faces(), std::set<Face*>{front});
    w.click(w.at(front), Qt::AltModifier);
    EXPECT_EQ(w.faces(), (std::set<Face*>{front, back}));
    EXPECT_EQ(w.selection().mode, SelectionMode::Face);
}

// Seen from the top, so that the faces from corner to corner lie under the
// screen rectangle between them.
TEST(SelectionView, AreaAndLassoDrags)
{
    NEEDS_WINDOW();
    SelectionWindow w;
    Shape* grid = w.makeGrid(6, 6);
    ASSERT_NE(grid, nullptr);
    w.run(comIDFromName("Top Orthographic View"));
    w.program.viewImage();
    SceneSelectionManager& sel = w.selection();
    w.setMode(SelectionMode::Face);
    sel.selectionStyle = SelectionStyle::Area;

    // a rectangle whose corners lie inside two faces: partly covered faces count unless fully enclosed
    Face* corner1 = nullptr;
    Face* corner2 = nullptr;
    for (int32_t i = 0; i < grid->faces.count; ++i) {
        const Point3D c = grid->faces[i]->centroid();
        if (std::fabs(c.x + 0.5f) < 0.2f && std::fabs(c.z + 0.5f) < 0.2f)
            corner1 = grid->faces[i];
        if (std::fabs(c.x - 0.5f) < 0.2f && std::fabs(c.z - 0.5f) < 0.2f)
            corner2 = grid->faces[i];
    }
    ASSERT_TRUE(corner1 && corner2);
    const QPoint from = w.at(corner1), to = w.at(corner2);

    // the outline shows while dragging
    const QImage before = w.program.viewImage();
    w.hover(from);
    w.program.viewImage();
    w.program.mouseEvent(QEvent::MouseButtonPress, from.x(), from.y(), Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 10; ++i) {
        const QPoint p = from + (to - from) * i / 10;
        w.program.mouseEvent(QEvent::MouseMove, p.x(), p.y(), Qt::NoButton, Qt::LeftButton);
    }
    const QImage dragging = w.program.viewImage();
    const QRect outline = QRect(from, to).normalized();
    EXPECT_GT(changedPixels(before, dragging, QRect(outline.left(), outline.top() - 1, outline.width(), 3)),
              outline.width() / 2);
    w.program.mouseEvent(QEvent::MouseButtonRelease, to.x(), to.y(), Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();
    const size_t partly = w.faces().size();
    EXPECT_GE(partly, 16u); // the 4 x 4 faces from corner to corner
    EXPECT_TRUE(w.faces().count(corner1) && w.faces().count(corner2));
    EXPECT_EQ(sel.mode, SelectionMode::Face);

    // a press on a face that was already selected keeps it, so start clean
    sel.clearSelection();
    selectionOptions.onlySelectFullyEnclosed = true;
    w.drag({from, to});
    const size_t enclosed = w.faces().size();
    selectionOptions.onlySelectFullyEnclosed = false;
    EXPECT_GT(enclosed, 0u);
    EXPECT_LT(enclosed, partly);
    EXPECT_FALSE(w.faces().count(corner1));

    // a lasso triangle in vertex mode: the vertices well inside it, none well outside
    w.setMode(SelectionMode::Vertex);
    sel.selectionStyle = SelectionStyle::Lasso;
    const QPoint p0 = w.at(Point3D(-0.8f, 0.0f, 0.8f)), p1 = w.at(Point3D(0.8f, 0.0f, 0.8f)),
                 p2 = w.at(Point3D(0.0f, 0.0f, -0.8f));
    w.drag({p0, p1, p2, p0});
    EXPECT_EQ(sel.mode, SelectionMode::Vertex);
    auto side = [](QPoint a, QPoint b, QPoint p) {
        const double ex = b.x() - a.x(), ey = b.y() - a.y();
        return (ex * (p.y() - a.y()) - ey * (p.x() - a.x())) / std::hypot(ex, ey);
    };
    const double orientation = side(p0, p1, p2) > 0 ? 1.0 : -1.0;
    int inside = 0;
    for (int32_t i = 0; i < grid->vertices.count; ++i) {
        Vertex* v = grid->vertices[i];
        const QPoint p = w.at(*v);
        const double d =
            std::min({side(p0, p1, p) * orientation, side(p1, p2, p) * orientation, side(p2, p0, p) * orientation});
        const bool selected = sel.vertexList.indexOf(v) >= 0;
        if (d > 3.0) {
            ++inside;
            EXPECT_TRUE(selected) << "vertex " << i << " inside";
        } else if (d < -3.0) {
            EXPECT_FALSE(selected) << "vertex " << i << " outside";
        }
    }
    EXPECT_GT(inside, 3);
}

TEST(SelectionView, SoftWeightsAndALoopThroughTheHoveredEdge)
{
    NEEDS_WINDOW();
    SelectionWindow w;
    Shape* grid = w.makeGrid(8, 8);
    ASSERT_NE(grid, nullptr);
    SceneSelectionManager& sel = w.selection();
    SceneApplicationManager& app = *w.program.application();

    // soft selection: the weights drawn brighter near the clicked vertex
    *app.softSelectionFlag("Enabled") = true;
    app.softSelectionItem("Radius")->setFloatValue(1.0f);
    w.run(ComID::SoftSelectionOptionsChanged);
    ASSERT_TRUE(sel.softSelectionOn);
    w.setMode(SelectionMode::Vertex);
    Vertex* centre = nullptr;
    Vertex* near = nullptr;
    Vertex* far = nullptr;
    for (int32_t i = 0; i < grid->vertices.count; ++i) {
        Vertex* v = grid->vertices[i];
        const float d = std::hypot(v->x, v->z);
        if (d < 1e-4f)
            centre = v;
        else if (std::fabs(d - 0.25f) < 1e-4f)
            near = v;
        else if (std::fabs(d - 0.75f) < 1e-4f)
            far = v;
    }
    ASSERT_TRUE(centre && near && far);
    w.click(w.at(*centre));
    ASSERT_EQ(sel.vertexList.count > 0 ? sel.vertexList[0] : nullptr, centre);
    EXPECT_GT(near->weight, far->weight);
    EXPECT_GT(far->weight, 0.0f);
    const QImage soft = w.program.viewImage();
    auto brightness = [&](const Vertex* v) {
        const QPoint p = w.at(*v);
        const QColor c = soft.pixelColor(p);
        return c.red() + c.green() + c.blue();
    };
    const float* nearColour = colorSettings.softSelectionNear;
    const float* farColour = colorSettings.softSelectionFar;
    const bool nearIsBrighter =
        nearColour[0] + nearColour[1] + nearColour[2] > farColour[0] + farColour[1] + farColour[2];
    if (nearIsBrighter)
        EXPECT_GT(brightness(near), brightness(far));
    else
        EXPECT_LT(brightness(near), brightness(far));
    *app.softSelectionFlag("Enabled") = false;
    w.run(ComID::SoftSelectionOptionsChanged);

    // edge mode, nothing selected: the loop through the edge under the pointer
    w.setMode(SelectionMode::Edge);
    Edge* picked = nullptr;
    for (int32_t i = 0; i < grid->edges.count && !picked; ++i) {
        Edge* e = grid->edges[i];
        if (std::fabs(e->start->z - 0.25f) < 1e-4f && std::fabs(e->end->z - 0.25f) < 1e-4f &&
            std::fabs(e->start->x + e->end->x) < 0.3f)
            picked = e;
    }
    ASSERT_NE(picked, nullptr);
    w.hover(w.at(picked));
    ASSERT_EQ(sel.hoverEdge, picked);
    EXPECT_EQ(sel.edgeList.count, 0);
    w.run(comIDFromName("Select Loop"));
    std::set<Edge*> loop;
    for (int32_t i = 0; i < grid->edges.count; ++i) {
        Edge* e = grid->edges[i];
        if (std::fabs(e->start->z - 0.25f) < 1e-4f && std::fabs(e->end->z - 0.25f) < 1e-4f)
            loop.insert(e);
    }
    ASSERT_EQ(loop.size(), 8u);
    const Array<Edge*>& l = sel.edgeList;
    EXPECT_EQ(std::set<Edge*>(l.data, l.data + l.count), loop);
    EXPECT_EQ(sel.mode, SelectionMode::Edge);
}

// The vertex of the grid nearest (x, 0, z).
Vertex* gridPoint(Shape* grid, float x, float z)
{
    Vertex* best = nullptr;
    for (int32_t i = 0; i < grid->vertices.count; ++i) {
        Vertex* v = grid->vertices[i];
        if (!best || std::hypot(v->x - x, v->z - z) < std::hypot(best->x - x, best->z - z))
            best = v;
    }
    return best;
}

// A complement stroke removes along its path from a selected face and adds
// from an unselected one; Undo Selection from the Edit menu steps back over
// both. Tweak with nothing selected drags the face under the pointer and
// leaves nothing selected; with a selection it drags that and keeps it.
TEST(SelectionView, ComplementStrokesUndoSelectionAndTweak)
{
    NEEDS_WINDOW();
    SelectionWindow w;
    ASSERT_TRUE(w.program.exposed);
    Shape* grid = w.gridFromTheTop(6, 6);
    ASSERT_NE(grid, nullptr);
    SceneSelectionManager& sel = w.selection();
    w.setMode(SelectionMode::Face);
    ASSERT_EQ(sel.selectionStyle, SelectionStyle::Paint);
    Face* middle = nullptr;
    for (int32_t i = 0; i < grid->faces.count && !middle; ++i)
        if (std::fabs(grid->faces[i]->centroid().z - 1.0f / 6.0f) < 0.05f)
            middle = grid->faces[i];
    ASSERT_NE(middle, nullptr);
    const std::vector<Face*> row = rowOf(grid, middle);
    ASSERT_EQ(row.size(), 6u);
    using Faces = std::set<Face*>;

    w.click(w.at(row[0]));
    for (int i = 1; i < 4; ++i)
        w.click(w.at(row[i]), Qt::ShiftModifier);
    ASSERT_EQ(w.faces(), (Faces{row[0], row[1], row[2], row[3]}));
    const int records = w.undoCount();
    w.drag({w.at(row[0]), w.at(row[2])}, 30, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.faces(), Faces{row[3]}) << "started on a selected face: removed along the path";
    w.drag({w.at(row[4]), w.at(row[5])}, 30, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.faces(), (Faces{row[3], row[4], row[5]})) << "started on an unselected face: added";
    EXPECT_EQ(w.undoCount(), records + 2);
    QTZ_CustomMenuBar* bar = w.program.window->menuBar;
    chooseMenuRow(bar, comIDFromName("Undo Selection"));
    EXPECT_EQ(w.faces(), Faces{row[3]});
    chooseMenuRow(bar, comIDFromName("Undo Selection"));
    EXPECT_EQ(w.faces(), (Faces{row[0], row[1], row[2], row[3]}));

    // Tweak: nothing selected, the face under the pointer moves with it
    UndoStack& model = w.scene().commandManager->modelUndoStack;
    const bool shown = viewToggles.showManipulators;
    viewToggles.showManipulators = true;
    sel.clearSelection();
    w.program.viewImage();
    const std::vector<float> before = zarn::test::positionsOf(*grid);
    const int32_t steps = model.undoList.count;
    const Point3D corner = *row[1]->corners[0].vertex;
    const Point3D still = *row[4]->corners[0].vertex;
    w.drag({w.at(row[1]), w.at(row[1]) + QPoint(0, 40)}, 10, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(w.faces().empty()) << "the release leaves nothing selected";
    EXPECT_EQ(model.undoList.count, steps + 1);
    EXPECT_GT(row[1]->corners[0].vertex->z - corner.z, 0.1f) << "dragged down the screen: towards +z";
    EXPECT_EQ(row[1]->corners[0].vertex->y, corner.y);
    EXPECT_TRUE(zarn::test::pointNear(*row[4]->corners[0].vertex, still, 0.0f));
    chooseMenuRow(bar, comIDFromName("Undo"));
    EXPECT_EQ(zarn::test::positionsOf(*grid), before);

    // with a face selected, Tweak over another drags the selected one
    w.click(w.at(row[4]));
    ASSERT_EQ(w.faces(), Faces{row[4]});
    const Point3D other = *row[1]->corners[0].vertex;
    const Point3D selected = *row[4]->corners[0].vertex;
    w.drag({w.at(row[1]), w.at(row[1]) + QPoint(0, 40)}, 10, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(w.faces(), Faces{row[4]}) << "the selection stays";
    EXPECT_GT(row[4]->corners[0].vertex->z - selected.z, 0.1f);
    EXPECT_TRUE(zarn::test::pointNear(*row[1]->corners[0].vertex, other, 0.0f));
    viewToggles.showManipulators = shown;
}

// Seen from the top: two edges of one grid line select the stretch between
// them, two edges across the lines the shorter run of their ring, two faces
// of a row the strip between them and two neighbours their whole face loop.
TEST(SelectionView, LoopAndRingStretchesAndFaceStripsFromTheMenu)
{
    NEEDS_WINDOW();
    SelectionWindow w;
    ASSERT_TRUE(w.program.exposed);
    Shape* grid = w.gridFromTheTop(6, 6);
    ASSERT_NE(grid, nullptr);
    SceneSelectionManager& sel = w.selection();
    QTZ_CustomMenuBar* bar = w.program.window->menuBar;
    const float cell = 2.0f / 6.0f;
    // the edge along x from column i to i + 1 on grid line j, and the edge
    // along z from line j to j + 1 at column i
    auto alongX = [&](int i, int j) {
        return zarn::test::edgeJoining(*grid, gridPoint(grid, -1.0f + cell * float(i), -1.0f + cell * float(j)),
                                       gridPoint(grid, -1.0f + cell * float(i + 1), -1.0f + cell * float(j)));
    };
    auto face = [&](int i, int j) {
        Face* found = nullptr;
        const Point3D c(-1.0f + cell * (float(i) + 0.5f), 0.0f, -1.0f + cell * (float(j) + 0.5f));
        for (int32_t f = 0; f < grid->faces.count; ++f)
            if (length(grid->faces[f]->centroid() - c) < 0.01f)
                found = grid->faces[f];
        return found;
    };
    struct Row {
        const char* what;
        int mode;
        std::vector<Geometry*> clicked;
        const char* command;
        std::set<Geometry*> after;
    };
    std::vector<Geometry*> stretch, ring, strip, loop;
    for (int i = 1; i <= 4; ++i)
        stretch.push_back(alongX(i, 2));
    for (int j = 1; j <= 4; ++j)
        ring.push_back(alongX(3, j));
    for (int i = 1; i <= 4; ++i)
        strip.push_back(face(i, 3));
    for (int i = 0; i < 6; ++i)
        loop.push_back(face(i, 1));
    for (Geometry* g : stretch)
        ASSERT_NE(g, nullptr);
    for (Geometry* g : ring)
        ASSERT_NE(g, nullptr);
    const Row rows[] = {
        {"loop stretch",
         SelectionMode::Edge,
         {stretch.front(), stretch.back()},
         "Select Loop",
         std::set<Geometry*>(stretch.begin(), stretch.end())},
        {"ring stretch",
         SelectionMode::Edge,
         {ring.front(), ring.back()},
         "Select Ring",
         std::set<Geometry*>(ring.begin(), ring.end())},
        {"face strip",
         SelectionMode::Face,
         {strip.front(), strip.back()},
         "Select Loop",
         std::set<Geometry*>(strip.begin(), strip.end())},
        {"face loop",
         SelectionMode::Face,
         {loop[2], loop[3]},
         "Select Loop",
         std::set<Geometry*>(loop.begin(), loop.end())},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        w.setMode(r.mode);
        for (size_t k = 0; k < r.clicked.size(); ++k) {
            Geometry* g = r.clicked[k];
            const QPoint at = r.mode == SelectionMode::Edge ? w.at(static_cast<Edge*>(g)) : w.at(static_cast<Face*>(g));
            w.click(at, k == 0 ? Qt::NoModifier : Qt::ShiftModifier);
        }
        std::set<Geometry*> picked;
        for (Edge* e : w.edges())
            picked.insert(e);
        for (Face* f : w.faces())
            picked.insert(f);
        ASSERT_EQ(picked, std::set<Geometry*>(r.clicked.begin(), r.clicked.end()));
        chooseMenuRow(bar, comIDFromName(r.command));
        std::set<Geometry*> after;
        for (Edge* e : w.edges())
            after.insert(e);
        for (Face* f : w.faces())
            after.insert(f);
        EXPECT_EQ(after, r.after);
        EXPECT_EQ(sel.mode, r.mode);
    }
}

} // namespace
