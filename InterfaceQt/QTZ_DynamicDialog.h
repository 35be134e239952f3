#pragma once

#include <QPointer>

#include "InterfaceQt/QTZ_Window.h"
#include "core/Array.h"
#include "core/String.h"
#include "scene/ZarnWindow.h"

class PrefGroup;
class PrefItem;
class QTZ_ColorButton;
class QTZ_ComboBox;
class QTZ_ComIDButton;
class QTZ_NumberField;
class QTZ_RowsLayout;
class Scene;

// An option dialog: every open lays out one row per shown item of its bound
// group, each field bound to the item's value, so an edit changes the
// option in place; the dialog then runs the group's notification command.
// The core may also clear it and add fields one by one. The "Color
// Settings" dialog carries a bar of Load, Save and the presets list.
class QTZ_DynamicDialog : public QTZ_Window
{
    Q_OBJECT
public:
    Scene* scene;
    PrefGroup* group = nullptr;     // bound; not owned
    int32_t notificationComID = -1; // run after an edit; -1 none
    int32_t nextRow = 4;            // the row the next field takes
    int32_t commandButtonCount = 0; // since the last clear
    bool scaffoldBuilt = false;
    bool withBar;
    QTZ_RowsLayout* rowsLayout = nullptr;
    QTZ_ComIDButton* loadButton = nullptr;
    QTZ_ComIDButton* saveButton = nullptr;
    QTZ_ComboBox* presetsList = nullptr;
    int32_t presetIndex = 0;                 // what the presets list writes; never read
    Array<String> presetPaths;               // the file of each listed preset
    QTZ_ComboBox* subGroupChooser = nullptr; // owned; kept over clears
    int32_t spareInt = 0;                    // the chooser's variable while it shows no item
    Array<QTZ_NumberField*> numberFields;
    Array<QTZ_ColorButton*> colorButtons;
    Array<QWidget*> createdWidgets; // deleted at clear

    // Titled title, no scaffold yet, no group.
    QTZ_DynamicDialog(QMainWindow* mainWindow, const String& title, Scene* scene, bool withBar);

    void buildScaffold();
    // Title "Tool Properties", no notification, every made widget deleted;
    // the rows stay, empty.
    void clear();
    // The rows of group's shown items at the next rows; with clearAndTitle
    // the group is bound, the dialog cleared and titled by the group first.
    void buildFromGroup(PrefGroup* group, bool clearAndTitle);
    QTZ_NumberField* addIntField(int32_t* value, const String& label);
    QTZ_NumberField* addFloatField(float* value, const String& label);
    void addBoolField(bool* value, const String& label);
    void addChoiceField(int32_t* value, const Array<String>& choices, const String& label);
    void addCommandButton(int32_t comID, const String& label, bool labelIsImage);

    // The presets folder + the title + "/"; nothing is made.
    String presetFolder();
    // "Presets" and the "*.zrp" files of the preset folder by name, any
    // case; nothing without the bar.
    void fillPresets();

    void onOpen() override;
    void onClose() override;
    // The dock's title; number fields and colour buttons show their values.
    void refresh() override;
    QSize sizeHint() const override;

public slots:
    void onValueChanged();
    void onFocusLeftInput();
    void onButtonClicked(int comID);
    void onLoadButton();
    void onSaveButton();
    void onSubComIDChange(int newIndex);
    void onPresetChoice(int choice);

private:
    // A labelled number field of valueType bound to value, stepping by step.
    QTZ_NumberField* addNumberField(void* value, uint8_t valueType, double step, const String& label);
    void addSubGroupChooser(PrefItem* item);
    void runCommand(int32_t comID);
    void applyLoadedGroup();
};

// The core's view of a QTZ_DynamicDialog, which it does not own.
class QTZ_DynamicDialogZarnDialog : public ZarnDialog
{
public:
    QPointer<QTZ_DynamicDialog> dialog; // null once the dialog is gone

    explicit QTZ_DynamicDialogZarnDialog(QTZ_DynamicDialog* dialog);

    void open() override;
    void close() override;
    void refresh() override;
    bool isOpen() override;
    bool isDocked() override;
    void setDocked(bool docked) override;
    String title() override;

    void addIntField(int* value, const String& label) override;
    void addFloatField(float* value, const String& label) override;
    void addCommandButton(int comID, const String& label) override;
    void addBoolField(bool* value, const String& label) override;
    void addChoiceField(int* value, const Array<String>& choices, const String& label) override;
    void buildFromGroup(PrefGroup* group) override;
    void clear() override;
    void setPrefGroup(PrefGroup* group) override;
};
