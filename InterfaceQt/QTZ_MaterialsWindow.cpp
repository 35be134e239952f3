/*
 * Keeps a grid of material buttons and a panel of fields in step with one current material. The
 * fields edit copies held in members of this window: updateFields fills the copies from the
 * material, and the slots write them back and then fill them again to show what was kept. Changes
 * to the material list go to the object manager, followed by refresh, which first settles the
 * current material and its button and then fills the fields. The widgets are made on the first
 * open, and the flag built holds refresh back until then. Each setTexture call here follows
 * textureContext.
 */
#include "InterfaceQt/QTZ_MaterialsWindow.h"

#include <cmath>

#include <QCursor>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>

#include "InterfaceQt/QTZ_Widgets.h"
#include "mesh/Material.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/ZarnWindow.h"

namespace {

// Menu entry numbers of the material menu.
enum MenuEntry : int32_t {
    // Each number goes into a QTZ_MenuAction in buildContents and comes back as its comID in
    // onMaterialMenuAction. A new entry needs both the action and a case there.
    NewEntry = 100103,
    RemoveEntry = 100104,
    DuplicateEntry = 100105,
    SetDefaultEntry = 100112,
    ApplyEntry = 100114
};

// The shininess shown in the whole-number field: truncated toward zero,
// held to the int range (NaN as 0).
int32_t shownShininess(float shininess)
{
    // The negated test also catches NaN, for which any "less than" is false. The bound lies below
    // the int32_t limit of 2147483647, so the cast below stays defined: 3.0e9 shows as 2000000000
    // and -3.0e9 as -2000000000.
    if (!(std::fabs(shininess) < 2.0e9f))
        return std::isnan(shininess) ? 0 : (shininess < 0.0f ? -2000000000 : 2000000000);
    // 12.9 shows as 12 and -0.5 as 0. The lost fraction is why simpleValueChanged writes the
    // number back only when the shininess field itself was edited.
    return int32_t(shininess);
}

// Leaves the fourth float of the target alone, so a colour edit does not change the fourth
// component stored in the material.
void copyRgb(float* to, const float* from)
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

// For duplicateMaterial, where the fourth component has to come along too.
void copyRgba(float* to, const float* from)
{
    copyRgb(to, from);
    to[3] = from[3];
}

} // namespace

// Makes no widgets. The widget pointers of the class stay null until onOpen has run for the first
// time.
QTZ_MaterialsWindow::QTZ_MaterialsWindow(QMainWindow* mainWindow, Scene* owner)
    : QTZ_EditorWindow(mainWindow, String("Material Editor"), owner)
{
}

QSize QTZ_MaterialsWindow::sizeHint() const { return QSize(188, 360); }

void QTZ_MaterialsWindow::onOpen()
{
    // built is set inside buildContents, so the widgets and their connections are made once,
    // however often the window opens.
    if (!built)
        buildContents();
    QTZ_Window::onOpen();
    updateMaterialButtons();
}

void QTZ_MaterialsWindow::onClose() {}

void QTZ_MaterialsWindow::refresh()
{
    QTZ_Window::refresh();
    // A call before the first open would find materialLayout and the fields still null.
    if (!built)
        return;
    // The order matters: this call settles material and currentButton, and updateFields reads
    // both.
    updateMaterialButtons();
    updateFields();
}

