#include "io/FileFormats.h"

#include "io/DxfFile.h"
#include "io/FactFile.h"
#include "io/FbxFile.h"
#include "io/ObjFile.h"
#include "io/PovFile.h"
#include "io/RibFile.h"
#include "io/StlFile.h"
#include "io/ThreeDsFile.h"
#include "io/ZraSceneReader.h"
#include "io/ZraSceneWriter.h"
#include "io/ZrbSceneReader.h"
#include "io/ZrbSceneWriter.h"
#include "scene/application/SceneFileFormats.h"

namespace {

bool writeZraSceneFile(std::FILE* file, const String& path, Scene& scene, bool selectedOnly, String& reason)
{
    if (writeZraSceneToFile(file, path, scene, selectedOnly))
        return true;
    reason = "The file could not be written";
    return false;
}

bool writeZrbSceneFile(std::FILE* file, const String& path, Scene& scene, bool selectedOnly, String& reason)
{
    if (writeZrbSceneToFile(file, path, scene, selectedOnly))
        return true;
    reason = "The file could not be written";
    return false;
}

} // namespace

// A format issue adds its row here, at the place of its extension in the
// dispatch order: zra, zrb, obj, fbx, dae, dxf, 3ds, fac, fact, stl.
const ImportFormat importFormats[] = {
    {"zra", readZraScene}, {"zrb", readZrbScene}, {"obj", importObj},  {"fbx", importFbx},   {"dae", importFbx},
    {"dxf", importDxf},    {"3ds", import3ds},    {"fac", importFact}, {"fact", importFact}, {"stl", importStl},
};
const int importFormatCount = int(sizeof importFormats / sizeof importFormats[0]);

// Export order: zra, zrb, obj, 3ds, fbx, dae, dxf, fac, fact, rib, stl, pov.
const ExportFormat exportFormats[] = {
    {"zra", writeZraSceneFile}, {"zrb", writeZrbSceneFile}, {"obj", writeObj}, {"3ds", write3ds},
    {"fbx", writeFbx},          {"dae", writeFbx},          {"dxf", writeDxf}, {"fac", writeFact},
    {"fact", writeFact},        {"rib", writeRib},          {"stl", writeStl}, {"pov", writePov},
};
const int exportFormatCount = int(sizeof exportFormats / sizeof exportFormats[0]);

void installSceneFormats()
{
    for (int i = 0; i < importFormatCount; ++i)
        registerSceneReader(importFormats[i].extension, importFormats[i].read);
    for (int i = 0; i < exportFormatCount; ++i)
        registerSceneWriter(exportFormats[i].extension, exportFormats[i].write);
}
