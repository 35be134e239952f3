// "Material Editor" in the real window: opened from its command, its
// buttons, menu and keys driven by mouse and keyboard, the colour dialogs
// answered by script; the scene's materials, the faces, the selection, the
// colour settings and the view read back.

#include <gtest/gtest.h>

#include <vector>

#include <QColorDialog>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "InterfaceQt/QTZ_MaterialsWindow.h"
#include "InterfaceQt/QTZ_StatusPopup.h"
#include "InterfaceQt/QTZ_Widgets.h"
#include "mesh/Face.h"
#include "mesh/Material.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandNames.h"
#include "scene/options/PrefGroup.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "shapes/Shape.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::DataFolderSandbox;
using zarn::test::ModalScript;
using zarn::test::ProgramWindow;
using Window = QTZ_MaterialsWindow;

// Runs the menu command and then looks for the window among the main window's children. The result
// is null when there is none, so each test asserts it before going on.
Window* openEditor(ProgramWindow& program)
{
    program.fromMenu("Material Editor");
    return program.window->findChild<Window*>();
}

// Finds a button by its exact caption and clicks the first match. A missing caption is recorded as
// a failure but does not stop the calling test.
void push(Window* w, const char* text)
{
    for (QTZ_ComIDButton* button : w->findChildren<QTZ_ComIDButton*>())
        if (button->text() == QString::fromUtf8(text)) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    ADD_FAILURE() << "no button " << text;
}

// The buttons on show, in the order of materialButtons. Removed materials leave hidden buttons in
// that array, so an index into this result need not be an index into materialButtons. In these
// tests index 0 is the default material's button.
std::vector<QTZ_ImageToolButton*> shownButtons(Window* w)
{
    std::vector<QTZ_ImageToolButton*> shown;
    // isVisibleTo asks whether the button would show if the window did, so the result does not
    // depend on the window itself being visible.
    for (int32_t i = 0; i < w->materialButtons.count; ++i)
        if (w->materialButtons[i]->isVisibleTo(w))
            shown.push_back(w->materialButtons[i]);
    return shown;
}

// Keeps the button order, so comparing with an expected list checks the order of the materials as
// well as which ones are shown.
std::vector<Material*> shownMaterials(Window* w)
{
    std::vector<Material*> materials;
    for (QTZ_ImageToolButton* button : shownButtons(w))
        materials.push_back(button->material);
    return materials;
}

// The click goes to the inner button, the widget that also carries the icon, and not to the
// QTZ_ImageToolButton around it.
void click(QTZ_ImageToolButton* button, Qt::MouseButton which = Qt::LeftButton)
{
    QTest::mouseClick(button->button, which);
}

// A right click on the button, then the entry of the menu it pops up.
void chooseFromMenu(Window* w, QTZ_ImageToolButton* button, const char* entry)
{
    // The menu has to be visible as soon as the click returns. If it is not, the ASSERT leaves
    // this helper alone and the calling test continues.
    click(button, Qt::RightButton);
    ASSERT_TRUE(w->materialMenu->isVisible());
    for (QAction* action : w->materialMenu->actions())
        if (action->text() == QString::fromUtf8(entry)) {
            // Clicks the middle of the entry's rectangle, in the menu's own coordinates, instead
            // of triggering the action, so the menu's mouse handling is tested too.
            QTest::mouseClick(w->materialMenu, Qt::LeftButton, Qt::NoModifier,
                              w->materialMenu->actionGeometry(action).center());
            EXPECT_FALSE(w->materialMenu->isVisible());
            return;
        }
    ADD_FAILURE() << "no entry " << entry;
}

// Clicks the colour button; the dialog it opens is given the colour and
// accepted.
void chooseColour(QTZ_ColorButton* button, QColor colour)
{
    // Queued before the click, because a modal dialog running its own event loop keeps mouseClick
    // from returning. The zero timer then fires inside that loop. If no colour dialog is active at
    // that moment, nothing is answered.
    QTimer::singleShot(0, [colour]() {
        if (auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
            dialog->setCurrentColor(colour);
            dialog->accept();
        }
    });
    QTest::mouseClick(button, Qt::LeftButton);
}

