/*
 * Lists the named commands with their shortcuts and rebinds the selected one to the next key
 * pressed. The bindings of the application manager are the source: rows hold copies of key and
 * modifiers, which fillList sets when it makes the rows and updateKeys reads again into existing
 * ones. A key press goes from the list through its keyPressed signal to onKeyPress, which changes
 * the binding and then refreshes the rows. Loading a file or a preset rebuilds the list instead,
 * since the set of assigned commands may differ.
 */
#include "InterfaceQt/QTZ_ShortcutWindow.h"

#include <cstdio>

#include <QDir>
#include <QGridLayout>
#include <QKeyEvent>
#include <QKeySequence>

#include "InterfaceQt/QTZ_ApplicationWindow.h"
#include "InterfaceQt/QTZ_SettingsFiles.h"
#include "InterfaceQt/QTZ_Widgets.h"
#include "scene/commands/CommandNames.h"
#include "scene/options/InputBindings.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"

namespace {

// Inclusive: fillList tries the IDs 0 to 309, so a named command above it gets no row.
constexpr int lastNamedComID = 309;

// The first shortcut of comID; null when it has none.
const KeyShortcut* firstShortcutOf(const InputBindings* bindings, int32_t comID)
{
    // Array order decides: if a command has two shortcuts, the rows show the one stored first. The
    // result points into the array, so use it before the bindings change.
    for (int32_t i = 0; i < bindings->shortcuts.count; ++i)
        if (bindings->shortcuts[i].comID == comID)
            return &bindings->shortcuts[i];
    return nullptr;
}

// Escape, Tab, the keypad's Enter and the modifier keys alone bind nothing.
bool refusedKey(int key)
{
    // Qt::Key_Return is not among these, so the main Enter key can be bound.
    switch (key) {
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Enter:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt: return true;
    default: return false;
    }
}

} // namespace

// ---- the list and its items -------------------------------------------------------

void QTZ_ShortcutList::keyPressEvent(QKeyEvent* event) { emit keyPressed(event); }

// With false, Qt leaves the focus on the list and passes Tab on to keyPressEvent as an ordinary
// key, which refusedKey then turns down.
bool QTZ_ShortcutList::focusNextPrevChild(bool) { return false; }

// Giving list to the base constructor inserts the item there, and the list then owns it.
QTZ_ShortcutItem::QTZ_ShortcutItem(const QString& commandName, int id, QListWidget* list)
    : QListWidgetItem(commandName, list), comID(id), name(commandName), label(commandName)
{
}

QTZ_ShortcutItem::~QTZ_ShortcutItem() = default;

void QTZ_ShortcutItem::updateText()
{
    // Key -1 means no shortcut, so the bare label replaces any earlier text with a key in it.
    if (key == -1) {
        setText(label);
        return;
    }
    // Qt packs a key and its modifiers into one integer. Key S with Control becomes "<Ctrl+S>"
    // after the label and four spaces.
    const QKeySequence sequence(int(key) | int(toolkitModifiers(modifiers)));
    setText(label + QStringLiteral("    <") + sequence.toString(QKeySequence::PortableText) + QLatin1Char('>'));
}

bool QTZ_ShortcutItem::operator<(const QListWidgetItem& other) const
{
    // Compares the names, not the shown texts, so a shortcut in the text does not affect the
    // order.
    const QTZ_ShortcutItem* item = dynamic_cast<const QTZ_ShortcutItem*>(&other);
    return item ? QString::compare(name, item->name, Qt::CaseSensitive) < 0 : QListWidgetItem::operator<(other);
}

// ---- the window -------------------------------------------------------------------

QTZ_ShortcutWindow::QTZ_ShortcutWindow(QMainWindow* mainWindow, Scene* owner)
    : QTZ_PresetWindow(mainWindow, String("Keyboard Settings"), owner)
{
}

QSize QTZ_ShortcutWindow::sizeHint() const { return QSize(230, 360); }

void QTZ_ShortcutWindow::onOpen()
{
    // The widgets are made on the first opening only. This must come before updateKeys, which
    // needs the list and the bindings; updateKeys also catches shortcuts changed while the window
    // was closed.
    if (!built)
        build();
    updateKeys();
    refresh();
    QTZ_Window::onOpen();
}

void QTZ_ShortcutWindow::onClose() { QTZ_Window::onClose(); }

void QTZ_ShortcutWindow::refresh() { QTZ_Window::refresh(); }

