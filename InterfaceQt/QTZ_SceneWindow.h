#pragma once

#include <QIcon>
#include <QItemSelection>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <string>
#include <vector>

#include "InterfaceQt/QTZ_EditorWindows.h"
#include "InterfaceQt/QTZ_Widgets.h"
#include "core/Array.h"

class QAction;
class QContextMenuEvent;
class Geometry;
class QMenu;
class SelectionGroup;
class Shape;
class QTZ_SceneWindowWidget;
class QTZ_SceneWindowWidgetGroup;
class QTZ_SceneWindowWidgetShape;

// Every pixel that is not fully transparent takes the colour's red, green
// and blue and keeps its alpha.
void tintIcon(QImage& image, QColor colour);

// The outliner's tree: it reports selection changes and context menus.
class QTZ_SceneWindowTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit QTZ_SceneWindowTree(QWidget* parent);

signals:
    void signalSelectionChanged(QItemSelection selected, QItemSelection deselected);
    void signalContextMenu(QContextMenuEvent* e);

public slots:
    void onItemCollapsed(QTreeWidgetItem* item);
    void onItemExpanded(QTreeWidgetItem* item);

protected:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
};

// A row of the outliner: a shape (kind 0), a group (1) or a branch (4).
// A row holds one of the window's row widgets while it is in view.
class QTZ_SceneWindowTreeItem : public QTreeWidgetItem
{
public:
    enum Kind : int32_t { ShapeRow = 0, GroupRow = 1, BranchRow = 4 };

    int32_t kind;
    Shape* shape = nullptr;          // not owned
    SelectionGroup* group = nullptr; // not owned
    QString name;                    // a branch's text
    QTZ_SceneWindowWidget* rowWidget = nullptr;

    QTZ_SceneWindowTreeItem(int32_t kind, Shape* shape, SelectionGroup* group, const QString& name);

    QString itemText() const;
};

// The scene outliner: the shapes of the scene under "Scene" and the stored
// selection groups under "Groups", kept in step with the scene both ways.
//
// A scene may hold tens of thousands of shapes, so the rows' buttons are not
// widgets of their own: the window keeps a fixed set of row widgets, as many
// as the view has room for, laid over the rows in view and handed on to the
// rows that come into view as it scrolls. A refresh compares the scene with
// what the rows show and changes only the rows that differ.
class QTZ_SceneWindow : public QTZ_EditorWindow
{
    Q_OBJECT
public:
    bool updating = false;          // the window itself changes the tree
    bool inSelectionChange = false; // a tree selection is being applied
    QTZ_SceneWindowTree* tree = nullptr;
    QMenu* groupMenu = nullptr;
    QTZ_SceneWindowTreeItem* sceneBranch = nullptr;
    QTZ_SceneWindowTreeItem* groupsBranch = nullptr;
    // Groups taken out of the scene by "Remove Group"; each is deleted once
    // no row refers to it.
    Array<SelectionGroup*> removedGroups;
    // The rows that hold a row widget: those in view.
    Array<QTZ_SceneWindowTreeItem*> shownRows;
    // The shape list as the rows of "Scene" were last made from it.
    Array<Shape*> rowShapes;
    // What each row of "Scene" shows, in row order.
    struct ShownShape {
        Shape* shape;
        std::string name; // as UTF-8
        bool selected;    // the tree selects the row
    };
    std::vector<ShownShape> sceneRows;
    // Whether the tree's selection of "Scene" rows is the one sceneRows
    // holds; not after the tree's own selection has changed.
    bool selectionShown = false;
    // The row widgets of shape and group rows, children of the tree's
    // viewport; those that no row holds are hidden.
    Array<QTZ_SceneWindowWidgetShape*> shapeWidgets;
    Array<QTZ_SceneWindowWidgetGroup*> groupWidgets;

    QTZ_SceneWindow(QMainWindow* mainWindow, Scene* scene);
    ~QTZ_SceneWindow() override;

    void onOpen() override;
    void onClose() override;
    void refresh() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Gives the rows in view row widgets and lays them over the rows' second
    // column; the widgets of rows gone out of view go to the rows that came
    // in. Row widgets are made only while the set has too few.
    void createVisibleRowWidgets();

public slots:
    void onItemActivated(QTreeWidgetItem* item, int column);
    void onItemChanged(QTreeWidgetItem* item, int column);
    void onContextMenu(QContextMenuEvent* e);
    void onContextMenuAction(QAction* action);
    void onSelectionChanged(QItemSelection selected, QItemSelection deselected);
    void updateFromScene();
    void updateSelectionFromScene();
    void updateScene();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void deleteRow(QTreeWidgetItem* item);
    // Takes the row's widget back, hidden, into the free set.
    void releaseRowWidget(QTZ_SceneWindowTreeItem* row);
    // Whether the shape list is the one the rows were made from.
    bool sameShapes(const Array<Shape*>& shapes) const;
    void releaseRemovedGroup(SelectionGroup* group);
};

