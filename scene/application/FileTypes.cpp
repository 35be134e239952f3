/*
 * Builds the flat extension and description lists of the file dialogs from fixed tables. The scene
 * and model lists store extensions alone and fetch each text through fileTypeDescription, so a
 * format's description stands in one place. The image and preference lists carry their own texts,
 * which that lookup does not know.
 */
#include "scene/application/FileTypes.h"

#include <cstddef>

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

// The export order without "rib" and "pov". An extension added here also needs an entry in
// kDescriptions, or its description reads "Not Found".
const char* const kOpenExtensions[] = {"zrb", "zra", "obj", "fbx", "dae", "dxf", "3ds", "fac", "stl"};

// Kept apart from kDescriptions, so fileTypeDescription answers "Not Found" for "png".
const FileType kImageTypes[] = {
    {"png", "PNG File"}, {"jpg", "Jpeg File"}, {"bmp", "Bmp File"}, {"tif", "Tiff File"}, {"gif", "Gif File"},
};

// N is deduced from the table, so a longer table needs no count changed; the 9 open extensions
// append 18 strings.
template <size_t N>
void appendDescribed(Array<String>& list, const char* const (&extensions)[N])
{
    for (const char* extension : extensions) {
        const String text(extension);
        list.append(text);
        list.append(String(fileTypeDescription(text)));
    }
}

} // namespace

void exportFileTypes(Array<String>& list) { appendDescribed(list, kExportExtensions); }

void openFileTypes(Array<String>& list) { appendDescribed(list, kOpenExtensions); }

void imageFileTypes(Array<String>& list)
{
    for (const FileType& type : kImageTypes) {
        list.append(String(type.extension));
        list.append(String(type.description));
    }
}

void preferenceFileTypes(Array<String>& list)
{
    list.append(String("zrp"));
    list.append(String("Zarn Preferences"));
}

// Returns a pointer to a string literal, which stays valid for the whole run and must not be
// freed.
const char* fileTypeDescription(const String& extension)
{
    for (const FileType& type : kDescriptions)
        if (extension == String(type.extension))
            return type.description;
    return "Not Found";
}
