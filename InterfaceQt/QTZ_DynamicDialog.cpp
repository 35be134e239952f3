/*
 * Builds a window of labelled edit fields, either from the items of a PrefGroup or from single
 * calls that add a field. Fields are bound to the address of the value they edit, so edits go
 * straight to it, and the dialog then runs the group's notification command through the scene's
 * window. nextRow carries the position from one added row to the next, and clear empties the rows
 * while keeping the group, so opening can build them again. Presets, Load and Save work on that
 * same group. The adapter at the end passes calls on to a wrapped dialog.
 */
#include "InterfaceQt/QTZ_DynamicDialog.h"

#include <cstdio>

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>

#include "InterfaceQt/QTZ_Widgets.h"
#include "core/PrefItem.h"
#include "scene/commands/CommandNames.h"
#include "scene/options/PrefGroup.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/ZarnWindow.h"

namespace {

QString utf8(const String& text) { return QString::fromUtf8(text.text()); }

// The address of an item's value: the held one, or the live variable.
int32_t* intOf(PrefItem* item) { return item->isBound() ? item->value.intVariable : &item->value.i; }

// The address is handed to a field that keeps it, so the item must live until clear has removed
// that field.
float* floatOf(PrefItem* item) { return item->isBound() ? item->value.floatVariable : &item->value.f; }

bool* boolOf(PrefItem* item) { return item->isBound() ? item->value.boolVariable : &item->value.b; }

// The limits and stepping an item's flags give its number field (a
// relative step wins over a step).
void applyLimits(QTZ_NumberField* field, const PrefItem* item)
{
    if (item->flags & PrefItem::HasMinimum) {
        field->minimum = double(item->minimum);
        field->hasMinimum = 1;
    }
    if (item->flags & PrefItem::HasMaximum) {
        field->maximum = double(item->maximum);
        field->hasMaximum = 1;
    }
    if (item->flags & PrefItem::HasStep) {
        field->step = double(item->step);
        field->logarithmic = 0;
    }
    // Tested after HasStep so that it overwrites both step and logarithmic when an item has the
    // two flags.
    if (item->flags & PrefItem::HasRelativeStep) {
        // A relative step of 0.25 is stored as 1.25, with logarithmic telling the field how to
        // read it. Without a smallest magnitude of its own the item gets 0.1.
        field->step = 1.0 + double(item->relativeStep);
        field->logarithmic = 1;
        field->minMagnitude = (item->flags & PrefItem::HasMinimumMagnitude) ? double(item->minimumMagnitude) : 0.1;
    }
    if (item->flags & PrefItem::IsLength)
        field->isLength = 1;
    // The field was already shown once when it was added, before these limits were known.
    field->updateText();
}

} // namespace

QTZ_DynamicDialog::QTZ_DynamicDialog(QMainWindow* mainWindow, const String& title, Scene* owner, bool bar)
    : QTZ_Window(mainWindow, title), scene(owner), withBar(bar)
{
    setMouseTracking(false);
}

// ---- the scaffold ---------------------------------------------------------------

