// The main window's floating button pages: the current page, placement,
// the Button Settings group they are stored in, and the button slots.

#include <algorithm>
#include <cmath>

#include "InterfaceQt/QTZ_ApplicationWindow.h"
#include "InterfaceQt/QTZ_FloatingButton.h"
#include "InterfaceQt/QTZ_GLWidget.h"
#include "InterfaceQt/QTZ_ZarnApplicationWindow.h"
#include "core/PrefItem.h"
#include "mesh/Geometry.h"
#include "scene/commands/ComID.h"
#include "scene/options/OptionVariables.h"
#include "scene/options/PrefGroup.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "shapes/TransformSet.h"

namespace {

// Joins word and number with a space, so numbered("Button", 3) gives "Button 3". loadButtonPages
// looks at the first token alone, which makes the order of the items, not their numbers, tie a
// button to its page.
String numbered(const char* word, int32_t n) { return String(word) + " " + String(std::to_string(n).c_str()); }

// A stored page offset: truncated, held to the page's range; NaN is 0.
int32_t pageOffset(float stored)
{
    // The clamp comes before the cast because converting a float outside the int range is
    // undefined. The self-comparison is false for NaN alone, which no clamp would catch.
    const float limit = float(ButtonPage::maxOffset);
    return stored == stored ? int32_t(std::clamp(stored, -limit, limit)) : 0;
}

} // namespace

String QTZ_ApplicationWindow::buttonImageFolder()
{
    // The data folder comes from zarnWindow if there is one, else from the scene's window. The
    // parts are joined without adding a separator after it, so userDataFolder has to end in one.
    const String dataFolder = zarnWindow               ? zarnWindow->userDataFolder()
                              : scene && scene->window ? scene->window->userDataFolder()
                                                       : String("");
    return dataFolder + "Preferences/" + "Presets/" + "Button Settings/";
}

// The main window owns pages and buttons alike, so each page's buttons are deleted before the page
// that lists them. The current page is reset as well, or it would point at freed memory until the
// next setButtonPage.
void QTZ_ApplicationWindow::deleteButtonPages()
{
    for (int32_t p = 0; p < buttonPages.count; ++p) {
        for (int32_t b = 0; b < buttonPages[p]->buttons.count; ++b)
            delete buttonPages[p]->buttons[b];
        delete buttonPages[p];
    }
    buttonPages.clear();
    currentButtonPage = nullptr;
    currentButtonPageIndex = -1;
}

// Measures the widget that the buttons are children of: the GL view if it exists, else this
// window, the same choice loadButtonPages makes for the parent. Without a stored "Show Buttons"
// item the buttons count as shown.
void QTZ_ApplicationWindow::layoutFloatingButtons()
{
    QWidget* view = glView ? static_cast<QWidget*>(glView) : static_cast<QWidget*>(this);
    bool showButtons = true;
    if (scene && scene->applicationManager)
        if (PrefItem* item = scene->applicationManager->prefGroup(ComID::Display)->findItem("Show Buttons"))
            showButtons = item->boolValue();
    layoutButtonPages(buttonPages, currentButtonPage, view->width(), view->height(), showButtons);
}

// Makes the page at index current if it exists and is not persistent. Any other index, -1
// included, keeps the present page as long as it is still listed, and otherwise picks a
// replacement. With a persistent page 0 and page 1 current, setButtonPage(0) leaves page 1
// current.
void QTZ_ApplicationWindow::setButtonPage(int index)
{
    if (buttonPages.count == 0) {
        currentButtonPage = nullptr;
        currentButtonPageIndex = -1;
        return;
    }
    if (index >= 0 && index < buttonPages.count && !buttonPages[index]->persistent) {
        currentButtonPage = buttonPages[index];
        currentButtonPageIndex = index;
    } else if (buttonPages.indexOf(currentButtonPage) < 0) {
        // Page 0 is taken first as the answer for a list where every page is persistent; the loop
        // replaces it with the first page that is not.
        currentButtonPageIndex = 0;
        currentButtonPage = buttonPages[0];
        for (int32_t i = 0; i < buttonPages.count; ++i)
            if (!buttonPages[i]->persistent) {
                currentButtonPage = buttonPages[i];
                currentButtonPageIndex = i;
                break;
            }
    }
    layoutFloatingButtons();
}

