#pragma once

#include "core/ElementFlags.h"
#include "mesh/Geometry.h"

// The select rule of the selection commands: hidden and unselectable
// elements and shapes are never selected.
inline void selectByRule(Geometry* g)
{
    if ((g->flags & ElementFlags::NotSelectable) == 0)
        g->flags = uint16_t(g->flags | ElementFlags::Selected);
}

inline void deselectElement(Geometry* g) { g->flags = uint16_t(g->flags & ~ElementFlags::Selected); }

inline bool isSelectedElement(const Geometry* g) { return (g->flags & ElementFlags::Selected) != 0; }
