#pragma once

#include "core/Array.h"

class Shape;

// "Break" on a selected object: detaches the connected parts of the shape one
// by one (Shape::separateFaces), starting from the part of its first face,
// until one part is left in the shape itself. The new shapes are appended to
// parts in the order they were made; the caller adds them to the scene.
void breakIntoParts(Shape& shape, Array<Shape*>& parts);
