/*
 * Edits the main window's floating button pages through a tree of pages and buttons and a panel of
 * fields for whichever is selected. The pages belong to the main window; this one holds plain
 * references to the selected page and button, which its slots check against the live lists before
 * use. Adding, removing and moving change those lists and then rebuild the tree, which reads the
 * selection back and refreshes the fields. Field edits go straight into the selected object, and
 * most are followed by a new layout. Loading replaces the pages, so the old selection and rows are
 * dropped before the rebuild.
 */
#include "InterfaceQt/QTZ_ButtonsWindow.h"

#include <algorithm>
#include <cstdio>

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QSet>
#include <QTreeWidget>

#include "InterfaceQt/QTZ_ApplicationWindow.h"
#include "InterfaceQt/QTZ_FloatingButton.h"
#include "InterfaceQt/QTZ_GLWidget.h"
#include "InterfaceQt/QTZ_SettingsFiles.h"
#include "InterfaceQt/QTZ_Widgets.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandNames.h"
#include "scene/options/PrefGroup.h"
#include "scene/options/PreferenceFile.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"

namespace {

// Inclusive upper end of the ids offered in the command box.
constexpr int32_t lastListedComID = 309;
// Page and button items share this role, so the depth of an item decides its reader: itemPage for
// top-level items, itemButton for their children.
constexpr int pointerRole = Qt::UserRole;

// Entry i of the anchor box goes with anchorIds[i], so both arrays must be kept in the same order.
const char* const anchorTexts[8] = {"Top Left Vertical",    "Top Left Horizontal", "Top Right Vertical",
                                    "Top Right Horizontal", "Left Vertical",       "Right Vertical",
                                    "Top Horizontal",       "Bottom Horizontal"};

// A page item carries its page's address; a button item a guarded pointer
// to its button, which reads null once the button is destroyed.
ButtonPage* itemPage(const QTreeWidgetItem* item)
{
    // The address may be that of a deleted page. Callers compare it or pass it through livePage
    // before reading the page.
    return reinterpret_cast<ButtonPage*>(item->data(0, pointerRole).value<quintptr>());
}

QTZ_FloatingButton* itemButton(const QTreeWidgetItem* item)
{
    return item->data(0, pointerRole).value<QPointer<QTZ_FloatingButton>>().data();
}

// A 9 x 9 white chevron on a transparent ground, its point up or down.
QIcon chevronIcon(bool up)
{
    QPixmap pixmap(9, 9);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1.5));
    // Widget y grows downward, so a tip at 2.5 lies above ends at 6.5.
    if (up)
        painter.drawPolyline(QPolygonF({QPointF(0.5, 6.5), QPointF(4.5, 2.5), QPointF(8.5, 6.5)}));
    else
        painter.drawPolyline(QPolygonF({QPointF(0.5, 2.5), QPointF(4.5, 6.5), QPointF(8.5, 2.5)}));
    return QIcon(pixmap);
}

} // namespace

// The values stand in the class; before C++17 an array indexed at run time needs this definition
// for its storage.
constexpr int32_t QTZ_ButtonsWindow::anchorIds[8];

// An entry outside 0 to 7 gives id 14.
int32_t QTZ_ButtonsWindow::anchorIdOfEntry(int entry) { return entry >= 0 && entry < 8 ? anchorIds[entry] : 14; }

// Finds the entry by search and gives -1 for an id not in the table, which blanks the anchor box.
// The two functions do not undo each other there: -1 passed to anchorIdOfEntry gives 14, not the
// id that was looked up.
int QTZ_ButtonsWindow::anchorEntryOfId(int32_t id)
{
    for (int entry = 0; entry < 8; ++entry)
        if (anchorIds[entry] == id)
            return entry;
    return -1;
}

QTZ_ButtonsWindow::QTZ_ButtonsWindow(QMainWindow* mainWindow, Scene* owner)
    : QTZ_PresetWindow(mainWindow, String("Button Settings"), owner)
{
}

QSize QTZ_ButtonsWindow::sizeHint() const { return QSize(230, 360); }

// The widgets are built on the first open and kept; the built flag stays set through onClose, so
// later opens skip this step.
void QTZ_ButtonsWindow::onOpen()
{
    if (!built)
        buildContents();
    QTZ_Window::onOpen();
}