// Selecting the whole text makes the typed keys replace it, and Return commits the edit. An empty
// text would type nothing and leave the old content in place.
void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// Leaves out the fourth component so that colours can be compared as whole vectors; a test that
// cares about alpha checks it separately.
std::vector<float> rgb(const float* c) { return {c[0], c[1], c[2]}; }

// An icon may return a pixmap of another size than the one asked for, so the middle is computed
// from the picture actually received.
QColor centreOf(const QIcon& icon)
{
    const QImage picture = icon.pixmap(44, 44).toImage();
    return picture.pixelColor(picture.width() / 2, picture.height() / 2);
}

// Pixels whose red clearly outweighs green and blue.
int reddish(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Red must exceed 60 and be more than twice each other channel: (200, 90, 90) counts
            // since 180 < 200, while (200, 100, 100) and the dark (50, 0, 0) do not.
            count += c.red() > 60 && c.green() * 2 < c.red() && c.blue() * 2 < c.red() ? 1 : 0;
        }
    return count;
}

// The length of the model undo list; tests compare two readings of it to see which actions left an
// undo step.
int undoSteps(ProgramWindow& program) { return program.scene()->commandManager->modelUndoStack.undoList.count; }

// Replaces the selection by setting the flags on the elements directly. The call to
// selectionChanged has to follow, since the tests then read the manager's lists and not the flags.
void selectOnly(ProgramWindow& program, std::vector<Geometry*> elements)
{
    program.scene()->selectionManager->clearSelection();
    for (Geometry* element : elements)
        element->flags |= ElementFlags::Selected;
    program.scene()->selectionManager->selectionChanged(true);
    program.viewImage();
}

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    int count = 0;
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    // Returning false passes every event on, so the widget still paints while it is being counted.
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// The default material as the program had it at the start.
struct DefaultMaterialGuard {
    // Both the pointer and the colours are kept, because tests edit the default material and also
    // put another one in its place. The tests declare the guard before ProgramWindow, so it is
    // destroyed, and restores the global, after the window is gone.
    Material* saved = defaultMaterial;
    float diffuse[4];
    float ambient[4];
    DefaultMaterialGuard()
    {
        std::copy(saved->diffuse, saved->diffuse + 4, diffuse);
        std::copy(saved->ambient, saved->ambient + 4, ambient);
    }
    ~DefaultMaterialGuard()
    {
        defaultMaterial = saved;
        // Written through saved, so the colours return to the material they came from even if
        // another one was the default when the test ended.
        std::copy(diffuse, diffuse + 4, saved->diffuse);
        std::copy(ambient, ambient + 4, saved->ambient);
        saved->name = "Default";
    }
};

