// The first command families from the real window's menu bar and the 3D
// view: primitives from the Create menu, subdivision levels, undo and redo,
// zoom steps, layouts, shade modes, tools and toggles, option dialogs and the
// File menu, read back from the scene, the options and the view.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <QFileDialog>
#include <QStatusBar>

#include "InterfaceQt/QTZ_CustomMenu.h"
#include "InterfaceQt/QTZ_DynamicDialog.h"
#include "mesh/InnerShape.h"
#include "scene/commands/CommandNames.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/options/OptionVariables.h"
#include "scene/options/PrefGroup.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/ViewportLayout.h"
#include "shapes/Light.h"
#include "shapes/Shape.h"
#include "shapes/TransformSet.h"
#include "tests/support/qt/MenuClicks.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::chooseMenuRow;
using zarn::test::DataFolderSandbox;
using zarn::test::hoverMenuRow;
using zarn::test::ModalScript;
using zarn::test::ProgramWindow;

// The share of pixels whose colour differs by more than tolerance in some
// channel.
double differingShare(const QImage& a, const QImage& b, int tolerance = 24)
{
    if (a.size() != b.size())
        return 1.0;
    int64_t differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) > tolerance || std::abs(p.green() - q.green()) > tolerance ||
                std::abs(p.blue() - q.blue()) > tolerance)
                ++differing;
        }
    return double(differing) / (double(a.width()) * a.height());
}

int modelSteps(Scene* scene) { return scene->commandManager->modelUndoStack.undoList.count; }

} // namespace

TEST(CommandMenusWindow, CreateSubdivideUndoRedoAndEveryPrimitive)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    Scene* scene = program.scene();
    QTZ_CustomMenuBar* bar = program.window->menuBar;
    const Array<Shape*>& shapes = scene->objectManager->allShapes;
    const QImage empty = program.viewImage();

    // Create -> Cube: a selected 1x1x1 box, drawn
    chooseMenuRow(bar, comIDFromName("Cube"));
    ASSERT_EQ(shapes.count, 1);
    Shape* cube = shapes[0];
    ASSERT_EQ(scene->selectionManager->holdingShapeList.count, 1);
    EXPECT_EQ(scene->selectionManager->holdingShapeList[0], cube);
    Point3D low(1e9, 1e9, 1e9), high(-1e9, -1e9, -1e9);
    for (int32_t i = 0; i < cube->vertices.count; ++i) {
        const Vertex& v = *cube->vertices[i];
        low = Point3D(std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z));
        high = Point3D(std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z));
    }
    EXPECT_NEAR(high.x - low.x, 1.0, 1e-6);
    EXPECT_NEAR(high.y - low.y, 1.0, 1e-6);
    EXPECT_NEAR(high.z - low.z, 1.0, 1e-6);
    const QImage box = program.viewImage();
    EXPECT_GT(differingShare(empty, box), 0.001);

    // the subdivision commands change levels only: no undo step, no unsaved change
    const int steps = modelSteps(scene);
    const int32_t changes = scene->commandManager->modelUndoStack.changeCount;
    chooseMenuRow(bar, comIDFromName("Subdivide"));
    EXPECT_EQ(cube->subdivision.currentLevel, 1);
    const QImage rounder = program.viewImage();
    EXPECT_GT(differingShare(box, rounder), 0.0005);
    chooseMenuRow(bar, comIDFromName("Subdivide"));
    EXPECT_EQ(cube->subdivision.currentLevel, 2);
    chooseMenuRow(bar, comIDFromName("Toggle Current Subdivision"));
    EXPECT_EQ(cube->subdivision.currentLevel, 0);
    chooseMenuRow(bar, comIDFromName("Toggle Current Subdivision"));
    EXPECT_EQ(cube->subdivision.currentLevel, 2);
    chooseMenuRow(bar, comIDFromName("Unsubdivide"));
    EXPECT_EQ(cube->subdivision.currentLevel, 1);
    EXPECT_EQ(cube->subdivision.levelCount(), 3);
    chooseMenuRow(bar, comIDFromName("Clear Higher Subdivision"));
    EXPECT_EQ(cube->subdivision.currentLevel, 1);
    EXPECT_EQ(cube->subdivision.levelCount(), 2);
    EXPECT_LT(differingShare(rounder, program.viewImage()), 0.005);
    EXPECT_EQ(modelSteps(scene), steps);
    EXPECT_EQ(scene->commandManager->modelUndoStack.changeCount, changes);

    // Edit -> Undo removes the cube, Redo brings it back
    chooseMenuRow(bar, comIDFromName("Undo"));
    EXPECT_EQ(shapes.count, 0);
    EXPECT_LT(differingShare(empty, program.viewImage()), 0.005);
    chooseMenuRow(bar, comIDFromName("Redo"));
    EXPECT_EQ(shapes.count, 1);

    // every primitive entry of the Create menu adds its shape, selected
    for (const char* name : {"Circle", "Cone", "Torus", "Sphere", "Arc", "Grid", "Cylinder"}) {
        const int before = shapes.count;
        chooseMenuRow(bar, comIDFromName(name));
        EXPECT_EQ(shapes.count, before + 1) << name;
        ASSERT_EQ(scene->selectionManager->holdingShapeList.count, 1) << name;
        EXPECT_EQ(scene->selectionManager->holdingShapeList[0], shapes[shapes.count - 1]) << name;
    }
}