// Makes the widgets, fills them through refresh, then places them in the layout and connects them.
void QTZ_MaterialsWindow::buildContents()
{
    // the menu
    materialMenu = new QMenu(QString(), this);
    materialMenu->addAction(new QTZ_MenuAction(ApplyEntry, QStringLiteral("Apply Material"), materialMenu));
    materialMenu->addAction(new QTZ_MenuAction(NewEntry, QStringLiteral("New Material"), materialMenu));
    materialMenu->addAction(new QTZ_MenuAction(DuplicateEntry, QStringLiteral("Duplicate Material"), materialMenu));
    materialMenu->addAction(new QTZ_MenuAction(RemoveEntry, QStringLiteral("Remove Material"), materialMenu));
    materialMenu->addAction(new QTZ_MenuAction(SetDefaultEntry, QStringLiteral("Set As Default"), materialMenu));

    // the fields panel
    QWidget* fields = new QWidget(this);
    QTZ_RowsLayout* rows = new QTZ_RowsLayout(fields, QTZ_RowsLayout::Rows);
    auto row = [&](int r, const char* label, QWidget* field) {
        rows->addToRow(new QLabel(QString::fromUtf8(label), fields), r);
        rows->addToRow(field, r);
    };
    thumbnailLabel = new QTZ_CurveEditor(QStringLiteral("Current Material"), fields);
    row(0, "", thumbnailLabel);
    // The fields are bound to members of this window, not to the material. Changing the current
    // material therefore needs no new binding, just fresh copies from updateFields.
    nameField = new QTZ_StringField(&name, fields);
    row(1, "Name", nameField);
    // Has an array of its own, which ambientDiffuseComboChanged copies to both diffuse and
    // ambient.
    diffuseAmbientButton = new QTZ_ColorButton(diffuseAmbient, fields);
    row(2, "Diffuse+Ambient", diffuseAmbientButton);
    diffuseButton = new QTZ_ColorButton(diffuse, fields);
    row(3, "Diffuse", diffuseButton);
    ambientButton = new QTZ_ColorButton(ambient, fields);
    row(4, "Ambient", ambientButton);
    specularButton = new QTZ_ColorButton(specular, fields);
    row(5, "Specular", specularButton);
    emissiveButton = new QTZ_ColorButton(emission, fields);
    row(6, "Emissive", emissiveButton);
    shininessField = new QTZ_NumberField(fields);
    shininessField->initIntUpTo(&shininess, 127.0);
    row(7, "Shininess", shininessField);
    textureField = new QTZ_FileField(
        fields, &texturePath, QStringLiteral("Images (*.png *.jpg *jpeg *.bmp *.tga *.gif *.tif *tiff)"), QString());
    row(8, "Texture", textureField);

    // the material grid
    QScrollArea* grid = new QScrollArea(this);
    // Made without a parent; setWidget below hands it to the scroll area, which then owns it.
    QWidget* gridWidget = new QWidget();
    materialLayout = new QTZ_FlexLayout(gridWidget);
    materialLayout->setSpacing(5);
    materialLayout->setContentsMargins(5, 5, 5, 5);
    grid->setWidget(gridWidget);
    // The inner widget takes the width of the scroll area, so the flow layout wraps its buttons to
    // it. With the horizontal bar off, buttons beyond that width could not be reached.
    grid->setWidgetResizable(true);
    grid->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setMinimumHeight(60);

    // Has to be set before refresh, which returns at once while built is false. The connections at
    // the end of this method do not exist yet, so filling the fields here reaches none of those
    // slots.
    built = true;
    refresh();

    // the buttons panel
    QWidget* buttons = new QWidget(this);
    QGridLayout* buttonGrid = new QGridLayout(buttons);
    buttonGrid->setContentsMargins(5, 5, 5, 5);
    buttonGrid->setSpacing(5);
    QTZ_ComIDButton* newButton = new QTZ_ComIDButton(QStringLiteral("New"), buttons, -1);
    QTZ_ComIDButton* applyButton = new QTZ_ComIDButton(QStringLiteral("Apply"), buttons, -1);
    QTZ_ComIDButton* selectButton = new QTZ_ComIDButton(QStringLiteral("Select By"), buttons, -1);
    for (QTZ_ComIDButton* button : {newButton, applyButton, selectButton})
        button->setFixedWidth(70);
    buttonGrid->addWidget(newButton, 0, 1);
    buttonGrid->addWidget(applyButton, 0, 2);
    buttonGrid->addWidget(selectButton, 0, 3);

    sectionHeader = new QTZ_HideButton(this, "");
    sectionHeader->addWidget(fields);
    sectionHeader->addWidget(buttons);

    // the placement
    QGridLayout* layout = createGridLayout(this);
    // No row gets a stretch factor below, so spare height is shared by the size policies, and the
    // grid in the last row is set to Expanding.
    layout->setSpacing(2);
    layout->addWidget(sectionHeader, 0, 0);
    layout->addWidget(fields, 1, 0, Qt::AlignCenter);
    layout->addWidget(buttons, 2, 0, Qt::AlignCenter);
    layout->addWidget(grid, 3, 0);
    for (int r = 0; r < 4; ++r)
        layout->setRowStretch(r, 0);

    // the connections
    connect(materialMenu, SIGNAL(triggered(QAction*)), this, SLOT(onMaterialMenuAction(QAction*)));
    // diffuseAmbientButton is left out: simpleValueChanged alone would store the old diffuse and
    // ambient arrays and lose the chosen colour.
    for (QTZ_ColorButton* button : {diffuseButton, ambientButton, specularButton, emissiveButton})
        connect(button, SIGNAL(colorChosen()), this, SLOT(simpleValueChanged()));
    connect(diffuseAmbientButton, SIGNAL(colorChosen()), this, SLOT(ambientDiffuseComboChanged()));
    connect(shininessField, SIGNAL(valueWasChanged()), this, SLOT(simpleValueChanged()));
    connect(nameField, SIGNAL(zarnStringEdited()), this, SLOT(simpleValueChanged()));
    connect(textureField, SIGNAL(fileChosen()), this, SLOT(textureFileChanged()));
    connect(newButton, SIGNAL(clicked()), this, SLOT(newMaterialButtonPressed()));
    connect(applyButton, SIGNAL(clicked()), this, SLOT(applyMaterialButtonPressed()));
    connect(selectButton, SIGNAL(clicked()), this, SLOT(selectByMaterialButtonPressed()));
}

