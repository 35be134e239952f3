// The mouse side of the selection manager: the element under the pointer,
// the click selection of the select commands and the area, paint and lasso
// drags. The hover, the outline and the soft weights are drawn by the
// installed drawing.
#include "scene/selection/SceneSelectionManager.h"

#include <algorithm>
#include <cstdlib>

#include "scene/options/OptionVariables.h"
#include "scene/Scene.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/display/SceneDrawing.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/selection/SelectionBuffer.h"
#include "scene/tools/Tool.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "shapes/Shape.h"
#include "shapes/TransformSet.h"

namespace {

// Turns pointer events into changes of the selection flags. Hovering stores the element under the
// pointer, pickElements combines it with what the display finds there, and the click and region
// commands add, remove, replace or toggle the result. They leave their choice in dragOperation,
// where 2 adds and 3 removes, so a command has to run between the press and the drag that
// continues it. Paint drags change the selection on each move, while area and lasso drags only
// gather positions until the release calls selectInArea.
bool selected(const Geometry* g) { return (g->flags & ElementFlags::Selected) != 0; }

void select(Geometry* g)
{
    // Elements marked NotSelectable are skipped silently, so callers can pass a whole pick list
    // unfiltered.
    if ((g->flags & ElementFlags::NotSelectable) == 0)
        g->flags = uint16_t(g->flags | ElementFlags::Selected);
}

void deselect(Geometry* g) { g->flags = uint16_t(g->flags & ~ElementFlags::Selected); }

// The Manhattan distance past which an area drag drops the clicked element.
constexpr int areaDragDistance = 30;
// A lasso of more than this many numbers (20 points) drops it too.
constexpr int lassoDragNumbers = 40;
// Radius and preference square of the click pick when the buffer holds
// nothing right under the pointer.
constexpr int clickPickRadius = 5;
constexpr int clickPreferWindow = 5;

} // namespace

bool SceneSelectionManager::mousePress(int x, int y, int, int, int, bool handledSoFar)
{
    if (handledSoFar)
        return true;
    if (selectionRefused())
        return false;
    // Both pairs start at the press: the first paint move spans from pointerX and pointerY, while
    // the press pair stays fixed for the drag distance and the first lasso point.
    pointerX = pressX = x;
    pointerY = pressY = y;
    return false;
}

bool SceneSelectionManager::mouseHover(int x, int y)
{
    Array<Tool*>& tools = sceneRecord->toolManager->activeTools;
    // Outside manipulatorEditMode a single active tool that refuses selection changes is enough to
    // stop hovering.
    if (!manipulatorEditMode && anyTool(tools, [](Tool* t) { return !t->allowsSelectionChange(); }))
        return false;
    // Over a highlighted handle the hover is emptied, so a click there finds no hovered element to
    // select.
    if (viewToggles.showManipulators && anyTool(tools, [](Tool* t) { return t->hasHighlightedHandle(); })) {
        hoverShape = nullptr;
        hoverFace = nullptr;
        hoverEdge = nullptr;
        hoverVertex = nullptr;
        return false;
    }
    if (mode == SelectionMode::Object)
        return false;

    Geometry* element = nullptr;
    Shape* shape = nullptr;
    sceneRecord->displayManager->selectionBuffer->pickNear(x, y, generalOptions.selectionRadius, element, shape,
                                                           mode == SelectionMode::Multi ? clickPreferWindow : -1);
    if (!element) {
        hoverShape = nullptr;
        hoverFace = nullptr;
        hoverEdge = nullptr;
        hoverVertex = nullptr;
    } else {
        const int kind = element->kind();
        const bool multi = mode == SelectionMode::Multi;
        if (kind == GeometryKind::FaceKind && (mode == SelectionMode::Face || multi)) {
            hoverFace = static_cast<Face*>(element);
            hoverEdge = nullptr;
            hoverVertex = nullptr;
            hoverShape = shape;
        } else if (kind == GeometryKind::EdgeKind && (mode == SelectionMode::Edge || multi)) {
            hoverEdge = static_cast<Edge*>(element);
            hoverFace = nullptr;
            hoverVertex = nullptr;
            hoverShape = shape;
        } else if (kind == GeometryKind::VertexKind && (mode == SelectionMode::Vertex || multi)) {
            hoverVertex = static_cast<Vertex*>(element);
            hoverFace = nullptr;
            hoverEdge = nullptr;
            hoverShape = shape;
        }
    }
    // Compares with the last picked element, so moving about within one face asks for no redraw.
    if (element != lastHoverElement)
        needsRedrawFlag = true;
    lastHoverElement = element;
    return false;
}