void QTZ_ButtonsWindow::onClose() { QTZ_Window::onClose(); }

// ---- looking objects up among the live pages -------------------------------------

QTZ_ApplicationWindow* QTZ_ButtonsWindow::shell() const { return qobject_cast<QTZ_ApplicationWindow*>(mainWindow); }

// Compares the address and does not read through it, so a pointer to a deleted page may be passed
// and gives null. The result is the list's own non-const pointer.
ButtonPage* QTZ_ButtonsWindow::livePage(const ButtonPage* page) const
{
    QTZ_ApplicationWindow* main = shell();
    if (!page || !main)
        return nullptr;
    const int32_t at = main->buttonPages.indexOf(const_cast<ButtonPage*>(page));
    return at < 0 ? nullptr : main->buttonPages[at];
}

// Searches all pages by address, so a button that has been removed, like a null one, gives null.
ButtonPage* QTZ_ButtonsWindow::pageHolding(const QTZ_FloatingButton* button) const
{
    QTZ_ApplicationWindow* main = shell();
    if (!button || !main)
        return nullptr;
    for (int32_t p = 0; p < main->buttonPages.count; ++p)
        if (main->buttonPages[p]->buttons.indexOf(const_cast<QTZ_FloatingButton*>(button)) >= 0)
            return main->buttonPages[p];
    return nullptr;
}

// Brings the selection back in line with the live lists. With a button selected, the page is taken
// afresh from whichever page holds it; if none does, both become null, even if the old page still
// exists. Without a button, the page is kept as long as it is listed.
void QTZ_ButtonsWindow::forgetGoneSelection()
{
    if (selectedButton) {
        ButtonPage* page = pageHolding(selectedButton);
        if (!page)
            selectedButton = nullptr;
        selectedPage = page;
        return;
    }
    selectedButton = nullptr;
    selectedPage = livePage(selectedPage);
}

// Settles the current page after pages were removed or replaced. If it is no longer listed,
// setButtonPage picks another.
void QTZ_ButtonsWindow::chooseCurrentPage()
{
    QTZ_ApplicationWindow* main = shell();
    if (!main)
        return;
    const int32_t at = main->buttonPages.indexOf(main->currentButtonPage);
    if (at < 0)
        main->currentButtonPage = nullptr;
    main->setButtonPage(at);
    // setButtonPage leaves the index alone when it keeps a persistent page. If such a page was at
    // 2 and page 0 was removed, the index would still say 2 while the page now sits at 1.
    main->currentButtonPageIndex = main->buttonPages.indexOf(main->currentButtonPage);
}

// ---- building ---------------------------------------------------------------------

