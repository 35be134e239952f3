/*
 * Shows the tool's brushes as a grid of buttons and edits the current one. The tool holds the list
 * and knows which brush is current; updateBrushButtons reads both, and updateFields then copies
 * that brush into this window's members and on into the widgets. Edits go the other way: a widget
 * changes the member it is bound to and signals, and a slot copies the member into the brush. The
 * updating flag keeps onVariousChanges quiet while the widgets are being filled. The contents are
 * built on the first open, so methods that can run earlier check for them.
 */
#include "InterfaceQt/QTZ_BrushWindow.h"

#include <algorithm>

#include <QCursor>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>

#include "InterfaceQt/QTZ_Widgets.h"
#include "scene/commands/ComID.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/tools/BrushSettings.h"
#include "scene/tools/BrushTool.h"
#include "shapes/FalloffCurve.h"

namespace {

// These ids link the entries made in buildContents to the branches of onBrushMenuAction.
constexpr int32_t newBrushID = 100113;
constexpr int32_t duplicateBrushID = 100102;
constexpr int32_t removeBrushID = 100101;

// The field keeps the address it is given and works on that float, so value must live as long as
// the field. The callers here pass members of the window.
QTZ_NumberField* floatField(QWidget* parent, float* value, double step)
{
    QTZ_NumberField* field = new QTZ_NumberField(parent);
    field->initNonNegativeFloat(value, step);
    return field;
}

QTZ_ComIDButton* panelButton(const char* text, QWidget* panel)
{
    QTZ_ComIDButton* button = new QTZ_ComIDButton(QString::fromUtf8(text), panel, -1);
    button->setFixedWidth(70);
    return button;
}

QGridLayout* panelGrid(QWidget* panel)
{
    QGridLayout* grid = new QGridLayout(panel);
    grid->setContentsMargins(5, 5, 5, 5);
    grid->setSpacing(5);
    return grid;
}

} // namespace

QTZ_BrushWindow::QTZ_BrushWindow(QMainWindow* mainWindow, Scene* owner)
    : QTZ_EditorWindow(mainWindow, String("Brush Editor"), owner)
{
    setFocusPolicy(Qt::ClickFocus);
}

QSize QTZ_BrushWindow::sizeHint() const { return QSize(188, 360); }

// Null while there is no scene or no tool manager; the callers test for it and then do nothing.
BrushTool* QTZ_BrushWindow::tool() const
{
    return scene && scene->toolManager ? scene->toolManager->displacementTool : nullptr;
}

void QTZ_BrushWindow::onOpen()
{
    // The widgets are made once, on the first open, and kept afterwards.
    if (!built)
        buildContents();
    QTZ_Window::onOpen();
    updateBrushButtons();
}

void QTZ_BrushWindow::onClose() { QTZ_Window::onClose(); }

void QTZ_BrushWindow::refresh()
{
    QTZ_Window::refresh();
    // A closed window is skipped, since onOpen brings the buttons up to date anyway.
    if (!isOpenFlag || !built)
        return;
    // The buttons come first because updateBrushButtons sets brush, which updateFields reads. In
    // the other order the fields would show the previous brush.
    updateBrushButtons();
    updateFields();
}