// Buttons are used again by position and have no lasting material of their own. With three scene
// materials and six buttons from earlier, buttons 0 to 3 are shown and 4 and 5 stay hidden with a
// null material.
void QTZ_MaterialsWindow::updateMaterialButtons()
{
    // every button out of the grid, hidden and empty
    for (int32_t i = 0; i < materialButtons.count; ++i) {
        QTZ_ImageToolButton* button = materialButtons[i];
        materialLayout->removeWidget(button);
        button->hide();
        // A button left over must not keep a pointer to a material that has gone from the scene.
        button->material = nullptr;
        button->updateImage();
    }

    const Array<Material*>& materials = scene->objectManager->materials;
    // The default material is held outside the list, so it is tested apart. A pointer that is not
    // in the list is compared here but not followed.
    if (!material || (material != defaultMaterial && materials.indexOf(material) < 0))
        material = defaultMaterial;

    // one button per material, the default first; old buttons are used again
    for (int32_t i = 0; i <= materials.count; ++i) {
        // The loop runs up to and including materials.count because index 0 is the default
        // material: two scene materials give three buttons.
        Material* m = i == 0 ? defaultMaterial : materials[i - 1];
        QTZ_ImageToolButton* button;
        if (i < materialButtons.count) {
            button = materialButtons[i];
            button->material = m;
            button->updateImage();
        } else {
            button = new QTZ_ImageToolButton(this);
            button->material = m;
            button->buildContents();
            // Connected just when the button is made. A button used again keeps its connections,
            // and a second connect would run the slot twice for one click.
            connect(button, SIGNAL(buttonLeftClicked(QTZ_ImageToolButton*)), this,
                    SLOT(materialButtonPressed(QTZ_ImageToolButton*)));
            connect(button, SIGNAL(buttonRightClicked(QTZ_ImageToolButton*)), this,
                    SLOT(materialRightClicked(QTZ_ImageToolButton*)));
            // Appended at index i, so the array keeps the grid order on which the reuse above
            // depends.
            materialButtons.append(button);
        }
        if (m == material) {
            currentButton = button;
            if (!button->selected) {
                button->selected = true;
                button->updateImage();
            }
            if (m)
                thumbnailLabel->showBitmap(m->thumbnail());
        } else if (button->selected) {
            button->selected = false;
            button->updateImage();
        }
        materialLayout->addWidget(button);
        button->show();
    }
}