// A click on a hovered element takes that element without asking the display, unless thru is set.
// With thru the region pick runs, and a click adds the hovered element to it. Otherwise the region
// pick runs without thru, and if it finds nothing, pickNear searches around the first corner.
void SceneSelectionManager::pickElements(int x0, int y0, int x1, int y1, bool thru, Array<Geometry*>& list)
{
    if (selectionRefused())
        return;
    const bool click = x0 == x1 && y0 == y1;
    Geometry* hovered = hoverVertex ? static_cast<Geometry*>(hoverVertex)
                        : hoverEdge ? static_cast<Geometry*>(hoverEdge)
                                    : static_cast<Geometry*>(hoverFace);
    Geometry* single = nullptr;
    Shape* singleShape = nullptr;
    SceneDisplayManager* display = sceneRecord->displayManager;

    if (click && hovered && !thru) {
        single = hovered;
        singleShape = hoverShape;
    } else if (thru) {
        display->pickRegion(x0, y0, x1, y1, list, true, false);
        if (click && hovered) {
            single = hovered;
            singleShape = hoverShape;
        }
    } else {
        Array<Geometry*> found;
        display->pickRegion(x0, y0, x1, y1, found, false, false);
        if (click)
            for (int32_t i = 0; i < found.count; ++i)
                list.append(found[i]);
        else
            list = found;
        if (found.count == 0)
            display->selectionBuffer->pickNear(x0, y0, clickPickRadius, single, singleShape, clickPreferWindow);
    }

    if (single && singleShape) {
        // Remembers the element only if it was not selected yet, so a drag that later drops it
        // undoes just what this click added. This must be read here, before the callers change the
        // flags.
        pendingClickElement = selected(single) ? nullptr : single;
        // The element goes in ahead of its shape, so when nothing else was picked list[0] is the
        // element, which the toggle case of clickSelect tests.
        list.append(single);
        list.append(singleShape);
    } else {
        pendingClickElement = nullptr;
    }
    lastPick = list;
    // The pick uses up the hover; otherwise hoverFallback could go on offering the old element in
    // place of an empty selection.
    hoverShape = nullptr;
    hoverFace = nullptr;
    hoverEdge = nullptr;
    hoverVertex = nullptr;
}

void SceneSelectionManager::addRegionToSelection(int x0, int y0, int x1, int y1, bool thru)
{
    Array<Geometry*> list;
    pickElements(x0, y0, x1, y1, thru, list);
    if (!selectionRefused()) {
        for (int32_t i = 0; i < list.count; ++i)
            select(list[i]);
        if (list.count > 0)
            selectionChanged(true);
    }
    // Needed even for an empty pick, because pickElements may have cleared the hover.
    needsRedrawFlag = true;
}

void SceneSelectionManager::removeRegionFromSelection(int x0, int y0, int x1, int y1, bool thru)
{
    Array<Geometry*> list;
    pickElements(x0, y0, x1, y1, thru, list);
    if (!selectionRefused() && list.count > 0) {
        for (int32_t i = 0; i < list.count; ++i)
            deselect(list[i]);
        // The pick list can hold the owning shape, which the loop above then deselects too. The
        // listed shapes are flagged again before selectionChanged runs, so removing an element
        // does not drop its shape.
        if (mode != SelectionMode::Object)
            for (int32_t i = 0; i < shapeList.count; ++i)
                select(shapeList[i]);
        selectionChanged(true);
    }
    needsRedrawFlag = true;
}

// Type 1 replaces the selection, 2 adds, 3 removes and 4 toggles; other types leave the selection
// and dragOperation as they are.
void SceneSelectionManager::clickSelect(int x, int y, int type, bool thru)
{
    if (selectionRefused())
        return;
    selectThru = thru;
    switch (type) {
    case 1: {
        Array<Geometry*> list;
        pickElements(x, y, x, y, thru, list);
        setSelection(list);
        needsRedrawFlag = true;
        // The replacement happens once, at the click; a paint drag that follows adds to it.
        dragOperation = 2;
        break;
    }
    case 2:
        addRegionToSelection(x, y, x, y, thru);
        dragOperation = 2;
        break;
    case 3:
        removeRegionFromSelection(x, y, x, y, thru);
        dragOperation = 3;
        break;
    case 4: {
        Array<Geometry*> list;
        pickElements(x, y, x, y, thru, list);
        // a stroke that starts on a selected element removes
        const int operation = list.count > 0 && selected(list[0]) ? 3 : 2;
        if (mode == SelectionMode::Multi)
            setSelection(list);
        else
            toggleSelection(list);
        needsRedrawFlag = true;
        // Paint drags act only on 2 and 3, so the stroke gets a fixed direction; the other styles
        // pass 4 on to selectInArea at the release.
        dragOperation = selectionStyle == SelectionStyle::Paint ? operation : 4;
        break;
    }
    default: break;
    }
}

// Only operation 3 removes; any other value adds at the point, and the value is kept unchanged for
// the drag.
void SceneSelectionManager::regionCommand(int x, int y, int operation, bool thru)
{
    if (selectionRefused())
        return;
    selectThru = thru;
    if (operation == 3)
        removeRegionFromSelection(x, y, x, y, thru);
    else
        addRegionToSelection(x, y, x, y, thru);
    dragOperation = operation;
}