// Follows one material from creation through editing to use on a cube, checking after each step
// that the window's fields, the Material and the picture agree.
TEST(MaterialsWindow, ButtonsFieldsAndColours)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    DefaultMaterialGuard guard;
    ProgramWindow program;
    Scene* scene = program.scene();
    // A reference to the live list, so the counts and indices below reflect each change. The
    // default material is not in it: two presses of New give a count of 2 but three buttons.
    const Array<Material*>& materials = scene->objectManager->materials;

    Window* w = openEditor(program);
    ASSERT_TRUE(w && w->isOpenFlag && w->built);
    EXPECT_EQ(w->sizeHint(), QSize(188, 360));
    EXPECT_TRUE(w->dock && w->dock->isVisible());
    EXPECT_EQ(shownMaterials(w), std::vector<Material*>{defaultMaterial});
    EXPECT_EQ(w->material, defaultMaterial);

    // two new materials: three buttons, the default first, the newest current
    push(w, "New");
    push(w, "New");
    ASSERT_EQ(materials.count, 2);
    EXPECT_EQ(materials[0]->name, String("Material1"));
    EXPECT_EQ(materials[1]->name, String("Material2"));
    EXPECT_EQ(shownMaterials(w), (std::vector<Material*>{defaultMaterial, materials[0], materials[1]}));
    EXPECT_EQ(w->material, materials[1]);
    EXPECT_TRUE(w->currentButton->selected);

    // a click makes Material1 current and fills the fields
    Material* first = materials[0];
    // Changed behind the window's back, so the value 0.5 can reach the window's specular field
    // only if the click below loads the material again.
    first->specular[1] = 0.5f;
    click(shownButtons(w)[1]);
    EXPECT_EQ(w->material, first);
    EXPECT_EQ(w->currentButton, shownButtons(w)[1]);
    EXPECT_TRUE(shownButtons(w)[1]->selected);
    EXPECT_FALSE(shownButtons(w)[2]->selected);
    EXPECT_EQ(w->nameField->text(), QStringLiteral("Material1"));
    EXPECT_EQ(w->specular[1], 0.5f);
    EXPECT_EQ(w->shininessField->text(), QStringLiteral("127"));

    // a diffuse colour: the material and its thumbnails, the ambient kept
    const int steps = undoSteps(program);
    // The plain diffuse button must leave ambient alone; its 0.8 grey is checked below next to the
    // new blue.
    chooseColour(w->diffuseButton, QColor(0, 0, 255));
    EXPECT_EQ(rgb(first->diffuse), (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(rgb(first->ambient), (std::vector<float>{0.8f, 0.8f, 0.8f}));
    EXPECT_EQ(centreOf(w->currentButton->button->icon()), QColor(0, 0, 255));
    EXPECT_EQ(w->thumbnailLabel->pixmap(Qt::ReturnByValue).toImage().pixelColor(45, 45), QColor(0, 0, 255));

    // "Diffuse+Ambient" sets both and then shows the diffuse colour
    chooseColour(w->diffuseAmbientButton, QColor(255, 0, 0));
    EXPECT_EQ(rgb(first->diffuse), (std::vector<float>{1, 0, 0}));
    EXPECT_EQ(rgb(first->ambient), (std::vector<float>{1, 0, 0}));
    EXPECT_EQ(rgb(w->diffuseAmbient), rgb(first->diffuse));
    // The dialog supplies an opaque colour, and the material's fourth component has to stay at 1.
    EXPECT_FLOAT_EQ(first->diffuse[3], 1.0f);

    // "Apply" on a selected cube shows it red
    program.fromMenu("Cube");
    // Apply works on the selection, and nothing is selected by hand here: the Cube command leaves
    // its new shape selected.
    ASSERT_EQ(scene->selectionManager->shapeList.count, 1);
    Shape* cube = scene->selectionManager->shapeList[0];
    // A baseline for the red pixels the view draws anyway. The later thresholds are relative to
    // it, so they measure what the material adds.
    const QImage grey = program.viewImage();
    push(w, "Apply");
    for (int32_t i = 0; i < cube->faces.count; ++i)
        EXPECT_EQ(cube->faces[i]->material, first);
    const QImage red = program.viewImage();
    EXPECT_GT(reddish(red), reddish(grey) + 2000);

    // an edit of a material in use: the view repaints at once
    chooseColour(w->diffuseAmbientButton, QColor(0, 255, 0));
    // Turned green, the cube must fall back to within 200 reddish pixels of the baseline, where
    // the red cube stood more than 2000 above it.
    EXPECT_LT(reddish(program.viewImage()), reddish(grey) + 200);
    // Installed after the last viewImage, so that painting is not counted. The events are
    // processed before the count is read, which lets a repaint that was merely scheduled arrive.
    PaintCounter paints(program.view());
    typeInto(w->shininessField, QStringLiteral("5"));
    QCoreApplication::processEvents();
    EXPECT_FLOAT_EQ(first->shininess, 5.0f);
    EXPECT_GT(paints.count, 0);
    // The first reading was taken before any colour was chosen, so this also shows that the colour
    // edits, Apply and the shininess edit push no undo step.
    EXPECT_EQ(undoSteps(program), steps + 1); // the cube's creation only
}

// Edits a scene material first and the default material afterwards, because an edit of either has
// to store the default material in the colour settings.
TEST(MaterialsWindow, ShininessNamesAndTheDefaultMaterialSettings)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    DefaultMaterialGuard guard;
    ProgramWindow program;
    Scene* scene = program.scene();
    PrefGroup* colours = program.application()->prefGroup(ComID::ColorSettings);
    Window* w = openEditor(program);
    ASSERT_TRUE(w);
    push(w, "New");
    Material* m = w->material;
    ASSERT_TRUE(m && m != defaultMaterial);

    // 12.7 shows 12 and survives a rename; typing writes whole numbers
    m->shininess = 12.7f;
    // The field shows the value cut down and not rounded: 12.7 gives 12, where rounding would give
    // 13.
    w->refresh();
    EXPECT_EQ(w->shininessField->text(), QStringLiteral("12"));
    // Committing the name must not write the other fields back. If it did, the displayed 12 would
    // replace the stored 12.7.
    typeInto(w->nameField, QStringLiteral("Shiny"));
    EXPECT_EQ(m->name, String("Shiny"));
    EXPECT_FLOAT_EQ(m->shininess, 12.7f);
    EXPECT_EQ(shownButtons(w)[1]->caption->text(), QStringLiteral("Shiny"));
    typeInto(w->shininessField, QStringLiteral("45"));
    EXPECT_FLOAT_EQ(m->shininess, 45.0f);
    // Input above the range is limited to 127 and not rejected; a rejected entry would have left
    // the 45 typed before.
    typeInto(w->shininessField, QStringLiteral("300"));
    EXPECT_FLOAT_EQ(m->shininess, 127.0f);
    EXPECT_EQ(m->name, String("Shiny"));

    // every edit, of whichever material, stores the default material in the
    // colour settings at once
    defaultMaterial->specular[0] = 0.25f;
    // These two values bypass the window, and the edit that follows concerns another material.
    // They can reach the settings only because that edit stores the whole default material.
    defaultMaterial->shininess = 33.0f;
    chooseColour(w->emissiveButton, QColor(0, 0, 255));
    EXPECT_EQ(rgb(m->emission), (std::vector<float>{0, 0, 1}));
    ASSERT_TRUE(colours->findItem("Default Specular") && colours->findItem("Default Shininess"));
    EXPECT_FLOAT_EQ(colours->findItem("Default Specular")->colour()[0], 0.25f);
    EXPECT_FLOAT_EQ(colours->findItem("Default Shininess")->floatValue(), 33.0f);

    // the default material current: a colour reaches the settings; a new
    // name does not last
    click(shownButtons(w)[0]);
    EXPECT_EQ(w->material, defaultMaterial);
    chooseColour(w->diffuseButton, QColor(0, 255, 0));
    EXPECT_EQ(rgb(colours->findItem("Default Diffuse")->colour()), (std::vector<float>{0, 1, 0}));
    // The default material's name is fixed: the typed one is dropped, and the field has to show
    // "Default" again so that it does not disagree with the material.
    typeInto(w->nameField, QStringLiteral("Grey"));
    EXPECT_EQ(defaultMaterial->name, String("Default"));
    EXPECT_EQ(w->nameField->text(), QStringLiteral("Default"));
    EXPECT_EQ(scene->objectManager->materials.count, 1);
}