void QTZ_MaterialsWindow::updateFields()
{
    // With no current material the fields keep what they last showed.
    if (!material)
        return;
    // The combined button shows the diffuse colour, even where the ambient one differs.
    copyRgb(diffuseAmbient, material->diffuse);
    copyRgb(diffuse, material->diffuse);
    copyRgb(ambient, material->ambient);
    copyRgb(specular, material->specular);
    copyRgb(emission, material->emission);
    shininess = shownShininess(material->shininess);
    name = material->name;
    texturePath = material->texturePath;

    for (QTZ_ColorButton* button : {diffuseAmbientButton, diffuseButton, ambientButton, specularButton, emissiveButton})
        button->updateColor();
    // After a click or an edit this method runs without updateMaterialButtons, so pictures and
    // selection marks are brought up to date here as well.
    for (int32_t i = 0; i < materialButtons.count; ++i) {
        QTZ_ImageToolButton* button = materialButtons[i];
        button->updateImage();
        const bool isCurrent = button == currentButton;
        if (button->selected != isCurrent) {
            button->selected = isCurrent;
            button->updateImage();
        }
    }
    shininessField->updateText();
    textureField->updateFromValue();
    nameField->updateFromValue();
    if (currentButton)
        thumbnailLabel->showBitmap(material->thumbnail());
}

void QTZ_MaterialsWindow::textureContext()
{
    // Textures belong to an OpenGL context, so the view's context has to be current before one is
    // made or deleted.
    if (scene->window)
        scene->window->makeViewCurrent();
}

// material and currentButton change together; updateFields then moves the mark by comparing each
// button with currentButton. bp must not be null, which materialRightClicked tests before it
// calls.
void QTZ_MaterialsWindow::materialButtonPressed(QTZ_ImageToolButton* bp)
{
    material = bp->material;
    currentButton = bp;
    updateFields();
}

void QTZ_MaterialsWindow::materialRightClicked(QTZ_ImageToolButton* bp)
{
    // The clicked material becomes current first, since the menu entries work on the current one.
    if (bp)
        materialButtonPressed(bp);
    materialMenu->popup(QCursor::pos());
}

void QTZ_MaterialsWindow::onMaterialMenuAction(QAction* action)
{
    const QTZ_MenuAction* entry = qobject_cast<QTZ_MenuAction*>(action);
    if (!entry)
        return;
    switch (entry->comID) {
    case NewEntry: newMaterialButtonPressed(); break;
    case RemoveEntry: removeMaterial(); break;
    case DuplicateEntry: duplicateMaterial(); break;
    case SetDefaultEntry: setDefaultMaterial(); break;
    case ApplyEntry: applyMaterialButtonPressed(); break;
    default: break;
    }
}

// Serves several signals, so it stores all the simple values whichever was edited. When
// ambientDiffuseComboChanged calls it, sender() is still the colour button, and a stored shininess
// of 12.7 is not cut to the 12 on show.
void QTZ_MaterialsWindow::simpleValueChanged()
{
    if (material) {
        copyRgb(material->diffuse, diffuse);
        copyRgb(material->ambient, ambient);
        copyRgb(material->specular, specular);
        copyRgb(material->emission, emission);
        // the field shows a truncated value; any other edit keeps the stored one
        if (sender() == shininessField)
            material->shininess = float(shininess);
        // The name is read from the field's text; the member name is filled again by updateFields
        // below.
        material->name = String(nameField->text().toUtf8().constData());
    }

    // the default material through the colour settings and back (which
    // names it "Default" again), then the fields show what was kept
    SceneApplicationManager* application = scene->applicationManager;
    textureContext();
    // Writing comes first: reading first would put the stored colours over an edit just made to
    // the default material.
    application->writeDefaultMaterial();
    application->readDefaultMaterial();
    updateFields();
    application->needsRedrawFlag = true;
    application->refreshViews();
}