void SceneSelectionManager::tweakSelect(int x, int y)
{
    SceneToolManager* tools = sceneRecord->toolManager;
    // With no vertices listed, the element under the pointer is selected just for this tweak:
    // tweakSelected tells mouseRelease to clear it and show the manipulators again.
    if (vertexList.count == 0) {
        Array<Geometry*> list;
        pickElements(x, y, x, y, false, list);
        setSelection(list);
        needsRedrawFlag = true;
        tweakSelected = true;
        tools->hideManipulators = true;
    }
    for (int32_t i = 0; i < tools->activeTools.count; ++i)
        tools->activeTools[i]->constrainToScreen();
    tools->needsRedrawFlag = true;
    // Zero keeps mouseRelease from running an area selection after the tweak.
    dragOperation = 0;
}

bool SceneSelectionManager::mouseDrag(int x, int y)
{
    if (selectionRefused())
        return false;
    if (const Viewport* view = sceneRecord->displayManager->currentLayout->activeViewport) {
        // Positions outside the active viewport are pulled to its border: with x 100 and width
        // 800, a pointer at 950 counts as 900.
        x = std::clamp(x, view->x, view->x + view->width);
        y = std::clamp(y, view->y, view->y + view->height);
    }

    // a press on an element followed by a real area or lasso drag: the
    // rectangle or lasso alone decides
    if (selectionStyle != SelectionStyle::Paint && lastPick.count > 0 && pendingClickElement) {
        // From a press at (100, 100), an area drag to (115, 115) measures 30 and keeps the
        // element, while (120, 111) measures 31 and drops it. The lasso count does not yet include
        // this move's point.
        const bool farEnough =
            lassoPoints.count > lassoDragNumbers ||
            (selectionStyle == SelectionStyle::Area && std::abs(pressX - x) + std::abs(pressY - y) > areaDragDistance);
        if (farEnough) {
            if (lastPick.indexOf(pendingClickElement) >= 0)
                deselect(pendingClickElement);
            // The mode is put back after selectionChanged, so dropping the clicked element cannot
            // leave the drag in another mode.
            const int32_t before = mode;
            selectionChanged(true);
            mode = before;
        }
    }

    switch (selectionStyle) {
    case SelectionStyle::Area:
        pointerX = x;
        pointerY = y;
        needsRedrawFlag = true;
        return true;
    case SelectionStyle::Paint:
        // Each move picks the rectangle between the previous position and this one, so consecutive
        // moves join into a stroke. A move to the same position counts as a click in pickElements.
        if (dragOperation == 2)
            addRegionToSelection(pointerX, pointerY, x, y, selectThru);
        else if (dragOperation == 3)
            removeRegionFromSelection(pointerX, pointerY, x, y, selectThru);
        else
            return false;
        pointerX = x;
        pointerY = y;
        return true;
    default: {
        // The lasso begins at the press, not at the first move.
        if (lassoPoints.count == 0) {
            lassoPoints.append(pressX);
            lassoPoints.append(pressY);
        }
        lassoPoints.append(x);
        lassoPoints.append(y);
        // from the fourth point on, the one before the newest is smoothed
        // to the midpoint of its neighbours
        const int32_t n = lassoPoints.count / 2;
        // With x values 0, 10, 30, 20 the third becomes (10 + 20) / 2 = 15. The newest point stays
        // exactly under the pointer until the next move smooths it, and the integer division drops
        // halves.
        if (n >= 4) {
            int32_t* p = lassoPoints.data;
            p[2 * (n - 2)] = (p[2 * (n - 3)] + p[2 * (n - 1)]) / 2;
            p[2 * (n - 2) + 1] = (p[2 * (n - 3) + 1] + p[2 * (n - 1) + 1]) / 2;
        }
        needsRedrawFlag = true;
        return true;
    }
    }
}

bool SceneSelectionManager::mouseRelease(int x, int y)
{
    releaseX = x;
    releaseY = y;
    if (selectionRefused())
        return false;
    if (tweakSelected) {
        clearSelection();
        sceneRecord->toolManager->hideManipulators = false;
        tweakSelected = false;
    }
    // Paint strokes were already applied move by move, and 0 means there is no drag operation to
    // finish.
    if (selectionStyle != SelectionStyle::Paint && dragOperation != 0) {
        selectInArea(dragOperation, selectionStyle == SelectionStyle::Lasso);
        needsRedrawFlag = true;
    }
    // stale lasso points would join the next lasso
    lassoPoints.clear();
    needsUpdateFlag = true;
    dragOperation = 0;
    pointerX = x;
    pointerY = y;
    return false;
}

void SceneSelectionManager::drawOverlay() { sceneDrawing().drawSelectionOverlay(*this); }

void SceneSelectionManager::draw3D() { sceneDrawing().drawSelection3D(*this); }
