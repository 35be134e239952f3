/*
 * Shows the scene's shapes and selection groups as a two-branch tree and keeps names and selection
 * in step both ways. updateFromScene() compares the scene with what the rows last showed and
 * changes only what differs; onSelectionChanged() carries the user's choice of rows back to the
 * scene. The flags updating and inSelectionChange keep these two paths from answering each other.
 * Rows in view borrow button widgets from a pool, laid over the second column, and those buttons
 * shade, hide or lock either the row's own object or everything else.
 */
#include "InterfaceQt/QTZ_SceneWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include <QContextMenuEvent>
#include <QCursor>
#include <QGridLayout>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>

#include "InterfaceQt/QTZ_CustomMenu.h"
#include "InterfaceQt/QTZ_Widgets.h"
#include "core/ElementFlags.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/SelectionGroup.h"
#include "mesh/Vertex.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "shapes/Shape.h"

namespace {

// Menu values of the outliner.
enum : int32_t {
    // These values travel in the menu actions and come back through valueOf(). The shading menu
    // mixes them with ShadeMode values, so the two ranges must not overlap. The "others" values
    // also serve as the actions of applyToOthers(), while the kDefault values only choose which of
    // those actions the layer button runs.
    kRemoveGroup = 100077,
    kSetMembers = 100078,
    kHide = 100079,
    kShow = 100080,
    kHideOthers = 100081,
    kShowOthers = 100082,
    kLock = 100083,
    kUnlock = 100084,
    kLockOthers = 100085,
    kUnlockOthers = 100086,
    kWireframeAndLock = 100087,
    kGhostShadeAndLock = 100088,
    kDefaultWireframeAndLock = 100089,
    kDefaultGhostShadeAndLock = 100090,
    kDefaultLock = 100091,
    kDefaultHide = 100092,
    kDefaultWireframe = 100093,
    kDefaultGhostShaded = 100094,
    kOthersFlat = 100095,
    kOthersSmooth = 100096,
    kOthersGhosted = 100097,
    kOthersFast = 100098,
    kOthersWireframe = 100099,
};

// The row icons, each made once in the text colour of the first row that
// needs it.
QHash<QString, QIcon>& iconSet()
{
    // A function-local static is made on first use, so no icon is built before a row asks for one,
    // and the whole set is shared between rows.
    static QHash<QString, QIcon> icons;
    return icons;
}

// The lookup inserts an empty icon under a name that is not there yet, and makeIcons() would then
// skip that name as already made. So makeIcons() has to run with a name before it is asked for
// here. The reference points into the hash and should be used at once, not kept across an
// insertion.
const QIcon& rowIcon(const char* name) { return iconSet()[QString::fromLatin1(name)]; }

void makeIcons(const QWidget* row, std::initializer_list<const char*> names)
{
    // The colour is read from the first row's palette; icons already in the set keep theirs, so a
    // later palette change does not recolour them.
    const QColor colour = row->palette().color(QPalette::Current, QPalette::Text);
    for (const char* name : names) {
        const QString key = QString::fromLatin1(name);
        if (iconSet().contains(key))
            continue;
        QImage image(QStringLiteral(":/img/") + key + QStringLiteral(".png"));
        // tintIcon() writes colours with an alpha value through setPixel(), which an indexed image
        // would take as palette indices; this format stores them directly.
        image = image.convertToFormat(QImage::Format_ARGB32);
        tintIcon(image, colour);
        iconSet().insert(key, QIcon(QPixmap::fromImage(image)));
    }
}

// A refresh sets every icon again; an unchanged one costs the button no
// new layout.
void showIcon(QPushButton* button, const QIcon& icon)
{
    // Copies of one icon share a cache key, so equal keys mean the button already shows this very
    // icon.
    if (button->icon().cacheKey() != icon.cacheKey())
        button->setIcon(icon);
}

QAction* addEntry(QMenu* menu, const char* label, int32_t value)
{
    QTZ_MenuAction* action = new QTZ_MenuAction(value, QString::fromUtf8(label), menu);
    menu->addAction(action);
    return action;
}

int32_t valueOf(QAction* action)
{
    // An action that is not one of this window's own entries gives -1. The handlers either match
    // no case on it or return on a negative value.
    QTZ_MenuAction* entry = qobject_cast<QTZ_MenuAction*>(action);
    return entry ? entry->comID : -1;
}

QString textOf(const String& text) { return QString::fromUtf8(text.text()); }

bool has(const Geometry* g, uint16_t flag) { return (g->flags & flag) != 0; }

void setFlag(Geometry* g, uint16_t flag, bool on)
{
    if (on)
        g->flags = uint16_t(g->flags | flag);
    else
        g->flags = uint16_t(g->flags & ~flag);
}

// A shape's lock is a bit of its display field, apart from the flags word in which vertices, edges
// and faces keep theirs.
bool isLocked(const Shape* shape) { return (shape->display & DisplayFlags::Locked) != 0; }

void setLocked(Shape* shape, bool locked)
{
    if (locked)
        shape->display = uint16_t(shape->display | DisplayFlags::Locked);
    else
        shape->display = uint16_t(shape->display & ~DisplayFlags::Locked);
}

// Each corner's vertex and edge of a face, holes included.
template <class F>
void forEachCorner(Face* face, F f)
{
    // The outer contour comes first, then each hole in turn. A vertex or edge used by several
    // corners is visited once for each, so the function passed in has to tolerate repeats.
    for (int32_t c = 0; c < face->corners.count; ++c)
        f(face->corners[c]);
    for (int32_t h = 0; h < face->holes.count; ++h)
        for (int32_t c = 0; c < face->holes[h].corners.count; ++c)
            f(face->holes[h].corners[c]);
}

void setCornersFlag(Face* face, uint16_t flag, bool on)
{
    forEachCorner(face, [&](FaceCorner& corner) {
        // Either pointer of a corner may be null and is then passed over.
        if (corner.vertex)
            setFlag(corner.vertex, flag, on);
        if (corner.edge)
            setFlag(corner.edge, flag, on);
    });
}

// A row widget: four buttons of kButtonSize in a grid with margin and
// spacing kRowMargin; every row of the tree is as high as one.
constexpr int kButtonSize = 20;
// With 20-pixel buttons and a margin of 1, a row is 20 + 2 = 22 high. Its width is four buttons
// plus the three gaps and two outer margins, 80 + 5 = 85, which build() gives to the second
// column.
constexpr int kRowMargin = 1;
constexpr int kRowHeight = kButtonSize + 2 * kRowMargin;
constexpr int kRowWidth = 4 * kButtonSize + 5 * kRowMargin;

// Whether a row's text already shows name: compares without a conversion
// while the name is plain ASCII.
bool showsName(const QString& shown, const char* name)
{
    // Walks the shown text against the bytes of the name. "Cube" against "Cube1" passes four
    // characters, finds '1' left over and answers false without building a QString.
    const int n = shown.size();
    const QChar* chars = shown.constData();
    for (int i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // The name ended before the shown text did; stopping here also keeps the loop from reading
        // past the terminator.
        if (c == 0)
            return false;
        // From the first byte outside ASCII, bytes and characters no longer match one to one, so
        // the whole name is converted and compared.
        if (c >= 0x80)
            return shown == QString::fromUtf8(name);
        if (chars[i].unicode() != c)
            return false;
    }
    if (name[n] == 0)
        return true;
    // The name has bytes left. An ASCII byte here means a longer name; a byte outside ASCII leaves
    // the decision to the full comparison.
    return static_cast<unsigned char>(name[n]) >= 0x80 && shown == QString::fromUtf8(name);
}

} // namespace

void tintIcon(QImage& image, QColor colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Only the colour is replaced. Each pixel keeps its alpha, so soft edges survive, and
            // fully transparent pixels are left as they are.
            if (qAlpha(pixel) != 0)
                image.setPixel(x, y, qRgba(colour.red(), colour.green(), colour.blue(), qAlpha(pixel)));
        }
}

// ---- QTZ_SceneWindowTree --------------------------------------------------------------

QTZ_SceneWindowTree::QTZ_SceneWindowTree(QWidget* parent) : QTreeWidget(parent) {}

void QTZ_SceneWindowTree::onItemCollapsed(QTreeWidgetItem*) {}

void QTZ_SceneWindowTree::onItemExpanded(QTreeWidgetItem*) {}

void QTZ_SceneWindowTree::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // The base class goes first so that the view has handled the change before listeners of the
    // signal run.
    QTreeWidget::selectionChanged(selected, deselected);
    emit signalSelectionChanged(selected, deselected);
}

// The tree opens no menu itself; the window listens to this signal and decides whether the row has
// one.
void QTZ_SceneWindowTree::contextMenuEvent(QContextMenuEvent* e) { emit signalContextMenu(e); }

// ---- QTZ_SceneWindowTreeItem ----------------------------------------------------------

QTZ_SceneWindowTreeItem::QTZ_SceneWindowTreeItem(int32_t itemKind, Shape* s, SelectionGroup* g, const QString& text)
    : QTreeWidgetItem(itemKind), kind(itemKind), shape(s), group(g), name(text)
{
}

QString QTZ_SceneWindowTreeItem::itemText() const
{
    // Rows standing for a group or shape read the object's current name, not the text kept at
    // construction, so a rename shows at once. Only a branch row, or a row without its object,
    // falls back to the stored name.
    if (kind == GroupRow && group)
        return textOf(group->name);
    if (kind == ShapeRow && shape)
        return textOf(shape->name);
    return name;
}

// ---- QTZ_SceneWindow ------------------------------------------------------------------

QTZ_SceneWindow::QTZ_SceneWindow(QMainWindow* m, Scene* s) : QTZ_EditorWindow(m, String("Scene Editor"), s) {}

QTZ_SceneWindow::~QTZ_SceneWindow()
{
    // the rows go before the groups they point at
    if (tree)
        tree->viewport()->removeEventFilter(this);
    // Deleted here and not left to the QWidget destructor, which would run after the groups below
    // are gone. The row widgets are children of the tree's viewport and go with it.
    delete tree;
    tree = nullptr;
    // What is still listed here was taken out of the scene while its row was up, and this window
    // is left as its owner.
    for (int32_t i = 0; i < removedGroups.count; ++i)
        delete removedGroups[i];
}