void QTZ_BrushWindow::buildContents()
{
    // Held while widgets are made and filled, so that a signal sent on the way does not write
    // half-filled members into the brush.
    updating = true;
    QGridLayout* grid = createGridLayout(this);
    grid->setSpacing(2);

    // the fields of the current brush
    QWidget* fieldsPanel = new QWidget(this);
    curveEditor = new QTZ_CurveEditor(QStringLiteral("Current Brush"), fieldsPanel);
    QTZ_RowsLayout* rows = new QTZ_RowsLayout(fieldsPanel, QTZ_RowsLayout::Rows);
    // Puts a label or check box and its field side by side on one row; index is the row from the
    // top.
    auto row = [&](QWidget* first, QWidget* second, int index) {
        rows->addToRow(first, index);
        rows->addToRow(second, index);
    };
    auto label = [&](const char* text) { return new QLabel(QString::fromUtf8(text), fieldsPanel); };
    row(label("Falloff"), curveEditor, 0);
    nameField = new QTZ_StringField(&name, fieldsPanel);
    row(label("Name"), nameField, 1);
    radiusCheck = new QTZ_CheckField(QStringLiteral("Radius"), &radiusFlag, fieldsPanel);
    radiusField = floatField(fieldsPanel, &radius, 0.01);
    row(radiusCheck, radiusField, 2);
    strengthCheck = new QTZ_CheckField(QStringLiteral("Strength"), &strengthFlag, fieldsPanel);
    strengthField = floatField(fieldsPanel, &strength, 0.01);
    row(strengthCheck, strengthField, 3);
    focusCheck = new QTZ_CheckField(QStringLiteral("Focus"), &focusFlag, fieldsPanel);
    focusField = floatField(fieldsPanel, &focus, 0.005);
    // Focus is the one number here with an upper limit; it stays between 0 and 1, while radius and
    // strength are only kept from going negative.
    focusField->hasMaximum = 1;
    focusField->maximum = 1.0;
    row(focusCheck, focusField, 4);
    imageField = new QTZ_FileField(
        fieldsPanel, &imagePath, QStringLiteral("Images (*.png *.jpg *jpeg *.bmp *.tga *.gif *.tif *tiff)"), QString());
    row(label("Image"), imageField, 5);
    operationBox = new QTZ_ComboBox(&operation);
    operationBox->setParent(fieldsPanel);
    // The position in this list is the number stored in the brush's operation: "Push/Pull" is 0
    // and "Move" is 5. Reordering the entries would change the meaning of existing brushes.
    for (const char* text : {"Push/Pull", "Smooth/Noise", "Pinch/Inflate", "Smudge", "Flatten", "Move"})
        operationBox->addItem(QString::fromUtf8(text));
    row(label("Operation"), operationBox, 6);
    sizeToBox = new QTZ_ComboBox(&radiusType);
    sizeToBox->setParent(fieldsPanel);
    // "World" must be 0 and "Screen" 1, because radiusType is compared with 1 to choose between
    // the two radii.
    sizeToBox->addItem(QStringLiteral("World"));
    sizeToBox->addItem(QStringLiteral("Screen"));
    row(label("Size To"), sizeToBox, 7);

    // the brush grid
    QScrollArea* area = new QScrollArea(this);
    QWidget* gridWidget = new QWidget();
    // The layout's parent widget is later used as the parent of new brush buttons, so it has to be
    // created on gridWidget.
    brushLayout = new QTZ_FlexLayout(gridWidget);
    brushLayout->setSpacing(5);
    brushLayout->setContentsMargins(5, 5, 5, 5);
    area->setWidget(gridWidget);
    area->setWidgetResizable(true);
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setMinimumHeight(60);

    updateBrushButtons();
    updateFields();
    // updateFields clears the flag when it finishes, so it is set again for the rest of the
    // construction.
    updating = true;

    // New; Load, Import and Save
    QWidget* newPanel = new QWidget(this);
    QTZ_ComIDButton* newButton = panelButton("New", newPanel);
    panelGrid(newPanel)->addWidget(newButton, 0, 1);
    QWidget* filePanel = new QWidget(this);
    QTZ_ComIDButton* loadButton = panelButton("Load", filePanel);
    QTZ_ComIDButton* importButton = panelButton("Import", filePanel);
    QTZ_ComIDButton* saveButton = panelButton("Save", filePanel);
    QGridLayout* fileGrid = panelGrid(filePanel);
    fileGrid->addWidget(loadButton, 0, 1);
    fileGrid->addWidget(importButton, 0, 2);
    fileGrid->addWidget(saveButton, 0, 3);

    sectionHeader = new QTZ_HideButton(this, "");
    sectionHeader->addWidget(fieldsPanel);
    sectionHeader->addWidget(newPanel);
    sectionHeader->addWidget(filePanel);

    grid->addWidget(sectionHeader, 0, 0);
    grid->addWidget(fieldsPanel, 1, 0, Qt::AlignCenter);
    grid->addWidget(newPanel, 2, 0, Qt::AlignCenter);
    grid->addWidget(area, 3, 0);
    grid->addWidget(filePanel, 4, 0, Qt::AlignCenter);
    // Only the row with the brush grid takes up extra height; the other panels keep theirs.
    grid->setRowStretch(3, 1);

    brushMenu = new QMenu(QString(), this);
    brushMenu->addAction(new QTZ_MenuAction(newBrushID, QStringLiteral("New Brush"), brushMenu));
    brushMenu->addAction(new QTZ_MenuAction(duplicateBrushID, QStringLiteral("Duplicate Brush"), brushMenu));
    brushMenu->addAction(new QTZ_MenuAction(removeBrushID, QStringLiteral("Remove Brush"), brushMenu));

    // These connections are matched by text at run time. A renamed slot or signal still compiles,
    // and the connection then fails with no more than a warning.
    connect(newButton, SIGNAL(clicked()), this, SLOT(onNewButton()));
    connect(loadButton, SIGNAL(clicked()), this, SLOT(onLoadButton()));
    connect(importButton, SIGNAL(clicked()), this, SLOT(onImportButton()));
    connect(saveButton, SIGNAL(clicked()), this, SLOT(onSaveButton()));
    for (QTZ_CheckField* check : {radiusCheck, strengthCheck, focusCheck})
        connect(check, SIGNAL(boolStateChanged()), this, SLOT(onVariousChanges()));
    connect(brushMenu, SIGNAL(triggered(QAction*)), this, SLOT(onBrushMenuAction(QAction*)));
    connect(radiusField, SIGNAL(valueWasChanged()), this, SLOT(onRadiusChanged()));
    connect(strengthField, SIGNAL(valueWasChanged()), this, SLOT(onStrengthChanged()));
    connect(focusField, SIGNAL(valueWasChanged()), this, SLOT(onFocusChanged()));
    // activated is sent only when the user picks an entry, not by setCurrentIndex, so updateFields
    // can set both boxes without starting these slots.
    connect(operationBox, SIGNAL(activated(int)), this, SLOT(onVariousChanges()));
    connect(sizeToBox, SIGNAL(activated(int)), this, SLOT(onRadiusTypeChanged()));
    connect(curveEditor, SIGNAL(clicked(int, int)), this, SLOT(onCurveEdit(int, int)));
    connect(curveEditor, SIGNAL(dragged(int, int)), this, SLOT(onCurveEdit(int, int)));
    connect(nameField, SIGNAL(zarnStringEdited()), this, SLOT(onNameEdit()));
    connect(imageField, SIGNAL(fileChosen()), this, SLOT(onImageEdit()));

    updating = false;
    // Set last, so that refresh leaves the window alone until everything exists.
    built = true;
}

