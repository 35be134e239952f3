#pragma once

// What the scene-description writers share: the buffered output, numbers
// as %g writes them (never "inf" or "nan"), the user's header and footer
// files and the camera of the active view.

#include <cstdio>
#include <string>

#include "core/String.h"

class Scene;
class ViewCamera;

class DescriptionOutput
{
public:
    explicit DescriptionOutput(std::FILE* file) : file(file) {}

    std::string text;

    // value as %g with six digits; a value that is not finite is 0.
    DescriptionOutput& real(double value);
    DescriptionOutput& integer(long long value);
    DescriptionOutput& operator<<(const char* words)
    {
        text += words;
        return *this;
    }
    DescriptionOutput& operator<<(const std::string& words)
    {
        text += words;
        return *this;
    }
    // The bytes of the file at path (nothing when it cannot be read), then
    // one line feed.
    void copyFile(const String& path);
    void flushIfFull();
    // Writes what is buffered; false once any write has failed.
    bool flush();

private:
    std::FILE* file;
    bool failed = false;
};

// The camera of the active viewport of the current layout; the perspective
// camera when there is none, null without cameras.
ViewCamera* activeViewCamera(Scene& scene);

// The option's export scale factor; 1 for a value that is not positive and
// finite.
float exportScaleFactor(Scene& scene, int comID);