// Moves to the next non-persistent page in the given direction, wrapping at both ends. A direction
// of 0 counts as forward.
void QTZ_ApplicationWindow::stepButtonPage(int direction)
{
    const int32_t n = buttonPages.count;
    if (n == 0)
        return;
    // A lone page becomes current even when it is persistent.
    if (n == 1) {
        currentButtonPage = buttonPages[0];
        currentButtonPageIndex = 0;
        layoutFloatingButtons();
        return;
    }
    const int32_t step = direction >= 0 ? 1 : -1;
    const int32_t at = buttonPages.indexOf(currentButtonPage);
    // The remainder is taken twice because % keeps the sign in C++: from page 0 of 4 going back,
    // -1 % 4 is -1, plus 4 is 3, and 3 % 4 is 3. A current page that is not listed starts the
    // search at page 0.
    int32_t index = at < 0 ? 0 : ((at + step) % n + n) % n;
    // At most n pages are looked at, beginning with the neighbour and ending with the current page
    // itself, so the loop stops even if all are persistent.
    for (int32_t visited = 0; visited < n; ++visited, index = ((index + step) % n + n) % n)
        if (!buttonPages[index]->persistent) {
            setButtonPage(index);
            return;
        }
    // Reached when every page is persistent: a listed current page stays, an unlisted one gives
    // way to page 0.
    if (at < 0) {
        currentButtonPage = buttonPages[0];
        currentButtonPageIndex = 0;
    }
    layoutFloatingButtons();
}

// ---- storage ------------------------------------------------------------------------------

void QTZ_ApplicationWindow::saveButtonPages(PrefGroup* group)
{
    if (!group)
        return;
    // The group is rewritten from nothing, so items of removed pages and buttons do not survive.
    // What follows is a flat list that loadButtonPages reads in order: each page's items, then its
    // buttons, each button's own items after its "Button" item.
    group->deleteItems();
    const String folder = buttonImageFolder();
    // Runs on across pages: with two buttons on page 0, the first button of page 1 is "Button 2".
    int32_t b = 0;
    for (int32_t p = 0; p < buttonPages.count; ++p) {
        const ButtonPage& page = *buttonPages[p];
        group->addItem(new PrefItem(page.name, numbered("ButtonPage", p), PrefType::Text));
        group->addItem(new PrefItem(page.persistent, numbered("Persistent", p)));
        group->addItem(
            new PrefItem(Point3D(float(page.offsetX), float(page.offsetY), 0.0f), numbered("PageOffset", p)));
        for (int32_t i = 0; i < page.buttons.count; ++i, ++b) {
            const QTZ_FloatingButton& button = *page.buttons[i];
            group->addItem(new PrefItem(int32_t(button.comID), numbered("Button", b)));
            // Paths are stored relative to the image folder, which is one of the two places the
            // loader searches. A text button stores none, and so comes back as a text button,
            // having no up image.
            if (!button.isTextButton && !button.upFile.isEmpty())
                group->addItem(
                    new PrefItem(button.upFile.relativeTo(folder.text()), numbered("UpFile", b), PrefType::Text));
            if (!button.isTextButton && !button.downFile.isEmpty())
                group->addItem(
                    new PrefItem(button.downFile.relativeTo(folder.text()), numbered("DownFile", b), PrefType::Text));
            if (button.positionX != 0.0f || button.positionY != 0.0f)
                group->addItem(
                    new PrefItem(Point3D(button.positionX, button.positionY, 0.0f), numbered("Position", b)));
            // The anchor point is stored for anchor type 13 and dropped for the others.
            if (button.anchorType == 13)
                group->addItem(
                    new PrefItem(Point3D(button.anchorPointX, button.anchorPointY, 0.0f), numbered("Anchor", b)));
            if (button.doubleResolution)
                group->addItem(new PrefItem(true, numbered("RetinaImages", b)));
            group->addItem(new PrefItem(int32_t(button.anchorType), numbered("AnchorType", b)));
        }
    }
}

