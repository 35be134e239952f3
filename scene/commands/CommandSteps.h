#pragma once

#include <unordered_set>

#include "core/Array.h"

class SceneCommandManager;
class SceneSelectionManager;

// Small steps the command cases share.

SceneSelectionManager& selectionOf(SceneCommandManager& commands);
// The text in the main window's status popup.
void showMessage(SceneCommandManager& commands, const char* text);
// Marks the views for a redraw and the windows for an update.
void redrawAndUpdate(SceneCommandManager& commands);
// An edited "Default Amount": the tool manager's set moves along its
// directions by amount. When it moves and the newest model step changes
// nothing (a tool started at amount 0), the set's places are recorded
// first, so that an undo brings them back.
void moveSetByEditedAmount(SceneCommandManager& commands, float amount);

// The elements of list among shapeElements, in list order. An element whose
// index finds it there needs no search; for any other (of another shape, or
// with a stale index) a set of shapeElements is made, once.
template <class T>
Array<T*> ownedBy(const Array<T*>& list, const Array<T*>& shapeElements)
{
    std::unordered_set<const T*> own;
    bool ownMade = false;
    Array<T*> result;
    for (int32_t i = 0; i < list.count; ++i) {
        const T* element = list[i];
        const int32_t at = element->index;
        if (at >= 0 && at < shapeElements.count && shapeElements.data[at] == element) {
            result.append(list[i]);
            continue;
        }
        if (!ownMade) {
            own.insert(shapeElements.data, shapeElements.data + shapeElements.count);
            ownMade = true;
        }
        if (own.count(element))
            result.append(list[i]);
    }
    return result;
}
