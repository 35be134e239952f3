#pragma once

#include <cstdint>

#include <QPointer>

#include "InterfaceQt/QTZ_EditorWindows.h"
#include "core/String.h"

class QKeyEvent;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class QTZ_ApplicationWindow;
class QTZ_CheckField;
class QTZ_ComboBox;
class QTZ_ComIDButton;
class QTZ_FileField;
class QTZ_FloatingButton;
class QTZ_NumberField;
class Scene;
struct ButtonPage;

// "Button Settings": the main window's floating button pages in a tree,
// each page with its buttons. Fields above the tree edit the selected
// button (command, images, anchor) or page (anchor of all its buttons,
// persistence, offset); the live pages change at once and the buttons are
// laid out again, so the view follows every edit. Delete or Backspace in
// the tree removes the selection; Load, Save and the presets move the pages
// through the "Button Settings" group. The pages may be rebuilt behind the
// window's back, so every step looks its page and button up among the live
// pages first and acts on nothing that is gone.
class QTZ_ButtonsWindow : public QTZ_PresetWindow
{
    Q_OBJECT
public:
    // "Anchor To" entry -> anchor id; an id missing here shows no entry.
    static constexpr int32_t anchorIds[8] = {14, 16, 15, 17, 0, 1, 2, 3};
    static int32_t anchorIdOfEntry(int entry);
    static int anchorEntryOfId(int32_t id);

    QTreeWidget* tree = nullptr;
    QTZ_ComboBox* commandBox = nullptr;
    QTZ_ComIDButton* addButtonButton = nullptr;
    QTZ_ComIDButton* addPageButton = nullptr;
    QTZ_ComIDButton* upButton = nullptr;
    QTZ_ComIDButton* downButton = nullptr;
    QTZ_ComIDButton* loadButton = nullptr;
    QTZ_ComIDButton* saveButton = nullptr;
    QTZ_ComboBox* anchorBox = nullptr;
    QPointer<QTZ_FloatingButton> selectedButton;
    ButtonPage* selectedPage = nullptr;
    QTZ_NumberField* offsetXField = nullptr;
    QTZ_NumberField* offsetYField = nullptr;
    QTZ_FileField* upImageField = nullptr;
    QTZ_FileField* downImageField = nullptr;
    QTZ_CheckField* persistentBox = nullptr;
    QLabel* persistentLabel = nullptr;
    QLabel* commandLabel = nullptr;
    QLabel* upImageLabel = nullptr;
    QLabel* downImageLabel = nullptr;
    QLabel* anchorLabel = nullptr;
    QLabel* offsetLabel = nullptr;
    QWidget* fieldsPanel = nullptr;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    bool persistent = false;
    int32_t commandIndex = 0;
    int32_t anchorIndex = 0;
    String upImagePath;
    String downImagePath;

    QTZ_ButtonsWindow(QMainWindow* mainWindow, Scene* scene);

    QSize sizeHint() const override;
    // Builds the window on the first open; later opens keep the tree.
    void onOpen() override;
    void onClose() override;
    // Shows and fills the fields of the selected button or page.
    void refresh() override;

public slots:
    void insertBButtonPressed();
    void insertPButtonPressed();
    void treeSelectionChanged();
    void positionValueChanged();
    void anchorValueChanged();
    void anchorListChanged(int entry);
    void buttonListChanged(int entry);
    void moveUp();
    void moveDown();
    void upFileChosen();
    void downFileChosen();
    void treeNameChanged(QTreeWidgetItem* item, int column);
    void saveButtonPressed();
    void loadButtonPressed();
    void persistentCheckChanged();
    void onPresetChoice(int choice);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Delete and Backspace pressed on the tree (a name being edited takes
    // its keys itself).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildContents();
    void fillTree();
    void moveSelected(int direction);
    void removeSelected();
    void imageChosen(bool up);
    // Replaces the pages by the file's group; a file that is no preference
    // file is named and changes nothing. Then the tree is filled again.
    void loadFile(const String& path);
    // Chooses the current page again after pages went or came.
    void chooseCurrentPage();

    QTZ_ApplicationWindow* shell() const;
    // The page among the live pages; null when it is gone.
    ButtonPage* livePage(const ButtonPage* page) const;
    // The live page that holds button; null when none does.
    ButtonPage* pageHolding(const QTZ_FloatingButton* button) const;
    // Drops a selected button or page that is no longer live.
    void forgetGoneSelection();
};
