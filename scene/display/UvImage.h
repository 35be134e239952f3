#pragma once

#include "core/Array.h"

class Bitmap;
class Face;

// Fills image with the background colour, then draws the outer contour of
// every face from its texture coordinates in the line colour. Colours are
// 0 to 1 per channel, each byte the integer part of value x 255; every pixel
// gets alpha 255. End points wrap into the image each on its own, so UVs
// outside 0 to 1 repeat the layout; each edge is stepped once along x and
// once along y so that no slope leaves gaps.
void drawUvLayout(Bitmap& image, const Array<Face*>& faces, const float background[3], const float line[3]);
