// "Object Properties" in the real window: opened from its command, docked,
// its rows following the selection (set on the elements, then the draw pass
// that refreshes the window), its fields edited by keyboard and mouse, the
// objects and the view read back; no edit reaches the undo stack.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <QColorDialog>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "InterfaceQt/QTZ_ObjectPropertiesWindow.h"
#include "InterfaceQt/QTZ_Widgets.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandNames.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "shapes/Light.h"
#include "shapes/Shape.h"
#include "shapes/TextureProxy.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::arrayOf;
using zarn::test::DataFolderSandbox;
using zarn::test::ModalScript;
using zarn::test::ProgramWindow;
using Window = QTZ_ObjectPropertiesWindow;

// Flags go straight onto the elements, past the selection manager, so its lists and the window's
// rows still describe the old selection until the redraw at the end. The old flags are cleared
// first, so an empty list of elements leaves nothing selected.
void selectOnly(ProgramWindow& program, std::vector<Geometry*> elements)
{
    program.scene()->selectionManager->clearSelection();
    for (Geometry* element : elements)
        element->flags |= ElementFlags::Selected;
    program.redraw();
}

// Returns null when the command made no such window, so callers assert on the result before using
// it. The window is found as a child of the main window and must not be used once the
// ProgramWindow is gone.
Window* openProperties(ProgramWindow& program)
{
    program.fromMenu("Object Properties");
    return program.window->findChild<Window*>();
}

// Counts the model undo stack alone. Tests take the number before an edit and compare it
// afterwards, so what earlier commands pushed does not matter.
int undoSteps(ProgramWindow& program) { return program.scene()->commandManager->modelUndoStack.undoList.count; }

// The widgets now placed in the rows, in layout order.
std::vector<QWidget*> placed(Window* w)
{
    std::vector<QWidget*> widgets;
    for (int i = 0; i < w->rowsLayout->count(); ++i)
        widgets.push_back(w->rowsLayout->itemAt(i)->widget());
    return widgets;
}

// isVisibleTo(w) asks whether a widget would show if w itself were shown, so the count does not
// depend on the dock or the main window being on screen.
int visibleWidgets(Window* w)
{
    int shown = 0;
    for (int32_t i = 0; i < w->widgetList.count; ++i)
        shown += w->widgetList[i]->isVisibleTo(w) ? 1 : 0;
    return shown;
}