void QTZ_ButtonsWindow::buildContents()
{
    QGridLayout* grid = createGridLayout(this);

    tree = new QTreeWidget(this);
    tree->setColumnCount(1);
    tree->setHeaderHidden(true);
    tree->setIndentation(14);
    // With the focus in the tree, key presses reach the tree first; the filter lets this window
    // act on Delete and Backspace there.
    tree->installEventFilter(this);

    commandBox = new QTZ_ComboBox(&commandIndex);
    QStringList names;
    for (int32_t comID = 0; comID <= lastListedComID; ++comID) {
        const QString name = QString::fromUtf8(commandName(comID));
        if (!name.isEmpty())
            names.append(name);
    }
    // Sorted by UTF-8 bytes, so capitals come before small letters. An entry's position is
    // therefore not its command id, and buttonListChanged goes back from the text to the id.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    commandBox->addItems(names);

    addButtonButton = new QTZ_ComIDButton(QStringLiteral("Add Button"), nullptr, -1);
    addPageButton = new QTZ_ComIDButton(QStringLiteral("Add Page"), nullptr, -1);
    addButtonButton->setFixedWidth(90);
    addPageButton->setFixedWidth(90);

    anchorBox = new QTZ_ComboBox(&anchorIndex);
    for (const char* text : anchorTexts)
        anchorBox->addItem(QString::fromUtf8(text));

    auto label = [](const char* text) {
        QLabel* made = new QLabel(QString::fromUtf8(text));
        made->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return made;
    };
    commandLabel = label("      Command ");
    upImageLabel = label("Up Image ");
    downImageLabel = label("Down Image ");
    anchorLabel = label("Anchor To ");
    offsetLabel = label("Offset XY ");
    persistentLabel = label("Persistent ");

    const QString imageFilter = QStringLiteral("Images (*.png *.jpg *jpeg *.bmp *.tga *.gif *.tif *tiff)");
    upImageField = new QTZ_FileField(nullptr, &upImagePath, imageFilter, QString());
    downImageField = new QTZ_FileField(nullptr, &downImagePath, imageFilter, QString());
    upImageField->setMaximumWidth(500);
    downImageField->setMaximumWidth(500);

    // Makes a whole-number field that writes into the given member, limited to the same maxOffset
    // that bounds a stored offset on loading. The page itself gets the value in
    // positionValueChanged.
    auto offsetField = [](int32_t* value) {
        QTZ_NumberField* field = new QTZ_NumberField();
        field->init();
        field->variable = value;
        field->valueType = QTZ_NumberField::IntValue;
        field->step = 1.0;
        field->hasMinimum = field->hasMaximum = 1;
        field->minimum = -ButtonPage::maxOffset;
        field->maximum = ButtonPage::maxOffset;
        field->setMaximumWidth(500);
        field->updateText();
        return field;
    };
    offsetXField = offsetField(&offsetX);
    offsetYField = offsetField(&offsetY);

    upButton = new QTZ_ComIDButton(QString(), nullptr, -1);
    downButton = new QTZ_ComIDButton(QString(), nullptr, -1);
    upButton->setIcon(chevronIcon(true));
    downButton->setIcon(chevronIcon(false));
    for (QTZ_ComIDButton* arrow : {upButton, downButton}) {
        arrow->setIconSize(QSize(9, 9));
        arrow->setFixedWidth(20);
    }

    persistentBox = new QTZ_CheckField(QString(), &persistent, nullptr);

    fieldsPanel = new QWidget(this);
    QGridLayout* fields = new QGridLayout(fieldsPanel);
    fields->setSpacing(2);
    fields->setRowMinimumHeight(0, 10);
    // Row 7 takes the spare height, so the rows in use stay together at the top.
    fields->setRowStretch(7, 1);
    fields->setColumnStretch(0, 0);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(2, 1);
    fields->addWidget(commandLabel, 1, 0);
    fields->addWidget(commandBox, 1, 1, 1, 2);
    fields->addWidget(upImageLabel, 2, 0);
    fields->addWidget(upImageField, 2, 1, 1, 2);
    fields->addWidget(downImageLabel, 3, 0);
    fields->addWidget(downImageField, 3, 1, 1, 2);
    fields->addWidget(anchorLabel, 4, 0);
    fields->addWidget(anchorBox, 4, 1, 1, 2);
    fields->addWidget(persistentLabel, 5, 0);
    fields->addWidget(persistentBox, 5, 1, 1, 2);
    fields->addWidget(offsetLabel, 6, 0);
    fields->addWidget(offsetXField, 6, 1);
    fields->addWidget(offsetYField, 6, 2);
    // Button and page show different rows; the fixed height keeps the tree from shifting when the
    // selection goes from one to the other.
    fieldsPanel->setFixedHeight(150);

    QWidget* buttonRow = new QWidget(this);
    QGridLayout* buttons = new QGridLayout(buttonRow);
    buttons->setContentsMargins(5, 5, 5, 5);
    buttons->setSpacing(5);
    buttons->addWidget(addButtonButton, 0, 0);
    buttons->addWidget(addPageButton, 0, 1);
    buttons->addWidget(upButton, 0, 2);
    buttons->addWidget(downButton, 0, 3);

    // Load, Save and the presets, centred
    const QTZ_PresetsBar presetsBar = makePresetsBar(this, &presetIndex);
    QWidget* bar = presetsBar.bar;
    loadButton = presetsBar.loadButton;
    saveButton = presetsBar.saveButton;
    presetsBox = presetsBar.presets;

    grid->addWidget(fieldsPanel, 0, 0, 1, 3);
    grid->addWidget(buttonRow, 1, 1);
    grid->addWidget(tree, 2, 0, 1, 3);
    grid->addWidget(bar, 3, 0, 1, 3);

    // Both are filled before the signals are connected, so no slot runs on a half-built window.
    // The refresh that fillTree leads to stops early because built is still false, hence the one
    // at the end.
    fillPresets();
    fillTree();

    // These connections match by signature text at run time: a misspelt or changed signature still
    // compiles and then does nothing but print a warning.
    connect(addButtonButton, SIGNAL(clicked(int)), this, SLOT(insertBButtonPressed()));
    connect(addPageButton, SIGNAL(clicked(int)), this, SLOT(insertPButtonPressed()));
    connect(tree, SIGNAL(itemSelectionChanged()), this, SLOT(treeSelectionChanged()));
    connect(offsetXField, SIGNAL(valueWasChanged()), this, SLOT(positionValueChanged()));
    connect(offsetYField, SIGNAL(valueWasChanged()), this, SLOT(positionValueChanged()));
    // activated is sent for the user's choice and not for setCurrentIndex, so refresh can set this
    // box and the command box without starting an edit.
    connect(anchorBox, SIGNAL(activated(int)), this, SLOT(anchorListChanged(int)));
    connect(commandBox, SIGNAL(activated(int)), this, SLOT(buttonListChanged(int)));
    connect(upButton, SIGNAL(clicked()), this, SLOT(moveUp()));
    connect(downButton, SIGNAL(clicked()), this, SLOT(moveDown()));
    connect(upImageField, SIGNAL(fileChosen()), this, SLOT(upFileChosen()));
    connect(downImageField, SIGNAL(fileChosen()), this, SLOT(downFileChosen()));
    connect(tree, SIGNAL(itemChanged(QTreeWidgetItem*, int)), this, SLOT(treeNameChanged(QTreeWidgetItem*, int)));
    connect(saveButton, SIGNAL(clicked()), this, SLOT(saveButtonPressed()));
    connect(loadButton, SIGNAL(clicked()), this, SLOT(loadButtonPressed()));
    connect(persistentBox, SIGNAL(boolStateChanged()), this, SLOT(persistentCheckChanged()));
    connect(presetsBox, SIGNAL(activated(int)), this, SLOT(onPresetChoice(int)));
    // Must come before refresh, which leaves the fields alone until built is set.
    built = true;
    refresh();
}