// Reads the flat list saveButtonPages writes, with page and button as the targets of the items
// that follow. A null group leaves the existing pages in place, but the steps after the loop still
// run on them.
void QTZ_ApplicationWindow::loadButtonPages(PrefGroup* group, const String& folder)
{
    if (group) {
        deleteButtonPages();
        const String imageFolder = buttonImageFolder();
        ButtonPage* page = nullptr;
        QTZ_FloatingButton* button = nullptr;
        QWidget* parent = glView ? static_cast<QWidget*>(glView) : static_cast<QWidget*>(this);
        for (int32_t i = 0; i < group->items.count; ++i) {
            const PrefItem& item = *group->items[i];
            const String word = item.name.firstToken();
            const String* text = item.text();
            const Point3D* point = item.point();
            if (word == String("ButtonPage")) {
                page = new ButtonPage(text ? *text : String(""));
                buttonPages.append(page);
                // Clears the target so that stray button items ahead of this page's first button
                // cannot change the last button of the page before.
                button = nullptr;
            } else if (word == String("Persistent")) {
                if (page)
                    page->persistent = item.boolValue();
            } else if (word == String("PageOffset")) {
                if (page && point) {
                    page->offsetX = pageOffset(point->x);
                    page->offsetY = pageOffset(point->y);
                }
            } else if (word == String("Button")) {
                if (!page)
                    continue;
                button = new QTZ_FloatingButton(parent);
                button->comID = loadedButtonComID(item.intValue());
                // A child hidden explicitly stays hidden when its parent is shown, so no button
                // appears before the layout has dealt with it.
                button->hide();
                page->buttons.append(button);
                connect(button, &QTZ_FloatingButton::buttonClicked, this,
                        &QTZ_ApplicationWindow::floatingButtonClicked);
                connect(button, &QTZ_FloatingButton::buttonReleasedAfterDrag, this,
                        &QTZ_ApplicationWindow::floatingButtonReleasedAfterDrag);
            } else if (!button) {
                // Button items that come before any "Button" of their page have no target and are
                // skipped.
                continue;
            } else if (word == String("RetinaImages")) {
                button->doubleResolution = item.boolValue();
                // In saved order the images are already set when this flag arrives, so the size
                // has to be worked out again.
                button->resizeToImages();
            } else if (word == String("UpFile") || word == String("DownFile")) {
                const String stored = text ? *text : String("");
                // The caller's folder is searched first, then the button image folder, so images
                // lying beside the loaded file win over those of the same name there.
                String path = locateFile(stored, folder);
                if (path.isEmpty())
                    path = locateFile(stored, imageFolder);
                if (word == String("UpFile"))
                    button->setUpImage(path, true);
                else
                    button->setDownImage(path, true);
            } else if (word == String("AnchorType")) {
                button->anchorType = item.intValue();
            } else if (word == String("Position")) {
                if (point) {
                    button->positionX = point->x;
                    button->positionY = point->y;
                }
            } else if (word == String("Anchor")) {
                if (point) {
                    button->anchorPointX = point->x;
                    button->anchorPointY = point->y;
                }
            }
        }
    }
    // Done after all items are read, since only then is it certain that no up image is coming for
    // a button.
    for (int32_t p = 0; p < buttonPages.count; ++p)
        for (int32_t b = 0; b < buttonPages[p]->buttons.count; ++b)
            if (!buttonPages[p]->buttons[b]->upImage)
                buttonPages[p]->buttons[b]->makeTextButton();
    // Needs the final command ids, so it follows the loop. After a load the current page is null,
    // and the step below therefore starts at page 0 and takes the first non-persistent page.
    bindButtonStates();
    stepButtonPage(1);
}

