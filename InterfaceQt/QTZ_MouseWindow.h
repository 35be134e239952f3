#pragma once

#include <cstdint>

#include <QStringList>

#include "InterfaceQt/QTZ_EditorWindows.h"
#include "core/Array.h"

class QAction;
class QComboBox;
class QGridLayout;
class QTabWidget;
class Scene;
struct InputBindings;

// "Mouse Settings": the command of every button and modifier, double click
// and wheel direction, chosen from lists of command names on the tabs
// "Left", "Middle", "Right" and "Scroll". A choice writes the current tab's
// cells into the input bindings at once; the left+middle, X1 and X2 entries
// have no cell and are left as they are.
class QTZ_MouseWindow : public QTZ_PresetWindow
{
    Q_OBJECT
public:
    static constexpr int cellCount = 38;
    // The binding entry of each cell, in the order of combos.
    static const int32_t cellEntry[cellCount];

    QTabWidget* tabs = nullptr;
    QStringList commandNames;  // what every cell offers
    Array<QComboBox*> combos;  // Left, Middle, Right rows 1-8, wheel up 1-7, wheel down 1-7
    Array<QGridLayout*> grids; // by tab
    InputBindings* bindings = nullptr;

    QTZ_MouseWindow(QMainWindow* mainWindow, Scene* scene);

    QSize sizeHint() const override;
    void onOpen() override;
    void onClose() override;

public slots:
    void onAction(QAction* act);
    void onValueChanged();
    void onLoadButton();
    void onSaveButton();
    void onPresetChoice(int choice);

private:
    void fillCommandList();
    void buildContents();
    void updateFromGroup();
};