// Mouse events with the button held, in the widget's pixels.
void mouse(QWidget* widget, QEvent::Type type, QPoint at)
{
    // Qt reports the buttons still down after the event, so a release carries none while a press
    // and a move carry the left one. The button that caused the event is a separate argument, and
    // a move has none.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The whole distance is covered by one move event, from the widget's centre. The end point may lie
// outside the widget: the events are sent to it directly, so no hit test can redirect them.
void dragBy(QWidget* widget, int dx)
{
    const QPoint at = widget->rect().center();
    mouse(widget, QEvent::MouseButtonPress, at);
    mouse(widget, QEvent::MouseMove, at + QPoint(dx, 0));
    mouse(widget, QEvent::MouseButtonRelease, at + QPoint(dx, 0));
}

// Qt counts wheel rotation in eighths of a degree and a usual notch is 15 degrees, hence 120 per
// notch. A negative count turns the wheel the other way.
void wheel(QWidget* widget, int notches)
{
    const QPoint at = widget->rect().center();
    QWheelEvent event(QPointF(at), QPointF(widget->mapToGlobal(at)), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// Replaces a field's text by typing, one key at a time.
void typeInto(QLineEdit* field, const char* text)
{
    // Selecting the old text makes the first key replace it. Nothing is confirmed here: a caller
    // that needs Return sends it afterwards, while the cutoff field already applies each key.
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QString::fromUtf8(text));
}

// Compares the area both images share, so a difference in size alone counts as nothing.
int differingPixels(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return count;
}

// A shape of the test's own: a pentagon and a triangle sharing the edge
// 1-2, taken out of the scene before it is freed.
struct Polygons {
    Scene* scene;
    Shape shape;
    // Corners come before the faces that index them. The triangle 1-5-2 runs the shared edge from
    // 2 to 1 while the pentagon runs it from 1 to 2, so both faces wind the same way. That makes 5
    // + 3 - 1 = 7 edges, one with two faces and six with one. The elements are numbered before the
    // scene gets the shape, and the index rows are checked against those numbers.
    explicit Polygons(Scene* s) : scene(s)
    {
        const float corners[6][2] = {{0, 0}, {2, 0}, {3, 1}, {1, 2}, {-1, 1}, {4, 0}};
        for (const auto& c : corners)
            shape.addVertex(c[0], c[1], 0.0f);
        shape.addFace(arrayOf<int>({0, 1, 2, 3, 4}));
        shape.addFace(arrayOf<int>({1, 5, 2}));
        shape.numberElements();
        scene->objectManager->addShapes(arrayOf<Shape*>({&shape}));
    }
    // The scene holds a pointer to a member of this struct, and members are destroyed after this
    // body has run. A Polygons must be declared after the ProgramWindow, so that the scene still
    // exists here.
    ~Polygons() { scene->objectManager->removeShapes(arrayOf<Shape*>({&shape}), false); }
};

// Walks one window through the row layouts for nothing, a shape, a vertex, an edge, a face and a
// UV proxy, checking after each change which rows show and whose values they hold.
TEST(ObjectPropertiesWindow, RowsFollowTheSelection)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    // Locals are destroyed in reverse order, so the program window closes down while the script
    // and the sandboxed data folder still exist. Keep this order in each test.
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    Scene* scene = program.scene();
    SceneSelectionManager& selection = *scene->selectionManager;

    Window* w = openProperties(program);
    ASSERT_TRUE(w && w->isOpenFlag && w->built);
    EXPECT_EQ(w->sizeHint(), QSize(188, 240));
    EXPECT_TRUE(w->dock && w->dock->isVisible());
    EXPECT_EQ(w->layoutKind, Window::NoRows);
    EXPECT_EQ(visibleWidgets(w), 0);

    program.fromMenu("Cube");
    program.fromMenu("Cube");
    ASSERT_EQ(scene->objectManager->modelShapes.count, 2);
    Shape* first = scene->objectManager->modelShapes[0];
    Shape* second = scene->objectManager->modelShapes[1];
    first->name = String("First");
    second->name = String("Second");
    // The two cubes get different names and opposite wireframe bits, so a row still holding the
    // first cube's value is noticed when the second is selected.
    first->display |= DisplayFlags::Wireframe;
    second->display = uint16_t(second->display & ~DisplayFlags::Wireframe);

    // two objects: empty
    program.fromMenu("Select All");
    ASSERT_EQ(selection.holdingShapeList.count, 2);
    EXPECT_EQ(w->layoutKind, Window::NoRows);
    EXPECT_EQ(visibleWidgets(w), 0);

    // one shape after the other: the same row widgets, the second's values
    selectOnly(program, {first});
    EXPECT_EQ(w->layoutKind, Window::ShapeRows);
    EXPECT_EQ(visibleWidgets(w), 22);
    const std::vector<QWidget*> rows = placed(w);
    // The widgets alone would not reveal a rebuild, since the same ones could be taken out and put
    // back. The layout item belongs to one placement, so its address is compared as well.
    QLayoutItem* firstItem = w->rowsLayout->itemAt(0);
    EXPECT_EQ(w->nameField->text(), QStringLiteral("First"));
    EXPECT_TRUE(w->wireField->isChecked());
    selectOnly(program, {second});
    EXPECT_EQ(placed(w), rows);
    EXPECT_EQ(w->rowsLayout->itemAt(0), firstItem); // not rebuilt
    EXPECT_EQ(w->nameField->text(), QStringLiteral("Second"));
    EXPECT_FALSE(w->wireField->isChecked());

    // elements of a pentagon beside a triangle: a vertex, then one boundary
    // and the inner edge
    Polygons polygons(scene);
    Shape* mesh = &polygons.shape;
    Edge* boundary = nullptr;
    Edge* inner = nullptr;
    // Sorts edges by face count: an edge with one face overwrites boundary, so the last of the six
    // stays, and the one edge with two faces becomes inner.
    for (int32_t i = 0; i < mesh->edges.count; ++i)
        (mesh->edges[i]->faces.count == 1 ? boundary : inner) = mesh->edges[i];
    ASSERT_TRUE(boundary && inner);
    selectOnly(program, {mesh}); // the shape whose elements are picked
    program.fromMenu(ComID::VertexSelectionMode);
    selectOnly(program, {mesh->vertices[3]});
    ASSERT_EQ(selection.vertexList.count, 1);
    EXPECT_EQ(w->layoutKind, Window::VertexRows);
    EXPECT_EQ(w->indexLabel->text(), QStringLiteral("Vertex Index"));
    EXPECT_EQ(w->indexField->text(), QString::number(mesh->vertices[3]->index));
    EXPECT_TRUE(w->indexField->isVisibleTo(w));
    EXPECT_FALSE(w->adjacentField->isVisibleTo(w));
    // With two vertices there is no single index to show, so the window falls back to the rows of
    // the shape that owns them and the index field has to disappear.
    selectOnly(program, {mesh->vertices[3], mesh->vertices[4]});
    EXPECT_EQ(w->layoutKind, Window::ShapeRows);
    EXPECT_FALSE(w->indexField->isVisibleTo(w));

    program.fromMenu(ComID::EdgeSelectionMode);
    // The adjacent field shows how many faces meet at the edge: 1 for the boundary edge, 2 for the
    // inner one.
    for (Edge* edge : {boundary, inner}) {
        selectOnly(program, {edge});
        ASSERT_EQ(selection.edgeList.count, 1);
        EXPECT_EQ(w->layoutKind, Window::EdgeRows);
        EXPECT_EQ(w->indexLabel->text(), QStringLiteral("Edge Index"));
        EXPECT_EQ(w->indexField->text(), QString::number(edge->index));
        EXPECT_TRUE(w->adjacentLabel->isVisibleTo(w));
        EXPECT_EQ(w->adjacentField->text(), edge == boundary ? QStringLiteral("1") : QStringLiteral("2"));
    }

    // a vertex and an edge together (multi mode lists an edge's ends too, so
    // the lists are set as such a selection leaves them): the vertex row
    selection.vertexList = arrayOf<Vertex*>({mesh->vertices[0]});
    selection.edgeList = arrayOf<Edge*>({inner});
    // The window is refreshed directly because the lists were filled by hand and no longer match
    // the flags on the elements, which is where the draw pass takes the selection from.
    w->zarnWindow->refresh();
    EXPECT_EQ(w->layoutKind, Window::VertexRows);
    EXPECT_FALSE(w->adjacentField->isVisibleTo(w));

    // a pentagon in face mode
    program.fromMenu(ComID::FaceSelectionMode);
    selectOnly(program, {polygons.shape.faces[0]});
    EXPECT_EQ(w->layoutKind, Window::FaceRows);
    EXPECT_EQ(w->indexLabel->text(), QStringLiteral("Face Index"));
    EXPECT_EQ(w->sidesField->text(), QStringLiteral("5"));
    EXPECT_EQ(w->indexField->text(), QStringLiteral("0"));
    selectOnly(program, {polygons.shape.faces[1]});
    EXPECT_EQ(w->sidesField->text(), QStringLiteral("3"));

    // a UV proxy holding the selection keeps the rows and takes a new name
    program.fromMenu(ComID::ObjectSelectionMode);
    // Marks every edge around the cube's first face as a seam. No command is involved, so the
    // revision is raised by hand before the proxies are synchronised.
    for (int32_t k = 0; k < first->faces[0]->corners.count; ++k)
        first->faces[0]->corners[k].edge->flags |= ElementFlags::Seam;
    ++first->revision;
    scene->commandManager->syncUVProxies(true);
    ASSERT_GE(scene->objectManager->uvShapes.count, 1);
    Shape* proxy = scene->objectManager->uvShapes[0];
    ASSERT_EQ(proxy->shapeKind(), ShapeKind::TextureProxy);
    selectOnly(program, {first});
    ASSERT_EQ(w->layoutKind, Window::ShapeRows);
    // Saved before the edits: of the two edits below, the name must reach the proxy, while the
    // wireframe click must leave its display bits and shading as they were.
    const uint16_t proxyDisplay = proxy->display;
    const int proxyShading = proxy->shadeMode();
    selection.holdingShapeList = arrayOf<Shape*>({proxy}); // as the UV space holds it
    w->zarnWindow->refresh();
    EXPECT_EQ(w->layoutKind, Window::ShapeRows);
    EXPECT_EQ(w->nameField->text(), QString::fromUtf8(proxy->name.text()));
    EXPECT_EQ(w->nameLabel->text(), QStringLiteral("Name"));
    const int steps = undoSteps(program);
    typeInto(w->nameField, "Unwrapped");
    QTest::keyClick(w->nameField, Qt::Key_Return);
    QTest::mouseClick(w->wireField, Qt::LeftButton);
    EXPECT_EQ(proxy->name, String("Unwrapped"));
    EXPECT_EQ(first->name, String("First"));
    EXPECT_EQ(proxy->display, proxyDisplay);
    EXPECT_EQ(proxy->shadeMode(), proxyShading);
    EXPECT_EQ(undoSteps(program), steps);
}

// Edits one cube through each shape row in turn. Later steps build on earlier ones: the name "Box
// 1" is checked again at the end, and the level steps count on the subdivisions made before them.
TEST(ObjectPropertiesWindow, ShapeEditsApplyOnlyTheirOwnValue)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    Scene* scene = program.scene();
    program.fromMenu("Cube");
    Shape* cube = scene->objectManager->modelShapes[0];
    Window* w = openProperties(program);
    ASSERT_TRUE(w);
    // A known starting mode makes the result of one Down key predictable: the entry after Ghosted
    // is Wireframe. The mode is set on the cube directly, so the redraw below is needed before the
    // list shows it.
    cube->setShadeMode(ShadeMode::Ghosted);
    program.redraw();
    ASSERT_EQ(w->layoutKind, Window::ShapeRows);
    const int steps = undoSteps(program);

    // shading: Tab from the name to the list, Down picks the next mode
    const QImage ghosted = program.viewImage();
    w->nameField->setFocus();
    QTest::keyClick(w->nameField, Qt::Key_Tab);
    // Proves the tab order. focusWidget() on the window names its own focus child, even when the
    // window is not the active one.
    ASSERT_EQ(w->focusWidget(), w->shadingField);
    QTest::keyClick(w->shadingField, Qt::Key_Down);
    EXPECT_EQ(cube->shadeMode(), ShadeMode::Wireframe);
    // A wide threshold, so that a few stray pixels cannot pass for a change of shading. It also
    // shows that the edit reaches the view without a redraw call from the test.
    EXPECT_GT(differingPixels(ghosted, program.viewImage()), 500);

    // the name, typed and confirmed with Return
    typeInto(w->nameField, "Box 1");
    QTest::keyClick(w->nameField, Qt::Key_Return);
    EXPECT_EQ(cube->name, String("Box 1"));
    EXPECT_EQ(undoSteps(program), steps);

    // the level: only 0 before any subdivision, 0 to 3 once level 3 was built
    EXPECT_EQ(w->levelField->maximum, 0.0);
    // With the maximum at 0 neither wheel nor drag may move the level, and trying must not build a
    // new one: the level count stays 1.
    wheel(w->levelField, 1);
    dragBy(w->levelField, 40);
    EXPECT_EQ(cube->subdivision.currentLevel, 0);
    EXPECT_EQ(cube->subdivision.levelCount(), 1);
    // Three steps up and two down leave the cube at level 1 with level 3 still built, so the
    // field's range stays 0 to 3 and is not cut to the current level.
    for (const char* command : {"Subdivide", "Subdivide", "Subdivide", "Unsubdivide", "Unsubdivide"})
        program.fromMenu(command);
    ASSERT_EQ(cube->subdivision.currentLevel, 1);
    // A fresh baseline: the commands above may add undo steps of their own, and only the edits
    // made in the window after this point must add none.
    const int afterCommands = undoSteps(program);
    EXPECT_EQ(w->levelField->maximum, 3.0);
    EXPECT_EQ(w->levelField->text(), QStringLiteral("1"));
    wheel(w->levelField, 1);
    EXPECT_EQ(cube->subdivision.currentLevel, 2);
    // From level 2 the drag ends at the upper limit 3, and the same distance back crosses the full
    // range to 0. The wheel step that follows checks that the lower limit holds too.
    dragBy(w->levelField, 60);
    EXPECT_EQ(cube->subdivision.currentLevel, 3);
    dragBy(w->levelField, -60);
    EXPECT_EQ(cube->subdivision.currentLevel, 0);
    wheel(w->levelField, -1);
    EXPECT_EQ(cube->subdivision.currentLevel, 0);

    // each check box changes its own bit only, on and off again
    struct Switch {
        // The bit each box is expected to flip, in the display word or in the element flags. A 0
        // means that word must not change at all.
        QTZ_CheckField* field;
        uint16_t displayBit;
        uint16_t elementBit;
    };
    const Switch switches[] = {
        {w->symmetryField, DisplayFlags::Symmetry, 0},   {w->wireField, DisplayFlags::Wireframe, 0},
        {w->normalsField, DisplayFlags::FaceNormals, 0}, {w->texturesField, DisplayFlags::Textured, 0},
        {w->seamsField, DisplayFlags::Seams, 0},         {w->hiddenField, 0, ElementFlags::Hidden},
        {w->lockedField, DisplayFlags::Locked, 0}};
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.field == w->hiddenField ? "Hidden" : "display bit");
        const uint16_t display = cube->display;
        const uint16_t flags = cube->flags;
        QTest::mouseClick(s.field, Qt::LeftButton);
        // XOR leaves exactly the bits that changed, so one comparison proves both that the
        // expected bit flipped and that no other did. For Hidden the display result must be 0 and
        // the flags result the Hidden bit.
        EXPECT_EQ(cube->display ^ display, s.displayBit);
        EXPECT_EQ(cube->flags ^ flags, s.elementBit);
        QTest::mouseClick(s.field, Qt::LeftButton);
        EXPECT_EQ(cube->display, display);
        EXPECT_EQ(cube->flags, flags);
    }

    // the mirrored instance: on makes one, off removes it
    ASSERT_EQ(cube->mirroredInstance, nullptr);
    QTest::mouseClick(w->mirrorField, Qt::LeftButton);
    EXPECT_NE(cube->mirroredInstance, nullptr);
    QTest::mouseClick(w->mirrorField, Qt::LeftButton);
    EXPECT_EQ(cube->mirroredInstance, nullptr);
    EXPECT_EQ(undoSteps(program), afterCommands);

    // no target (two shapes, nothing selected): nothing happens, no redraw
    program.fromMenu("Cube");
    scene->selectionManager->clearSelection();
    program.redraw();
    ASSERT_EQ(w->layoutKind, Window::NoRows);
    w->name = String("Nobody");
    // Raised as a marker: a redraw would lower it, so finding it still set after shapeInput shows
    // that none took place. The name put into the window just above must not reach the cube
    // either.
    scene->selectionManager->needsRedrawFlag = true;
    QMetaObject::invokeMethod(w, "shapeInput");
    EXPECT_TRUE(scene->selectionManager->needsRedrawFlag);
    EXPECT_EQ(cube->name, String("Box 1"));
}