QSize QTZ_SceneWindow::sizeHint() const { return QSize(188, 240); }

QSize QTZ_SceneWindow::minimumSizeHint() const { return QSize(130, 50); }

void QTZ_SceneWindow::onOpen()
{
    // The base class opens first, then the tree is made if this is the first time. The refresh
    // comes before the expanding, so that the branches already have their children when they open,
    // and the last call gives widgets to the rows that this brings into view.
    QTZ_EditorWindow::onOpen();
    if (!built)
        build();
    refresh();
    sceneBranch->setExpanded(true);
    groupsBranch->setExpanded(true);
    createVisibleRowWidgets();
}

void QTZ_SceneWindow::onClose() {}

void QTZ_SceneWindow::refresh()
{
    QTZ_EditorWindow::refresh();
    updateFromScene();
}

void QTZ_SceneWindow::build()
{
    tree = new QTZ_SceneWindowTree(this);
    connect(tree, &QTreeWidget::itemCollapsed, tree, &QTZ_SceneWindowTree::onItemCollapsed);
    connect(tree, &QTreeWidget::itemExpanded, tree, &QTZ_SceneWindowTree::onItemExpanded);
    tree->setDragEnabled(true);
    tree->setAcceptDrops(true);
    tree->setFocusPolicy(Qt::NoFocus);
    tree->setObjectName(QStringLiteral("Draw Border"));
    tree->setIndentation(14);

    QTZ_RowsLayout* layout = new QTZ_RowsLayout(this, QTZ_RowsLayout::Holder);
    layout->setContentsMargins(2, 2, 2, 2);
    tree->setSizePolicy(QSizePolicy::MinimumExpanding, tree->sizePolicy().verticalPolicy());
    layout->appendRow(tree);

    groupMenu = new QMenu(this);
    addEntry(groupMenu, "Remove Group", kRemoveGroup);
    addEntry(groupMenu, "Set Members", kSetMembers);

    tree->setAlternatingRowColors(true);
    // one height for every row, so the view finds rows without measuring them
    tree->setUniformRowHeights(true);
    // sceneRows is matched to the children of the Scene branch by position, entry i to child i.
    // Sorting the tree would break that match.
    tree->setSortingEnabled(false);
    tree->setColumnCount(2);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // If the last section stretched, the second column could not keep its fixed width; the name
    // column takes up the spare width instead.
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // the second column holds the row widgets laid over it
    tree->header()->setMinimumSectionSize(0);
    tree->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    tree->header()->resizeSection(1, kRowWidth);
    tree->header()->hide();

    sceneBranch =
        new QTZ_SceneWindowTreeItem(QTZ_SceneWindowTreeItem::BranchRow, nullptr, nullptr, QStringLiteral("Scene"));
    groupsBranch =
        new QTZ_SceneWindowTreeItem(QTZ_SceneWindowTreeItem::BranchRow, nullptr, nullptr, QStringLiteral("Groups"));
    for (QTZ_SceneWindowTreeItem* branch : {sceneBranch, groupsBranch}) {
        branch->setText(0, branch->name);
        // Enabled and nothing more: a branch cannot be selected, renamed, dragged or dropped on,
        // so the selection consists of shape and group rows alone.
        branch->setFlags(Qt::ItemIsEnabled);
        // With uniform row heights the view takes the height from the first row, which is a
        // branch. This hint therefore sets the height of the shape and group rows as well, leaving
        // room for the widgets laid over them.
        branch->setSizeHint(1, QSize(0, kRowHeight));
    }
    // The order matters: updateFromScene() finds the Scene branch at top-level index 0 and the
    // Groups branch at index 1.
    tree->insertTopLevelItem(0, sceneBranch);
    tree->insertTopLevelItem(1, groupsBranch);

    connect(tree, &QTreeWidget::itemClicked, this, &QTZ_SceneWindow::onItemActivated);
    connect(tree, &QTreeWidget::itemChanged, this, &QTZ_SceneWindow::onItemChanged);
    connect(tree, &QTZ_SceneWindowTree::signalSelectionChanged, this, &QTZ_SceneWindow::onSelectionChanged);
    connect(tree, &QTZ_SceneWindowTree::signalContextMenu, this, &QTZ_SceneWindow::onContextMenu);
    connect(groupMenu, &QMenu::triggered, this, &QTZ_SceneWindow::onContextMenuAction);
    // the row widgets follow the rows in view
    connect(tree->verticalScrollBar(), &QScrollBar::valueChanged, this, [this]() { createVisibleRowWidgets(); });
    connect(tree->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this]() { createVisibleRowWidgets(); });
    connect(tree, &QTreeWidget::itemExpanded, this, [this]() { createVisibleRowWidgets(); });
    connect(tree, &QTreeWidget::itemCollapsed, this, [this]() { createVisibleRowWidgets(); });
    connect(tree->header(), &QHeaderView::sectionResized, this, [this]() { createVisibleRowWidgets(); });
    // Resizing or showing the viewport changes which rows are in view without moving a scroll bar,
    // so those events are caught in eventFilter().
    tree->viewport()->installEventFilter(this);

    // Must be set before the call below, which returns at once while it is false.
    built = true;
    updateFromScene();
}

bool QTZ_SceneWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The tree pointer is tested because the filter belongs to the whole window. The event is only
    // observed: the base class still decides whether it goes on to the viewport.
    if (tree && watched == tree->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        createVisibleRowWidgets();
    return QTZ_EditorWindow::eventFilter(watched, event);
}

// Lends button widgets to the rows in view, so their number follows the height of the window and
// not the size of the scene. It lists the visible rows with their rectangles, takes widgets back
// from rows that left, binds free ones to rows that came in, and then places them all. Running it
// again with nothing changed has no further effect, which is why so many signals can simply call
// it.
void QTZ_SceneWindow::createVisibleRowWidgets()
{
    if (!built)
        return;
    Array<QTZ_SceneWindowTreeItem*> inView;
    Array<QRect> bands;
    const int bottom = tree->viewport()->height();
    // itemAt() gives the topmost row in view and itemBelow() the next one displayed, so children
    // of a collapsed branch are passed over. In an empty view the first call gives null and the
    // loop does not run.
    for (QTreeWidgetItem* item = tree->itemAt(QPoint(1, 1)); item; item = tree->itemBelow(item)) {
        const QRect band = tree->visualItemRect(item);
        // A row that starts below the viewport's bottom edge ends the walk, since those after it
        // lie lower still.
        if (band.top() > bottom)
            break;
        inView.append(static_cast<QTZ_SceneWindowTreeItem*>(item));
        bands.append(band);
    }
    // rows out of view give their widgets up
    int32_t kept = 0;
    for (int32_t i = 0; i < shownRows.count; ++i) {
        QTZ_SceneWindowTreeItem* row = shownRows[i];
        // Rows that stay are moved to the front of the same array. With rows A, B, C and only B
        // out of view, C moves to slot 1 and the count becomes 2.
        if (inView.indexOf(row) >= 0) {
            shownRows[kept++] = row;
            continue;
        }
        // unbind() clears the widget's object, and that alone marks it as free for the search
        // below. It is not hidden yet, because it may be lent out again in this same pass.
        row->rowWidget->unbind();
        row->rowWidget = nullptr;
    }
    shownRows.count = kept;
    // rows come into view take free widgets, made while there are too few
    auto freeWidget = [](auto& widgets) -> QTZ_SceneWindowWidget* {
        // A null object means free. The lambda is generic because shape and group widgets sit in
        // arrays of different types.
        for (int32_t i = 0; i < widgets.count; ++i)
            if (!widgets[i]->object)
                return widgets[i];
        return nullptr;
    };
    for (int32_t i = 0; i < inView.count; ++i) {
        QTZ_SceneWindowTreeItem* row = inView[i];
        // A row that kept its widget needs no other, and the branch rows have no buttons.
        if (row->rowWidget || row->kind == QTZ_SceneWindowTreeItem::BranchRow)
            continue;
        QTZ_SceneWindowWidget* widget = nullptr;
        if (row->kind == QTZ_SceneWindowTreeItem::ShapeRow) {
            widget = freeWidget(shapeWidgets);
            if (!widget) {
                // The new widget is a child of the viewport, so it scrolls and clips with the rows
                // and is destroyed along with the tree.
                shapeWidgets.append(new QTZ_SceneWindowWidgetShape(row->shape, scene, tree->viewport()));
                widget = shapeWidgets[shapeWidgets.count - 1];
            }
            // Binding also sets the icons from the new object, which a reused widget needs because
            // it still shows those of its former row.
            widget->bindTo(row->shape);
        } else {
            widget = freeWidget(groupWidgets);
            if (!widget) {
                groupWidgets.append(new QTZ_SceneWindowWidgetGroup(row->group, scene, tree->viewport()));
                widget = groupWidgets[groupWidgets.count - 1];
            }
            widget->bindTo(row->group);
        }
        row->rowWidget = widget;
        // shownRows lists the rows whose rowWidget is set; updateFromScene() relies on that when
        // it refreshes the buttons.
        shownRows.append(row);
    }
    // each over the second column of its row; the free ones hidden
    const int left = tree->header()->sectionViewportPosition(1);
    const int width = tree->columnWidth(1);
    for (int32_t i = 0; i < inView.count; ++i) {
        QTZ_SceneWindowWidget* widget = inView[i]->rowWidget;
        if (!widget)
            continue;
        widget->setGeometry(left, bands[i].top(), width, bands[i].height());
        // A widget just made for a visible viewport stays hidden until it is shown, and a reused
        // one may have been hidden by an earlier pass.
        if (widget->isHidden())
            widget->show();
    }
    auto hideFree = [](auto& widgets) {
        for (int32_t i = 0; i < widgets.count; ++i)
            if (!widgets[i]->object && !widgets[i]->isHidden())
                widgets[i]->hide();
    };
    // Hiding comes last, when it is settled which widgets remain unused. A widget that went from
    // one row to another in this pass thus does not flicker off and on.
    hideFree(shapeWidgets);
    hideFree(groupWidgets);
}

