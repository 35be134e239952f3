#pragma once

// 3D Studio mesh files through lib3ds: materials and triangle meshes read
// into shapes (invisible triangle edges dissolved on request), each with its
// UV proxy; the exported shapes written as triangles whose added edges are
// invisible. Options are those of "3ds Options" (comID 100001).
//
// The library trusts the lengths and counts in a file, so no file reaches it
// unchecked: a chunk walk of our own refuses a file whose chunks leave their
// parent or the file, whose counts do not fit their chunks, whose names do
// not end inside their chunk or whose material groups name missing faces.
// The library then reads a clean copy holding only the chunks the import
// uses (versions, materials with their colours, shininess and texture name,
// triangle meshes with points, texels, faces and material groups), with
// names cut to 63 bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/String.h"

class Scene;
struct SceneContents;

// The most points or faces one 3DS mesh holds: its indices have 16 bits.
constexpr int kMax3dsMeshElements = 65535;

// The chunk walk: clean gets the copy the library reads. False with the
// reason, naming the chunk and its offset, when the file is refused.
// facesLeftOut counts the faces that name a point past their mesh's list.
bool check3dsChunks(const unsigned char* data, size_t size, std::string& clean, String& reason,
                    int32_t* facesLeftOut = nullptr);

// name cut to at most 63 bytes without splitting a UTF-8 character.
std::string cut3dsName(const std::string& name, size_t limit = 63);

// Reads the 3DS file at path into new shapes, their UV proxies and new
// materials in contents, off the scene. False, the scene untouched, when the
// walk refuses the file or the library cannot read it. A face naming a point
// beyond its mesh's point list, or one point twice, is skipped; hidden edges
// whose dissolving would fold a face onto itself (faces joined around a
// ring, or an outline visiting a point twice) stay. The notice counts both.
bool import3ds(const String& path, Scene& scene, SceneContents& contents, String& reason);
bool read3dsBytes(const unsigned char* data, size_t size, const String& path, Scene& scene, SceneContents& contents,
                  String& reason);

// Writes the exported shapes (scene order; the selected ones with
// selectedOnly) and their materials as 3DS onto file. A mesh of more than
// 65,535 points or triangles is written as several 3DS meshes named
// "<name>_1", "<name>_2", ... in face order. False when a write fails.
bool write3ds(std::FILE* file, const String& path, Scene& scene, bool selectedOnly, String& reason);
// write3ds into path, which is replaced only when the whole file was written.
bool export3ds(const String& path, Scene& scene, bool selectedOnly, String* reason = nullptr);
