#pragma once

#include <cstdint>

#include <QListWidget>
#include <QListWidgetItem>

#include "InterfaceQt/QTZ_EditorWindows.h"

class QAction;
class QKeyEvent;
class QTZ_CheckField;
class Scene;
struct InputBindings;

// The list of commands: every key press that reaches it goes out as
// keyPressed, and the list's own key handling never runs.
class QTZ_ShortcutList : public QListWidget
{
    Q_OBJECT
public:
    using QListWidget::QListWidget;

signals:
    void keyPressed(QKeyEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Backtab stay in the list, so that they too reach the capture.
    bool focusNextPrevChild(bool next) override;
};

// One command of the list with the combination bound to it.
class QTZ_ShortcutItem : public QListWidgetItem
{
public:
    int32_t comID;
    QString name;          // the sort key
    int32_t modifiers = 0; // ModifierCode
    int32_t key = -1;      // -1: no shortcut
    QString label;         // shown when there is no shortcut

    QTZ_ShortcutItem(const QString& name, int comID, QListWidget* list);
    ~QTZ_ShortcutItem() override;

    // The label, with "    <" + the combination + ">" when there is one.
    void updateText();
    // By name, UTF-16 code unit by code unit, case-sensitive.
    bool operator<(const QListWidgetItem& other) const override;
};

// "Keyboard Settings": the commands with their shortcuts; a key pressed on
// the current command binds it, Delete removes its binding. Changes go
// straight to the input bindings, so the view follows at its next key.
class QTZ_ShortcutWindow : public QTZ_PresetWindow
{
    Q_OBJECT
public:
    QTZ_ShortcutList* commandList = nullptr;
    InputBindings* bindings = nullptr;
    QTZ_CheckField* onlyAssignedBox = nullptr;
    bool onlyAssigned = false;

    QTZ_ShortcutWindow(QMainWindow* mainWindow, Scene* scene);

    QSize sizeHint() const override;
    void onOpen() override;
    void onClose() override;
    void refresh() override;

public slots:
    void onAction(QAction* act);
    void onValueChanged();
    void onKeyPress(QKeyEvent* event);
    void onLoadButton();
    void onSaveButton();
    void onPresetChoice(int choice);

private:
    void build();
    void fillList();
    void updateKeys();
    void updateAllTexts();
};