void QTZ_SceneWindow::releaseRowWidget(QTZ_SceneWindowTreeItem* row)
{
    if (!row->rowWidget)
        return;
    // The row has to leave shownRows before it is deleted, or the next pass over that list would
    // follow a dangling pointer.
    shownRows.removeValue(row);
    row->rowWidget->unbind();
    row->rowWidget->hide();
    row->rowWidget = nullptr;
}

void QTZ_SceneWindow::deleteRow(QTreeWidgetItem* item)
{
    // The widget goes back to the pool first, as the item holds the only link from this row to it.
    releaseRowWidget(static_cast<QTZ_SceneWindowTreeItem*>(item));
    delete item;
}

void QTZ_SceneWindow::releaseRemovedGroup(SelectionGroup* group)
{
    // A group that is not in removedGroups belongs to someone else and is left alone.
    const int32_t at = removedGroups.indexOf(group);
    if (at < 0)
        return;
    removedGroups.removeValue(group);
    // The group may have been put back into the scene's list since it was removed. It then belongs
    // to the scene again and only leaves the list of removed ones.
    if (scene->objectManager->selectionGroups.indexOf(group) < 0)
        delete group;
}

bool QTZ_SceneWindow::sameShapes(const Array<Shape*>& shapes) const
{
    // Compares the scene's list with the one the rows were last built from, by address and in
    // order. The child count is checked as well, so rows lost from the tree are noticed even when
    // the scene has not changed.
    return shapes.count == rowShapes.count && shapes.count == sceneBranch->childCount() &&
           std::equal(shapes.data, shapes.data + shapes.count, rowShapes.data);
}

// Brings the tree in line with the scene in four steps: shape rows, group rows, names, selection.
// Each step compares first and touches only what differs, since this runs on every refresh. It
// does nothing while onSelectionChanged() is at work, because the scene is then halfway through
// taking over the tree's selection.
void QTZ_SceneWindow::updateFromScene()
{
    if (!built || inSelectionChange)
        return;
    // Keeps onSelectionChanged() from treating the changes made below as the user's.
    updating = true;
    const Array<Shape*>& shapes = scene->objectManager->modelShapes;
    const Array<SelectionGroup*>& groups = scene->objectManager->selectionGroups;
    bool rowsChanged = false;

    // Branch "Scene". A row's shape may be gone from memory, so membership is
    // looked up by address before any mark is read. sceneRows follows the
    // rows.
    if (sceneRows.size() != size_t(sceneBranch->childCount())) {
        // rows came or went behind the window's back: what they show is read again
        sceneRows.clear();
        // The empty stored name makes the name step further down look at the row's text again, and
        // the false selected mark stands until the selection step sets the real one.
        for (int i = 0; i < sceneBranch->childCount(); ++i)
            sceneRows.push_back(
                ShownShape{static_cast<QTZ_SceneWindowTreeItem*>(sceneBranch->child(i))->shape, std::string(), false});
        selectionShown = false;
    }
    if (shapes.count == 0) {
        if (sceneBranch->childCount() > 0) {
            // The rows are detached from the branch in one go before they are deleted, so the tree
            // no longer refers to them.
            for (QTreeWidgetItem* item : sceneBranch->takeChildren())
                deleteRow(item);
            rowsChanged = true;
        }
        sceneRows.clear();
        rowShapes.clear();
    } else if (!sameShapes(shapes)) {
        // Marking scheme: each listed shape gets key 1, and a row that finds its shape sets the
        // key back to 0. With shapes A, B, C and rows A, B, D, the row D is not listed and goes, A
        // and B drop to 0, and C, still at 1, gets a new row.
        std::unordered_set<const void*> listed(size_t(shapes.count) * 2);
        for (int32_t i = 0; i < shapes.count; ++i) {
            listed.insert(shapes[i]);
            shapes[i]->key = 1;
        }
        Array<int32_t> gone;
        for (int i = 0; i < sceneBranch->childCount(); ++i) {
            Shape* shape = static_cast<QTZ_SceneWindowTreeItem*>(sceneBranch->child(i))->shape;
            // The address test must come first, as it keeps a deleted shape from being read. A
            // listed shape whose key is already 0 was claimed by an earlier row, so this second
            // row for it goes too.
            if (!listed.count(shape) || shape->key == 0) {
                gone.append(i);
                continue;
            }
            shape->key = 0;
        }
        // Removed from the end backwards, so the positions still waiting in gone stay valid.
        // sceneRows loses the same entry to remain aligned with the branch.
        for (int32_t i = gone.count - 1; i >= 0; --i) {
            deleteRow(sceneBranch->takeChild(gone[i]));
            if (size_t(gone[i]) < sceneRows.size())
                sceneRows.erase(sceneRows.begin() + gone[i]);
        }
        QList<QTreeWidgetItem*> added;
        for (int32_t i = 0; i < shapes.count; ++i) {
            if (shapes[i]->key != 1)
                continue;
            QTZ_SceneWindowTreeItem* row =
                new QTZ_SceneWindowTreeItem(QTZ_SceneWindowTreeItem::ShapeRow, shapes[i], nullptr, QString());
            // The text is set before the row joins the tree, so onItemChanged() is not called for
            // it.
            row->setText(0, textOf(shapes[i]->name));
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
            // Clearing the mark here also means that a shape listed twice gets a single row.
            shapes[i]->key = 0;
            added.append(row);
            // Appended in the same order as the rows in added, which keeps entry i beside child i.
            // Recording the shape as unselected makes the selection step notice it if it is in
            // fact selected.
            sceneRows.push_back(ShownShape{shapes[i], shapes[i]->name.text(), false});
        }
        sceneBranch->addChildren(added);
        // Remembered for sameShapes(). Rows that stay keep their place and new ones go to the end,
        // so the order of the rows can differ from that of this list.
        rowShapes = shapes;
        rowsChanged = rowsChanged || gone.count > 0 || !added.isEmpty();
    }

    // Branch "Groups"
    if (groups.count == 0) {
        const QList<QTreeWidgetItem*> rows = groupsBranch->takeChildren();
        rowsChanged = rowsChanged || !rows.isEmpty();
        for (QTreeWidgetItem* item : rows) {
            // Read before the row is deleted; the group itself may only go after its row.
            SelectionGroup* group = static_cast<QTZ_SceneWindowTreeItem*>(item)->group;
            deleteRow(item);
            releaseRemovedGroup(group);
        }
    } else {
        // The same scheme as for the shapes, with the group's index field as the mark: 1 for
        // listed, 0 once a row has claimed it.
        std::unordered_set<const void*> listed(size_t(groups.count) * 2);
        for (int32_t i = 0; i < groups.count; ++i) {
            listed.insert(groups[i]);
            groups[i]->index = 1;
        }
        Array<int32_t> gone;
        for (int i = 0; i < groupsBranch->childCount(); ++i) {
            SelectionGroup* group = static_cast<QTZ_SceneWindowTreeItem*>(groupsBranch->child(i))->group;
            // As above, the address lookup guards the read of the mark behind it.
            if (!listed.count(group) || group->index == 0) {
                gone.append(i);
                continue;
            }
            group->index = 0;
        }
        for (int32_t i = gone.count - 1; i >= 0; --i) {
            QTZ_SceneWindowTreeItem* row = static_cast<QTZ_SceneWindowTreeItem*>(groupsBranch->takeChild(gone[i]));
            SelectionGroup* group = row->group;
            deleteRow(row);
            // Frees the group if it had been waiting only for this row to disappear.
            releaseRemovedGroup(group);
        }
        QList<QTreeWidgetItem*> added;
        for (int32_t i = 0; i < groups.count; ++i) {
            if (groups[i]->index != 1)
                continue;
            QTZ_SceneWindowTreeItem* row =
                new QTZ_SceneWindowTreeItem(QTZ_SceneWindowTreeItem::GroupRow, nullptr, groups[i], QString());
            row->setText(0, textOf(groups[i]->name));
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
            groups[i]->index = 0;
            added.append(row);
        }
        groupsBranch->addChildren(added);
        rowsChanged = rowsChanged || gone.count > 0 || !added.isEmpty();
    }

    // Names that differ from what their rows show, and whether a shape's
    // selection does
    bool selectionDiffers = !selectionShown;
    for (size_t i = 0; i < sceneRows.size(); ++i) {
        ShownShape& shown = sceneRows[i];
        const char* name = shown.shape->name.text();
        // The remembered name is compared first, so a row whose shape was not renamed costs one
        // string comparison and no access to the tree.
        if (std::strcmp(shown.name.c_str(), name) != 0) {
            QTreeWidgetItem* row = sceneBranch->child(int(i));
            // The row may already show the new name, as after the user has typed it there; then
            // only the remembered copy is brought up to date.
            if (!showsName(row->text(0), name))
                row->setText(0, textOf(shown.shape->name));
            shown.name = name;
        }
        // One difference is enough to have the whole selection set again below.
        selectionDiffers = selectionDiffers || shown.selected != has(shown.shape, ElementFlags::Selected);
    }

    // The shape selection set in one call; the group rows keep theirs.
    if (selectionDiffers) {
        QItemSelection selection;
        QAbstractItemModel* model = tree->model();
        const QModelIndex sceneIndex = model->index(0, 0);
        const QModelIndex groupsIndex = model->index(1, 0);
        int first = -1;
        const int shapeRows = int(sceneRows.size());
        // Gathers neighbouring selected rows into ranges. The loop runs one step past the last
        // row, where selected is false, to close a range that reaches the end. With rows 1, 2 and
        // 4 of five selected, it adds 1 to 2 at i = 3 and 4 to 4 at i = 5.
        for (int i = 0; i <= shapeRows; ++i) {
            bool selected = false;
            if (i < shapeRows) {
                selected = has(sceneRows[size_t(i)].shape, ElementFlags::Selected);
                sceneRows[size_t(i)].selected = selected;
            }
            if (selected && first < 0)
                first = i;
            if (!selected && first >= 0) {
                // Each range spans columns 0 and 1, so whole rows are selected.
                selection.select(model->index(first, 0, sceneIndex), model->index(i - 1, 1, sceneIndex));
                first = -1;
            }
        }
        const QItemSelection current = tree->selectionModel()->selection();
        // ClearAndSelect below replaces the entire selection, so the ranges under the Groups
        // branch are carried over here or they would be lost.
        for (const QItemSelectionRange& range : current)
            if (range.parent() == groupsIndex)
                selection.append(range);
        // Setting an equal selection again would only cause needless notifications.
        if (!(selection == current))
            tree->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        selectionShown = true;
    }

    for (QTZ_SceneWindowTreeItem* branch : {sceneBranch, groupsBranch})
        if (branch->flags() != Qt::ItemIsEnabled)
            branch->setFlags(Qt::ItemIsEnabled);

    // only rows in view have widgets
    for (int32_t i = 0; i < shownRows.count; ++i)
        shownRows[i]->rowWidget->updateButtons();
    updating = false;
    // Button states were refreshed above; widgets need handing out again only if rows came or
    // went.
    if (rowsChanged) {
        tree->updateGeometry();
        createVisibleRowWidgets();
    }
}