void QTZ_DynamicDialog::buildScaffold()
{
    // Every method that adds a row calls this, so rows can be added before the window is first
    // opened. Later calls return here.
    if (scaffoldBuilt)
        return;
    // A widget takes one layout, and Qt refuses a second while the first is installed.
    delete layout();
    QGridLayout* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);

    // the rows, in a scroll area
    QScrollArea* area = new QScrollArea(this);
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    area->setWidgetResizable(true);
    QWidget* inner = new QWidget();
    inner->setBackgroundRole(QPalette::Window);
    // Installed on inner before setWidget, as QScrollArea requires for the layout's contents to
    // show.
    rowsLayout = new QTZ_RowsLayout(inner, QTZ_RowsLayout::Rows);
    area->setWidget(inner);
    grid->addWidget(area, 0, 0);

    // Load, Save and the presets, centred below
    if (withBar) {
        const QTZ_PresetsBar bar = makePresetsBar(this, &presetIndex);
        loadButton = bar.loadButton;
        saveButton = bar.saveButton;
        presetsList = bar.presets;
        grid->addWidget(bar.bar, 1, 0);
        connect(loadButton, SIGNAL(clicked()), this, SLOT(onLoadButton()));
        connect(saveButton, SIGNAL(clicked()), this, SLOT(onSaveButton()));
        connect(presetsList, SIGNAL(activated(int)), this, SLOT(onPresetChoice(int)));
    }

    // Made once and used again by later builds. It is not in createdWidgets, so clear hides it
    // instead of deleting it.
    subGroupChooser = new QTZ_ComboBox(&spareInt);
    subGroupChooser->setParent(inner);
    subGroupChooser->hide();
    connect(subGroupChooser, SIGNAL(activated(int)), this, SLOT(onSubComIDChange(int)));
    scaffoldBuilt = true;
}

// ---- clearing and building ------------------------------------------------------

void QTZ_DynamicDialog::clear()
{
    // The group pointer is left as it is. A caller that wants another title must set it after this
    // call.
    windowTitleText = String("Tool Properties");
    buildScaffold();
    nextRow = 4;
    // With -1, onValueChanged runs no command until a group is built again.
    notificationComID = -1;
    // Emptied along with the widgets, since refresh goes through these pointers and would
    // otherwise reach deleted fields.
    numberFields.clear();
    colorButtons.clear();
    // disconnected first, so a field losing the focus runs nothing; deleted
    // later, since a clear may come from inside one of their own signals
    for (int32_t i = 0; i < createdWidgets.count; ++i) {
        QWidget* widget = createdWidgets[i];
        QObject::disconnect(widget, nullptr, nullptr, nullptr);
        rowsLayout->removeWidget(widget);
        widget->hide();
        widget->setParent(nullptr);
        widget->deleteLater();
    }
    createdWidgets.clear();
    rowsLayout->removeWidget(subGroupChooser);
    subGroupChooser->hide();
    // Lets go of the old group's item, which may be gone before the chooser is used again.
    subGroupChooser->variable = &spareInt;
    // The next first button gets its gap again.
    commandButtonCount = 0;
}