// Takes materials through texture, copy, removal and change of default, with attention to which
// button shows which material after each step.
TEST(MaterialsWindow, DuplicateRemoveAndSetAsDefault)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    DefaultMaterialGuard guard;
    ProgramWindow program;
    Scene* scene = program.scene();
    const Array<Material*>& materials = scene->objectManager->materials;
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("blue.png"));
    QImage blue(16, 16, QImage::Format_RGB32);
    // A single colour over the whole picture makes the expected icon centre independent of how the
    // thumbnail is scaled.
    blue.fill(QColor(0, 0, 255));
    ASSERT_TRUE(blue.save(picture));

    Window* w = openEditor(program);
    ASSERT_TRUE(w);
    push(w, "New");
    push(w, "New");
    // Kept as pointers, because removals below shift the indices in the list.
    Material* first = materials[0];
    Material* second = materials[1];

    // a texture typed into the field; a path naming no file removes it
    click(shownButtons(w)[1]);
    typeInto(w->textureField->pathEdit, picture);
    ASSERT_NE(first->textureId, 0u);
    EXPECT_EQ(first->texturePath, String(picture.toUtf8().constData()));
    EXPECT_EQ(centreOf(shownButtons(w)[1]->button->icon()), QColor(0, 0, 255));
    click(shownButtons(w)[2]);
    typeInto(w->textureField->pathEdit, picture);
    ASSERT_NE(second->textureId, 0u);
    // A failed load clears the texture, the stored path and the field together, so no stale path
    // stays behind.
    typeInto(w->textureField->pathEdit, folder.filePath(QStringLiteral("none.png")));
    EXPECT_EQ(second->textureId, 0u);
    EXPECT_EQ(second->texturePath, String());
    EXPECT_EQ(w->textureField->pathEdit->text(), QString());

    // "Duplicate Material" of the textured one: a textured "Material3", current
    first->shininess = 12.7f;
    chooseFromMenu(w, shownButtons(w)[1], "Duplicate Material");
    ASSERT_EQ(materials.count, 3);
    Material* copy = materials[2];
    EXPECT_EQ(copy->name, String("Material3"));
    EXPECT_NE(copy->textureId, 0u);
    // The copy has a texture of its own. Removing it later sets its textureId to 0, which would
    // take the original's picture away if the two shared one.
    EXPECT_NE(copy->textureId, first->textureId);
    EXPECT_EQ(copy->texturePath, first->texturePath);
    EXPECT_FLOAT_EQ(copy->shininess, 12.7f);
    EXPECT_EQ(w->material, copy);
    EXPECT_EQ(shownButtons(w).size(), 4u);

    // Remove from the menu: its faces get the default material, a button hides
    program.fromMenu("Cube");
    Shape* cube = scene->objectManager->modelShapes[0];
    push(w, "Apply");
    ASSERT_EQ(cube->faces[0]->material, copy);
    chooseFromMenu(w, shownButtons(w)[3], "Remove Material");
    EXPECT_EQ(materials.count, 2);
    EXPECT_EQ(materials.indexOf(copy), -1);
    // The material object can still be read after leaving the list; its texture has been released
    // by then.
    EXPECT_EQ(copy->textureId, 0u);
    for (int32_t i = 0; i < cube->faces.count; ++i)
        EXPECT_EQ(cube->faces[i]->material, defaultMaterial);
    EXPECT_EQ(w->material, defaultMaterial);
    // The array stays at 4 while 3 buttons show: a removed material's button is hidden and kept
    // for reuse.
    EXPECT_EQ(w->materialButtons.count, 4);
    EXPECT_EQ(shownButtons(w).size(), 3u);

    // the next New uses the hidden button again
    QTZ_ImageToolButton* spare = w->materialButtons[3];
    push(w, "New");
    EXPECT_EQ(w->materialButtons.count, 4);
    EXPECT_EQ(shownButtons(w).back(), spare);
    EXPECT_EQ(spare->material, materials[2]);
    // The removed copy had this name too, so a name becomes available again once its material has
    // left the list.
    EXPECT_EQ(materials[2]->name, String("Material3"));

    // the Delete key on a clicked button removes its material; on the
    // default one nothing
    click(shownButtons(w)[1]);
    // The key goes to the button just clicked, whose material is current. Index 1 is the first
    // scene material, as the default takes index 0.
    QTest::keyClick(shownButtons(w)[1]->button, Qt::Key_Delete);
    EXPECT_EQ(materials.indexOf(first), -1);
    EXPECT_EQ(first->textureId, 0u);
    // With the first material gone the list holds second and the new "Material3", so materials[1]
    // now means the latter.
    EXPECT_EQ(shownMaterials(w), (std::vector<Material*>{defaultMaterial, second, materials[1]}));
    click(shownButtons(w)[0]);
    QTest::keyClick(shownButtons(w)[0]->button, Qt::Key_Delete);
    EXPECT_EQ(materials.count, 2);
    EXPECT_EQ(w->material, defaultMaterial);

    // "Set As Default": the material leaves the list, the old default joins it
    Material* oldDefault = defaultMaterial;
    chooseFromMenu(w, shownButtons(w)[1], "Set As Default");
    EXPECT_EQ(defaultMaterial, second);
    // The list went from second, Material3 to Material3, old default. So materials[0] is Material3
    // here, and the new default is shown in front of both.
    EXPECT_EQ(shownMaterials(w), (std::vector<Material*>{second, materials[0], oldDefault}));
    EXPECT_EQ(w->material, second);
    EXPECT_TRUE(shownButtons(w)[0]->selected);

    // other keys do nothing, and a right click beside the buttons pops the menu
    QTest::keyClick(w, Qt::Key_Backspace);
    QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(materials.count, 2);
    // A point in the window's corner, away from the thumbnails, to reach the window's own handling
    // of the right button.
    QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_TRUE(w->materialMenu->isVisible());
    // An open popup takes mouse and keyboard input, so it is closed before the test's objects are
    // torn down.
    w->materialMenu->hide();
}

