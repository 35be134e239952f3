#pragma once

#include <QPointer>

#include "InterfaceQt/QTZ_Window.h"
#include "core/Array.h"
#include "core/String.h"
#include "scene/ZarnWindow.h"

class PrefGroup;
class PrefItem;
class QPushButton;
class QTZ_RowsLayout;
class Scene;

// An option dialog: one row per shown item of an option group, or rows
// added one by one for bound variables. Every edit stores the value in its
// item at once and then runs the group's notification command. Dialogs made
// with file buttons get "Load" and "Save", which read and write the bound
// group alone.
class QTZ_DynamicDialog : public QTZ_Window
{
    Q_OBJECT
public:
    Scene* scene;
    PrefGroup* group = nullptr; // bound group, for Load and Save
    int boundComID = -1; // the notification run after an edit; -1 none
    bool built = false;
    bool withFileButtons;
    PrefGroup* rowsGroup = nullptr; // the group the rows show, when built from one
    Array<QWidget*> rows; // one widget per row, in order
    Array<PrefItem*> groupRowItems; // the items of rowsGroup that have rows
    PrefGroup* pageGroup = nullptr; // the group of the SubPage rows shown
    Array<PrefItem*> ownItems; // the items of the rows added one by one
    QTZ_RowsLayout* rowsLayout = nullptr;
    QPushButton* loadButton = nullptr;
    QPushButton* saveButton = nullptr;

    QTZ_DynamicDialog(QMainWindow* mainWindow, const String& title, Scene* scene, bool withFileButtons);
    ~QTZ_DynamicDialog() override;

    // Builds the scaffold on the first opening, and the rows of the bound
    // group when there are none yet. Rows whose items have left their group
    // since (the group was emptied) are built again.
    void onOpen() override;
    // The dock's title; every number field and colour button shows its
    // value again.
    void refresh() override;

    void addIntField(int* value, const String& label);
    void addFloatField(float* value, const String& label);
    void addCommandButton(int comID, const String& label);
    void addBoolField(bool* value, const String& label);
    void addChoiceField(int* value, const Array<String>& choices, const String& label);
    // Removes every row, binds the group and builds one row per shown item;
    // takes the group's name as title and its notification comID.
    void buildFromGroup(PrefGroup* group);
    // Removes every row; back to the generic "Tool Properties" dialog with
    // no notification.
    void clear();
    void setPrefGroup(PrefGroup* group);

    // Runs the notification comID, unless it is -1.
    void notifyChange();
    // Reads the bound group from a file the user chooses and shows the
    // values read.
    void loadGroup();
    // Writes the bound group to a file the user chooses.
    void saveGroup();

private:
    void buildScaffold();
    void removeRows();
    bool rowsStillInGroup() const;
    // Whether item still belongs to the rows' group, the page shown or the
    // rows added one by one (addresses only: a removed item may be freed).
    bool itemAlive(const PrefItem* item) const;
    void addItemRow(PrefItem* item, bool expandPages);
    void addPageRows(PrefItem* item);
    void rebuildRows();
};

// The core's view of a QTZ_DynamicDialog: open, close, refresh, isOpen and
// title as an editor window's adapter, the rest forwarded.
class QTZ_DynamicDialogZarnDialog : public ZarnDialog
{
public:
    QPointer<QTZ_DynamicDialog> dialog; // null once the dialog is gone

    explicit QTZ_DynamicDialogZarnDialog(QTZ_DynamicDialog* dialog);

    void open() override;
    void close() override;
    void refresh() override;
    bool isOpen() override;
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