TEST(CommandMenusWindow, WheelZoomLayoutsAndShadeModes)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    Scene* scene = program.scene();
    QTZ_CustomMenuBar* bar = program.window->menuBar;
    SceneDisplayManager& display = *scene->displayManager;

    // one wheel step through the shipped binding dollies 6.3 % of the distance
    ViewCamera* camera = display.currentLayout->activeViewport->camera;
    const double distance = length(Point3D(camera->eye) - display.orbitCentre);
    const QImage picture = program.viewImage();
    program.wheel(picture.width() / 2, picture.height() / 2, 1);
    EXPECT_NEAR(length(Point3D(camera->eye) - display.orbitCentre), distance * (1.0 - 0.063), 1e-4 * distance);

    // Single View Layout twice returns to the layout before
    chooseMenuRow(bar, comIDFromName("Vertical Split Layout"));
    const int split = display.currentLayoutIndex;
    EXPECT_NE(split, 0);
    chooseMenuRow(bar, comIDFromName("Single View Layout"));
    EXPECT_EQ(display.currentLayoutIndex, 0);
    chooseMenuRow(bar, comIDFromName("Single View Layout"));
    EXPECT_EQ(display.currentLayoutIndex, split);
    chooseMenuRow(bar, comIDFromName("Single View Layout"));

    // two cubes at level 0 (flat shows flat there); Smooth Shade Mode with
    // nothing selected turns both smooth and the picture with them
    for (int i = 0; i < 2; ++i)
        scene->commandManager->runCommand(comIDFromName("Cube"), "", 0, 0, 0);
    const Array<Shape*>& shapes = scene->objectManager->allShapes;
    ASSERT_EQ(shapes.count, 2);
    scene->selectionManager->clearSelection();
    chooseMenuRow(bar, comIDFromName("Flat Shade Mode"));
    for (int32_t i = 0; i < shapes.count; ++i)
        EXPECT_EQ(shapes[i]->shadeMode(), ShadeMode::Flat) << i;
    const QImage flat = program.viewImage();
    chooseMenuRow(bar, comIDFromName("Smooth Shade Mode"));
    for (int32_t i = 0; i < shapes.count; ++i)
        EXPECT_EQ(shapes[i]->shadeMode(), ShadeMode::Smooth) << i;
    EXPECT_GT(differingShare(flat, program.viewImage(), 8), 0.0005);

    // Show and Hide Normals set and clear their bit
    chooseMenuRow(bar, comIDFromName("Show Normals"));
    for (int32_t i = 0; i < shapes.count; ++i)
        EXPECT_TRUE(shapes[i]->display & DisplayFlags::FaceNormals) << i;
    chooseMenuRow(bar, comIDFromName("Hide Normals"));
    for (int32_t i = 0; i < shapes.count; ++i)
        EXPECT_FALSE(shapes[i]->display & DisplayFlags::FaceNormals) << i;
}

namespace {

// The comIDs of the entries of the menu with menuId checked as it opens.
std::vector<int> checkedEntries(QTZ_ApplicationWindow* window, int menuId)
{
    std::vector<int> checked;
    for (int32_t m = 0; m < window->allMenus.count; ++m) {
        QTZ_CustomMenu* menu = window->allMenus[m];
        if (menu->menuId != menuId)
            continue;
        window->menuAboutToShow(menu);
        for (int32_t i = 0; i < menu->items.count; ++i)
            if (menu->items[i].kind == 0 && menu->items[i].action && menu->items[i].action->isChecked())
                checked.push_back(menu->items[i].action->comID);
    }
    return checked;
}

} // namespace