// Rebuilds all rows from the live pages while keeping the selection, the expanded pages and the
// scroll position. Callers set selectedButton and selectedPage first to choose the row that ends
// up selected.
void QTZ_ButtonsWindow::fillTree()
{
    // buildContents creates the tree and then calls back here, so there is nothing left to do
    // after it.
    if (!tree) {
        buildContents();
        return;
    }
    QTZ_ApplicationWindow* main = shell();
    forgetGoneSelection();
    const QTZ_FloatingButton* rememberedButton = selectedButton;
    const ButtonPage* rememberedPage = selectedPage;
    const int scrolled = tree->verticalScrollBar()->value();
    // Holds addresses from the old rows, some perhaps of deleted pages; they are compared with
    // live pages and not read.
    QSet<const ButtonPage*> expanded;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->isExpanded())
            expanded.insert(itemPage(tree->topLevelItem(i)));

    // the selection is read once, after the items stand
    const bool blocked = tree->blockSignals(true);
    tree->clear();
    QTreeWidgetItem* lastSelected = nullptr;
    const int32_t pageCount = main ? main->buttonPages.count : 0;
    for (int32_t p = 0; p < pageCount; ++p) {
        ButtonPage* page = main->buttonPages[p];
        QTreeWidgetItem* pageItem = new QTreeWidgetItem();
        pageItem->setText(0, QString::fromUtf8(page->name.text()));
        pageItem->setData(0, pointerRole, QVariant::fromValue(quintptr(page)));
        // Page names can be edited in place. Button rows lack this flag, since their text is the
        // command's name.
        pageItem->setFlags(pageItem->flags() | Qt::ItemIsEditable);
        // The item joins the tree before it is selected or expanded, because both act through the
        // tree that holds it.
        tree->addTopLevelItem(pageItem);
        for (int32_t b = 0; b < page->buttons.count; ++b) {
            QTZ_FloatingButton* button = page->buttons[b];
            QTreeWidgetItem* buttonItem = new QTreeWidgetItem();
            buttonItem->setText(0, QString::fromUtf8(commandName(button->comID)));
            buttonItem->setData(0, pointerRole, QVariant::fromValue(QPointer<QTZ_FloatingButton>(button)));
            pageItem->addChild(buttonItem);
            if (button == rememberedButton) {
                buttonItem->setSelected(true);
                lastSelected = buttonItem;
            }
        }
        if (expanded.contains(page))
            pageItem->setExpanded(true);
        // selectedPage is also set when a button is selected, so the page's own row is selected
        // only if there is no button.
        if (!rememberedButton && page == rememberedPage) {
            pageItem->setSelected(true);
            lastSelected = pageItem;
        }
    }
    // Moves the keyboard position to the row; NoUpdate keeps the selection as it was just set.
    if (lastSelected)
        tree->setCurrentItem(lastSelected, 0, QItemSelectionModel::NoUpdate);
    tree->blockSignals(blocked);

    tree->update();
    // Scrolling to a button also opens its page if that was collapsed, which reveals a button just
    // added. The former scroll value is put back afterwards and so decides the final position.
    if (lastSelected)
        tree->scrollToItem(lastSelected);
    tree->verticalScrollBar()->setValue(scrolled);
    // Stands in for the selection signals that were blocked during the rebuild.
    treeSelectionChanged();
}

