#include "InterfaceQt/QTZ_DynamicDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "InterfaceQt/QTZ_Widgets.h"
#include "core/PrefItem.h"
#include "scene/CommandNames.h"
#include "scene/PrefGroup.h"
#include "scene/Scene.h"
#include "scene/SceneApplicationManager.h"
#include "scene/SceneManager.h"

namespace {

QString latin1(const String& text)
{
    return QString::fromLatin1(text.text());
}

// The row's parts go into its horizontal layout.
void addPart(QWidget* row, QWidget* part)
{
    part->setParent(row);
    row->layout()->addWidget(part);
}

void addLabel(QWidget* row, const PrefItem* item)
{
    addPart(row, new QLabel(latin1(item->name)));
}

// Binds a number field to an Int or Float item's value, with the limits and
// stepping its flags give (a relative step wins over a step).
void setUpNumberField(QTZ_NumberField* field, PrefItem* item)
{
    field->init();
    const bool isInt = item->heldType() == PrefType::Int;
    if (isInt) {
        field->variable = item->isBound() ? static_cast<void*>(item->value.intVariable) : &item->value.i;
        field->valueType = QTZ_NumberField::IntValue;
        field->step = 1.0;
    } else {
        field->variable = item->isBound() ? static_cast<void*>(item->value.floatVariable) : &item->value.f;
        field->valueType = QTZ_NumberField::FloatValue;
        field->step = 0.005;
    }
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
    if (item->flags & PrefItem::HasRelativeStep) {
        field->step = 1.0 + double(item->relativeStep);
        field->logarithmic = 1;
        field->minMagnitude =
            (item->flags & PrefItem::HasMinimumMagnitude) ? double(item->minimumMagnitude) : 0.1;
    }
    if (item->flags & PrefItem::IsLength)
        field->isLength = 1;
    field->updateText();
}

} // namespace

QTZ_DynamicDialog::QTZ_DynamicDialog(QMainWindow* mainWindow, const String& title, Scene* owner, bool fileButtons)
    : QTZ_Window(mainWindow, title), scene(owner), withFileButtons(fileButtons)
{
    setMouseTracking(false);
}

QTZ_DynamicDialog::~QTZ_DynamicDialog()
{
    for (int32_t i = 0; i < ownItems.count; ++i)
        delete ownItems[i];
}

void QTZ_DynamicDialog::onOpen()
{
    buildScaffold();
    if (rowsGroup && !rowsStillInGroup()) {
        buildFromGroup(rowsGroup);
    } else if (rows.count == 0 && group) {
        buildFromGroup(group);
    }
    QTZ_Window::onOpen();
}

void QTZ_DynamicDialog::refresh()
{
    QTZ_Window::refresh();
    for (QTZ_NumberField* field : findChildren<QTZ_NumberField*>())
        field->updateText();
    for (QTZ_ColourButton* button : findChildren<QTZ_ColourButton*>())
        button->showColour();
}

namespace {

bool listed(const Array<PrefItem*>& items, const PrefItem* item)
{
    for (int32_t i = 0; i < items.count; ++i)
        if (items[i] == item)
            return true;
    return false;
}

} // namespace

bool QTZ_DynamicDialog::rowsStillInGroup() const
{
    for (int32_t i = 0; i < groupRowItems.count; ++i)
        if (!listed(rowsGroup->items, groupRowItems[i]))
            return false;
    return true;
}

bool QTZ_DynamicDialog::itemAlive(const PrefItem* item) const
{
    return listed(ownItems, item) || (rowsGroup && listed(rowsGroup->items, item))
        || (pageGroup && listed(pageGroup->items, item));
}

void QTZ_DynamicDialog::buildScaffold()
{
    if (built)
        return;
    built = true;
    QVBoxLayout* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);
    if (withFileButtons) {
        QWidget* files = new QWidget(this);
        QHBoxLayout* line = new QHBoxLayout(files);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(2);
        loadButton = new QPushButton(QStringLiteral("Load"), files);
        saveButton = new QPushButton(QStringLiteral("Save"), files);
        line->addWidget(loadButton);
        line->addWidget(saveButton);
        connect(loadButton, &QPushButton::clicked, this, &QTZ_DynamicDialog::loadGroup);
        connect(saveButton, &QPushButton::clicked, this, &QTZ_DynamicDialog::saveGroup);
        outer->addWidget(files);
    }
    QWidget* holder = new QWidget(this);
    rowsLayout = createRowsLayout(holder, true);
    outer->addWidget(holder, 1);
}

// ---- rows ---------------------------------------------------------------------

void QTZ_DynamicDialog::removeRows()
{
    for (int32_t i = 0; i < rows.count; ++i) {
        // a row may be removed from inside one of its own signals; a field
        // losing the focus here stores its text but runs nothing
        for (QObject* part : rows[i]->children())
            part->blockSignals(true);
        rows[i]->hide();
        rows[i]->setParent(nullptr);
        rows[i]->deleteLater();
    }
    rows.clear();
    groupRowItems.clear();
    pageGroup = nullptr;
    for (int32_t i = 0; i < ownItems.count; ++i)
        delete ownItems[i];
    ownItems.clear();
}