TEST(CommandMenusWindow, SnappingManipulatorsOrientationAndToggles)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    QTZ_ApplicationWindow* window = program.window.get();
    QTZ_CustomMenuBar* bar = window->menuBar;
    SceneToolManager& tools = *program.scene()->toolManager;
    const int32_t snappingBefore = snappingMode;
    const bool showBefore = viewToggles.showManipulators;

    // Grid Snapping twice toggles; the snapping marks follow
    snappingMode = SnappingMode::None;
    const int grid = comIDFromName("Grid Snapping");
    chooseMenuRow(bar, grid);
    EXPECT_EQ(snappingMode, SnappingMode::Grid);
    EXPECT_EQ(checkedEntries(window, 100024), std::vector<int>{grid});
    chooseMenuRow(bar, grid);
    EXPECT_EQ(snappingMode, SnappingMode::None);
    EXPECT_EQ(checkedEntries(window, 100024), std::vector<int>{comIDFromName("No Snapping")});

    // the Manipulator Tool marks follow the kind
    for (const char* name : {"Rotate Manipulator Tool", "Scale Manipulator Tool", "Move Manipulator Tool"}) {
        const int comID = comIDFromName(name);
        chooseMenuRow(bar, comID);
        EXPECT_EQ(checkedEntries(window, 100022), std::vector<int>{comID}) << name;
        ASSERT_EQ(tools.activeTools.count, 1) << name;
        EXPECT_EQ(tools.activeTools[0], tools.manipulatorOfKind(tools.manipulatorKind)) << name;
    }

    // Auto Orient To World twice ends in normal orientation
    TransformSet& set = *tools.transformSet;
    set.axisMode = AxisMode::Standard;
    chooseMenuRow(bar, comIDFromName("Auto Orient Manip To World"));
    EXPECT_EQ(set.axisMode, AxisMode::World);
    chooseMenuRow(bar, comIDFromName("Auto Orient Manip To World"));
    EXPECT_EQ(set.axisMode, AxisMode::Normal);

    // the edit-mode toggle with nothing selected stays off, unchecked
    const int editMode = comIDFromName("Manipulator Edit Mode Toggle");
    chooseMenuRow(bar, editMode);
    EXPECT_FALSE(manipulatorEditMode);
    const std::vector<int> selectMarks = checkedEntries(window, 100129);
    EXPECT_EQ(std::count(selectMarks.begin(), selectMarks.end(), editMode), 0);

    // Show Manipulator Toggle flips its option and its mark
    const int showManipulators = comIDFromName("Show Manipulator Toggle");
    chooseMenuRow(bar, showManipulators);
    EXPECT_NE(viewToggles.showManipulators, showBefore);
    const std::vector<int> displayMarks = checkedEntries(window, 100131);
    EXPECT_EQ(std::count(displayMarks.begin(), displayMarks.end(), showManipulators) == 1,
              viewToggles.showManipulators);
    EXPECT_EQ(modelSteps(program.scene()), 0);

    snappingMode = snappingBefore;
    viewToggles.showManipulators = showBefore;
}

namespace {

// Clicks the option box (the small box beside an entry) running comID in
// the bar menu titled title.
void chooseOptionBox(QTZ_CustomMenuBar* bar, const char* title, int comID)
{
    for (int32_t b = 0; b < bar->items.count; ++b) {
        QTZ_CustomMenu* menu = bar->items[b]->menu;
        if (menu->title != String(title))
            continue;
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->items[b]->geometry().center());
        ASSERT_TRUE(menu->isVisible());
        for (int32_t i = 0; i < menu->items.count; ++i)
            if (menu->items[i].kind == 1 && menu->items[i].action && menu->items[i].action->comID == comID) {
                hoverMenuRow(menu, i);
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->items[i].rect.center());
                return;
            }
    }
    FAIL() << "no option box runs " << comID << " in " << title;
}

QTZ_DynamicDialog* dialogIn(ZarnWindow* slot)
{
    auto* adapter = dynamic_cast<QTZ_DynamicDialogZarnDialog*>(slot);
    return adapter ? adapter->dialog.data() : nullptr;
}

} // namespace