// ---- the selection and the fields -------------------------------------------------

void QTZ_ButtonsWindow::treeSelectionChanged()
{
    // The selection is worked out anew from the rows. The first selected one in tree order counts,
    // and a page's row is looked at before its buttons.
    selectedButton = nullptr;
    selectedPage = nullptr;
    QTZ_ApplicationWindow* main = shell();
    if (!main || !tree)
        return;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* pageItem = tree->topLevelItem(i);
        ButtonPage* page = livePage(itemPage(pageItem));
        if (!page)
            continue;
        if (pageItem->isSelected()) {
            selectedPage = page;
            // A persistent page can be selected and edited here, but setButtonPage does not make
            // it current.
            main->setButtonPage(main->buttonPages.indexOf(page));
            break;
        }
        bool found = false;
        for (int c = 0; c < pageItem->childCount() && !found; ++c) {
            QTreeWidgetItem* child = pageItem->child(c);
            QTZ_FloatingButton* button = itemButton(child);
            // The row may be older than the page's list, so the button has to be in that list
            // still.
            if (child->isSelected() && page->buttons.indexOf(button) >= 0) {
                selectedButton = button;
                selectedPage = page;
                main->setButtonPage(main->buttonPages.indexOf(page));
                found = true;
            }
        }
        if (found)
            break;
    }
    main->layoutFloatingButtons();
    refresh();
}

// Shows the fields that suit the selection and fills them from it. Button and page exclude each
// other, with the button first; with neither, all the fields are hidden.
void QTZ_ButtonsWindow::refresh()
{
    QTZ_Window::refresh();
    if (!built)
        return;
    forgetGoneSelection();
    const bool button = selectedButton != nullptr;
    const bool page = !button && selectedPage;
    for (QWidget* w : std::initializer_list<QWidget*>{commandLabel, commandBox, upImageLabel, upImageField,
                                                      downImageLabel, downImageField})
        w->setVisible(button);
    for (QWidget* w :
         std::initializer_list<QWidget*>{persistentLabel, persistentBox, offsetLabel, offsetXField, offsetYField})
        w->setVisible(page);
    anchorLabel->setVisible(button || page);
    anchorBox->setVisible(button || page);

    if (button) {
        QTZ_FloatingButton* b = selectedButton;
        // The fields are tied to these two members, so the paths are copied in first and the
        // fields updated from them. A text button shows empty paths.
        upImagePath = b->isTextButton ? String("") : b->upFile;
        downImagePath = b->isTextButton ? String("") : b->downFile;
        upImageField->updateFromValue();
        downImageField->updateFromValue();
        anchorBox->setCurrentIndex(anchorEntryOfId(b->anchorType));
        const int entry = commandBox->findText(QString::fromUtf8(commandName(b->comID)), Qt::MatchExactly);
        if (entry >= 0)
            commandBox->setCurrentIndex(entry);
    } else if (page) {
        offsetX = selectedPage->offsetX;
        offsetY = selectedPage->offsetY;
        offsetXField->updateText();
        offsetYField->updateText();
        persistent = selectedPage->persistent;
        persistentBox->setChecked(persistent);
        // A page has no anchor of its own, so the box is blank; a choice made there goes to all
        // its buttons.
        anchorBox->setCurrentIndex(-1);
    }
}