// Follows values from the light rows to the light. An edit writes the window's whole set of light
// values, so a value held in the window can reach the light through an edit of another field.
TEST(ObjectPropertiesWindow, LightEditsReachTheLight)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    Scene* scene = program.scene();
    struct CustomLights {
        // The initialiser reads the global option before the constructor body overwrites it. The
        // destructor puts it back even when a failed ASSERT leaves the test early, so other tests
        // see the option unchanged.
        bool was = lightOptions.useCustomLights;
        CustomLights() { lightOptions.useCustomLights = true; } // the view lit by the scene's lights
        ~CustomLights() { lightOptions.useCustomLights = was; }
    } custom;
    program.fromMenu("Cube");
    Window* w = openProperties(program);
    ASSERT_TRUE(w);
    program.fromMenu("Add Light");
    ASSERT_EQ(scene->objectManager->lights.count, 1);
    auto* light = static_cast<Light*>(scene->objectManager->lights[0]);
    selectOnly(program, {light});
    ASSERT_EQ(scene->selectionManager->shapeList.count, 1);
    ASSERT_EQ(w->layoutKind, Window::LightRows);
    // The list index is compared with the light type itself, so the entries must stay in the order
    // of the type values.
    EXPECT_EQ(w->typeField->currentIndex(), light->lightType);
    EXPECT_FLOAT_EQ(w->spotCutoff, light->spotCutoff);
    const int steps = undoSteps(program);

    // a diffuse colour from the dialog writes every light value
    w->linearFalloff = 0.25f; // held here, not yet the light's
    const QImage before = program.viewImage();
    // Queued before the click because the colour dialog is modal: the click does not return until
    // the dialog closes, and the timer fires inside the dialog's own event loop to pick red and
    // accept.
    QTimer::singleShot(0, []() {
        if (auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
            dialog->setCurrentColor(QColor(255, 0, 0));
            dialog->accept();
        }
    });
    QTest::mouseClick(w->diffuseButton, Qt::LeftButton);
    EXPECT_FLOAT_EQ(light->diffuse[0], 1.0f);
    EXPECT_FLOAT_EQ(light->diffuse[1], 0.0f);
    // The fourth component is compared with the window's own value, not with a fixed number.
    EXPECT_FLOAT_EQ(light->diffuse[3], w->diffuse[3]);
    EXPECT_FLOAT_EQ(light->linearAttenuation, 0.25f);
    EXPECT_GT(differingPixels(before, program.viewImage()), 100);

    // typing applies each keystroke
    std::vector<float> cutoffs;
    w->cutoffField->setFocus();
    w->cutoffField->selectAll();
    // The light is read after each key: "2" gives 2 and "25" gives 25, with no Return in between.
    for (char key : {'2', '5'}) {
        QTest::keyClick(w->cutoffField, key);
        cutoffs.push_back(light->spotCutoff);
    }
    EXPECT_EQ(cutoffs, (std::vector<float>{2.0f, 25.0f}));

    // the type the light has: its setter runs again (the target goes back
    // 2 below the light)
    ASSERT_EQ(light->lightType, LightType::Directional);
    // Moved to 7 above the light so that the reset to 2 below it cannot be missed.
    light->target.y = light->axisOrigin.y + 7.0f;
    // The signal is raised by hand with the type already set, since an arrow key would move to a
    // different entry.
    QMetaObject::invokeMethod(w->typeField, "activated", Q_ARG(int, LightType::Directional));
    EXPECT_FLOAT_EQ(light->target.y, light->axisOrigin.y - 2.0f);

    // a spot cutoff above 89.999 comes back as 45 at the next refresh
    typeInto(w->cutoffField, "120");
    EXPECT_FLOAT_EQ(light->spotCutoff, 120.0f);
    // Up moves from Directional to the entry before it, Spot. The light's cutoff of 120 turns into
    // 45 with that change, but the field keeps its typed text until the redraw, which is why the
    // text is read twice.
    w->typeField->setFocus();
    QTest::keyClick(w->typeField, Qt::Key_Up);
    EXPECT_EQ(light->lightType, LightType::Spot);
    EXPECT_FLOAT_EQ(light->spotCutoff, 45.0f);
    EXPECT_EQ(w->cutoffField->text().toDouble(), 120.0);
    program.redraw();
    EXPECT_EQ(w->cutoffField->text().toDouble(), 45.0);
    EXPECT_EQ(undoSteps(program), steps);
}

