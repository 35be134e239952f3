#pragma once

#include <cstdio>
#include <functional>
#include <vector>

#include "core/Array.h"
#include "core/String.h"

class Material;
class Scene;
class SelectionGroup;
class Shape;

// A view reference image named by a file: every view camera of the kind
// loads it, through the four corners and their texture coordinates when
// withPlane is set (a perspective view takes it without them).
struct ReferenceImageRequest {
    int32_t viewKind = 0;
    String path;
    bool withPlane = false;
    float corners[12] = {};
    float textureCoordinates[8] = {};
};

// The shapes, materials, selection groups and reference images of one file,
// held apart from the live scene until the whole read has succeeded.
// Whatever is still here when the record goes is released: a failed read
// leaves nothing behind.
struct SceneContents {
    Array<Shape*> shapes;                   // owned
    Array<Material*> materials;             // owned
    Array<SelectionGroup*> selectionGroups; // owned
    std::vector<ReferenceImageRequest> referenceImages;
    // New values for the default material (colours, shininess, texture),
    // which takes them at the hand-over; null leaves it as it is. Owned.
    Material* defaultMaterialValues = nullptr;
    // What the user should know about a read that succeeded (records a text
    // reader skipped); "" when there is nothing to tell.
    String notice;

    SceneContents() = default;
    SceneContents(const SceneContents&) = delete;
    SceneContents& operator=(const SceneContents&) = delete;
    ~SceneContents();

    // Moves everything into the scene's object manager (shapes at the end of
    // its lists, nothing selected), gives the default material its new
    // values and loads the reference images into the view cameras; the record
    // is empty afterwards.
    void joinInto(Scene& scene);
};

// Readers and writers of the file formats, registered by extension (lower
// case, without the dot) by the format libraries at start-up.
//
// A reader fills contents from the file at path; the live scene is there for
// its options only and must not change. It returns false with a reason the
// user can read ("Not a Zarn file"), and any shapes it made before failing
// may stay in contents: they are released with it.
//
// A writer writes the scene, or its selected shapes when selectedOnly is set,
// into file, which becomes path only when the writer returns true (the
// target stays untouched otherwise). It leaves out faces of fewer than three
// corners and never changes the scene.
using SceneReader = std::function<bool(const String& path, Scene& scene, SceneContents& contents, String& reason)>;
using SceneWriter =
    std::function<bool(std::FILE* file, const String& path, Scene& scene, bool selectedOnly, String& reason)>;

// Replaces the reader or writer of an extension; an empty function removes it.
void registerSceneReader(const char* extension, SceneReader reader);
void registerSceneWriter(const char* extension, SceneWriter writer);

// The extension of a path as the dispatchers compare it: the text after the
// last "." of the whole path, in lower case; "" without a ".".
String formatExtension(const String& path);

// Whether the path names one of Zarn's own scene files ("zra", "zrb",
// compared ignoring case), the only files Save writes back in place.
bool isSceneFormat(const String& path);

// Writes the scene (or its selected shapes) to path through the writer of
// the path's extension (compared ignoring case), atomically. Returns false
// with the reason when the extension is not a writable format, no writer is
// registered for it yet ("No writer for .zrb files yet"), the writer refuses
// or the file cannot be written; the scene is never changed.
bool exportFile(const String& path, Scene& scene, bool selectedOnly, String* reason = nullptr);

// Reads path with the reader of its extension into contents, then takes the
// faces of fewer than three corners out of the shapes read and, unless the
// file is a scene file ("zra", "zrb"), the shapes without vertices. Returns
// false with the reason when there is no reader for the extension, the read
// fails, or a model file yields no shape ("The file holds no shapes"; a scene
// file of an empty scene is a scene); the live scene is untouched either way.
bool readSceneFile(const String& path, Scene& scene, SceneContents& contents, String* reason = nullptr);

// readSceneFile, then the shapes read join the live scene in one undo step.
// False with the reason, and nothing changed, when the read fails. After a
// read that succeeded, notice holds the reader's notice ("" for none).
bool importFile(const String& path, Scene& scene, String* reason = nullptr, String* notice = nullptr);

// "<file name> could not be loaded: <reason>.", the message of a read that
// failed.
String loadFailureMessage(const String& path, const String& reason);

// Removes every face of fewer than three corners from the shapes: each goes
// out of its shape's face list (the rest keep their order) and out of the
// face lists of its edges, which become borders when one face or none is
// left, and back to its pool. Each shape's revision rises by one, removed
// face or not, and its levels are rebuilt and its elements renumbered.
void removeDegenerateFaces(const Array<Shape*>& shapes);
