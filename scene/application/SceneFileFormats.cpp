// The registry of file readers and writers, and the import and export
// dispatchers that choose among them by extension.
#include "scene/application/SceneFileFormats.h"

#include <cctype>
#include <map>
#include <string>
#include <utility>

#include "core/AtomicFile.h"
#include "core/ElementFlags.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Material.h"
#include "mesh/SelectionGroup.h"
#include "scene/Scene.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/undo/ShapeSetUndo.h"
#include "scene/display/ViewCamera.h"
#include "shapes/Shape.h"

namespace {

// The formats the dispatchers know, whether or not a library registered one.
const char* const kWritableExtensions[] = {"zra", "zrb", "obj",  "3ds", "fbx", "dae",
                                           "dxf", "fac", "fact", "rib", "stl", "pov"};
const char* const kReadableExtensions[] = {"zra", "zrb", "obj", "fbx", "dae", "dxf", "3ds", "fac", "fact", "stl"};

std::map<std::string, SceneReader>& readers()
{
    static std::map<std::string, SceneReader> table;
    return table;
}

std::map<std::string, SceneWriter>& writers()
{
    static std::map<std::string, SceneWriter> table;
    return table;
}

template <size_t N>
bool isListed(const std::string& extension, const char* const (&list)[N])
{
    for (const char* listed : list)
        if (extension == listed)
            return true;
    return false;
}

void setReason(String* reason, const String& text)
{
    if (reason)
        *reason = text;
}

// The reader or writer of the path's extension; null with the reason when
// there is nothing to choose by, the format is not one Zarn has, or its
// library has not registered it yet.
template <typename Handler, size_t N>
const Handler* findHandler(const std::map<std::string, Handler>& table, const char* const (&formats)[N],
                           const String& path, const char* role, String* reason)
{
    const std::string extension = formatExtension(path).text();
    if (extension.empty()) {
        setReason(reason, String("The file name has no extension"));
        return nullptr;
    }
    const String dotted = String(".") + extension.c_str();
    if (!isListed(extension, formats)) {
        setReason(reason, String("Zarn has no ") + role + " for " + dotted + " files");
        return nullptr;
    }
    const auto found = table.find(extension);
    if (found == table.end()) {
        setReason(reason, String("No ") + role + " for " + dotted + " files yet");
        return nullptr;
    }
    return &found->second;
}

void releaseShapes(Array<Shape*>& shapes)
{
    for (int32_t i = 0; i < shapes.count; ++i)
        shapes[i]->release();
    shapes.clear();
}

// Takes the face out of the face lists of the corners' edges; an edge left
// with one face or none is a border.
void unlinkFromEdges(Face* face, const Array<FaceCorner>& corners)
{
    for (int32_t c = 0; c < corners.count; ++c) {
        Edge* edge = corners[c].edge;
        if (!edge)
            continue;
        int32_t left = 0;
        for (int32_t k = 0; k < edge->faces.count; ++k)
            if (edge->faces[k] != face)
                edge->faces[left++] = edge->faces[k];
        edge->faces.count = left;
        if (left <= 1)
            edge->flags |= ElementFlags::Border;
    }
}

} // namespace

String formatExtension(const String& path)
{
    String extension = path.extension();
    for (int32_t i = 0; i < extension.length(); ++i)
        extension[i] = char(std::tolower(static_cast<unsigned char>(extension[i])));
    return extension;
}

String loadFailureMessage(const String& path, const String& reason)
{
    return path.fileName() + " could not be loaded: " + reason + ".";
}

SceneContents::~SceneContents()
{
    delete defaultMaterialValues;
    releaseShapes(shapes);
    for (int32_t i = 0; i < materials.count; ++i)
        delete materials[i];
    for (int32_t i = 0; i < selectionGroups.count; ++i)
        delete selectionGroups[i];
}