void QTZ_SceneWindow::updateSelectionFromScene()
{
    // Sets the rows one by one from the shapes' flags, without adding or removing rows. Unlike
    // updateFromScene() it also deselects the group rows.
    if (!built)
        return;
    updating = true;
    for (int i = 0; i < groupsBranch->childCount(); ++i)
        groupsBranch->child(i)->setSelected(false);
    for (int i = 0; i < sceneBranch->childCount(); ++i) {
        QTZ_SceneWindowTreeItem* row = static_cast<QTZ_SceneWindowTreeItem*>(sceneBranch->child(i));
        const bool selected = has(row->shape, ElementFlags::Selected);
        row->setSelected(selected);
        if (size_t(i) < sceneRows.size())
            sceneRows[size_t(i)].selected = selected;
    }
    // The recorded marks can be relied on only if there is one for each row; otherwise the next
    // updateFromScene() sets the selection afresh.
    selectionShown = sceneRows.size() == size_t(sceneBranch->childCount());
    updating = false;
}

void QTZ_SceneWindow::updateScene()
{
    // The selection manager is told first, then the display is updated, and the redraw comes last
    // so that the views show the result of both.
    scene->selectionManager->selectionChanged(true);
    scene->displayManager->update();
    scene->applicationManager->redrawViews();
}

void QTZ_SceneWindow::onItemActivated(QTreeWidgetItem*, int) {}

void QTZ_SceneWindow::onItemChanged(QTreeWidgetItem* item, int column)
{
    // The name is in column 0; changes to the other column carry nothing to store.
    if (column != 0)
        return;
    QTZ_SceneWindowTreeItem* row = static_cast<QTZ_SceneWindowTreeItem*>(item);
    const QString text = row->text(0);
    if (row->kind == QTZ_SceneWindowTreeItem::ShapeRow && row->shape) {
        // This is called for the user's edits and also when updateFromScene() sets a text. In the
        // second case text and name already agree, so nothing is written back.
        if (text != textOf(row->shape->name))
            row->shape->name = String(text.toUtf8().constData());
    } else if (row->kind == QTZ_SceneWindowTreeItem::GroupRow && row->group) {
        if (text != textOf(row->group->name))
            row->group->name = String(text.toUtf8().constData());
    }
}

void QTZ_SceneWindow::onContextMenu(QContextMenuEvent* e)
{
    QTZ_SceneWindowTreeItem* row = static_cast<QTZ_SceneWindowTreeItem*>(tree->currentItem());
    // The menu depends on the tree's current item. It opens only for a group row and, by the test
    // below, only over the name column, not over the buttons.
    if (!row || row->kind != QTZ_SceneWindowTreeItem::GroupRow)
        return;
    const QPoint at = tree->viewport()->mapFrom(tree, e->pos());
    if (tree->columnAt(at.x()) != 0)
        return;
    groupMenu->popup(e->globalPos());
}

void QTZ_SceneWindow::onContextMenuAction(QAction* action)
{
    QTZ_SceneWindowTreeItem* row = static_cast<QTZ_SceneWindowTreeItem*>(tree->currentItem());
    if (!row || row->kind != QTZ_SceneWindowTreeItem::GroupRow)
        return;
    SelectionGroup* group = row->group;
    Array<SelectionGroup*>& groups = scene->objectManager->selectionGroups;
    SceneSelectionManager& selection = *scene->selectionManager;
    switch (valueOf(action)) {
    case kRemoveGroup:
        if (groups.indexOf(group) >= 0) {
            groups.removeValue(group);
            // The group is taken off the scene's list but not deleted, since its row still points
            // at it. It waits in removedGroups until updateFromScene() has deleted that row, or
            // until the window is destroyed.
            if (groups.indexOf(group) < 0)
                removedGroups.appendUnique(group);
        }
        scene->applicationManager->shapeWindowsDirty = true;
        break;
    case kSetMembers: {
        Array<Geometry*> members;
        int32_t kind = SelectionGroup::Unset;
        // Members come from the selection list that belongs to the active mode, so a group made
        // here holds elements of one kind only.
        switch (selection.mode) {
        case SelectionMode::Vertex:
            // soft-selected vertices at the end of the list are no members
            for (int32_t i = 0; i < selection.vertexList.count; ++i)
                if (has(selection.vertexList[i], ElementFlags::Selected))
                    members.append(selection.vertexList[i]);
            break;
        case SelectionMode::Edge:
            for (int32_t i = 0; i < selection.edgeList.count; ++i)
                members.append(selection.edgeList[i]);
            break;
        case SelectionMode::Face:
            for (int32_t i = 0; i < selection.faceList.count; ++i)
                members.append(selection.faceList[i]);
            break;
        case SelectionMode::Object:
            for (int32_t i = 0; i < selection.shapeList.count; ++i)
                members.append(selection.shapeList[i]);
            break;
        default: break;
        }
        // With nothing selected the group keeps its former members.
        if (members.count == 0)
            return;
        // As the members share one kind, the first one decides the kind of the group.
        switch (members[0]->kind()) {
        case GeometryKind::VertexKind: kind = SelectionGroup::VertexGroup; break;
        case GeometryKind::EdgeKind: kind = SelectionGroup::EdgeGroup; break;
        case GeometryKind::FaceKind: kind = SelectionGroup::FaceGroup; break;
        case GeometryKind::ShapeKind: kind = SelectionGroup::ObjectGroup; break;
        default: break;
        }
        group->members = members;
        // The shapes holding the members are stored beside them; the group's row widget needs them
        // to find the elements outside the group and to set shading.
        group->shapes = selection.holdingShapeList;
        group->kind = kind;
        break;
    }
    default: break;
    }
}

// Carries the tree's selection over to the scene. It first compares rows with flags and collects
// what to deselect and what to select, and only then changes flags. Deciding first matters because
// a shape can stand in the tree as a row and also be a member of a group.
void QTZ_SceneWindow::onSelectionChanged(QItemSelection, QItemSelection)
{
    // The change came from this window's own update of the tree, so the scene already has it.
    if (updating)
        return;
    // The flags written below may end up differing from the rows, for instance where a shape is
    // not selectable, so the next updateFromScene() has to set the selection again.
    selectionShown = false;
    // A refresh set off by the calls below would overwrite the tree's selection from half-changed
    // flags; this makes updateFromScene() return at once.
    inSelectionChange = true;
    std::printf("onSelectionChanged");
    const Array<SelectionGroup*> groups = scene->objectManager->selectionGroups;
    const QList<QTreeWidgetItem*> selectedRows = tree->selectedItems();
    if (!selectedRows.isEmpty())
        std::printf("ti %s is selected in tree", selectedRows.first()->text(0).toUtf8().constData());
    // A set keeps the test for each row cheap when many rows are selected.
    const std::unordered_set<QTreeWidgetItem*> inTree(selectedRows.begin(), selectedRows.end());

    Array<QTZ_SceneWindowTreeItem*> deselect;
    Array<QTZ_SceneWindowTreeItem*> select;
    bool anyShapeRow = false;
    for (int i = 0; i < sceneBranch->childCount(); ++i) {
        QTZ_SceneWindowTreeItem* row = static_cast<QTZ_SceneWindowTreeItem*>(sceneBranch->child(i));
        const bool rowSelected = inTree.count(row) != 0;
        if (rowSelected) {
            anyShapeRow = true;
            std::printf("ti %s is selected in tree", row->text(0).toUtf8().constData());
        }
        const bool shapeSelected = has(row->shape, ElementFlags::Selected);
        // Only shapes whose flag disagrees with their row are collected; the others need no
        // change.
        if (shapeSelected && !rowSelected)
            deselect.append(row);
        else if (!shapeSelected && rowSelected)
            select.append(row);
    }
    for (int i = 0; i < groupsBranch->childCount(); ++i) {
        QTZ_SceneWindowTreeItem* row = static_cast<QTZ_SceneWindowTreeItem*>(groupsBranch->child(i));
        const bool rowSelected = inTree.count(row) != 0;
        // A group counts as selected when it has at least one selectable member and all of those
        // are selected. Without this flag an empty group, or one with no selectable member, would
        // count as selected too.
        bool anyEligible = false;
        bool allSelected = true;
        // A group already taken out of the scene is not examined, so anyEligible stays false for
        // it.
        if (groups.indexOf(row->group) >= 0)
            for (int32_t m = 0; m < row->group->members.count; ++m) {
                const Geometry* member = row->group->members[m];
                if (has(member, ElementFlags::NotSelectable))
                    continue;
                anyEligible = true;
                if (!has(member, ElementFlags::Selected))
                    allSelected = false;
            }
        // A fully selected group whose row is not selected was switched off by the user. A
        // selected group row is collected even if its members are selected already, because the
        // selection is cleared before the groups are applied.
        if (anyEligible && allSelected && !rowSelected)
            deselect.append(row);
        else if (rowSelected)
            select.append(row);
    }

    if (deselect.count > 0) {
        // Group members are deselected only when no shape row is selected. Otherwise switching a
        // group off could take away the flag of a shape whose own row is selected.
        if (!anyShapeRow)
            for (int32_t i = 0; i < deselect.count; ++i)
                if (deselect[i]->kind == QTZ_SceneWindowTreeItem::GroupRow)
                    for (int32_t m = 0; m < deselect[i]->group->members.count; ++m)
                        setFlag(deselect[i]->group->members[m], ElementFlags::Selected, false);
        for (int32_t i = 0; i < deselect.count; ++i)
            if (deselect[i]->kind == QTZ_SceneWindowTreeItem::ShapeRow) {
                setFlag(deselect[i]->shape, ElementFlags::Selected, false);
                std::printf("DESELECTED %s", deselect[i]->shape->name.text());
            }
    }
    if (select.count > 0) {
        for (int32_t i = 0; i < select.count; ++i)
            if (select[i]->kind == QTZ_SceneWindowTreeItem::ShapeRow) {
                Shape* shape = select[i]->shape;
                // A shape that is not selectable keeps its flag off even though its row was
                // chosen; the update that follows takes the row's selection back.
                if (!has(shape, ElementFlags::NotSelectable))
                    setFlag(shape, ElementFlags::Selected, true);
                std::printf("SELECTED %s", shape->name.text());
            }
        if (groups.count > 0) {
            // With several groups selected, the one lowest in the tree sets the selection mode for
            // all of them.
            SelectionGroup* last = nullptr;
            for (int32_t i = 0; i < select.count; ++i)
                if (select[i]->kind == QTZ_SceneWindowTreeItem::GroupRow && groups.indexOf(select[i]->group) >= 0)
                    last = select[i]->group;
            if (last) {
                // Indexed by the kind of group, so the entries must stay in the order of kinds 0
                // to 3.
                static const int32_t modeOfKind[] = {SelectionMode::Vertex, SelectionMode::Edge, SelectionMode::Face,
                                                     SelectionMode::Object};
                // A kind outside the table, as for a group whose members were not set yet, leaves
                // the mode as it is.
                if (last->kind >= 0 && last->kind <= 3)
                    scene->selectionManager->setSelectionMode(modeOfKind[last->kind]);
                // Cleared once, before the loop that selects the groups. Clearing inside that loop
                // would leave only the last group selected.
                scene->selectionManager->clearSelection();
            }
            for (int32_t i = 0; i < select.count; ++i)
                if (select[i]->kind == QTZ_SceneWindowTreeItem::GroupRow && groups.indexOf(select[i]->group) >= 0)
                    select[i]->group->select();
        }
    }
    std::fflush(stdout);
    // Lowered before the queued call at the end, which would otherwise do nothing.
    inSelectionChange = false;
    updateScene();
    // This runs inside the selection model's notification, whose later
    // receivers would record the tree's selection as it was before; the
    // refresh follows once that notification is done.
    QMetaObject::invokeMethod(this, "updateFromScene", Qt::QueuedConnection);
}

