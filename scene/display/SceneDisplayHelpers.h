#pragma once

// Steps the display manager's files share.

#include "core/Array.h"

class Shape;
class Viewport;

// Whether the pixel lies in the viewport's rectangle, edges included.
bool viewportContains(const Viewport* viewport, int px, int py);

// Switches each shape to wireframe shading (its mode kept as the previous one).
void switchToWireframe(const Array<Shape*>& shapes);
// Gives each shape back the shade mode it had before the last switch.
void restorePreviousShadeModes(const Array<Shape*>& shapes);
// Picking sees back faces too (through the installed drawing).
void disableFaceCulling();