// The four buttons of an outliner row: layer, shading, hiding, locking.
// Each click of a button goes to the slot of its button and mouse button;
// a right click on shading, hiding or locking pops that button's menu up.
class QTZ_SceneWindowWidget : public QWidget
{
    Q_OBJECT
public:
    void* object; // the Shape or SelectionGroup, not owned
    Scene* scene;
    QTZ_PushButton* shadingButton = nullptr;
    QTZ_PushButton* hidingButton = nullptr;
    QTZ_PushButton* lockingButton = nullptr;
    QTZ_PushButton* layerButton = nullptr;
    QMenu* shadingMenu = nullptr;
    QMenu* hidingMenu = nullptr;
    QMenu* lockingMenu = nullptr;

    QTZ_SceneWindowWidget(void* object, Scene* scene, QWidget* parent);

    // Shows the row of object (a Shape or SelectionGroup of the row's kind)
    // from now on.
    virtual void bindTo(void* shown);
    // Shows no row: the widget is free, its menus closed.
    void unbind();
    virtual void updateButtons() = 0;
    QSize sizeHint() const override;

public slots:
    virtual void shadingButtonClicked() = 0;
    virtual void hidingButtonClicked() = 0;
    virtual void lockingButtonClicked() = 0;
    virtual void layerButtonClicked() = 0;
    virtual void shadingButtonMiddleClicked() = 0;
    virtual void hidingButtonMiddleClicked() = 0;
    virtual void lockingButtonMiddleClicked() = 0;
    virtual void layerButtonMiddleClicked() = 0;
    void shadingButtonRightClicked();
    void hidingButtonRightClicked();
    void lockingButtonRightClicked();
    virtual void layerButtonRightClicked() = 0;

protected:
    // The grid of four 20 x 20 buttons, their clicks connected.
    void createButtons();
    // Makes the menus; called before the first popup.
    virtual void buildMenus() = 0;
    // Pops menu up, the menus made first when there are none yet.
    void popUpMenu(QMenu* const& menu);
    // Redraws the views and flags the shape list as changed.
    void redrawAndFlag();
};

// The row of a shape.
class QTZ_SceneWindowWidgetShape : public QTZ_SceneWindowWidget
{
    Q_OBJECT
public:
    QMenu* allOthersToMenu = nullptr;
    QMenu* layerMenu = nullptr;
    QMenu* setDefaultMenu = nullptr;

    // What a left click on a layer button applies to the other shapes and
    // a middle click to the row's own shape; for the whole process.
    static int32_t defaultLayerAction;

    QTZ_SceneWindowWidgetShape(Shape* shape, Scene* scene, QWidget* parent);

    Shape* shape() const { return static_cast<Shape*>(object); }
    void updateButtons() override;

    void setOthersShading(int mode);
    void setOthersHidden(bool hidden);
    void setOthersLocked(bool locked);
    // A layer action as a toggle over the other shapes.
    void applyToOthers(int action);

public slots:
    void shadingButtonClicked() override;
    void hidingButtonClicked() override;
    void lockingButtonClicked() override;
    void layerButtonClicked() override;
    void shadingButtonMiddleClicked() override;
    void hidingButtonMiddleClicked() override;
    void lockingButtonMiddleClicked() override;
    void layerButtonMiddleClicked() override;
    void layerButtonRightClicked() override;
    void shadingMenuTriggered(QAction* mAct);
    void hidingMenuTriggered(QAction* mAct);
    void lockingMenuTriggered(QAction* mAct);
    void layerMenuTriggered(QAction* mAct);

protected:
    void buildMenus() override;

private:
    Array<Shape*> others() const;
};

// The row of a stored selection group; it acts on the group's members, its
// shapes and everything of the same kind outside it.
class QTZ_SceneWindowWidgetGroup : public QTZ_SceneWindowWidget
{
    Q_OBJECT
public:
    QTZ_SceneWindowWidgetGroup(SelectionGroup* group, Scene* scene, QWidget* parent);

    SelectionGroup* group() const { return static_cast<SelectionGroup*>(object); }
    // The locking button works on object groups only.
    void bindTo(void* shown) override;
    void updateButtons() override;

    void setOthersShading(int mode);
    bool othersAllHidden();
    void setOthersHidden(bool hidden);
    void setMembersHidden(bool hidden);
    void setOthersLocked(bool locked);

public slots:
    void shadingButtonClicked() override;
    void hidingButtonClicked() override;
    void lockingButtonClicked() override;
    void layerButtonClicked() override;
    void shadingButtonMiddleClicked() override;
    void hidingButtonMiddleClicked() override;
    void lockingButtonMiddleClicked() override;
    void layerButtonMiddleClicked() override;
    void layerButtonRightClicked() override;
    void shadingMenuTriggered(QAction* mAct);
    void hidingMenuTriggered(QAction* mAct);
    void lockingMenuTriggered(QAction* mAct);

protected:
    void buildMenus() override;

private:
    // Takes a new mark and writes it into the key of every member (or,
    // with shapes, of every shape of the group); returns the mark.
    int32_t markGroup(bool shapes);
    // The others of the group's kind, with the members marked.
    Array<Geometry*> others();
    void propagateHidden();
};