void QTZ_MaterialsWindow::ambientDiffuseComboChanged()
{
    // A choice of 0.2, 0.4, 0.6 replaces both colours, so an ambient colour set apart before is
    // lost.
    copyRgb(diffuse, diffuseAmbient);
    copyRgb(ambient, diffuseAmbient);
    simpleValueChanged();
}

void QTZ_MaterialsWindow::textureFileChanged()
{
    if (!material)
        return;
    textureContext();
    // A path that exists is loaded. Otherwise an empty path is set if the material has a texture,
    // and updateFields then shows the path the material ended up with.
    if (QFileInfo::exists(QString::fromUtf8(texturePath.text())))
        material->setTexture(texturePath);
    else if (material->textureId != 0)
        material->setTexture(String());
    updateFields();
    scene->applicationManager->redrawViews();
}

void QTZ_MaterialsWindow::newMaterialButtonPressed()
{
    material = new Material(0.8f, 0.8f, 0.8f);
    // Has to come before refresh: a material missing from the list would be dropped for the
    // default one in updateMaterialButtons.
    scene->objectManager->addMaterial(material, true);
    refresh();
}

void QTZ_MaterialsWindow::setDefaultMaterial()
{
    scene->objectManager->setDefaultMaterial(material);
    // The whole grid is brought up to date, because its first button stands for defaultMaterial.
    refresh();
}

void QTZ_MaterialsWindow::applyMaterialButtonPressed()
{
    if (material)
        scene->displayManager->applyMaterialToSelection(material);
    scene->applicationManager->redrawViews();
}

void QTZ_MaterialsWindow::selectByMaterialButtonPressed()
{
    const int32_t mode = scene->selectionManager->mode;
    // Outside these two modes the selection is left as it is, and a message appears if there is a
    // scene window.
    if (mode != SelectionMode::Face && mode != SelectionMode::Multi) {
        if (scene->window)
            scene->window->showStatusPopup(
                String("You must be in face or multi selection mode to select faces by material."));
        return;
    }
    if (material) {
        Array<Material*> materials;
        materials.append(material);
        scene->selectionManager->selectFacesByMaterial(materials);
    }
    scene->applicationManager->redrawViews();
}

void QTZ_MaterialsWindow::removeMaterial()
{
    if (material) {
        textureContext();
        scene->objectManager->removeMaterial(material);
    }
    // Cleared even when the default material was current, so that refresh falls back to the
    // default without looking up the old pointer.
    material = nullptr;
    refresh();
    scene->applicationManager->redrawViews();
}

void QTZ_MaterialsWindow::duplicateMaterial()
{
    Material* source = material;
    if (!source) {
        refresh();
        return;
    }
    Material* copy = new Material();
    copy->name = source->name;
    copyRgba(copy->diffuse, source->diffuse);
    copyRgba(copy->ambient, source->ambient);
    copyRgba(copy->specular, source->specular);
    copyRgba(copy->emission, source->emission);
    copy->shininess = source->shininess;
    // The texture id is not shared: the copy starts at 0 and, if the source has a texture,
    // setTexture loads one for it from the same path.
    copy->textureId = 0;
    copy->textureEnvMode = source->textureEnvMode;
    copy->index = 0;
    if (source->textureId != 0) {
        textureContext();
        copy->setTexture(source->texturePath);
    } else {
        copy->texturePath = String();
    }
    copy->thumbnailBitmap = source->thumbnail();
    // Set after setTexture, so the source's value stands whatever the loading did to it.
    copy->textureAspect = source->textureAspect;

    material = copy;
    scene->objectManager->addMaterial(copy, true);
    refresh();
}

void QTZ_MaterialsWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && material)
        removeMaterial();
    event->accept();
}

void QTZ_MaterialsWindow::mousePressEvent(QMouseEvent* event)
{
    // A click beside the buttons leaves the current material as it was, and the menu works on that
    // one. Clicks on a button come through materialRightClicked.
    if (event->button() == Qt::RightButton)
        materialMenu->popup(QCursor::pos());
    event->accept();
}