// Two program windows run one after the other on the same sandboxed data folder, so the second
// starts from what the first left behind at close.
TEST(ObjectPropertiesWindow, DockedAtCloseReopensDocked)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    {
        // The inner scope destroys the first program window before the second is created, while
        // the sandbox outside it lives on.
        ProgramWindow program;
        program.fromMenu("Cube");
        Window* w = openProperties(program);
        ASSERT_TRUE(w && w->isOpenFlag);
        ASSERT_EQ(w->layoutKind, Window::ShapeRows);

        // the look: a label column, fields right of it, read-only element fields
        QCoreApplication::processEvents();
        const QImage picture = w->grab().toImage();
        EXPECT_GE(picture.width(), 100);
        EXPECT_GT(w->nameField->geometry().left(), w->nameLabel->geometry().right());
        EXPECT_EQ(w->nameField->geometry().left(), w->levelField->geometry().left());
        EXPECT_GT(w->lockedField->geometry().top(), w->nameField->geometry().top());
        EXPECT_TRUE(w->indexField->isReadOnly());
        // Set before close(), because the question about saving is asked while the window is
        // closing.
        script.answers = {QStringLiteral("No")}; // the cube is not saved
        ASSERT_TRUE(program.close());
    }
    ProgramWindow again;
    QCoreApplication::processEvents();
    // No command is sent this time, so finding the window at all means that it was reopened at
    // start.
    Window* w = again.window->findChild<Window*>();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isOpenFlag);
    ASSERT_TRUE(w->dock);
    EXPECT_FALSE(w->dock->isFloating());
    // The second program starts without the unsaved cube, so the reopened window has nothing to
    // show rows for.
    EXPECT_EQ(w->layoutKind, Window::NoRows);
}

} // namespace
