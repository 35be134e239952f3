#include "draw/Drawing.h"

void installDrawing() {}
