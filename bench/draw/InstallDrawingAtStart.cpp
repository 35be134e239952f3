// Linked into the benchmarks that draw the model in the offscreen context
// (picking, manipulators, sculpt dabs): installs the drawing layer before
// main, as the program does at start-up.

#include "draw/Drawing.h"

namespace {

const bool installed = (installDrawing(), true);

} // namespace