// With clearAndTitle the group replaces what is shown and becomes the one that presets, Load and
// Save use. Without it the rows are added below the present ones and group stays the outer one,
// which is how a sub page is shown. A null group changes no rows.
void QTZ_DynamicDialog::buildFromGroup(PrefGroup* shown, bool clearAndTitle)
{
    buildScaffold();
    if (!shown)
        return;
    if (clearAndTitle) {
        group = shown;
        clear();
        // Must follow clear, which resets the title. fillPresets also needs it, as the title names
        // the preset folder.
        windowTitleText = shown->name;
    }
    // The dialog holds one such number, so building a sub page puts the page's command in place of
    // the outer group's.
    notificationComID = shown->valueChangedComID;

    for (int32_t i = 0; i < shown->items.count; ++i) {
        PrefItem* item = shown->items[i];
        // Items that are not shown take no row, so the visible rows stay without gaps.
        if (!(item->flags & PrefItem::Shown))
            continue;
        switch (item->heldType()) {
        // Limits come second because they are set on the field that the add call returns.
        case PrefType::Int: applyLimits(addIntField(intOf(item), item->name), item); break;
        case PrefType::Float: applyLimits(addFloatField(floatOf(item), item->name), item); break;
        case PrefType::Bool: addBoolField(boolOf(item), item->name); break;
        case PrefType::Choice: addChoiceField(intOf(item), item->choices, item->name); break;
        case PrefType::Text: {
            QLabel* label = new QLabel(utf8(item->name), this);
            QTZ_StringField* field = new QTZ_StringField(item->text(), this);
            field->setObjectName(utf8(item->name));
            // Label and field share one row number, and nextRow moves on after both are placed.
            rowsLayout->addToRow(label, nextRow);
            rowsLayout->addToRow(field, nextRow);
            createdWidgets.append(label);
            createdWidgets.append(field);
            connect(field, SIGNAL(zarnStringEdited()), this, SLOT(onValueChanged()));
            ++nextRow;
            break;
        }
        case PrefType::Colour: {
            QLabel* label = new QLabel(utf8(item->name), this);
            QTZ_ColorButton* button = new QTZ_ColorButton(item->colour(), this);
            button->setFixedSize(19, 19);
            button->setObjectName(utf8(item->name));
            rowsLayout->addToRow(label, nextRow);
            rowsLayout->addToRow(button, nextRow);
            colorButtons.append(button);
            createdWidgets.append(label);
            createdWidgets.append(button);
            connect(button, SIGNAL(clicked(bool)), this, SLOT(onValueChanged()));
            ++nextRow;
            break;
        }
        case PrefType::FilePath: {
            QLabel* label = new QLabel(utf8(item->name), this);
            QTZ_FileField* field = new QTZ_FileField(this, item->text(), QString(), QString());
            field->setObjectName(utf8(item->name));
            rowsLayout->addToRow(label, nextRow);
            rowsLayout->addToRow(field, nextRow);
            createdWidgets.append(label);
            createdWidgets.append(field);
            connect(field, SIGNAL(fileChosen()), this, SLOT(onValueChanged()));
            ++nextRow;
            break;
        }
        case PrefType::Command:
            addCommandButton(item->intValue(), item->label, (item->flags & PrefItem::LabelIsImage) != 0);
            break;
        case PrefType::SubPage: addSubGroupChooser(item); break;
        default: // points and unknown codes have no row
            break;
        }
    }

    // A nested build for a sub page has already done these steps. Repeating them here covers the
    // rows added after it.
    fillPresets();
    refresh();
    rowsLayout->update();
}

// Shows the names of an item's pages and, below them, the rows of the chosen page. buildFromGroup
// and this method call each other, so the page is built in the middle of the outer group's loop.
void QTZ_DynamicDialog::addSubGroupChooser(PrefItem* item)
{
    // Kept before the list is touched, to be put back once the names are in.
    const int32_t saved = item->value.i;
    // emptied while bound to the spare int, so no other item is written
    subGroupChooser->variable = &spareInt;
    for (int i = subGroupChooser->count() - 1; i >= 0; --i)
        subGroupChooser->removeItem(i);
    // Adding the first name moves a combo box from index -1 to 0. The spare int is still bound
    // then, so a saved choice of 2 survives and is set below.
    for (int32_t i = 0; i < item->pageComIDs.count; ++i)
        subGroupChooser->addItem(QString::fromUtf8(commandName(item->pageComIDs[i])));
    subGroupChooser->variable = &item->value.i;
    subGroupChooser->setCurrentIndex(saved);
    rowsLayout->addToRow(subGroupChooser, nextRow);
    subGroupChooser->show();
    // Leaves a gap: with the chooser in row 4 the page starts in row 11.
    nextRow += 7;
    const int index = subGroupChooser->currentIndex();
    // The index is -1 when the list is empty or the saved number is beyond it, and then no page is
    // built.
    if (index >= 0 && index < item->pageComIDs.count && scene && scene->applicationManager)
        buildFromGroup(scene->applicationManager->prefGroup(item->pageComIDs[index]), false);
}