// Matches the buttons to the tool's list by position, reusing the existing ones. With brushes A, B
// and C, removing B deletes the third button and makes the second one show C. A stored button
// pointer therefore stands for a place in the grid, not for a particular brush.
void QTZ_BrushWindow::updateBrushButtons()
{
    BrushTool* t = tool();
    if (!t || !brushLayout)
        return;
    brush = t->currentBrush();
    const Array<BrushSettings*>& brushes = t->brushes;

    // buttons beyond the list go, and are forgotten
    while (brushButtons.count > brushes.count) {
        QTZ_ImageToolButton* gone = brushButtons[brushButtons.count - 1];
        brushButtons.removeValue(gone);
        // Both pointers outlive this call, so they are cleared before the button they point to is
        // deleted.
        if (menuTarget == gone)
            menuTarget = nullptr;
        if (currentButton == gone)
            currentButton = nullptr;
        brushLayout->removeWidget(gone);
        delete gone;
    }
    // All remaining buttons leave the layout and are added again below in list order, so the grid
    // follows the list.
    for (int32_t i = 0; i < brushButtons.count; ++i)
        brushLayout->removeWidget(brushButtons[i]);

    // Stays null if none of the brushes in the list is the current one; the slots that redraw the
    // current button check for that.
    currentButton = nullptr;
    QWidget* gridWidget = brushLayout->parentWidget();
    for (int32_t i = 0; i < brushes.count; ++i) {
        QTZ_ImageToolButton* button;
        if (i < brushButtons.count) {
            button = brushButtons[i];
        } else {
            button = new QTZ_ImageToolButton(gridWidget);
            button->brush = brushes[i];
            button->buildContents();
            connect(button, SIGNAL(buttonLeftClicked(QTZ_ImageToolButton*)), this,
                    SLOT(onButtonPressed(QTZ_ImageToolButton*)));
            connect(button, SIGNAL(buttonRightClicked(QTZ_ImageToolButton*)), this,
                    SLOT(onButtonRightClicked(QTZ_ImageToolButton*)));
            brushButtons.append(button);
        }
        // Assigned to reused buttons as well, since the brush at this position may have changed
        // since the last call.
        button->brush = brushes[i];
        button->selected = brushes[i] == brush;
        if (button->selected)
            currentButton = button;
        button->updateImage();
        brushLayout->addWidget(button);
    }
    showCurrentBrush();
}