void QTZ_ShortcutWindow::build()
{
    QTZ_RowsLayout* rows = createRowsLayout(this, false);
    rows->setContentsMargins(2, 2, 2, 2);
    rows->mode = QTZ_RowsLayout::Holder;

    // Fetched once and kept for later openings, so this object must outlive the window's use of
    // it.
    bindings = scene->applicationManager->inputBindings;
    onlyAssigned = false;
    setEnabled(true);

    // Load, Save and the presets, centred
    const QTZ_PresetsBar presetsBar = makePresetsBar(this, &presetIndex);
    QWidget* bar = presetsBar.bar;
    QTZ_ComIDButton* loadButton = presetsBar.loadButton;
    QTZ_ComIDButton* saveButton = presetsBar.saveButton;
    presetsBox = presetsBar.presets;
    connect(loadButton, SIGNAL(clicked()), this, SLOT(onLoadButton()));
    connect(saveButton, SIGNAL(clicked()), this, SLOT(onSaveButton()));
    // Qt emits activated for the user's choices only, so confirmedPreset can set the list back to
    // entry 0 without calling the slot again.
    const bool connected = connect(presetsBox, SIGNAL(activated(int)), this, SLOT(onPresetChoice(int)));
    std::printf("connect worked %i", connected ? 1 : 0);

    commandList = new QTZ_ShortcutList(this);
    commandList->setAlternatingRowColors(true);
    onlyAssignedBox = new QTZ_CheckField(QStringLiteral("Only Show Assigned"), &onlyAssigned, this);
    onlyAssignedBox->setChecked(onlyAssigned);
    connect(onlyAssignedBox, SIGNAL(boolStateChanged()), this, SLOT(onValueChanged()));

    QWidget* content = new QWidget(this);
    QGridLayout* grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(commandList, 1, 0);
    grid->addWidget(onlyAssignedBox, 2, 0, Qt::AlignCenter);
    grid->addWidget(bar, 3, 0);
    rows->addToRow(content, 0);

    fillList();
    fillPresets();
    connect(commandList, SIGNAL(keyPressed(QKeyEvent*)), this, SLOT(onKeyPress(QKeyEvent*)));
    built = true;
}

void QTZ_ShortcutWindow::fillList()
{
    // Deletes the old items, so pointers to them and the current row are lost.
    commandList->clear();
    for (int comID = 0; comID <= lastNamedComID; ++comID) {
        const QString name = QString::fromUtf8(commandName(comID));
        if (name.isEmpty())
            continue;
        const KeyShortcut* shortcut = firstShortcutOf(bindings, comID);
        if (onlyAssigned && !shortcut)
            continue;
        QTZ_ShortcutItem* item = new QTZ_ShortcutItem(name, comID, commandList);
        if (shortcut) {
            item->key = shortcut->key;
            item->modifiers = shortcut->modifiers;
            item->updateText();
        }
    }
    commandList->sortItems(Qt::AscendingOrder);
}

void QTZ_ShortcutWindow::updateKeys()
{
    for (int i = 0; i < commandList->count(); ++i) {
        // The cast holds because fillList puts no other kind of item in the list.
        QTZ_ShortcutItem* item = static_cast<QTZ_ShortcutItem*>(commandList->item(i));
        const KeyShortcut* shortcut = firstShortcutOf(bindings, item->comID);
        item->key = shortcut ? shortcut->key : -1;
        item->modifiers = shortcut ? shortcut->modifiers : 0;
        item->updateText();
    }
}

void QTZ_ShortcutWindow::updateAllTexts()
{
    for (int i = 0; i < commandList->count(); ++i)
        static_cast<QTZ_ShortcutItem*>(commandList->item(i))->updateText();
}

// ---- slots ------------------------------------------------------------------------

void QTZ_ShortcutWindow::onAction(QAction*) {}

void QTZ_ShortcutWindow::onValueChanged()
{
    fillList();
    updateAllTexts();
}

void QTZ_ShortcutWindow::onKeyPress(QKeyEvent* event)
{
    const int modifiers = modifierCodeFromFlags(int(event->modifiers()));
    int key = event->key();
    // Holding Control for Ctrl+S sends a key press of its own first; it must not bind the command
    // before S arrives.
    if (refusedKey(key))
        return;
    // Delete clears the shortcut through the same -1 that updateKeys gives unbound rows, so it
    // cannot be bound itself.
    if (key == Qt::Key_Delete)
        key = -1;
    QTZ_ShortcutItem* item = static_cast<QTZ_ShortcutItem*>(commandList->currentItem());
    if (!item)
        return;
    scene->applicationManager->assignShortcut(item->comID, key, modifiers);
    // Reads all rows again, so a change to another command's shortcut shows as well. Rows are not
    // added or removed here, even with the assigned-only filter on.
    updateKeys();
}

void QTZ_ShortcutWindow::onLoadButton()
{
    SceneApplicationManager* application = scene->applicationManager;
    // A cancelled dialog gives an empty path: nothing is loaded, and the lists are just filled
    // again.
    loadPreferenceFile(application, askPreferenceFile(application, "Load Keyboard Settings", false),
                       &SceneApplicationManager::loadKeyboardSettings);
    fillList();
    updateAllTexts();
    fillPresets();
}

void QTZ_ShortcutWindow::onSaveButton()
{
    SceneApplicationManager* application = scene->applicationManager;
    const String path = askPreferenceFile(application, "Save Keyboard Settings", true);
    if (path.isEmpty())
        application->writeKeyboardShortcuts();
    else
        application->saveKeyboardSettings(path);
    fillPresets();
}

void QTZ_ShortcutWindow::onPresetChoice(int choice)
{
    // Entry 0 is the heading and has no file; confirmedPreset relies on this test, as it reads
    // index choice - 1.
    if (choice <= 0)
        return;
    loadPreferenceFile(scene->applicationManager, confirmedPreset(scene, presetsBox, presetPaths, choice),
                       &SceneApplicationManager::loadKeyboardSettings);
    fillList();
    updateAllTexts();
    fillPresets();
}