// Ties each button to the live variable its command id stands for, together with the value to
// compare it with. The bindings are raw pointers into this window and the scene's managers, which
// must outlive the buttons. A button whose id is in neither table keeps the bindings it had.
void QTZ_ApplicationWindow::bindButtonStates()
{
    if (!scene)
        return;
    struct IntState {
        int comID;
        int32_t* variable;
        int value;
    };
    const std::pair<int, bool*> flags[] = {
        {21, &walkthroughMode},
        {22, &manipulatorEditMode},
        {36, optionBool(scene->applicationManager, 194, "Lock Lights To Camera")},
        {121, &manipRepositioningEnabled},
        {123, optionBool(scene->applicationManager, 100131, "Show Manipulators")},
        {131, optionBool(scene->applicationManager, 100131, "Show Grids")},
        {132, optionBool(scene->applicationManager, 100131, "Show Buttons")},
        {149, optionBool(scene->applicationManager, 100131, "Show Viewport Images")},
        {160, scene->applicationManager->softSelectionFlag("Enabled")},
        {195, optionBool(scene->applicationManager, 194, "Use Custom Lights")},
        {196, optionBool(scene->applicationManager, 194, "Show Lights")},
        {262, &liveUVUnwrapping},
    };
    // These addresses are taken without a test, so the managers and the transform set must exist
    // whenever the scene does.
    int32_t* mode = &scene->selectionManager->mode;
    int32_t* style = &scene->selectionManager->selectionStyle;
    int32_t* kind = &scene->toolManager->manipulatorKind;
    int32_t* axes = &scene->toolManager->transformSet->axisMode;
    int32_t* layout = &scene->displayManager->currentLayoutIndex;
    // Rows that share a variable are the alternatives of one choice, and ids do not follow values:
    // 186 stands for style 0 and 185 for style 1. For 151 to 159 the value is the id less 151, so
    // 154 matches page index 3.
    const IntState states[] = {
        {32, mode, 0},
        {33, mode, 1},
        {34, mode, 2},
        {246, mode, 3},
        {35, mode, 4},
        {186, style, 0},
        {185, style, 1},
        {42, style, 2},
        {53, kind, 0},
        {55, kind, 1},
        {54, kind, 2},
        {52, kind, 3},
        {304, kind, 4},
        {265, kind, 5},
        {202, axes, 0},
        {198, axes, 1},
        {199, axes, 2},
        {200, axes, 3},
        {201, axes, 4},
        {92, layout, 0},
        {91, layout, 1},
        {94, layout, 2},
        {93, layout, 3},
        {255, layout, 4},
        {256, layout, 5},
        {38, &snappingMode, 0},
        {247, &snappingMode, 1},
        {184, &snappingMode, 2},
        {148, &snappingMode, 3},
        {151, &currentButtonPageIndex, 0},
        {152, &currentButtonPageIndex, 1},
        {153, &currentButtonPageIndex, 2},
        {154, &currentButtonPageIndex, 3},
        {155, &currentButtonPageIndex, 4},
        {156, &currentButtonPageIndex, 5},
        {157, &currentButtonPageIndex, 6},
        {158, &currentButtonPageIndex, 7},
        {159, &currentButtonPageIndex, 8},
    };
    for (int32_t p = 0; p < buttonPages.count; ++p)
        for (int32_t b = 0; b < buttonPages[p]->buttons.count; ++b) {
            QTZ_FloatingButton* button = buttonPages[p]->buttons[b];
            // A null entry in the flag table leaves the button unbound.
            for (const auto& flag : flags)
                if (flag.first == button->comID && flag.second) {
                    button->boolBinding = flag.second;
                    button->boolValue = true;
                }
            for (const IntState& state : states)
                if (state.comID == button->comID) {
                    button->intBinding = state.variable;
                    button->intValue = state.value;
                }
        }
}

// ---- the buttons' slots -------------------------------------------------------------------

void QTZ_ApplicationWindow::floatingButtonClicked()
{
    // sender() is null when the slot is called directly instead of through a signal, and the cast
    // then gives null too.
    QTZ_FloatingButton* button = qobject_cast<QTZ_FloatingButton*>(sender());
    if (!button || !scene)
        return;
    // A click passes 1 as the third argument and a release after a drag passes 3, which is how the
    // command can tell them apart.
    scene->commandManager->runCommand(button->comID, "", 1, 0, 0);
    update();
}

void QTZ_ApplicationWindow::floatingButtonReleasedAfterDrag()
{
    QTZ_FloatingButton* button = qobject_cast<QTZ_FloatingButton*>(sender());
    if (!button || !scene)
        return;
    scene->commandManager->runCommand(button->comID, "", 3, 0, 0);
}