void QTZ_BrushWindow::showCurrentBrush()
{
    if (!curveEditor)
        return;
    // The editor works directly on the brush's own curve, not on a copy. Without a brush it gets
    // null, so it does not hold on to the curve of a deleted one.
    curveEditor->curve = brush ? brush->curve : nullptr;
    // An image takes the place of the curve drawing, though the curve stays attached.
    if (brush && brush->hasImage)
        curveEditor->showBitmap(brush->thumbnail());
    else
        curveEditor->drawCurve();
}

void QTZ_BrushWindow::updateFields()
{
    updating = true;
    // Without a brush the fields keep what they last showed. Testing radiusField covers the time
    // before buildContents has made the widgets.
    if (brush && radiusField) {
        radiusType = brush->radiusType;
        sizeToBox->setCurrentIndex(radiusType);
        // A brush stores both radii, and the single field shows the one its type selects: type 1
        // the screen radius, any other the world radius.
        radius = radiusType == 1 ? brush->screenRadius : brush->worldRadius;
        radiusField->updateText();
        focus = brush->focus;
        focusField->updateText();
        strength = brush->strength;
        strengthField->updateText();
        operation = brush->operation;
        operationBox->setCurrentIndex(operation);
        // All three flags are copied before the first setChecked, whose signal could otherwise
        // reach a slot while some members still belong to the previous brush.
        strengthFlag = brush->strengthFlag;
        focusFlag = brush->focusFlag;
        radiusFlag = brush->radiusFlag;
        strengthCheck->setChecked(strengthFlag);
        focusCheck->setChecked(focusFlag);
        radiusCheck->setChecked(radiusFlag);
        name = brush->name;
        nameField->updateFromValue();
        // The path is shown only when pixels are present; otherwise the field is emptied instead
        // of keeping the previous brush's path.
        imagePath = brush->hasImage && brush->image.pixels ? brush->image.path : String("");
        imageField->updateFromValue();
    }
    updating = false;
}

// ---- slots -------------------------------------------------------------------

void QTZ_BrushWindow::onNewButton()
{
    BrushTool* t = tool();
    if (!t)
        return;
    BrushSettings* made = new BrushSettings();
    // The brush joins the list before it is made current, so that updateBrushButtons finds a
    // button to mark as selected.
    t->addBrush(made);
    t->setCurrentBrush(made);
    updateBrushButtons();
    updateFields();
}

void QTZ_BrushWindow::onButtonPressed(QTZ_ImageToolButton* bp)
{
    BrushTool* t = tool();
    if (!bp || !t)
        return;
    // the keys that follow name the brush's hot key; a field losing the
    // focus finishes its edit on the brush it showed
    setFocus(Qt::MouseFocusReason);
    // Has to follow setFocus: a field that finishes its edit on losing the focus writes through
    // brush, which must still be the old one at that moment.
    brush = bp->brush;
    currentButton = bp;
    // A left click also sets the target of the menu, so a menu opened later on the empty
    // background acts on the button pressed last.
    menuTarget = bp;
    t->setCurrentBrush(brush);
    updateFields();
    updateBrushButtons();
}