// Select By gathers faces by the current material, so it has to act in face mode and refuse in
// vertex mode without touching the selection.
TEST(MaterialsWindow, SelectByFollowsTheSelectionMode)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    DefaultMaterialGuard guard;
    ProgramWindow program;
    Scene* scene = program.scene();
    SceneSelectionManager& selection = *scene->selectionManager;
    program.fromMenu("Cube");
    Shape* cube = scene->objectManager->modelShapes[0];
    Window* w = openEditor(program);
    ASSERT_TRUE(w);
    push(w, "New");
    Material* m = w->material;

    // two faces get the material
    program.fromMenu(ComID::FaceSelectionMode);
    // Two faces that are not neighbours in the list; face 0 stays out and shows that Apply in face
    // mode does not spread over the whole shape.
    selectOnly(program, {cube->faces[1], cube->faces[4]});
    ASSERT_EQ(selection.faceList.count, 2);
    push(w, "Apply");
    EXPECT_EQ(cube->faces[0]->material, defaultMaterial);

    // vertex mode: the popup, the selection kept
    program.fromMenu(ComID::VertexSelectionMode);
    selectOnly(program, {cube->vertices[0]});
    push(w, "Select By");
    EXPECT_EQ(program.window->statusPopup->label->text(),
              QStringLiteral("You must be in face or multi selection mode to select faces by material."));
    EXPECT_EQ(selection.vertexList.count, 1);
    EXPECT_EQ(selection.faceList.count, 0);

    // face mode: the faces of the material
    program.fromMenu(ComID::FaceSelectionMode);
    // Starts from a face without the material. Its absence from the result shows that Select By
    // replaces the selection and does not add to it.
    selectOnly(program, {cube->faces[2]});
    push(w, "Select By");
    // Copied into a vector so that one comparison covers the number of faces, their identity and
    // their order.
    std::vector<Face*> selected(selection.faceList.data, selection.faceList.data + selection.faceList.count);
    EXPECT_EQ(selected, (std::vector<Face*>{cube->faces[1], cube->faces[4]}));
    EXPECT_EQ(m, cube->faces[4]->material);

    // a new scene: the default material alone, current
    script.answers = {QStringLiteral("No")};
    program.fromMenu("New Scene");
    ASSERT_EQ(scene->objectManager->modelShapes.count, 0);
    // The window stays open across the change of scene, so it must drop the old scene's material
    // by itself, both from the buttons and as the current one.
    EXPECT_EQ(shownMaterials(w), std::vector<Material*>{defaultMaterial});
    EXPECT_EQ(w->material, defaultMaterial);
    EXPECT_EQ(w->nameField->text(), QStringLiteral("Default"));
}

