#pragma once

// What the scene-description writers share: the buffered output, numbers
// as %g writes them (never "inf" or "nan"), the user's header and footer
// files and the camera of the active view.

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/Array.h"
#include "core/String.h"

class Light;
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

// A light a writer describes, with its index among the scene's lights.
struct DescribedLight {
    int32_t index;
    const Light* light;
};

// The lights of type 0 to 2 among the scene's lights (the selected ones
// when selectedOnly), in scene order. anyChosen tells whether any light was
// chosen at all, of whatever type.
Array<DescribedLight> describedLights(Scene& scene, bool selectedOnly, bool& anyChosen);

// Writes the scene through a Writer made on file, scene and selectedOnly;
// a failed write gives its reason.
template <class Writer>
bool writeDescription(std::FILE* file, const String& path, Scene& scene, bool selectedOnly, String& reason)
{
    Writer writer(file, scene, selectedOnly);
    if (writer.write(path))
        return true;
    reason = "The file could not be written";
    return false;
}

// The option's export scale factor; 1 for a value that is not positive and
// finite.
float exportScaleFactor(Scene& scene, int comID);