// ---- adding -----------------------------------------------------------------------

void QTZ_ButtonsWindow::insertBButtonPressed()
{
    QTZ_ApplicationWindow* main = shell();
    if (!main)
        return;
    forgetGoneSelection();
    // The new button goes to the selected page, else to the current one, else to a page made for
    // it.
    ButtonPage* page = selectedPage ? selectedPage : livePage(main->currentButtonPage);
    if (!page) {
        page = new ButtonPage(String("Button Page"));
        main->buttonPages.append(page);
    }
    QWidget* view = main->glView ? static_cast<QWidget*>(main->glView) : static_cast<QWidget*>(main);
    QTZ_FloatingButton* button = new QTZ_FloatingButton(view);
    button->comID = ComID::NoFunction;
    button->makeTextButton();

    // The new button follows the selected one, or the last of the page, and takes over its anchor.
    // On an empty page there is none to follow, and it keeps the anchor it was made with.
    QTZ_FloatingButton* after = nullptr;
    if (selectedButton)
        after = selectedButton;
    else if (page->buttons.count > 0)
        after = page->buttons[page->buttons.count - 1];
    if (after)
        button->anchorType = after->anchorType;
    page->insertButtonAfter(button, after);
    connect(button, &QTZ_FloatingButton::buttonClicked, main, &QTZ_ApplicationWindow::floatingButtonClicked);
    connect(button, &QTZ_FloatingButton::buttonReleasedAfterDrag, main,
            &QTZ_ApplicationWindow::floatingButtonReleasedAfterDrag);

    if (!page->persistent)
        main->setButtonPage(main->buttonPages.indexOf(page));
    main->layoutFloatingButtons();
    // Set before fillTree, which selects the row that matches and so shows the new button's
    // fields.
    selectedButton = button;
    selectedPage = page;
    fillTree();
}

void QTZ_ButtonsWindow::insertPButtonPressed()
{
    QTZ_ApplicationWindow* main = shell();
    if (!main)
        return;
    forgetGoneSelection();
    ButtonPage* page = new ButtonPage(String("Button Page"));
    // Gives -1 when no page is selected, and the new page goes to the end. With page 1 selected it
    // is inserted at 2.
    const int32_t neighbour = main->buttonPages.indexOf(selectedPage);
    std::printf("adding button page neighbor ind %i\n", int(neighbour));
    if (neighbour >= 0)
        main->buttonPages.insertAt(neighbour + 1, page);
    else
        main->buttonPages.append(page);
    selectedPage = page;
    selectedButton = nullptr;
    fillTree();
}

// ---- removing and moving ----------------------------------------------------------

void QTZ_ButtonsWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        removeSelected();
        event->accept();
        return;
    }
    // Ignoring the event lets Qt offer other keys to the parent widget.
    event->ignore();
}

bool QTZ_ButtonsWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tree && event->type() == QEvent::KeyPress) {
        QKeyEvent* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) {
            // Returning true afterwards keeps the tree from handling the key as well; all other
            // events go on to the base class.
            keyPressEvent(key);
            return true;
        }
    }
    return QTZ_Window::eventFilter(watched, event);
}

// Deletes every selected page and button, not just the one in the fields. The loops walk the rows,
// which stay untouched until fillTree, so deleting objects does not upset the iteration.
void QTZ_ButtonsWindow::removeSelected()
{
    QTZ_ApplicationWindow* main = shell();
    if (!main || !tree)
        return;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* pageItem = tree->topLevelItem(i);
        ButtonPage* page = livePage(itemPage(pageItem));
        if (page && pageItem->isSelected()) {
            // The page's buttons go with it. Their rows are then passed over by the continue, as
            // there is nothing left to remove.
            for (int32_t b = 0; b < page->buttons.count; ++b)
                delete page->buttons[b];
            // Cleared before the page is freed, so that no dangling pointer is left for the layout
            // to use.
            if (main->currentButtonPage == page)
                main->currentButtonPage = nullptr;
            main->buttonPages.removeValue(page);
            delete page;
            continue;
        }
        for (int c = 0; c < pageItem->childCount(); ++c) {
            QTreeWidgetItem* child = pageItem->child(c);
            if (!child->isSelected())
                continue;
            QTZ_FloatingButton* button = itemButton(child);
            // A button already destroyed reads as null from its row, has no holder and is skipped.
            // A live one leaves its page's list before it is deleted.
            if (ButtonPage* holder = pageHolding(button)) {
                holder->buttons.removeValue(button);
                delete button;
            }
        }
    }
    selectedButton = nullptr;
    selectedPage = nullptr;
    // Comes before the layout, which works from the current page.
    chooseCurrentPage();
    main->layoutFloatingButtons();
    fillTree();
    if (scene && scene->applicationManager)
        scene->applicationManager->redrawViews();
}