void SceneContents::joinInto(Scene& scene)
{
    SceneObjectManager& objects = *scene.objectManager;
    objects.addShapes(shapes);
    objects.appendMaterials(materials);
    for (int32_t i = 0; i < selectionGroups.count; ++i)
        objects.addSelectionGroup(selectionGroups[i]);
    shapes.clear();
    materials.clear();
    selectionGroups.clear();

    if (defaultMaterialValues && defaultMaterial) {
        Material& from = *defaultMaterialValues;
        Material& to = *defaultMaterial;
        for (int k = 0; k < 4; ++k) {
            to.diffuse[k] = from.diffuse[k];
            to.ambient[k] = from.ambient[k];
            to.specular[k] = from.specular[k];
            to.emission[k] = from.emission[k];
        }
        to.shininess = from.shininess;
        if (!from.texturePath.isEmpty() || from.textureId != 0) {
            // the texture changes hands; the old one goes with the staged record
            std::swap(to.texturePath, from.texturePath);
            std::swap(to.textureId, from.textureId);
            std::swap(to.textureAspect, from.textureAspect);
        }
        to.thumbnailBitmap.clear();
    }
    delete defaultMaterialValues;
    defaultMaterialValues = nullptr;
    const Array<ViewCamera*>& cameras = scene.displayManager->cameras;
    for (const ReferenceImageRequest& image : referenceImages)
        for (int32_t i = 0; i < cameras.count; ++i)
            if (cameras[i]->viewKind == image.viewKind)
                cameras[i]->loadReferenceImage(image.path, image.withPlane ? image.corners : nullptr,
                                               image.withPlane ? image.textureCoordinates : nullptr);
    referenceImages.clear();
}

void registerSceneReader(const char* extension, SceneReader reader)
{
    if (reader)
        readers()[extension] = std::move(reader);
    else
        readers().erase(extension);
}

void registerSceneWriter(const char* extension, SceneWriter writer)
{
    if (writer)
        writers()[extension] = std::move(writer);
    else
        writers().erase(extension);
}

bool isSceneFormat(const String& path)
{
    const String extension = formatExtension(path);
    return extension == String("zra") || extension == String("zrb");
}

bool exportFile(const String& path, Scene& scene, bool selectedOnly, String* reason)
{
    const SceneWriter* found = findHandler(writers(), kWritableExtensions, path, "writer", reason);
    if (!found)
        return false;

    // the writer's own reason comes first; the system's when it gave none
    const SceneWriter writer = *found;
    String writerReason;
    String systemReason;
    const bool written = writeFileAtomically(
        path, [&](std::FILE* file) { return writer(file, path, scene, selectedOnly, writerReason); }, &systemReason);
    if (!written)
        setReason(reason, writerReason.isEmpty() ? systemReason : writerReason);
    return written;
}

bool readSceneFile(const String& path, Scene& scene, SceneContents& contents, String* reason)
{
    const SceneReader* found = findHandler(readers(), kReadableExtensions, path, "reader", reason);
    if (!found)
        return false;
    const SceneReader reader = *found;
    String readerReason;
    if (!reader(path, scene, contents, readerReason)) {
        setReason(reason, readerReason.isEmpty() ? String("The file could not be read") : readerReason);
        return false;
    }
    removeDegenerateFaces(contents.shapes);
    // a model file brings no shape without vertices (a DXF layer or an STL
    // solid that holds nothing), and nothing at all is no model; the scene
    // files keep theirs, an empty scene being a scene
    if (!isSceneFormat(path)) {
        int32_t kept = 0;
        for (int32_t i = 0; i < contents.shapes.count; ++i) {
            Shape* shape = contents.shapes[i];
            if (shape->vertices.count > 0)
                contents.shapes[kept++] = shape;
            else
                shape->release();
        }
        contents.shapes.count = kept;
        if (kept == 0) {
            setReason(reason, String("The file holds no shapes"));
            return false;
        }
    }
    return true;
}

bool importFile(const String& path, Scene& scene, String* reason, String* notice)
{
    SceneContents contents;
    if (!readSceneFile(path, scene, contents, reason))
        return false;
    if (notice)
        *notice = contents.notice;

    // one undo step that takes the shapes read out again
    UndoStack& undo = scene.commandManager->modelUndoStack;
    URaddShapes* record = new URaddShapes(scene.objectManager, true);
    contents.joinInto(scene);
    undo.push(record);
    return true;
}

void removeDegenerateFaces(const Array<Shape*>& shapes)
{
    for (int32_t s = 0; s < shapes.count; ++s) {
        Shape* shape = shapes[s];
        ++shape->revision;

        // take each face of fewer than three corners out of the list and
        // off its edges, keeping the order of the rest
        Array<Face*>& faces = shape->faces;
        bool removed = false;
        int32_t kept = 0;
        for (int32_t i = 0; i < faces.count; ++i) {
            Face* face = faces[i];
            if (face->corners.count >= 3) {
                faces[kept++] = face;
                continue;
            }
            unlinkFromEdges(face, face->corners);
            for (int32_t h = 0; h < face->holes.count; ++h)
                unlinkFromEdges(face, face->holes[h].corners);
            if (face->mirror && face->mirror->mirror == face)
                face->mirror->mirror = nullptr;
            face->release();
            removed = true;
        }
        faces.count = kept;

        // the levels were built from the removed faces
        if (removed)
            shape->refreshAfterEdit();
        shape->numberElements();
    }
}
