/*
 * Defines out of line the virtual destructor that implementations' destructors call.
 */
#include "core/ImageLoaderSaver.h"

ImageLoaderSaver::~ImageLoaderSaver() = default;