// Runs the program twice over one data folder: the first run checks the layout and leaves settings
// behind, the second has to come up with them.
TEST(MaterialsWindow, LookAndRestart)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    DefaultMaterialGuard guard;
    Material* madeDefault = nullptr;
    {
        // The inner scope destroys the first program before the second is created, as two separate
        // runs would.
        ProgramWindow program;
        Window* w = openEditor(program);
        ASSERT_TRUE(w);
        for (int i = 0; i < 6; ++i)
            push(w, "New");
        // Gives the layout a chance to place the new buttons before their geometry is read.
        QCoreApplication::processEvents();

        // the thumbnails flow in rows; the current one has a highlight border
        const std::vector<QTZ_ImageToolButton*> shown = shownButtons(w);
        ASSERT_EQ(shown.size(), 7u);
        EXPECT_EQ(shown[1]->geometry().top(), shown[0]->geometry().top());
        // Seven buttons, six new and the default, must not fit in one row: the last starts below
        // the bottom of the first.
        EXPECT_GT(shown[6]->geometry().top(), shown[0]->geometry().bottom());
        const QImage picture = w->grab().toImage();
        const QRect icon(w->currentButton->button->mapTo(w, QPoint(0, 0)), QSize(44, 44));
        const double ratio = picture.devicePixelRatio();
        // Widget positions are logical while the grabbed picture is in device pixels, hence the
        // ratio. At ratio 2 an icon at left 10 starts at 20, and its top strip of 44 x 3 becomes
        // 88 x 6.
        const QRect border(QPoint(int(icon.left() * ratio), int(icon.top() * ratio)),
                           QSize(int(44 * ratio), int(3 * ratio)));
        const QColor highlight = w->palette().color(QPalette::Highlight);
        // More than half of the strip has to be near the highlight colour; of 528 pixels at ratio
        // 2 that means at least 265.
        EXPECT_GT(zarn::test::countPixelsNear(picture, border, highlight, 24), border.width() * border.height() / 2);

        // a red material made the default; the fields closed
        click(shown[1]);
        chooseColour(w->diffuseAmbientButton, QColor(255, 0, 0));
        chooseFromMenu(w, shown[1], "Set As Default");
        madeDefault = defaultMaterial;
        ASSERT_EQ(rgb(madeDefault->diffuse), (std::vector<float>{1, 0, 0}));
        // Collapses the section so that its closed state is among the things the second run must
        // bring back.
        QTest::mouseClick(w->sectionHeader, Qt::LeftButton);
        EXPECT_FALSE(w->sectionHeader->widgets[0]->isVisible());
        ASSERT_TRUE(program.close());
    }

    // as a new process starts: the grey default, read over from the settings
    defaultMaterial = guard.saved;
    // The red went to another material, so the one put back above is still grey. Red in the checks
    // below can therefore come only from the stored settings.
    ProgramWindow again;
    QCoreApplication::processEvents();
    EXPECT_EQ(rgb(defaultMaterial->diffuse), (std::vector<float>{1, 0, 0}));
    EXPECT_EQ(rgb(defaultMaterial->ambient), (std::vector<float>{1, 0, 0}));
    Window* w = again.window->findChild<Window*>();
    // The editor is looked up without running its command, so it must have been reopened by the
    // program's own start.
    ASSERT_TRUE(w && w->isOpenFlag);
    EXPECT_FALSE(w->sectionHeader->expanded);
    EXPECT_FALSE(w->sectionHeader->widgets[0]->isVisible());
    // The first button belongs to the default material, and its icon must already have been drawn
    // with the colour read from the settings.
    EXPECT_EQ(centreOf(w->materialButtons[0]->button->icon()), QColor(255, 0, 0));
}

} // namespace