TEST(CommandMenusWindow, OptionBoxesAndSettingsDialogs)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    QTZ_CustomMenuBar* bar = program.window->menuBar;
    SceneApplicationManager& application = *program.application();
    EditorWindowSet& editors = *application.editorWindows;

    // Cube Options, then Bevel Options: both dialogs up with their groups
    chooseOptionBox(bar, "Create", comIDFromName("Cube Options"));
    chooseOptionBox(bar, "Modify", comIDFromName("Bevel Options"));
    ASSERT_TRUE(editors.createProperties && editors.toolProperties);
    EXPECT_TRUE(editors.createProperties->isOpen());
    EXPECT_TRUE(editors.toolProperties->isOpen());
    QTZ_DynamicDialog* create = dialogIn(editors.createProperties);
    QTZ_DynamicDialog* tool = dialogIn(editors.toolProperties);
    ASSERT_TRUE(create && tool);
    EXPECT_EQ(create->group, application.prefGroup(comIDFromName("Cube Options")));
    EXPECT_EQ(tool->group, application.prefGroup(comIDFromName("Bevel Options")));

    // Sphere Options while Create Properties is up rebuilds it in place
    const QPoint at = create->mapToGlobal(QPoint(0, 0));
    chooseOptionBox(bar, "Create", comIDFromName("Sphere Options"));
    EXPECT_EQ(dialogIn(editors.createProperties), create);
    EXPECT_EQ(create->group, application.prefGroup(comIDFromName("Sphere Options")));
    EXPECT_EQ(create->mapToGlobal(QPoint(0, 0)), at);

    // "Tool Properties" opens its dialog unchanged and empties its own group
    const int toolProperties = comIDFromName("Tool Properties");
    editors.toolProperties->close();
    program.window->zarnWindow->executeCommand(toolProperties, "", CommandPhase::Menu, 0, 0);
    EXPECT_TRUE(editors.toolProperties->isOpen());
    EXPECT_EQ(tool->group, application.prefGroup(comIDFromName("Bevel Options")));
    EXPECT_EQ(application.prefGroup(toolProperties)->items.count, 0);

    // "Display Settings" from its menu opens its own dialog
    chooseMenuRow(bar, comIDFromName("Display Settings"));
    ASSERT_TRUE(editors.displaySettings);
    EXPECT_TRUE(editors.displaySettings->isOpen());
    EXPECT_NE(editors.displaySettings, editors.toolProperties);
    EXPECT_EQ(modelSteps(program.scene()), 0);
}

namespace {

// Answers the modal dialogs as they come: a file dialog with path; any other
// dialog with the next answer (a button label; Cancel when none is left),
// keeping its text.
class DialogAnswers
{
public:
    QString path;
    std::vector<QString> answers;
    std::vector<QString> asked;

    DialogAnswers()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this]() { answer(); });
        timer.start();
    }

private:
    QTimer timer;

    void answer()
    {
        QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
            files->selectFile(path);
            dialog->accept();
            return;
        }
        QString text;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            text += label->text();
        asked.push_back(text);
        const QString label = answers.empty() ? QString() : answers.front();
        if (!answers.empty())
            answers.erase(answers.begin());
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            if (!label.isEmpty() && button->text() == label) {
                button->click();
                return;
            }
        dialog->reject();
    }
};

} // namespace

TEST(CommandMenusWindow, FileMenuRefusalsSaveAsAndNewScene)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    DialogAnswers dialogs;
    ProgramWindow program;
    Scene* scene = program.scene();
    QTZ_CustomMenuBar* bar = program.window->menuBar;
    // saving gives each shape its UV proxy: count the model
    const Array<Shape*>& shapes = scene->objectManager->modelShapes;
    QTemporaryDir folder;

    // Save Selected Objects with nothing selected says so
    chooseMenuRow(bar, comIDFromName("Save Selected Objects"));
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_TRUE(dialogs.asked[0].contains(QStringLiteral("At least one object must be selected")));

    // Revert without an autosave shows its text
    chooseMenuRow(bar, comIDFromName("Revert To Autosaved"));
    EXPECT_TRUE(program.window->statusBar()->currentMessage().startsWith(QStringLiteral("No autosaves found")));

    // Save Scene As writes the chosen file in the type of the chosen filter
    // and leaves no unsaved change
    chooseMenuRow(bar, comIDFromName("Cube"));
    ASSERT_EQ(shapes.count, 1);
    ASSERT_NE(scene->commandManager->modelUndoStack.changeCount, 0);
    dialogs.path = folder.filePath(QStringLiteral("out"));
    chooseMenuRow(bar, comIDFromName("Save Scene As"));
    const QStringList written = QDir(folder.path()).entryList(QDir::Files);
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(QString::fromUtf8(program.application()->currentPath.text()), folder.filePath(written[0]));
    EXPECT_EQ(scene->commandManager->modelUndoStack.changeCount, 0);
    EXPECT_EQ(shapes.count, 1);

    // New Scene asks about unsaved changes; Cancel keeps both cubes
    chooseMenuRow(bar, comIDFromName("Cube"));
    const size_t before = dialogs.asked.size();
    chooseMenuRow(bar, comIDFromName("New Scene"));
    ASSERT_EQ(dialogs.asked.size(), before + 1);
    EXPECT_TRUE(dialogs.asked.back().contains(QStringLiteral("Save current file?")));
    EXPECT_EQ(shapes.count, 2);
}