void QTZ_BrushWindow::onButtonRightClicked(QTZ_ImageToolButton* bp)
{
    // Selects the brush first, so that the menu's actions apply to the button under the pointer.
    if (bp)
        onButtonPressed(bp);
    if (brushMenu)
        brushMenu->popup(QCursor::pos());
}

void QTZ_BrushWindow::onStrengthChanged()
{
    if (brush)
        brush->strength = strength;
}

void QTZ_BrushWindow::onFocusChanged()
{
    if (brush)
        brush->focus = focus;
}

void QTZ_BrushWindow::onRadiusChanged()
{
    if (!brush)
        return;
    // The number goes to the radius the brush currently uses, and the other one keeps its value.
    // Only the screen radius has an upper limit. On the world branch the type is set to 0, so any
    // value other than 1 becomes a plain 0.
    if (brush->radiusType == 1) {
        brush->screenRadius = std::min(radius, BrushSettings::maxScreenRadius);
    } else {
        brush->worldRadius = radius;
        brush->radiusType = 0;
    }
}

void QTZ_BrushWindow::onRadiusTypeChanged()
{
    // Neither radius is converted or changed; the type only decides which one the next radius edit
    // is stored in.
    if (brush)
        brush->radiusType = radiusType;
}

void QTZ_BrushWindow::onVariousChanges()
{
    // One slot serves the three check boxes and the operation box and copies all four members, so
    // it must not run while updateFields has filled only some of them.
    if (updating || !brush)
        return;
    brush->operation = operation;
    brush->radiusFlag = radiusFlag;
    brush->strengthFlag = strengthFlag;
    brush->focusFlag = focusFlag;
}

void QTZ_BrushWindow::onCurveEdit(int, int)
{
    // The editor has already changed the brush's curve in place, so only the picture on the button
    // is out of date.
    if (currentButton)
        currentButton->updateImage();
}

void QTZ_BrushWindow::onNameEdit()
{
    if (!brush)
        return;
    brush->name = name;
    if (currentButton)
        currentButton->updateImage();
}

void QTZ_BrushWindow::onImageEdit()
{
    if (!brush)
        return;
    // A path that names no existing file is passed on as an empty string, just like an empty
    // field, so loadImage does not get a name that failed this check.
    const bool found = imagePath.length() > 0 && QFileInfo::exists(QString::fromUtf8(imagePath.text()));
    brush->loadImage(found ? imagePath : String(""));
    if (currentButton)
        currentButton->updateImage();
    if (currentButton)
        showCurrentBrush();
}

void QTZ_BrushWindow::onLoadButton()
{
    if (scene && scene->toolManager)
        scene->toolManager->loadBrushFile(true);
    // The file may have changed the number of brushes and the current one, so the buttons are
    // matched to the list again.
    updateBrushButtons();
}

void QTZ_BrushWindow::onImportButton()
{
    if (scene && scene->toolManager)
        scene->toolManager->loadBrushFile(false);
    updateBrushButtons();
}

void QTZ_BrushWindow::onSaveButton()
{
    if (!scene || !scene->toolManager)
        return;
    scene->toolManager->writeBrushSettings();
    scene->applicationManager->savePrefGroupFile(ComID::BrushEditor);
}

void QTZ_BrushWindow::onBrushMenuAction(QAction* act)
{
    // The cast gives null for an action that is not one of the window's own menu entries, and such
    // an action is ignored.
    const QTZ_MenuAction* entry = qobject_cast<QTZ_MenuAction*>(act);
    if (!entry)
        return;
    if (entry->comID == newBrushID)
        onNewButton();
    else if (entry->comID == duplicateBrushID)
        duplicateBrush();
    else if (entry->comID == removeBrushID)
        removeBrush();
}

