/*
 * Defines the program-wide link, which starts without a solver installed.
 */
#include "shapes/TextureProxyLink.h"

TextureProxyLink textureProxyLink;
