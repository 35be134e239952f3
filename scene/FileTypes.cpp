#include "scene/FileTypes.h"

namespace {

struct FileType {
    const char* extension;
    const char* description;
};

// In the order descriptions are looked up.
const FileType kDescriptions[] = {
    {"zrb", "Zarn File"}, {"zra", "Zarn Ascii File"}, {"obj", "Obj File"}, {"dae", "Collada File"},
    {"fbx", "Fbx File"},  {"dxf", "Dxf File"},        {"3ds", "3ds File"}, {"fac", "Fact File"},
    {"rib", "Rib File"},  {"stl", "Stl File"},        {"pov", "Pov File"},
};

// The order of the export list, which the stored "File Format" index of
// "Render External Options" depends on.
const char* const kExportExtensions[] = {"zrb", "zra", "obj", "fbx", "dae", "dxf", "3ds", "fac", "rib", "stl", "pov"};

} // namespace

void exportFileTypes(Array<String>& list)
{
    for (const char* extension : kExportExtensions) {
        const String text(extension);
        list.append(text);
        list.append(String(fileTypeDescription(text)));
    }
}

const char* fileTypeDescription(const String& extension)
{
    for (const FileType& type : kDescriptions)
        if (extension == String(type.extension))
            return type.description;
    return "Not Found";
}