void QTZ_BrushWindow::duplicateBrush()
{
    BrushTool* t = tool();
    if (!menuTarget || !menuTarget->brush || !t)
        return;
    const BrushSettings& s = *menuTarget->brush;
    // Fields are copied one by one, leaving out shortcutKey: keyPressEvent keeps a key on one
    // brush at a time, and a full copy would give it to two.
    BrushSettings* c = new BrushSettings();
    c->name = s.name;
    c->strength = s.strength;
    c->worldRadius = s.worldRadius;
    c->focus = s.focus;
    c->radiusType = s.radiusType;
    c->screenRadius = s.screenRadius;
    c->operation = s.operation;
    c->strengthFlag = s.strengthFlag;
    c->radiusFlag = s.radiusFlag;
    c->focusFlag = s.focusFlag;

    // the points both curves have
    Array<Point3D>& to = c->curve->controlPoints;
    const Array<Point3D>& from = s.curve->controlPoints;
    // Writes into the new brush's own points instead of sharing the curve. If the counts differ,
    // say 4 and 6, the first 4 are copied and the list keeps its length. Only x and y are taken
    // over.
    for (int32_t i = 0; i < std::min(to.count, from.count); ++i) {
        to[i].x = from[i].x;
        to[i].y = from[i].y;
    }
    // The curve's table is computed from the points, so it is rebuilt once they have all been set.
    c->curve->updateTable();

    if (s.hasImage) {
        c->image = s.image;
        if (c->image.pixels) {
            // The centre is half of each side and the scale is the larger half: an image of 200 by
            // 100 gives the centre (100, 50) and the scale 100.
            c->imageCentre = Point3D(float(c->image.width) * 0.5f, float(c->image.height) * 0.5f, 0.0f);
            c->imageScale = std::max(float(c->image.width) * 0.5f, float(c->image.height) * 0.5f);
            c->hasImage = true;
        }
    }
    t->addBrush(c);
    updateBrushButtons();
}

void QTZ_BrushWindow::removeBrush()
{
    BrushTool* t = tool();
    if (!menuTarget || !t)
        return;
    // the tool forgets the brush as current or previous before it goes
    t->removeBrush(menuTarget->brush);
    // The pointer may now refer to a deleted brush. updateBrushButtons fetches the tool's new
    // current brush, and updateFields then shows it.
    brush = nullptr;
    updateBrushButtons();
    updateFields();
}

// ---- keys and mouse ------------------------------------------------------------

void QTZ_BrushWindow::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    BrushTool* t = tool();
    // Only unmodified keys count as hot keys, so shortcuts with Shift, Ctrl, Alt or Meta do not
    // change the brush.
    if (!brush || !t || held != Qt::NoModifier || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        return;
    const QString text = event->text();
    if (text.size() != 1 || text[0].unicode() > 255)
        return;
    const ushort c = text[0].unicode();
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && !(c >= '0' && c <= '9'))
        return;
    // The key code is the same for "a" and "A", so Caps Lock makes no difference to the stored
    // key.
    const int32_t k = event->key();
    bool moved = false;
    // Takes the key away from whichever brush had it, the current one included, before it is
    // assigned below, so that one key does not select two brushes.
    for (int32_t i = 0; i < t->brushes.count; ++i)
        if (t->brushes[i]->shortcutKey == k) {
            t->brushes[i]->shortcutKey = 0;
            moved = true;
        }
    brush->shortcutKey = k;
    // When another button may have lost its key, all of them are redrawn; otherwise only the
    // current one has changed.
    if (moved)
        updateBrushButtons();
    else if (currentButton)
        currentButton->updateImage();
}

void QTZ_BrushWindow::mousePressEvent(QMouseEvent* event)
{
    // Reached for clicks beside the buttons. The menu then applies to the button pressed last;
    // with none, duplicating and removing do nothing.
    if (event->button() == Qt::RightButton && brushMenu)
        brushMenu->popup(QCursor::pos());
}