TEST(CommandMenusWindow, CamerasLightsAndUnselectedToWireframe)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    Scene* scene = program.scene();
    QTZ_CustomMenuBar* bar = program.window->menuBar;
    SceneDisplayManager& display = *scene->displayManager;
    const LightOptions savedOptions = lightOptions;

    // "Top Orthographic View" in a viewport showing "UV 2D" goes back to model space
    chooseMenuRow(bar, comIDFromName("UV 2D View"));
    EXPECT_EQ(display.currentLayout->activeViewport->camera, display.uv2DCamera);
    EXPECT_EQ(scene->objectManager->space, 1);
    chooseMenuRow(bar, comIDFromName("Top Orthographic View"));
    EXPECT_EQ(display.currentLayout->activeViewport->camera, display.topCamera);
    EXPECT_EQ(scene->objectManager->space, 0);
    chooseMenuRow(bar, comIDFromName("Free Perspective View"));

    // scene lights made default without lights: the head light, locked
    chooseMenuRow(bar, comIDFromName("Make Scene Lights Default"));
    ASSERT_EQ(display.lights.count, 1);
    EXPECT_EQ(display.lights[0], display.defaultLight);
    EXPECT_TRUE(defaultLightsLockedToCamera);

    // Add Light switches "Show Lights" on and adds no undo step
    lightOptions.showLights = false;
    chooseMenuRow(bar, comIDFromName("Add Light"));
    ASSERT_EQ(scene->objectManager->lights.count, 1);
    EXPECT_TRUE(lightOptions.showLights);
    const std::vector<int> marks = checkedEntries(program.window.get(), 100131);
    EXPECT_EQ(std::count(marks.begin(), marks.end(), comIDFromName("Show Lights Toggle")), 1);
    EXPECT_EQ(modelSteps(scene), 0);

    // made default, the light is copied and the copy outlives the deletion
    chooseMenuRow(bar, comIDFromName("Make Scene Lights Default"));
    ASSERT_EQ(display.lights.count, 1);
    EXPECT_NE(display.lights[0], display.defaultLight);
    EXPECT_NE(static_cast<Shape*>(display.lights[0]), scene->objectManager->lights[0]);
    Array<Shape*> sceneLights;
    sceneLights.append(scene->objectManager->lights[0]);
    scene->objectManager->removeShapes(sceneLights, true);
    EXPECT_EQ(scene->objectManager->lights.count, 0);
    ASSERT_EQ(display.lights.count, 1);
    EXPECT_NE(display.lights[0], display.defaultLight);

    // "Unselected To Wireframe" with everything selected changes nothing
    for (int i = 0; i < 2; ++i)
        chooseMenuRow(bar, comIDFromName("Cube"));
    chooseMenuRow(bar, comIDFromName("Object Selection Mode"));
    scene->selectionManager->selectAll();
    const Array<Shape*>& shapes = scene->objectManager->modelShapes;
    ASSERT_EQ(shapes.count, 2);
    const int mode = shapes[0]->shadeMode();
    chooseMenuRow(bar, comIDFromName("Unselected To Wireframe"));
    for (int32_t i = 0; i < shapes.count; ++i)
        EXPECT_EQ(shapes[i]->shadeMode(), mode) << i;

    lightOptions = savedOptions;
    defaultLightsLockedToCamera = true;
}