void QTZ_DynamicDialog::addItemRow(PrefItem* item, bool expandPages)
{
    // points have no row
    if (item->heldType() == PrefType::Point)
        return;
    buildScaffold();
    QWidget* row = new QWidget();
    QHBoxLayout* parts = new QHBoxLayout(row);
    parts->setContentsMargins(0, 0, 0, 0);
    parts->setSpacing(2);
    rowsLayout->appendRow(row);
    rows.append(row);
    const ItemCheck alive = [this](const PrefItem* shown) { return itemAlive(shown); };

    switch (item->heldType()) {
    case PrefType::Int:
    case PrefType::Float: {
        addLabel(row, item);
        QTZ_NumberField* field = new QTZ_NumberField();
        setUpNumberField(field, item);
        field->setObjectName(latin1(item->name));
        addPart(row, field);
        connect(field, &QTZ_NumberField::valueWasChanged, this, [this, item]() {
            if (itemAlive(item))
                notifyChange();
        });
        connect(field, &QTZ_NumberField::focusLeft, this, [this, item]() {
            if (!itemAlive(item))
                return;
            refresh();
            notifyChange();
        });
        break;
    }
    case PrefType::Bool: {
        QCheckBox* box = new QCheckBox(latin1(item->name));
        box->setObjectName(latin1(item->name));
        box->setChecked(item->boolValue());
        addPart(row, box);
        connect(box, &QCheckBox::toggled, this, [this, item](bool on) {
            if (!itemAlive(item))
                return;
            item->setBoolValue(on);
            notifyChange();
        });
        break;
    }
    case PrefType::Choice: {
        addLabel(row, item);
        QComboBox* box = new QComboBox();
        box->setObjectName(latin1(item->name));
        for (int32_t i = 0; i < item->choices.count; ++i)
            box->addItem(latin1(item->choices[i]));
        box->setCurrentIndex(item->choiceIndex());
        addPart(row, box);
        connect(box, qOverload<int>(&QComboBox::activated), this, [this, item](int index) {
            if (itemAlive(item) && item->setClampedValue(index))
                notifyChange();
        });
        break;
    }
    case PrefType::Text:
    case PrefType::FilePath: {
        addLabel(row, item);
        const bool isPath = item->heldType() == PrefType::FilePath;
        QLineEdit* line = new QLineEdit();
        line->setObjectName(latin1(item->name));
        const String* stored = item->text();
        if (stored)
            line->setText(isPath ? QString::fromUtf8(stored->text()) : latin1(*stored));
        addPart(row, line);
        // the stored text from the line; a change runs the notification
        auto store = [this, item, line, isPath]() {
            if (!itemAlive(item))
                return;
            String* text = item->text();
            if (!text)
                return;
            const QByteArray bytes = isPath ? line->text().toUtf8() : line->text().toLatin1();
            if (*text == String(bytes.constData()))
                return;
            *text = String(bytes.constData());
            notifyChange();
        };
        connect(line, &QLineEdit::editingFinished, this, store);
        if (isPath) {
            QPushButton* browse = new QPushButton(QStringLiteral("..."));
            browse->setObjectName(latin1(item->name) + QStringLiteral(" Browse"));
            addPart(row, browse);
            connect(browse, &QPushButton::clicked, this, [this, item, line, store]() {
                if (!scene || !scene->window || !itemAlive(item))
                    return;
                const String* text = item->text();
                const String path = scene->window->getOpenFileName(item->name, text ? text->folderPath() : String(""),
                                                                   Array<String>());
                if (path.isEmpty())
                    return;
                line->setText(QString::fromUtf8(path.text()));
                store();
            });
        }
        break;
    }
    case PrefType::Colour: {
        addLabel(row, item);
        QTZ_ColourButton* button = new QTZ_ColourButton(item, nullptr);
        button->isLive = alive;
        button->setObjectName(latin1(item->name));
        addPart(row, button);
        connect(button, &QTZ_ColourButton::colourEdited, this, &QTZ_DynamicDialog::notifyChange);
        break;
    }
    case PrefType::Command: {
        QTZ_ComIDButton* button = new QTZ_ComIDButton(QString(), nullptr, item->intValue());
        button->setObjectName(latin1(item->name));
        const QIcon image((latin1(item->label)));
        if ((item->flags & PrefItem::LabelIsImage) && !image.isNull())
            button->setIcon(image);
        else
            button->setText(latin1(item->label));
        addPart(row, button);
        connect(button, qOverload<int>(&QTZ_ComIDButton::clicked), this, [this](int comID) {
            if (scene && scene->window)
                scene->window->executeCommand(comID, "", CommandPhase::Menu, 0, 0);
        });
        break;
    }
    case PrefType::SubPage: {
        addLabel(row, item);
        QComboBox* box = new QComboBox();
        box->setObjectName(latin1(item->name));
        for (int32_t i = 0; i < item->pageComIDs.count; ++i)
            box->addItem(QString::fromLatin1(commandName(item->pageComIDs[i])));
        const int32_t index = item->intValue();
        box->setCurrentIndex(index >= 0 && index < item->pageComIDs.count ? index : -1);
        addPart(row, box);
        connect(box, qOverload<int>(&QComboBox::activated), this, [this, item](int chosen) {
            if (!itemAlive(item))
                return;
            item->setClampedValue(chosen);
            rebuildRows();
        });
        if (expandPages)
            addPageRows(item);
        break;
    }
    default:
        break;
    }
}