// value must point to a variable of the kind that valueType names, as the void pointer cannot be
// checked, and it must stay valid while the row exists. The field is returned so that applyLimits
// can narrow it.
QTZ_NumberField* QTZ_DynamicDialog::addNumberField(void* value, uint8_t valueType, double step, const String& label)
{
    buildScaffold();
    QTZ_NumberField* field = new QTZ_NumberField(this);
    field->init();
    field->variable = value;
    field->valueType = valueType;
    field->step = step;
    QLabel* text = new QLabel(utf8(label), this);
    field->setObjectName(utf8(label));
    rowsLayout->addToRow(text, nextRow);
    rowsLayout->addToRow(field, nextRow);
    ++nextRow;
    createdWidgets.append(text);
    createdWidgets.append(field);
    numberFields.append(field);
    connect(field, SIGNAL(valueWasChanged()), this, SLOT(onValueChanged()));
    connect(field, SIGNAL(focusLeft()), this, SLOT(onFocusLeftInput()));
    // Comes after the field has joined numberFields, so the new field is among those whose text is
    // updated.
    refresh();
    return field;
}

QTZ_NumberField* QTZ_DynamicDialog::addIntField(int32_t* value, const String& label)
{
    return addNumberField(value, QTZ_NumberField::IntValue, 1.0, label);
}

QTZ_NumberField* QTZ_DynamicDialog::addFloatField(float* value, const String& label)
{
    // A starting step, which applyLimits replaces when the item brings its own.
    return addNumberField(value, QTZ_NumberField::FloatValue, 0.005, label);
}

void QTZ_DynamicDialog::addBoolField(bool* value, const String& label)
{
    buildScaffold();
    QTZ_CheckField* box = new QTZ_CheckField(utf8(label), value, this);
    box->setObjectName(utf8(label));
    // Reads through value, which must not be null. The signal is connected afterwards, so setting
    // the first state runs no command.
    box->setCheckState(*value ? Qt::Checked : Qt::Unchecked);
    rowsLayout->addToRow(box, nextRow);
    ++nextRow;
    createdWidgets.append(box);
    connect(box, SIGNAL(boolStateChanged()), this, SLOT(onValueChanged()));
}

void QTZ_DynamicDialog::addChoiceField(int32_t* value, const Array<String>& choices, const String& label)
{
    buildScaffold();
    // Read first because the box is bound to value from its creation, and adding the first entry
    // moves its index to 0.
    const int32_t saved = *value;
    QLabel* text = new QLabel(utf8(label), this);
    QTZ_ComboBox* box = new QTZ_ComboBox(value);
    box->setObjectName(utf8(label));
    for (int32_t i = 0; i < choices.count; ++i)
        box->addItem(utf8(choices[i]));
    box->setCurrentIndex(saved);
    rowsLayout->addToRow(text, nextRow);
    rowsLayout->addToRow(box, nextRow);
    ++nextRow;
    createdWidgets.append(text);
    createdWidgets.append(box);
    // Qt sends activated for a choice by the user and not for setCurrentIndex, so filling the box
    // runs no command.
    connect(box, SIGNAL(activated(int)), this, SLOT(onValueChanged()));
}

void QTZ_DynamicDialog::addCommandButton(int32_t comID, const String& label, bool labelIsImage)
{
    buildScaffold();
    // Sets the buttons apart from the fields: if the next free row is 7, the first button goes to
    // row 14 and the second to 15.
    if (commandButtonCount == 0)
        nextRow += 7;
    std::printf("adding command button, textisimage %i", labelIsImage ? 1 : 0);
    std::fflush(stdout);
    QTZ_ComIDButton* button = new QTZ_ComIDButton(utf8(label), this, comID, labelIsImage);
    button->setObjectName(utf8(label));
    // an image button keeps its own size
    if (!labelIsImage)
        button->setMaximumWidth(100);
    rowsLayout->addToRow(button, nextRow);
    ++nextRow;
    createdWidgets.append(button);
    connect(button, SIGNAL(clicked(int)), this, SLOT(onButtonClicked(int)));
    ++commandButtonCount;
}

// ---- opening, closing, showing --------------------------------------------------

