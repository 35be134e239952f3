/*
 * Shows the mouse bindings as four tabs of combo boxes and writes the user's choices back into the
 * application's InputBindings. The boxes are made once, on the first open. After that
 * updateFromGroup carries bindings to boxes and onValueChanged carries boxes to bindings, both
 * going through cellEntry to match a box's position in combos with its binding. Loading a settings
 * file or a preset works on the application and not on the boxes, so both loads are followed by
 * updateFromGroup.
 */
#include "InterfaceQt/QTZ_MouseWindow.h"

#include <algorithm>

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QTabWidget>

#include "InterfaceQt/QTZ_SettingsFiles.h"
#include "InterfaceQt/QTZ_Widgets.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandNames.h"
#include "scene/options/InputBindings.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"

namespace {

// Inclusive end of the scan for general names in fillCommandList; a general command numbered above
// it would not be offered.
constexpr int lastNamedComID = 309;

// The rows of a tab by modifier: none, Alt, Ctrl, Shift, Ctrl Shift,
// Alt Shift, Ctrl Alt, double click; cellEntry puts them at the offsets
// 0, 1, 3, 2, 6, 4, 5, 7 into each block.
const char* const buttonPrefix[8] = {"", "Alt ", "Ctrl ", "Shift ", "Ctrl Shift ", "Alt Shift ", "Ctrl Alt ", ""};
// One row fewer than the button tabs, as a wheel has no double click; the order is that of the
// wheel cells in cellEntry.
const char* const wheelLabel[7] = {"  -  ", "Alt", "Ctrl", "Shift", "Ctrl Shift", "Alt Shift", "Ctrl Alt"};

// The first cell of each tab in combos, and one past the last tab.
constexpr int tabFirstCell[5] = {0, 8, 16, 24, 38};

} // namespace

// Cell 2, the Ctrl row of Left, maps to entry 3, and cell 24, the first wheel-up row, to entry 28,
// since entries 24 to 27 have no cell. The order must stay that in which buildContents lays out
// combos.
const int32_t QTZ_MouseWindow::cellEntry[QTZ_MouseWindow::cellCount] = {
    0,  1,  3,  2,  6,  4,  5,  7,  // Left
    8,  9,  11, 10, 14, 12, 13, 15, // Middle
    16, 17, 19, 18, 22, 20, 21, 23, // Right
    28, 29, 31, 30, 34, 32, 33,     // wheel up
    35, 36, 38, 37, 41, 39, 40,     // wheel down
};

QTZ_MouseWindow::QTZ_MouseWindow(QMainWindow* mainWindow, Scene* owner)
    : QTZ_PresetWindow(mainWindow, String("Mouse Settings"), owner)
{
}

QSize QTZ_MouseWindow::sizeHint() const { return QSize(270, 240); }

// The boxes must exist before they can be filled; every open reads the bindings again, so changes
// made while the window was closed show up.
void QTZ_MouseWindow::onOpen()
{
    if (!built)
        buildContents();
    updateFromGroup();
    QTZ_Window::onOpen();
}

void QTZ_MouseWindow::onClose() { QTZ_Window::onClose(); }