void QTZ_SceneWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        // The scene's command does the deleting; the rows of deleted shapes then go in
        // updateFromScene(), which runs last for that reason.
        scene->commandManager->deleteSelection();
        updateScene();
        updateFromScene();
        return;
    }
    // Other keys go on to the base class, while the two handled above end here.
    QTZ_EditorWindow::keyPressEvent(event);
}

// ---- QTZ_SceneWindowWidget ------------------------------------------------------------

QTZ_SceneWindowWidget::QTZ_SceneWindowWidget(void* shown, Scene* owner, QWidget* parent)
    : QWidget(parent), object(shown), scene(owner)
{
}

void QTZ_SceneWindowWidget::bindTo(void* shown)
{
    object = shown;
    // The icons are read from the new object, so it must not be null. To release a widget, call
    // unbind() instead.
    updateButtons();
}

void QTZ_SceneWindowWidget::unbind()
{
    // An open menu would otherwise stay up and act on whichever object the widget is lent to next.
    for (QMenu* menu : findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        if (menu->isVisible())
            menu->close();
    // createVisibleRowWidgets() takes a null object as the sign of a free widget. Slots and
    // updateButtons() read the object without testing it, so they may run only while the widget is
    // bound.
    object = nullptr;
}

QSize QTZ_SceneWindowWidget::sizeHint() const { return layout() ? layout()->sizeHint() : QWidget::sizeHint(); }

void QTZ_SceneWindowWidget::redrawAndFlag()
{
    // Used where objects other than this row's may have changed. This row can refresh its own
    // icons, but the remaining rows depend on the dirty flag to be brought up to date.
    scene->applicationManager->redrawViews();
    scene->applicationManager->shapeWindowsDirty = true;
}

void QTZ_SceneWindowWidget::createButtons()
{
    QGridLayout* grid = new QGridLayout(this);
    grid->setSpacing(kRowMargin);
    grid->setContentsMargins(kRowMargin, kRowMargin, kRowMargin, kRowMargin);
    // The loop goes over the addresses of the member pointers, so each button is stored in its
    // member as it is made. None of them takes the keyboard focus when clicked.
    for (QTZ_PushButton** button : {&shadingButton, &hidingButton, &lockingButton, &layerButton}) {
        *button = new QTZ_PushButton(this);
        (*button)->setFixedSize(kButtonSize, kButtonSize);
        (*button)->setFocusPolicy(Qt::NoFocus);
    }
    // From left to right: layer, shading, hiding, locking. This differs from the order in which
    // the buttons are made.
    grid->addWidget(layerButton, 0, 0);
    grid->addWidget(shadingButton, 0, 1);
    grid->addWidget(hidingButton, 0, 2);
    grid->addWidget(lockingButton, 0, 3);

    using Row = QTZ_SceneWindowWidget;
    connect(shadingButton, &QTZ_PushButton::leftClicked, this, &Row::shadingButtonClicked);
    connect(hidingButton, &QTZ_PushButton::leftClicked, this, &Row::hidingButtonClicked);
    connect(lockingButton, &QTZ_PushButton::leftClicked, this, &Row::lockingButtonClicked);
    connect(layerButton, &QTZ_PushButton::leftClicked, this, &Row::layerButtonClicked);
    connect(shadingButton, &QTZ_PushButton::middleClicked, this, &Row::shadingButtonMiddleClicked);
    connect(hidingButton, &QTZ_PushButton::middleClicked, this, &Row::hidingButtonMiddleClicked);
    connect(lockingButton, &QTZ_PushButton::middleClicked, this, &Row::lockingButtonMiddleClicked);
    connect(layerButton, &QTZ_PushButton::middleClicked, this, &Row::layerButtonMiddleClicked);
    connect(shadingButton, &QTZ_PushButton::rightClicked, this, &Row::shadingButtonRightClicked);
    connect(hidingButton, &QTZ_PushButton::rightClicked, this, &Row::hidingButtonRightClicked);
    connect(lockingButton, &QTZ_PushButton::rightClicked, this, &Row::lockingButtonRightClicked);
    connect(layerButton, &QTZ_PushButton::rightClicked, this, &Row::layerButtonRightClicked);
}

// The menu is passed as a reference to the member pointer because that pointer may still be null
// at the call. buildMenus() fills it in, and the reference then gives the new menu, where a copy
// of the pointer would stay null.
void QTZ_SceneWindowWidget::popUpMenu(QMenu* const& menu)
{
    // The menus of a widget are made together on its first popup, so this one pointer tells
    // whether they exist. Widgets that never open a menu never pay for one.
    if (!shadingMenu)
        buildMenus();
    menu->popup(QCursor::pos());
}

void QTZ_SceneWindowWidget::shadingButtonRightClicked() { popUpMenu(shadingMenu); }

void QTZ_SceneWindowWidget::hidingButtonRightClicked() { popUpMenu(hidingMenu); }

void QTZ_SceneWindowWidget::lockingButtonRightClicked() { popUpMenu(lockingMenu); }

// ---- QTZ_SceneWindowWidgetShape -------------------------------------------------------

int32_t QTZ_SceneWindowWidgetShape::defaultLayerAction = kWireframeAndLock;

QTZ_SceneWindowWidgetShape::QTZ_SceneWindowWidgetShape(Shape* s, Scene* owner, QWidget* parent)
    : QTZ_SceneWindowWidget(s, owner, parent)
{
    // The icons must be made before rowIcon() is first called for them, which happens in the lines
    // below.
    makeIcons(this, {"hidden", "shown", "locked", "unlocked", "wire", "flat", "smooth", "ghost", "layer"});
    createButtons();
    // This icon stays the same whatever the shape, so updateButtons() leaves it out.
    layerButton->setIcon(rowIcon("layer"));
    updateButtons();
}

void QTZ_SceneWindowWidgetShape::buildMenus()
{
    shadingMenu = new QMenu(this);
    // The first five entries carry the shade mode itself as their value, which
    // shadingMenuTriggered() hands straight to the shape.
    addEntry(shadingMenu, "Wireframe", ShadeMode::Wireframe);
    addEntry(shadingMenu, "Flat Shade", ShadeMode::Flat);
    addEntry(shadingMenu, "Smooth Shade", ShadeMode::Smooth);
    addEntry(shadingMenu, "Ghosted Shade", ShadeMode::Ghosted);
    addEntry(shadingMenu, "Fast Draw", ShadeMode::Fast);
    allOthersToMenu = shadingMenu->addMenu(QStringLiteral("All Others To"));
    addEntry(allOthersToMenu, "Wireframe", kOthersWireframe);
    addEntry(allOthersToMenu, "Flat Shade", kOthersFlat);
    addEntry(allOthersToMenu, "Smooth Shade", kOthersSmooth);
    addEntry(allOthersToMenu, "Ghosted Shade", kOthersGhosted);
    addEntry(allOthersToMenu, "Fast Draw", kOthersFast);

    lockingMenu = new QMenu(this);
    addEntry(lockingMenu, "Unlock", kUnlock);
    addEntry(lockingMenu, "Lock", kLock);
    addEntry(lockingMenu, "Unlock Others", kUnlockOthers);
    addEntry(lockingMenu, "Lock Others", kLockOthers);

    hidingMenu = new QMenu(this);
    addEntry(hidingMenu, "Show", kShow);
    addEntry(hidingMenu, "Hide", kHide);
    addEntry(hidingMenu, "Show Others", kShowOthers);
    addEntry(hidingMenu, "Hide Others", kHideOthers);

    layerMenu = new QMenu(this);
    // In this menu the labels name what happens to the other shapes, which is why "Hide" carries
    // kHideOthers and "Lock" carries kLockOthers.
    addEntry(layerMenu, "Hide", kHideOthers);
    addEntry(layerMenu, "Lock", kLockOthers);
    addEntry(layerMenu, "Wireframe", kOthersWireframe);
    addEntry(layerMenu, "Ghost Shaded", kOthersGhosted);
    addEntry(layerMenu, "Wireframe and Lock", kWireframeAndLock);
    addEntry(layerMenu, "Ghost Shade and Lock", kGhostShadeAndLock);
    // The submenu repeats the six actions with values of their own, so that the handler can tell
    // choosing a default from running the action.
    setDefaultMenu = layerMenu->addMenu(QStringLiteral("Set Default"));
    addEntry(setDefaultMenu, "Hide", kDefaultHide);
    addEntry(setDefaultMenu, "Lock", kDefaultLock);
    addEntry(setDefaultMenu, "Wireframe", kDefaultWireframe);
    addEntry(setDefaultMenu, "Ghost Shaded", kDefaultGhostShaded);
    addEntry(setDefaultMenu, "Wireframe and Lock", kDefaultWireframeAndLock);
    addEntry(setDefaultMenu, "Ghost Shade and Lock", kDefaultGhostShadeAndLock);

    // a submenu's entries reach its parent menu's triggered
    connect(shadingMenu, &QMenu::triggered, this, &QTZ_SceneWindowWidgetShape::shadingMenuTriggered);
    connect(lockingMenu, &QMenu::triggered, this, &QTZ_SceneWindowWidgetShape::lockingMenuTriggered);
    connect(hidingMenu, &QMenu::triggered, this, &QTZ_SceneWindowWidgetShape::hidingMenuTriggered);
    connect(layerMenu, &QMenu::triggered, this, &QTZ_SceneWindowWidgetShape::layerMenuTriggered);
}

void QTZ_SceneWindowWidgetShape::updateButtons()
{
    Shape* s = shape();
    showIcon(lockingButton, rowIcon(isLocked(s) ? "locked" : "unlocked"));
    showIcon(hidingButton, rowIcon(has(s, ElementFlags::Hidden) ? "hidden" : "shown"));
    // Smooth and fast drawing share one icon. A mode not listed leaves the icon that was there.
    switch (s->shadeMode()) {
    case ShadeMode::Flat: showIcon(shadingButton, rowIcon("flat")); break;
    case ShadeMode::Smooth:
    case ShadeMode::Fast: showIcon(shadingButton, rowIcon("smooth")); break;
    case ShadeMode::Ghosted: showIcon(shadingButton, rowIcon("ghost")); break;
    case ShadeMode::Wireframe: showIcon(shadingButton, rowIcon("wire")); break;
    default: break;
    }
}

Array<Shape*> QTZ_SceneWindowWidgetShape::others() const
{
    Array<Shape*> result;
    const Array<Shape*>& shapes = scene->objectManager->modelShapes;
    // Every model shape but this row's own, in scene order. The list is empty when the scene has
    // only this shape.
    for (int32_t i = 0; i < shapes.count; ++i)
        if (shapes[i] != shape())
            result.append(shapes[i]);
    return result;
}

void QTZ_SceneWindowWidgetShape::setOthersShading(int mode)
{
    const Array<Shape*> list = others();
    for (int32_t i = 0; i < list.count; ++i)
        list[i]->setShadeMode(mode);
    redrawAndFlag();
}

void QTZ_SceneWindowWidgetShape::setOthersHidden(bool hidden)
{
    const Array<Shape*> list = others();
    for (int32_t i = 0; i < list.count; ++i)
        setFlag(list[i], ElementFlags::Hidden, hidden);
    redrawAndFlag();
}

void QTZ_SceneWindowWidgetShape::setOthersLocked(bool locked)
{
    const Array<Shape*> list = others();
    for (int32_t i = 0; i < list.count; ++i)
        setLocked(list[i], locked);
    redrawAndFlag();
}

// Works as a switch. If this shape already stands apart in the requested way, the others are
// brought back; otherwise the state is set up. For kWireframeAndLock with a flat, unlocked shape,
// the first call locks the others and makes them wireframe, and the second unlocks them and makes
// them flat like this one.
void QTZ_SceneWindowWidgetShape::applyToOthers(int action)
{
    Shape* self = shape();
    const Array<Shape*> list = others();
    int othersMode = -1; // needed: every other shape in this mode
    bool needsLocked = false;
    bool needsHidden = false;
    // Breaks the action down into up to three conditions; the check, the undoing and the setting
    // up below are all driven by them.
    switch (action) {
    case kHideOthers: needsHidden = true; break;
    case kLockOthers: needsLocked = true; break;
    case kWireframeAndLock:
        needsLocked = true;
        othersMode = ShadeMode::Wireframe;
        break;
    case kGhostShadeAndLock:
        needsLocked = true;
        othersMode = ShadeMode::Ghosted;
        break;
    case kOthersGhosted: othersMode = ShadeMode::Ghosted; break;
    case kOthersWireframe: othersMode = ShadeMode::Wireframe; break;
    default: return;
    }
    // Stays true only if the state is fully in place. With no other shapes there is nothing to
    // contradict it, and the undoing below then has an empty list to work on.
    bool shown = true;
    if (list.count > 0) {
        // This shape must itself be free of the state: if it is hidden or locked as well, it does
        // not stand apart, and the action sets things up anew.
        if (needsHidden && has(self, ElementFlags::Hidden))
            shown = false;
        if (needsLocked && isLocked(self))
            shown = false;
        for (int32_t i = 0; i < list.count && shown; ++i) {
            if (needsHidden && !has(list[i], ElementFlags::Hidden))
                shown = false;
            if (needsLocked && !isLocked(list[i]))
                shown = false;
            // One shape in another mode is enough to have the state set up again for all of them.
            if (othersMode >= 0 && list[i]->shadeMode() != othersMode)
                shown = false;
        }
    }
    if (shown) {
        if (needsHidden)
            setOthersHidden(false);
        if (needsLocked)
            setOthersLocked(false);
        // The former modes of the others are not recorded, so they take this shape's mode.
        if (othersMode >= 0)
            setOthersShading(self->shadeMode());
        return;
    }
    // Setting up starts with this shape: it is shown, unlocked and taken out of the mode the
    // others are about to get, so that it stands out from them.
    if (needsHidden)
        setFlag(self, ElementFlags::Hidden, false);
    if (needsLocked)
        setLocked(self, false);
    if (othersMode >= 0 && self->shadeMode() == othersMode)
        self->setShadeMode(ShadeMode::Flat);
    for (int32_t i = 0; i < list.count; ++i) {
        if (needsHidden)
            setFlag(list[i], ElementFlags::Hidden, true);
        if (needsLocked)
            setLocked(list[i], true);
        if (othersMode >= 0)
            list[i]->setShadeMode(othersMode);
    }
    // One redraw after the whole list, instead of one for each property.
    redrawAndFlag();
}

void QTZ_SceneWindowWidgetShape::shadingButtonClicked()
{
    Shape* s = shape();
    int next = ShadeMode::Flat;
    // Each click moves one step: flat, smooth, ghosted, wireframe and back to flat. Fast drawing
    // is not part of the cycle and goes to flat.
    switch (s->shadeMode()) {
    case ShadeMode::Flat: next = ShadeMode::Smooth; break;
    case ShadeMode::Smooth: next = ShadeMode::Ghosted; break;
    case ShadeMode::Ghosted: next = ShadeMode::Wireframe; break;
    default: next = ShadeMode::Flat; break;
    }
    s->setShadeMode(next);
    s->recompute(true, false, -1);
    // Only this shape changed, so its own buttons are refreshed directly and the other rows are
    // not flagged.
    updateButtons();
    scene->applicationManager->redrawViews();
}

void QTZ_SceneWindowWidgetShape::hidingButtonClicked()
{
    setFlag(shape(), ElementFlags::Hidden, !has(shape(), ElementFlags::Hidden));
    updateButtons();
    scene->applicationManager->redrawViews();
}

void QTZ_SceneWindowWidgetShape::lockingButtonClicked()
{
    setLocked(shape(), !isLocked(shape()));
    updateButtons();
    scene->applicationManager->redrawViews();
}

// The action is a static member, so a default chosen in one row's menu holds for the layer buttons
// of all shape rows.
void QTZ_SceneWindowWidgetShape::layerButtonClicked() { applyToOthers(defaultLayerAction); }

void QTZ_SceneWindowWidgetShape::shadingButtonMiddleClicked()
{
    const Array<Shape*> list = others();
    // Finds the mode the others have in common. A mixed set counts as flat, and so does an empty
    // one.
    int shared = list.count > 0 ? list[0]->shadeMode() : ShadeMode::Flat;
    for (int32_t i = 1; i < list.count; ++i)
        if (list[i]->shadeMode() != shared)
            shared = ShadeMode::Flat;
    const int own = shape()->shadeMode();
    // The others take this shape's mode, or wireframe if they have it already. If this shape is
    // smooth, the first click makes the others smooth and the second makes them wireframe.
    setOthersShading(shared == own ? int(ShadeMode::Wireframe) : own);
}

void QTZ_SceneWindowWidgetShape::hidingButtonMiddleClicked()
{
    const Array<Shape*> list = others();
    // Worked out before anything changes, because the calls below overwrite the flags it is read
    // from.
    bool allHidden = true;
    for (int32_t i = 0; i < list.count; ++i)
        allHidden = allHidden && has(list[i], ElementFlags::Hidden);
    // This shape is shown in either case. The first click therefore leaves it alone in view, and a
    // click with all the others hidden brings them back.
    setFlag(shape(), ElementFlags::Hidden, false);
    setOthersHidden(!allHidden);
}

void QTZ_SceneWindowWidgetShape::lockingButtonMiddleClicked()
{
    const Array<Shape*> list = others();
    bool allLocked = true;
    for (int32_t i = 0; i < list.count; ++i)
        allLocked = allLocked && isLocked(list[i]);
    // As with hiding, this shape is unlocked whichever way the others go.
    setLocked(shape(), false);
    setOthersLocked(!allLocked);
}

void QTZ_SceneWindowWidgetShape::layerButtonMiddleClicked()
{
    Shape* s = shape();
    // Applies the default layer action to this row's shape, where a left click applies it to the
    // others. Hiding and locking are switched over on each click; the two actions that only shade
    // set their mode and leave it on when clicked again.
    switch (defaultLayerAction) {
    case kHideOthers: setFlag(s, ElementFlags::Hidden, !has(s, ElementFlags::Hidden)); break;
    case kLockOthers: setLocked(s, !isLocked(s)); break;
    case kWireframeAndLock:
        setLocked(s, !isLocked(s));
        // Mode and lock are switched independently of each other: a shape that is locked but not
        // in wireframe comes out unlocked and in wireframe.
        s->setShadeMode(s->shadeMode() == ShadeMode::Wireframe ? ShadeMode::Flat : ShadeMode::Wireframe);
        break;
    case kGhostShadeAndLock:
        setLocked(s, !isLocked(s));
        s->setShadeMode(s->shadeMode() == ShadeMode::Ghosted ? ShadeMode::Flat : ShadeMode::Ghosted);
        break;
    case kOthersGhosted: s->setShadeMode(ShadeMode::Ghosted); break;
    case kOthersWireframe: s->setShadeMode(ShadeMode::Wireframe); break;
    default: break;
    }
    redrawAndFlag();
}

void QTZ_SceneWindowWidgetShape::layerButtonRightClicked() { popUpMenu(layerMenu); }

void QTZ_SceneWindowWidgetShape::shadingMenuTriggered(QAction* mAct)
{
    const int32_t value = valueOf(mAct);
    // The entries for the other shapes are dealt with first. What remains is either a shade mode
    // or the -1 of an unknown action, which must not reach setShadeMode().
    switch (value) {
    case kOthersFlat: setOthersShading(ShadeMode::Flat); return;
    case kOthersSmooth: setOthersShading(ShadeMode::Smooth); return;
    case kOthersGhosted: setOthersShading(ShadeMode::Ghosted); return;
    case kOthersFast: setOthersShading(ShadeMode::Fast); return;
    case kOthersWireframe: setOthersShading(ShadeMode::Wireframe); return;
    default: break;
    }
    if (value < 0)
        return;
    shape()->setShadeMode(value);
    redrawAndFlag();
}

void QTZ_SceneWindowWidgetShape::hidingMenuTriggered(QAction* mAct)
{
    switch (valueOf(mAct)) {
    case kHide:
    case kShow:
        // Both entries share this branch, and the comparison turns the chosen one into the new
        // state.
        setFlag(shape(), ElementFlags::Hidden, valueOf(mAct) == kHide);
        updateButtons();
        scene->applicationManager->redrawViews();
        break;
    case kHideOthers: setOthersHidden(true); break;
    case kShowOthers: setOthersHidden(false); break;
    default: break;
    }
}

void QTZ_SceneWindowWidgetShape::lockingMenuTriggered(QAction* mAct)
{
    switch (valueOf(mAct)) {
    case kLock:
    case kUnlock:
        setLocked(shape(), valueOf(mAct) == kLock);
        updateButtons();
        scene->applicationManager->redrawViews();
        break;
    case kLockOthers: setOthersLocked(true); break;
    case kUnlockOthers: setOthersLocked(false); break;
    default: break;
    }
}

void QTZ_SceneWindowWidgetShape::layerMenuTriggered(QAction* mAct)
{
    const int32_t value = valueOf(mAct);
    switch (value) {
    case kHideOthers:
    case kLockOthers:
    case kWireframeAndLock:
    case kGhostShadeAndLock:
    case kOthersGhosted:
    case kOthersWireframe: applyToOthers(value); break;
    // Choosing a default only stores the matching action; nothing in the scene changes until the
    // layer button is clicked.
    case kDefaultHide: defaultLayerAction = kHideOthers; break;
    case kDefaultLock: defaultLayerAction = kLockOthers; break;
    case kDefaultWireframe: defaultLayerAction = kOthersWireframe; break;
    case kDefaultGhostShaded: defaultLayerAction = kOthersGhosted; break;
    case kDefaultWireframeAndLock: defaultLayerAction = kWireframeAndLock; break;
    case kDefaultGhostShadeAndLock: defaultLayerAction = kGhostShadeAndLock; break;
    default: break;
    }
}

// ---- QTZ_SceneWindowWidgetGroup -------------------------------------------------------

QTZ_SceneWindowWidgetGroup::QTZ_SceneWindowWidgetGroup(SelectionGroup* g, Scene* owner, QWidget* parent)
    : QTZ_SceneWindowWidget(g, owner, parent)
{
    makeIcons(this, {"hiding", "locking", "shading", "layer"});
    createButtons();
    // Besides setting the icons, this overload enables or disables the lock button for the kind of
    // group.
    bindTo(g);
}

void QTZ_SceneWindowWidgetGroup::bindTo(void* shown)
{
    QTZ_SceneWindowWidget::bindTo(shown);
    // Locking from the row works on whole objects, so the button is dead for groups of vertices,
    // edges or faces. The widget is reused for other groups, so this is set on each binding.
    lockingButton->setEnabled(group()->kind == SelectionGroup::ObjectGroup);
}

void QTZ_SceneWindowWidgetGroup::buildMenus()
{
    shadingMenu = new QMenu(this);
    addEntry(shadingMenu, "Wireframe", ShadeMode::Wireframe);
    addEntry(shadingMenu, "Flat Shade", ShadeMode::Flat);
    addEntry(shadingMenu, "Smooth Shade", ShadeMode::Smooth);
    addEntry(shadingMenu, "Smooth Flat Shade", ShadeMode::Smooth);
    addEntry(shadingMenu, "Ghosted Shade", ShadeMode::Ghosted);
    addEntry(shadingMenu, "Fast Draw", ShadeMode::Fast);
    lockingMenu = new QMenu(this);
    // The values 0 and 1 are the new state itself; the handlers read them as off and on.
    addEntry(lockingMenu, "Unlocked", 0);
    addEntry(lockingMenu, "Locked", 1);
    hidingMenu = new QMenu(this);
    addEntry(hidingMenu, "Shown", 0);
    addEntry(hidingMenu, "Hidden", 1);
    connect(shadingMenu, &QMenu::triggered, this, &QTZ_SceneWindowWidgetGroup::shadingMenuTriggered);
    connect(lockingMenu, &QMenu::triggered, this, &QTZ_SceneWindowWidgetGroup::lockingMenuTriggered);
    connect(hidingMenu, &QMenu::triggered, this, &QTZ_SceneWindowWidgetGroup::hidingMenuTriggered);
}

void QTZ_SceneWindowWidgetGroup::updateButtons()
{
    // A group's icons do not show a state, since its members can differ. They are set to the same
    // four each time, and showIcon() makes the repeats cheap.
    showIcon(hidingButton, rowIcon("hiding"));
    showIcon(lockingButton, rowIcon("locking"));
    showIcon(shadingButton, rowIcon("shading"));
    showIcon(layerButton, rowIcon("layer"));
}

int32_t QTZ_SceneWindowWidgetGroup::markGroup(bool shapes)
{
    // a fresh value of the walks' shared counter, which no key holds yet
    const int32_t mark = takeVisitStamps(1);
    SelectionGroup* g = group();
    if (shapes)
        for (int32_t i = 0; i < g->shapes.count; ++i)
            g->shapes[i]->key = mark;
    else
        for (int32_t i = 0; i < g->members.count; ++i)
            g->members[i]->key = mark;
    return mark;
}

// Gives what is outside the group, of the same kind as its members. For an object group that is
// the remaining model shapes; for a group of vertices, edges or faces it is the remaining elements
// of the group's own shapes, and other shapes are not touched. Three faces grouped on a cube of
// six give the other three.
Array<Geometry*> QTZ_SceneWindowWidgetGroup::others()
{
    Array<Geometry*> result;
    SelectionGroup* g = group();
    // The stamp holds only until the keys are written again, so the comparisons below follow it
    // directly.
    const int32_t mark = markGroup(false);
    if (g->kind == SelectionGroup::ObjectGroup) {
        const Array<Shape*>& shapes = scene->objectManager->modelShapes;
        for (int32_t i = 0; i < shapes.count; ++i)
            if (shapes[i]->key != mark)
                result.append(shapes[i]);
        return result;
    }
    for (int32_t s = 0; s < g->shapes.count; ++s) {
        Shape* shape = g->shapes[s];
        if (g->kind == SelectionGroup::VertexGroup) {
            for (int32_t i = 0; i < shape->vertices.count; ++i)
                if (shape->vertices[i]->key != mark)
                    result.append(shape->vertices[i]);
        } else if (g->kind == SelectionGroup::EdgeGroup) {
            for (int32_t i = 0; i < shape->edges.count; ++i)
                if (shape->edges[i]->key != mark)
                    result.append(shape->edges[i]);
        } else if (g->kind == SelectionGroup::FaceGroup) {
            for (int32_t i = 0; i < shape->faces.count; ++i)
                if (shape->faces[i]->key != mark)
                    result.append(shape->faces[i]);
        }
    }
    return result;
}

void QTZ_SceneWindowWidgetGroup::propagateHidden()
{
    SelectionGroup* g = group();
    for (int32_t i = 0; i < g->shapes.count; ++i)
        g->shapes[i]->propagateHiddenFlags();
}

void QTZ_SceneWindowWidgetGroup::setOthersShading(int mode)
{
    SelectionGroup* g = group();
    // Shapes are stamped here, not members, as the shade mode belongs to a whole shape. For groups
    // of elements there is no other shape to set and only the redraw is left.
    const int32_t mark = markGroup(true);
    if (g->kind == SelectionGroup::ObjectGroup) {
        const Array<Shape*>& shapes = scene->objectManager->modelShapes;
        for (int32_t i = 0; i < shapes.count; ++i)
            if (shapes[i]->key != mark)
                shapes[i]->setShadeMode(mode);
    }
    redrawAndFlag();
}

bool QTZ_SceneWindowWidgetGroup::othersAllHidden()
{
    // An empty list gives true, so a group with nothing outside it counts as having the rest
    // hidden.
    const Array<Geometry*> list = others();
    for (int32_t i = 0; i < list.count; ++i)
        if (!has(list[i], ElementFlags::Hidden))
            return false;
    return true;
}

void QTZ_SceneWindowWidgetGroup::setOthersHidden(bool hidden)
{
    const int32_t kind = group()->kind;
    const Array<Geometry*> list = others();
    for (int32_t i = 0; i < list.count; ++i) {
        setFlag(list[i], ElementFlags::Hidden, hidden);
        // Edges take both their ends and the faces beside them along, and faces take their corners
        // along. Some of these may also belong to members of the group, so a caller that wants the
        // members visible has to show them afterwards.
        if (kind == SelectionGroup::EdgeGroup) {
            Edge* edge = static_cast<Edge*>(list[i]);
            setFlag(edge->start, ElementFlags::Hidden, hidden);
            setFlag(edge->end, ElementFlags::Hidden, hidden);
            for (int32_t f = 0; f < edge->faces.count; ++f)
                setFlag(edge->faces[f], ElementFlags::Hidden, hidden);
        } else if (kind == SelectionGroup::FaceGroup) {
            setCornersFlag(static_cast<Face*>(list[i]), ElementFlags::Hidden, hidden);
        }
    }
    // Run once after all flags are set, so that the shapes work from the final state.
    propagateHidden();
    redrawAndFlag();
}

void QTZ_SceneWindowWidgetGroup::setMembersHidden(bool hidden)
{
    SelectionGroup* g = group();
    const Array<Geometry*>& members = g->members;
    switch (g->kind) {
    case SelectionGroup::ObjectGroup:
        for (int32_t i = 0; i < members.count; ++i)
            setFlag(members[i], ElementFlags::Hidden, hidden);
        break;
    case SelectionGroup::VertexGroup:
        // Clears old marks on all the group's shapes first, since a leftover 1 would draw
        // unrelated edges and faces into the change.
        for (int32_t s = 0; s < g->shapes.count; ++s)
            g->shapes[s]->setVertexMarks(0);
        for (int32_t i = 0; i < members.count; ++i) {
            static_cast<Vertex*>(members[i])->mark = 1;
            setFlag(members[i], ElementFlags::Hidden, hidden);
        }
        for (int32_t s = 0; s < g->shapes.count; ++s) {
            Shape* shape = g->shapes[s];
            for (int32_t i = 0; i < shape->edges.count; ++i) {
                Edge* edge = shape->edges[i];
                // An edge follows if either end is a member. Hiding one corner of a quad therefore
                // hides the two edges that meet there and the quad itself, not the other three
                // vertices.
                if (edge->start->mark == 1 || edge->end->mark == 1)
                    setFlag(edge, ElementFlags::Hidden, hidden);
            }
            for (int32_t i = 0; i < shape->faces.count; ++i) {
                bool marked = false;
                forEachCorner(shape->faces[i], [&](FaceCorner& corner) {
                    // One member among the corners is enough, and corners of holes count as well.
                    marked = marked || (corner.vertex && corner.vertex->mark == 1);
                });
                if (marked)
                    setFlag(shape->faces[i], ElementFlags::Hidden, hidden);
            }
        }
        break;
    case SelectionGroup::EdgeGroup:
        for (int32_t i = 0; i < members.count; ++i) {
            Edge* edge = static_cast<Edge*>(members[i]);
            setFlag(edge, ElementFlags::Hidden, hidden);
            for (int32_t f = 0; f < edge->faces.count; ++f) {
                setFlag(edge->faces[f], ElementFlags::Hidden, hidden);
                // Corners are only ever shown along with a face, not hidden with it: neighbouring
                // faces that stay visible may use the same vertices and edges.
                if (!hidden)
                    setCornersFlag(edge->faces[f], ElementFlags::Hidden, false);
            }
        }
        break;
    case SelectionGroup::FaceGroup:
        for (int32_t i = 0; i < members.count; ++i) {
            setFlag(members[i], ElementFlags::Hidden, hidden);
            // The same rule as for edges: showing a face brings its corners back, while hiding it
            // leaves them alone.
            if (!hidden)
                setCornersFlag(static_cast<Face*>(members[i]), ElementFlags::Hidden, false);
        }
        break;
    default: break;
    }
    propagateHidden();
    redrawAndFlag();
}

void QTZ_SceneWindowWidgetGroup::setOthersLocked(bool locked)
{
    const int32_t kind = group()->kind;
    const Array<Geometry*> list = others();
    for (int32_t i = 0; i < list.count; ++i) {
        // Shapes and elements keep their lock in different fields, so the kind of group decides
        // which one is written. The cast holds because others() lists only shapes for an object
        // group.
        if (kind == SelectionGroup::ObjectGroup)
            setLocked(static_cast<Shape*>(list[i]), locked);
        else
            setFlag(list[i], ElementFlags::Locked, locked);
    }
    redrawAndFlag();
}

// A group has no single state to step through, so a left click opens the same menu as a right
// click. The two buttons below do likewise.
void QTZ_SceneWindowWidgetGroup::shadingButtonClicked() { shadingButtonRightClicked(); }

void QTZ_SceneWindowWidgetGroup::hidingButtonClicked() { hidingButtonRightClicked(); }

void QTZ_SceneWindowWidgetGroup::lockingButtonClicked() { lockingButtonRightClicked(); }

void QTZ_SceneWindowWidgetGroup::layerButtonRightClicked() { popUpMenu(lockingMenu); }

// The layer button does the same as a middle click on the hiding button: it leaves the group alone
// in view, or brings the rest back.
void QTZ_SceneWindowWidgetGroup::layerButtonClicked() { hidingButtonMiddleClicked(); }

void QTZ_SceneWindowWidgetGroup::hidingButtonMiddleClicked()
{
    if (othersAllHidden()) {
        setOthersHidden(false);
        return;
    }
    // The order matters: hiding the rest can also hide vertices, edges and faces that the members
    // share with it, and the second call brings those back.
    setOthersHidden(true);
    setMembersHidden(false);
}

void QTZ_SceneWindowWidgetGroup::shadingButtonMiddleClicked()
{
    SelectionGroup* g = group();
    // a group without shapes has no mode to set the others against
    if (g->shapes.count == 0)
        return;
    const int32_t mark = markGroup(true);
    // -1 stands for no common mode. It is no shade mode, so it cannot equal the group's own mode
    // below, and the others then take that mode.
    int shared = -1;
    if (g->kind == SelectionGroup::ObjectGroup) {
        bool first = true;
        const Array<Shape*>& shapes = scene->objectManager->modelShapes;
        for (int32_t i = 0; i < shapes.count; ++i) {
            // Shapes carrying the stamp belong to the group and have no say in the common mode.
            if (shapes[i]->key == mark)
                continue;
            if (first) {
                shared = shapes[i]->shadeMode();
                first = false;
            } else if (shapes[i]->shadeMode() != shared) {
                shared = -1;
                break;
            }
        }
    }
    // The first shape speaks for the whole group, even if the modes within it differ.
    const int own = g->shapes[0]->shadeMode();
    // As in the shape rows, a repeated click goes on to wireframe: the others first take the
    // group's mode, and if they have it already they become wireframe.
    setOthersShading(shared == own ? int(ShadeMode::Wireframe) : own);
}

void QTZ_SceneWindowWidgetGroup::lockingButtonMiddleClicked()
{
    SelectionGroup* g = group();
    const Array<Geometry*> list = others();
    bool allLocked = true;
    // Stops at the first one that is not locked. An empty list counts as all locked.
    for (int32_t i = 0; i < list.count && allLocked; ++i) {
        if (g->kind == SelectionGroup::ObjectGroup)
            allLocked = isLocked(static_cast<Shape*>(list[i]));
        else
            allLocked = has(list[i], ElementFlags::Locked);
    }
    if (allLocked) {
        setOthersLocked(false);
        return;
    }
    setOthersLocked(true);
    if (g->kind == SelectionGroup::ObjectGroup) {
        for (int32_t i = 0; i < g->members.count; ++i)
            setFlag(g->members[i], ElementFlags::Locked, false);
        redrawAndFlag();
    }
}

void QTZ_SceneWindowWidgetGroup::layerButtonMiddleClicked()
{
    SelectionGroup* g = group();
    if (g->kind == SelectionGroup::ObjectGroup) {
        for (int32_t i = 0; i < g->members.count; ++i)
            setFlag(g->members[i], ElementFlags::Locked, true);
        redrawAndFlag();
    }
    // Shading applies to whole shapes, so for a group of vertices, edges or faces this changes the
    // shapes that hold them.
    for (int32_t i = 0; i < g->shapes.count; ++i)
        g->shapes[i]->setShadeMode(ShadeMode::Wireframe);
    redrawAndFlag();
}

void QTZ_SceneWindowWidgetGroup::shadingMenuTriggered(QAction* mAct)
{
    const int32_t value = valueOf(mAct);
    if (value < 0)
        return;
    SelectionGroup* g = group();
    // The mode is set on the group's shapes, not on its members, so choosing one for a group of
    // faces also changes the rest of the shapes they lie on.
    for (int32_t i = 0; i < g->shapes.count; ++i)
        g->shapes[i]->setShadeMode(value);
    redrawAndFlag();
}

void QTZ_SceneWindowWidgetGroup::hidingMenuTriggered(QAction* mAct)
{
    const int32_t value = valueOf(mAct);
    // An unknown action gives -1, which the conversion below would otherwise take for "Hidden".
    if (value < 0)
        return;
    setMembersHidden(value != 0);
}

void QTZ_SceneWindowWidgetGroup::lockingMenuTriggered(QAction* mAct)
{
    const int32_t value = valueOf(mAct);
    SelectionGroup* g = group();
    if (value < 0 || g->kind != SelectionGroup::ObjectGroup)
        return;
    for (int32_t i = 0; i < g->members.count; ++i)
        setFlag(g->members[i], ElementFlags::Locked, value == 1);
    redrawAndFlag();
}
