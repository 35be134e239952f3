#pragma once

// FBX and COLLADA ("dae") files, through the scene exchange layer: every
// mesh node becomes one shape in world space, with its surface materials,
// textures, texture coordinates and hard edges as creases; and back: each
// exported shape one mesh node. Options are those of "FBX/DAE Options"
// (comID 100147).

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/String.h"

class Scene;
struct ExchangeNode;
struct ExchangeScene;
struct SceneContents;

// Reads the FBX or COLLADA file at path into new shapes and materials in
// contents, off the scene. The layer reads the file in the reader process
// beside the program (readExchangeSceneApart); a file it cannot read, or
// that stops the reader, is refused with the reason (and the two lines of a
// failed read on standard output).
bool importFbx(const String& path, Scene& scene, SceneContents& contents, String& reason);
// The same in this process, over the file's bytes.
bool readFbxBytes(const unsigned char* data, size_t size, const String& path, Scene& scene, SceneContents& contents,
                  String& reason);

// Reads the file at path into file through the reader program in
// programFolder, under the limits for its size (platform/ReaderProcess.h).
// False with the reason when the file is no regular file, the reader refuses
// it, or the reader crashes, runs past a limit or answers nonsense.
bool readExchangeSceneApart(const String& path, const String& programFolder, ExchangeScene& file, String& reason);

// Converts the nodes below the file's root for the file at path (textures
// are looked for in its folder), turned upright by the up axis the file
// declares, or by "Convert To Y Up" (a Z-up file) when it declares none. The
// layer's meshes get their edge arrays and smoothing computed on the way.
void importExchangeScene(ExchangeScene& file, const String& path, Scene& scene, SceneContents& contents);
// One node, its materials and its mesh when it is a mesh node, then its
// children depth first in order; upAxis and upAxisSign as ExchangeScene's
// (-1: none declared).
void importFbxNode(ExchangeNode& node, const String& path, Scene& scene, SceneContents& contents, int32_t upAxis = -1,
                   int32_t upAxisSign = 1);

// The exchange scene an export hands to the layer: one mesh node per shape
// and instance (an instance as its master's mesh at world positions, under
// its own name), each listing every exported material; per polygon the
// material's position among them (-1 for the default material); one UV set
// from the shape's UV proxies (none without a proxy; a face no link covers
// takes one shared (0, 0) entry); creased edges hard, as per-corner normals.
// With "Convert To Y Up" the points are (x, -z, y) and the file declares Z
// up, else Y up. Progress goes out as "Exporting <file name>" over the faces.
void exportExchangeScene(Scene& scene, bool selectedOnly, const String& path, ExchangeScene& file);
// The export written onto file as ASCII FBX, or COLLADA for a path ending in
// "dae" (either case).
bool writeFbx(std::FILE* file, const String& path, Scene& scene, bool selectedOnly, String& reason);
