#pragma once

#include <cstdint>

#include "InterfaceQt/QTZ_EditorWindows.h"
#include "core/Array.h"
#include "core/String.h"

class BrushSettings;
class BrushTool;
class QAction;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QTZ_CheckField;
class QTZ_ComboBox;
class QTZ_CurveEditor;
class QTZ_FileField;
class QTZ_FlexLayout;
class QTZ_ImageToolButton;
class QTZ_NumberField;
class QTZ_StringField;

// "Brush Editor": the sculpting tool's brushes as a flowing grid of picture
// buttons in list order, the current one selected, under a collapsible
// section with the current brush's falloff curve, name, radius, strength,
// focus (each with its pen-pressure flag), image, operation and size unit.
// Edits go straight into the tool's brushes, with no undo record; New,
// Duplicate and Remove change the list, Load, Import and Save move it
// through the "Brush Editor" option group. A letter or digit pressed in the
// window becomes the current brush's hot key.
//
// Whenever the list changes the curve editor is given the current brush's
// curve and a button that goes is forgotten as the menu's target, so that
// nothing edits a brush the tool no longer holds.
class QTZ_BrushWindow : public QTZ_EditorWindow
{
    Q_OBJECT
public:
    QTZ_CurveEditor* curveEditor = nullptr;
    QTZ_FlexLayout* brushLayout = nullptr;
    QTZ_FileField* imageField = nullptr;
    QTZ_StringField* nameField = nullptr;
    QTZ_NumberField* radiusField = nullptr;
    QTZ_NumberField* strengthField = nullptr;
    QTZ_NumberField* focusField = nullptr;
    QTZ_ComboBox* operationBox = nullptr;
    QTZ_ComboBox* sizeToBox = nullptr;
    QTZ_CheckField* radiusCheck = nullptr;
    QTZ_CheckField* strengthCheck = nullptr;
    QTZ_CheckField* focusCheck = nullptr;
    Array<QTZ_ImageToolButton*> brushButtons; // button i shows brush i
    QTZ_ImageToolButton* currentButton = nullptr;
    QTZ_ImageToolButton* menuTarget = nullptr; // last clicked; null once gone
    QMenu* brushMenu = nullptr;
    bool updating = false;
    BrushSettings* brush = nullptr; // the tool's current brush
    float radius = 0.0f;
    float strength = 1.0f;
    float focus = 0.0f;
    bool radiusFlag = false;
    bool strengthFlag = false;
    bool focusFlag = false;
    int32_t operation = 0;
    int32_t radiusType = 0;
    String name;
    String imagePath;

    QTZ_BrushWindow(QMainWindow* mainWindow, Scene* scene);

    QSize sizeHint() const override;
    // Builds the widgets on the first open, then the buttons.
    void onOpen() override;
    void onClose() override;
    // The buttons and the fields, while open.
    void refresh() override;

    void buildContents();
    // One button per brush of the tool, in list order, the current one
    // selected; the curve editor shows the current brush.
    void updateBrushButtons();
    // The fields from the current brush.
    void updateFields();

public slots:
    void onBrushMenuAction(QAction* act);
    void onLoadButton();
    void onNewButton();
    void onImportButton();
    void onSaveButton();
    void onStrengthChanged();
    void onFocusChanged();
    void onRadiusChanged();
    void onVariousChanges();
    void onButtonPressed(QTZ_ImageToolButton* bp);
    void onButtonRightClicked(QTZ_ImageToolButton* bp);
    void onRadiusTypeChanged();
    void onCurveEdit(int, int);
    void onNameEdit();
    void onImageEdit();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    BrushTool* tool() const;
    void duplicateBrush();
    void removeBrush();
    // The curve editor on the current brush: its picture while it has an
    // image (the mouse then ignored), else its curve.
    void showCurrentBrush();
};