void QTZ_DynamicDialog::onOpen()
{
    buildScaffold();
    // Built anew at each opening, so changes made to the group while the window was closed appear.
    // Without a group the rows added by single calls stay as they are.
    if (group)
        buildFromGroup(group, true);
    refresh();
    QTZ_Window::onOpen();
}

void QTZ_DynamicDialog::onClose()
{
    // Removes the fields, so none keeps an address into the group while the window is closed. Rows
    // added by single calls have to be added again for the next opening.
    clear();
    QTZ_Window::onClose();
}

// Brings values changed outside the fields, by a command or a loaded file, onto the screen.
void QTZ_DynamicDialog::refresh()
{
    QTZ_Window::refresh();
    for (int32_t i = 0; i < numberFields.count; ++i)
        numberFields[i]->updateText();
    for (int32_t i = 0; i < colorButtons.count; ++i)
        colorButtons[i]->updateColor();
}

QSize QTZ_DynamicDialog::sizeHint() const
{
    const QSize hint = QWidget::sizeHint();
    // A hint of 200 x 300 becomes 230 x 330: the width falls under its minimum after the 10 are
    // added, the height does not.
    return QSize(qMax(hint.width() + 10, 230), qMax(hint.height() + 30, 240));
}

// ---- edits ----------------------------------------------------------------------

void QTZ_DynamicDialog::runCommand(int32_t comID)
{
    if (scene && scene->window)
        scene->window->executeCommand(comID, "", 0, 0, 0);
}

void QTZ_DynamicDialog::onValueChanged()
{
    // A negative number means that there is nothing to notify.
    if (notificationComID >= 0)
        runCommand(notificationComID);
}

void QTZ_DynamicDialog::onFocusLeftInput()
{
    // The number fields are brought up to date before the command runs. The command runs even if
    // the value is the same as before.
    refresh();
    onValueChanged();
}

void QTZ_DynamicDialog::onButtonClicked(int comID) { runCommand(comID); }

// The choice must already be in the item's value when this runs, because the rebuild reads it from
// there and not from the argument. The rebuild removes rows during a signal, which clear allows
// for.
void QTZ_DynamicDialog::onSubComIDChange(int)
{
    if (group)
        buildFromGroup(group, true);
}

// ---- presets, Load and Save -----------------------------------------------------

String QTZ_DynamicDialog::presetFolder()
{
    if (!scene || !scene->applicationManager)
        return String("");
    // Nothing is put between the path and the title, so the path has to bring its own separator. A
    // group titled "Noise" gives a folder ending in "Noise/".
    return scene->applicationManager->presetsFolderPath() + windowTitleText + "/";
}

void QTZ_DynamicDialog::fillPresets()
{
    if (!withBar || !presetsList)
        return;
    // Kept in the order of the list but one place behind it, since entry 0 of the list is no
    // preset: entry 3 belongs to presetPaths[2].
    presetPaths.clear();
    for (const QString& path : fillPresetList(presetsList, utf8(presetFolder())))
        presetPaths.append(String(path.toUtf8().constData()));
}

// The bound group's notification and the fields showing the values read.
void QTZ_DynamicDialog::applyLoadedGroup()
{
    // The command runs before the refresh, so values it changes in turn are shown as well.
    if (group && group->valueChangedComID != -1)
        runCommand(group->valueChangedComID);
    refresh();
}

void QTZ_DynamicDialog::onPresetChoice(int choice)
{
    // Entry 0 is no preset, so choosing it does nothing.
    if (choice <= 0 || !scene || !scene->applicationManager || !scene->window)
        return;
    // Back to the first entry, so the same preset can be picked again. This does not call the slot
    // a second time.
    presetsList->setCurrentIndex(0);
    SceneApplicationManager* application = scene->applicationManager;
    application->needsRedrawFlag = true;
    const int answer =
        scene->window->messageBox(String("Loading a preset will overwrite current settings. Continue?"), false);
    // Nothing is read unless the answer is 1. The range test guards against a list and paths that
    // no longer match.
    if (answer == 1 && group && choice - 1 < presetPaths.count) {
        // Naming one group confines the reading to the group shown, whatever else the file holds.
        Array<PrefGroup*> only;
        only.append(group);
        application->readPreferenceFileReporting(presetPaths[choice - 1], only);
        applyLoadedGroup();
    }
    // Done after a refusal too, so files added or removed meanwhile show up in the list.
    fillPresets();
}