// The rows of the chosen page's group; pages within pages are not opened.
void QTZ_DynamicDialog::addPageRows(PrefItem* item)
{
    const int32_t index = item->intValue();
    if (index < 0 || index >= item->pageComIDs.count || !scene || !scene->applicationManager)
        return;
    PrefGroup* page = scene->applicationManager->prefGroup(item->pageComIDs[index]);
    pageGroup = page;
    for (int32_t i = 0; i < page->items.count; ++i)
        if (page->items[i]->flags & PrefItem::Shown)
            addItemRow(page->items[i], false);
}

void QTZ_DynamicDialog::rebuildRows()
{
    if (rowsGroup)
        buildFromGroup(rowsGroup);
}

// ---- the dialog's operations ----------------------------------------------------

void QTZ_DynamicDialog::addIntField(int* value, const String& label)
{
    PrefItem* item = (new PrefItem(value, label))->withStep(1.0f);
    ownItems.append(item);
    addItemRow(item, false);
}

void QTZ_DynamicDialog::addFloatField(float* value, const String& label)
{
    PrefItem* item = (new PrefItem(value, label))->withStep(0.005f);
    ownItems.append(item);
    addItemRow(item, false);
}

void QTZ_DynamicDialog::addCommandButton(int comID, const String& label)
{
    PrefItem* item = new PrefItem(comID, label, label);
    ownItems.append(item);
    addItemRow(item, false);
}

void QTZ_DynamicDialog::addBoolField(bool* value, const String& label)
{
    PrefItem* item = new PrefItem(value, label);
    ownItems.append(item);
    addItemRow(item, false);
}

void QTZ_DynamicDialog::addChoiceField(int* value, const Array<String>& choices, const String& label)
{
    PrefItem* item = new PrefItem(value, choices, label);
    ownItems.append(item);
    addItemRow(item, false);
}

void QTZ_DynamicDialog::buildFromGroup(PrefGroup* shown)
{
    removeRows();
    rowsGroup = shown;
    if (!shown)
        return;
    setPrefGroup(shown);
    windowTitleText = shown->name;
    boundComID = shown->valueChangedComID;
    for (int32_t i = 0; i < shown->items.count; ++i) {
        if (shown->items[i]->flags & PrefItem::Shown) {
            groupRowItems.append(shown->items[i]);
            addItemRow(shown->items[i], true);
        }
    }
    refresh();
}

void QTZ_DynamicDialog::clear()
{
    removeRows();
    rowsGroup = nullptr;
    boundComID = -1;
    windowTitleText = String("Tool Properties");
    refresh();
}

void QTZ_DynamicDialog::setPrefGroup(PrefGroup* bound)
{
    group = bound;
}

void QTZ_DynamicDialog::notifyChange()
{
    if (boundComID != -1 && scene && scene->window)
        scene->window->executeCommand(boundComID, "", CommandPhase::Menu, 0, 0);
}

void QTZ_DynamicDialog::loadGroup()
{
    if (!group || !scene || !scene->applicationManager)
        return;
    if (!scene->applicationManager->loadPrefGroupFile(group->comID))
        return;
    rebuildRows();
    notifyChange();
}

void QTZ_DynamicDialog::saveGroup()
{
    if (group && scene && scene->applicationManager)
        scene->applicationManager->savePrefGroupFile(group->comID);
}

// ---- the adapter ----------------------------------------------------------------

QTZ_DynamicDialogZarnDialog::QTZ_DynamicDialogZarnDialog(QTZ_DynamicDialog* wrapped) : dialog(wrapped) { }

void QTZ_DynamicDialogZarnDialog::open()
{
    if (dialog)
        dialog->open();
}

void QTZ_DynamicDialogZarnDialog::close()
{
    closeZarnWindow(dialog);
}

void QTZ_DynamicDialogZarnDialog::refresh()
{
    if (dialog)
        dialog->refresh();
}

bool QTZ_DynamicDialogZarnDialog::isOpen()
{
    return dialog && dialog->isOpenFlag;
}

String QTZ_DynamicDialogZarnDialog::title()
{
    return dialog ? dialog->windowTitleText : String("");
}

void QTZ_DynamicDialogZarnDialog::addIntField(int* value, const String& label)
{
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
        dialog->addCommandButton(comID, label);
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
    if (dialog)
        dialog->buildFromGroup(group);
}

void QTZ_DynamicDialogZarnDialog::clear()
{
    if (dialog)
        dialog->clear();
}

void QTZ_DynamicDialogZarnDialog::setPrefGroup(PrefGroup* group)
{
    if (dialog)
        dialog->setPrefGroup(group);
}
