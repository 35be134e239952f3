#pragma once

// The body of the fuzz targets of the interchange readers: each input is
// parsed in memory into a staging record, handed over to a fresh scene with
// "Max Subdivision Level" at 2 when the reader accepts it, and every shape
// that joined the scene must then be a sound mesh (the process aborts with
// the checker's message otherwise). The scene is emptied for the next input.

#include <cstddef>
#include <cstdint>

#include "core/Array.h"
#include "io/FileFormats.h"

int fuzzFormatReader(const uint8_t* data, size_t size, const char* fileName, FormatBytesReader read);

class Shape;

// Aborts with the checker's message when a mesh or UV proxy among shapes is
// not sound. A UV proxy's open edges are checked as borders too when
// proxyBorders is set (its reader marks them as seams otherwise).
void abortOnUnsoundShapes(const Array<Shape*>& shapes, bool proxyBorders);
