#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/String.h"

class Shape;

// "Mirror From Axis" of the "Instance Mirror" options (comID 124): 0 "Local
// X", 1 "Local Y", 2 "Local Z"; initial 0. The option table binds the item
// to this value.
extern int32_t instanceMirrorAxis;

// The "Instance Mirror Toggle" command (comID 182) on the selected shapes:
// each gets a mirrored instance of the "Mirror From Axis" type when it has
// none and loses the one it has. Returns false, with the status text in
// message and nothing changed, when the list is empty. Records no undo.
bool toggleInstanceMirror(const Array<Shape*>& selected, String& message);