void QTZ_ButtonsWindow::moveUp() { moveSelected(-1); }

void QTZ_ButtonsWindow::moveDown() { moveSelected(1); }

// Swaps the selected button with its neighbour inside its page, or the selected page with its
// neighbour in the page list. A button does not cross into another page.
void QTZ_ButtonsWindow::moveSelected(int direction)
{
    QTZ_ApplicationWindow* main = shell();
    if (!main)
        return;
    forgetGoneSelection();
    auto swapWithNeighbour = [direction](auto& list, int32_t at) {
        const int32_t to = at + direction;
        // At either end nothing moves: the first entry moved up would go to -1, the last moved
        // down to count.
        if (at < 0 || to < 0 || to >= list.count)
            return;
        auto held = list[at];
        list[at] = list[to];
        list[to] = held;
    };
    if (selectedButton) {
        ButtonPage* page = pageHolding(selectedButton);
        // The page cannot be null here, since forgetGoneSelection has just found the one that
        // holds the button.
        swapWithNeighbour(page->buttons, page->buttons.indexOf(selectedButton));
        fillTree();
    } else if (selectedPage) {
        swapWithNeighbour(main->buttonPages, main->buttonPages.indexOf(selectedPage));
        // The current page is still the same object but may have changed places: moved up from 1,
        // its index becomes 0.
        main->currentButtonPageIndex = main->buttonPages.indexOf(main->currentButtonPage);
        fillTree();
    }
    if (scene && scene->applicationManager)
        scene->applicationManager->redrawViews();
}

// ---- the fields' steps ------------------------------------------------------------

void QTZ_ButtonsWindow::buttonListChanged(int)
{
    forgetGoneSelection();
    if (!selectedButton)
        return;
    QTZ_FloatingButton* button = selectedButton;
    // The box is sorted by name, so the id is found from the text; -1 means no command has that
    // name, and the button is left as it is.
    const int32_t comID = comIDFromName(commandBox->currentText().toUtf8().constData());
    if (comID != -1) {
        button->comID = comID;
        // A text button is made again for the new command; one with images keeps them.
        if (button->isTextButton)
            button->makeTextButton();
        // Only the row's text changes, so the tree is not rebuilt. Setting it sends itemChanged,
        // and treeNameChanged then writes the page names back from their rows.
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* pageItem = tree->topLevelItem(i);
            for (int c = 0; c < pageItem->childCount(); ++c)
                if (itemButton(pageItem->child(c)) == button)
                    pageItem->child(c)->setText(0, QString::fromUtf8(commandName(comID)));
        }
        if (QTZ_ApplicationWindow* main = shell())
            main->layoutFloatingButtons();
    }
    if (scene && scene->applicationManager)
        scene->applicationManager->redrawViews();
}

void QTZ_ButtonsWindow::anchorValueChanged() {}

void QTZ_ButtonsWindow::anchorListChanged(int entry)
{
    QTZ_ApplicationWindow* main = shell();
    if (!main)
        return;
    forgetGoneSelection();
    const int32_t id = anchorIdOfEntry(entry);
    if (selectedButton) {
        selectedButton->anchorType = id;
    } else if (selectedPage) {
        // The choice is handed to each button now on the page and not kept on the page, so the
        // refresh below blanks the box again.
        for (int32_t b = 0; b < selectedPage->buttons.count; ++b)
            selectedPage->buttons[b]->anchorType = id;
    } else {
        main->layoutFloatingButtons();
        return;
    }
    if (scene && scene->applicationManager)
        scene->applicationManager->redrawViews();
    refresh();
    main->layoutFloatingButtons();
}

