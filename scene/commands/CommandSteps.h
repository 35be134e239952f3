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

// The elements of list among shapeElements, in list order.
template <class T>
Array<T*> ownedBy(const Array<T*>& list, const Array<T*>& shapeElements)
{
    const std::unordered_set<const T*> own(shapeElements.data, shapeElements.data + shapeElements.count);
    Array<T*> result;
    for (int32_t i = 0; i < list.count; ++i)
        if (own.count(list[i]))
            result.append(list[i]);
    return result;
}