// Builds the one list that all cells share: a blank first entry, the mouse-only names, then the
// sorted general names. The headings and blanks are ordinary entries, so a command's position has
// to be looked up by name and cannot be computed from its number.
void QTZ_MouseWindow::fillCommandList()
{
    QStringList general;
    for (int comID = 0; comID <= lastNamedComID; ++comID) {
        const QString name = QString::fromUtf8(commandName(comID));
        if (!name.isEmpty())
            general.append(name);
    }
    // Case-sensitive order puts capitals first, so "Zoom" would come before "add".
    std::sort(general.begin(), general.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    commandNames.clear();
    commandNames << QString() << QStringLiteral("   - mouse-only functions - ");
    // Runs downwards with both ends included, so the highest numbers are listed first; numbers
    // without a name are skipped.
    for (int comID = 9016; comID >= ComID::NoMouseBinding; --comID) {
        const QString name = QString::fromUtf8(commandName(comID));
        if (!name.isEmpty())
            commandNames.append(name);
    }
    commandNames << QString() << QStringLiteral("   - general functions - ");
    commandNames += general;
}

void QTZ_MouseWindow::buildContents()
{
    fillCommandList();
    QGridLayout* grid = createGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    tabs = new QTabWidget(this);
    // Has to be set before updateFromGroup runs below, which reads through this pointer.
    bindings = scene->applicationManager->inputBindings;

    const char* const tabTitles[4] = {"Left", "Middle", "Right", "Scroll"};
    for (const char* title : tabTitles) {
        QWidget* page = new QWidget();
        grids.append(new QGridLayout(page));
        tabs->addTab(page, QString::fromLatin1(title));
    }
    for (int cell = 0; cell < cellCount; ++cell) {
        // Eight cells for each button tab and the rest on Scroll: cell 23 gives 23 / 8 = 2, and
        // cells 24 to 37 give 3.
        const int tab = cell < 24 ? cell / 8 : 3;
        QComboBox* box = new QComboBox(tabs->widget(tab));
        box->addItems(commandNames);
        box->setFrame(true);
        box->setFixedHeight(21);
        box->setMinimumWidth(40);
        combos.append(box);
    }
    updateFromGroup();

    const char* const buttonNames[3] = {"LMB", "MMB", "RMB"};
    for (int tab = 0; tab < 3; ++tab) {
        QGridLayout* page = grids[tab];
        page->setSpacing(2);
        for (int row = 1; row <= 8; ++row) {
            const QString label = row == 8 ? QStringLiteral("Double Click")
                                           : QString::fromLatin1(buttonPrefix[row - 1]) + buttonNames[tab];
            page->addWidget(new QLabel(label), row, 0, Qt::AlignRight);
            // Row 3 of Middle takes combos[1 * 8 + 3 - 1], cell 10, the Ctrl row, which is bound
            // to entry 11.
            page->addWidget(combos[tab * 8 + row - 1], row, 1);
        }
    }
    QGridLayout* wheel = grids[3];
    wheel->setSpacing(2);
    wheel->addWidget(new QLabel(QString()), 0, 0);
    wheel->addWidget(new QLabel(QStringLiteral("  Wheel Up")), 0, 1);
    wheel->addWidget(new QLabel(QStringLiteral("  Wheel Down")), 0, 2);
    for (int row = 1; row <= 7; ++row) {
        wheel->addWidget(new QLabel(QString::fromLatin1(wheelLabel[row - 1])), row, 0, Qt::AlignRight);
        wheel->addWidget(combos[24 + row - 1], row, 1);
        // Wheel-down cells follow the seven wheel-up ones: row 2 takes combos[32], bound to entry
        // 36.
        wheel->addWidget(combos[31 + row - 1], row, 2);
    }

    const QTZ_PresetsBar presetsBar = makePresetsBar(this, &presetIndex);
    QWidget* bar = presetsBar.bar;
    QTZ_ComIDButton* loadButton = presetsBar.loadButton;
    QTZ_ComIDButton* saveButton = presetsBar.saveButton;
    presetsBox = presetsBar.presets;

    grid->addWidget(tabs, 1, 0);
    grid->addWidget(bar, 2, 0);

    // Qt sends activated only for a choice by the user, so setCurrentIndex in updateFromGroup does
    // not write the bindings back.
    for (int cell = 0; cell < combos.count; ++cell)
        connect(combos[cell], SIGNAL(activated(int)), this, SLOT(onValueChanged()));
    connect(loadButton, SIGNAL(clicked()), this, SLOT(onLoadButton()));
    connect(saveButton, SIGNAL(clicked()), this, SLOT(onSaveButton()));
    connect(presetsBox, SIGNAL(activated(int)), this, SLOT(onPresetChoice(int)));

    for (int tab = 0; tab < grids.count; ++tab) {
        grids[tab]->setColumnStretch(1, 100);
        // Row 9 is empty and takes the spare height, which keeps the rows above it together.
        grids[tab]->setRowStretch(9, 100);
        grids[tab]->setRowMinimumHeight(9, 0);
    }
    wheel->setColumnStretch(2, 100);
    wheel->setRowMinimumHeight(0, 16);

    fillPresets();
    built = true;
}

void QTZ_MouseWindow::updateFromGroup()
{
    for (int cell = 0; cell < combos.count; ++cell) {
        const int32_t comID = bindings->mouseCommand[cellEntry[cell]];
        // A name that is not in the list gives index -1 and leaves the box without a selection; an
        // empty name finds the blank first entry.
        combos[cell]->setCurrentIndex(commandNames.indexOf(QString::fromUtf8(commandName(comID))));
    }
}

// ---- slots ------------------------------------------------------------------------

void QTZ_MouseWindow::onAction(QAction*) {}

// The slot does not use which box changed; it writes back all cells of the tab in front, the one
// the user has just worked on.
void QTZ_MouseWindow::onValueChanged()
{
    const int tab = tabs->currentIndex();
    if (tab < 0 || tab > 3)
        return;
    // The end is exclusive: Scroll runs from cell 24 to 37 and so covers both wheel directions.
    for (int cell = tabFirstCell[tab]; cell < tabFirstCell[tab + 1]; ++cell)
        bindings->mouseCommand[cellEntry[cell]] = comIDFromName(combos[cell]->currentText().toUtf8().constData());
}

void QTZ_MouseWindow::onLoadButton()
{
    SceneApplicationManager* application = scene->applicationManager;
    loadPreferenceFile(application, askPreferenceFile(application, "Load Mouse Settings", false),
                       &SceneApplicationManager::loadMouseSettings);
    updateFromGroup();
}

void QTZ_MouseWindow::onSaveButton()
{
    SceneApplicationManager* application = scene->applicationManager;
    const String path = askPreferenceFile(application, "Save Mouse Settings", true);
    // An empty path writes nothing; the preset list is filled again either way.
    if (!path.isEmpty()) {
        Array<PrefGroup*> group;
        group.append(application->prefGroup(ComID::MouseSettings));
        application->writePreferenceFileReporting(group, path);
    }
    fillPresets();
}

void QTZ_MouseWindow::onPresetChoice(int choice)
{
    // Index 0 and a negative index load nothing.
    if (choice <= 0)
        return;
    loadPreferenceFile(scene->applicationManager, confirmedPreset(scene, presetsBox, presetPaths, choice),
                       &SceneApplicationManager::loadMouseSettings);
    updateFromGroup();
    fillPresets();
}