void QTZ_ButtonsWindow::positionValueChanged()
{
    forgetGoneSelection();
    if (!selectedPage)
        return;
    // Both offsets are copied whichever field changed; refresh had loaded the other from the page.
    selectedPage->offsetX = offsetX;
    selectedPage->offsetY = offsetY;
    if (QTZ_ApplicationWindow* main = shell())
        main->layoutFloatingButtons();
}

void QTZ_ButtonsWindow::persistentCheckChanged()
{
    forgetGoneSelection();
    // Applies to a page selected by itself, not to the page of a selected button, for which the
    // check box is hidden.
    if (selectedPage && !selectedButton)
        selectedPage->persistent = persistent;
}

void QTZ_ButtonsWindow::upFileChosen() { imageChosen(true); }

void QTZ_ButtonsWindow::downFileChosen() { imageChosen(false); }

void QTZ_ButtonsWindow::imageChosen(bool up)
{
    forgetGoneSelection();
    if (!selectedButton || !scene || !scene->applicationManager)
        return;
    // A reference to the member behind the field: the located path replaces the one chosen, and
    // the field then has to be updated to show it.
    String& path = up ? upImagePath : downImagePath;
    path = locateFile(path, scene->applicationManager->presetsFolderPath() + "Button Settings/");
    (up ? upImageField : downImageField)->updateFromValue();
    if (up)
        selectedButton->setUpImage(path, true);
    else
        selectedButton->setDownImage(path, true);
    if (QTZ_ApplicationWindow* main = shell())
        main->layoutFloatingButtons();
}

// Ignores which item changed and writes every page's name back from its row, which also makes it
// harmless when a button row's text set it off.
void QTZ_ButtonsWindow::treeNameChanged(QTreeWidgetItem*, int)
{
    if (!tree)
        return;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* pageItem = tree->topLevelItem(i);
        if (ButtonPage* page = livePage(itemPage(pageItem)))
            page->name = String(pageItem->text(0).toUtf8().constData());
    }
}

// ---- files ------------------------------------------------------------------------

void QTZ_ButtonsWindow::saveButtonPressed()
{
    QTZ_ApplicationWindow* main = shell();
    if (!main || !scene || !scene->applicationManager)
        return;
    SceneApplicationManager* application = scene->applicationManager;
    // An empty path stops the file from being written, but the group is filled from the pages
    // before that test, so the settings in memory follow the pages either way.
    const String path = askPreferenceFile(application, "Save Button Settings", true);
    PrefGroup* group = application->prefGroup(ComID::ButtonSettings);
    main->saveButtonPages(group);
    if (path.isEmpty())
        return;
    Array<PrefGroup*> groups;
    groups.append(group);
    application->writePreferenceFileReporting(groups, path);
}

void QTZ_ButtonsWindow::loadButtonPressed()
{
    if (!scene || !scene->applicationManager)
        return;
    // loadFile uses the scene and its manager without a test, so the check above has to come
    // first. An empty path loads nothing and just brings the window up to date.
    loadFile(askPreferenceFile(scene->applicationManager, "Load Button Settings", false));
}

void QTZ_ButtonsWindow::onPresetChoice(int choice)
{
    // Entries up to 0 stand for no preset and are passed over.
    if (choice <= 0 || !scene || !scene->applicationManager)
        return;
    loadFile(confirmedPreset(scene, presetsBox, presetPaths, choice));
    fillPresets();
}

void QTZ_ButtonsWindow::loadFile(const String& path)
{
    SceneApplicationManager* application = scene->applicationManager;
    if (!path.isEmpty()) {
        if (application->loadButtonSettings(path)) {
            // the pages are new: nothing of the old selection stays
            selectedButton = nullptr;
            selectedPage = nullptr;
            // Without this, fillTree would note the old rows' expanded pages by address, and a new
            // page placed at a reused address would open for no reason. Signals are blocked so
            // that clearing does not run the selection slot in between.
            if (tree) {
                const bool blocked = tree->blockSignals(true);
                tree->clear();
                tree->blockSignals(blocked);
            }
        } else {
            application->reportUnreadablePreferenceFile(path);
        }
    }
    // The current page is settled before the tree is rebuilt, so that the layout done along the
    // way has a listed page to work with.
    chooseCurrentPage();
    fillTree();
    // fillTree refreshes the fields through treeSelectionChanged, but that returns early without a
    // main window, so they are refreshed here too.
    refresh();
    application->redrawViews();
}
