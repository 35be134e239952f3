#include "core/ImageLoaderSaver.h"

ImageLoaderSaver* imageLoaderSaver = nullptr;

ImageLoaderSaver::~ImageLoaderSaver() = default;
