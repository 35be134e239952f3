#pragma once

// Installs the drawing layer's implementations of the lower layers' drawing
// interfaces. Called once at start-up, before the first drawing; until then
// the model draws nothing, which is what a program without views wants.
void installDrawing();