void QTZ_DynamicDialog::onLoadButton()
{
    if (!group || !scene || !scene->applicationManager)
        return;
    // The file is found through the group's comID, not through the title as with presets.
    scene->applicationManager->loadPrefGroupFile(group->comID);
    applyLoadedGroup();
    scene->applicationManager->redrawViews();
}

void QTZ_DynamicDialog::onSaveButton()
{
    if (group && scene && scene->applicationManager)
        scene->applicationManager->savePrefGroupFile(group->comID);
}

// ---- the adapter ----------------------------------------------------------------

QTZ_DynamicDialogZarnDialog::QTZ_DynamicDialogZarnDialog(QTZ_DynamicDialog* wrapped) : dialog(wrapped) {}

// Like most calls of the adapter, this does nothing when there is no dialog.
void QTZ_DynamicDialogZarnDialog::open()
{
    if (dialog)
        dialog->open();
}

void QTZ_DynamicDialogZarnDialog::close() { closeZarnWindow(dialog); }

void QTZ_DynamicDialogZarnDialog::refresh()
{
    if (dialog)
        dialog->refresh();
}

bool QTZ_DynamicDialogZarnDialog::isOpen() { return dialog && dialog->isOpenFlag; }

// False without a dialog or a dock. Whether the window is open plays no part, so a closed window
// may count as docked.
bool QTZ_DynamicDialogZarnDialog::isDocked() { return dialog && dialog->dock && !dialog->dock->isFloating(); }

void QTZ_DynamicDialogZarnDialog::setDocked(bool docked)
{
    // Floating is the opposite of docked, hence the negation. Without a dock the request is
    // dropped.
    if (dialog && dialog->dock)
        dialog->dock->setFloating(!docked);
}

// After clear this is "Tool Properties" until a group is built again.
String QTZ_DynamicDialogZarnDialog::title() { return dialog ? dialog->windowTitleText : String(""); }

void QTZ_DynamicDialogZarnDialog::addIntField(int* value, const String& label)
{
    // The field that comes back is dropped, so rows added this way have no limits. The variable
    // must outlive the row.
    if (dialog)
        dialog->addIntField(value, label);
}

void QTZ_DynamicDialogZarnDialog::addFloatField(float* value, const String& label)
{
    if (dialog)
        dialog->addFloatField(value, label);
}

void QTZ_DynamicDialogZarnDialog::addCommandButton(int comID, const String& label)
{
    if (dialog)
        dialog->addCommandButton(comID, label, false);
}

void QTZ_DynamicDialogZarnDialog::addBoolField(bool* value, const String& label)
{
    if (dialog)
        dialog->addBoolField(value, label);
}

void QTZ_DynamicDialogZarnDialog::addChoiceField(int* value, const Array<String>& choices, const String& label)
{
    if (dialog)
        dialog->addChoiceField(value, choices, label);
}

void QTZ_DynamicDialogZarnDialog::buildFromGroup(PrefGroup* group)
{
    // Replaces the rows at once, whereas setPrefGroup leaves them until the next opening.
    if (dialog)
        dialog->buildFromGroup(group, true);
}

void QTZ_DynamicDialogZarnDialog::clear()
{
    if (dialog)
        dialog->clear();
}

void QTZ_DynamicDialogZarnDialog::setPrefGroup(PrefGroup* group)
{
    // Only stored. The rows and the title follow when onOpen builds from it, but Save and Load use
    // the new group from now on.
    if (dialog)
        dialog->group = group;
}
