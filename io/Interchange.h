#pragma once

// What every interchange reader and writer shares: the shapes and meshes an
// exporter writes, the Y-up axis conversion, the repairs of values read from
// outside, names made safe for text formats, texture lookup, the report of
// records a text reader skipped, and progress through the status reporter.

#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/Array.h"
#include "core/RegularFile.h"
#include "core/String.h"
#include "mesh/Geometry.h"

class Face;
class InnerShape;
class Material;
class Scene;
class Shape;
class ShapeInstance;
class Vertex;

struct FaceCorner;
struct SceneContents;

// Writes path atomically through write (a format's writer onto the open
// temporary file); on failure reason gets the writer's reason, else the
// system's.
bool exportThroughWriter(const String& path, Scene& scene, bool selectedOnly, String* reason,
                         bool (*write)(std::FILE* file, const String& path, Scene& scene, bool selectedOnly,
                                       String& reason));

// Reads the whole regular file at path, of at most limit bytes; false with
// the reason otherwise: "The file " and the refusal's text ("The file could
// not be opened", "The file is a folder", ...).
bool readFileBytes(const String& path, std::vector<unsigned char>& bytes, String& reason,
                   uint64_t limit = noFileSizeLimit);

// Largest material library an OBJ file's "mtllib" reads.
constexpr uint64_t materialLibraryLimit = uint64_t(64) << 20;

// What a reader tells of a file named in the file it reads that it did not
// read: what, the file's name in quotes and the refusal's text ("the
// material library \"zero\" is a device or a pipe, not a regular file"); ""
// for FileRefusal::None.
String referencedFileFault(const char* what, const String& path, FileRefusal refusal, uint64_t limit);

// The fault of an image file (a texture, a reference image) that a file
// names and that was found at located: referencedFileFault when it is there
// but no image may be read from it (a folder, a device, a pipe, a file over
// imageFileLimit); "" when none was found or it is a regular file in bounds.
String imageFileFault(const char* what, const String& located);

// One exported object: the scene object, the shape whose mesh it shows (the
// object itself, or an instance's master), and the mesh written.
struct ExportShape {
    Shape* object = nullptr;
    Shape* source = nullptr;
    ShapeInstance* instance = nullptr; // null for a plain shape
    InnerShape* mesh = nullptr;
};

// The model shapes and instances in scene order, hidden ones included,
// only the selected ones with selectedOnly; lights, UV proxies and
// instances without a master are left out. The mesh is the source's
// displayed level with subdivisionMesh, else its base.
Array<ExportShape> chooseExportShapes(Scene& scene, bool selectedOnly, bool subdivisionMesh);

// A vertex position or a direction of the exported mesh in the world: through
// the instance's transform for an instance, as it is otherwise.
Point3D exportPosition(const ExportShape& shape, const Point3D& point);
Point3D exportDirection(const ExportShape& shape, const Point3D& direction);

// The materials a writer writes: those of the selected shapes' faces with
// selectedOnly (an empty entry standing for the default material), else the
// scene's list, which never holds the default material.
Array<Material*> exportMaterials(Scene& scene, bool selectedOnly);

// Scene (x, y, z) as written to a Y-up file: (x, -z, y); and back.
Point3D toYUp(const Point3D& point);
Point3D fromYUp(const Point3D& point);

// How a writer of a format without holes writes a face: as pieces without
// holes that cover it with its holes open, the cells of its level-1 division
// (HoleCells), else the triangles of its tessellation; a face without holes
// is one piece of its own corners. Flat: each piece's corner count, then its
// corners' local numbers (the outer contour's corners first, then each
// hole's, in order: see cornerAt). Vertex marks are kept.
void holeFreePieces(const Face& face, std::vector<int32_t>& pieces);
// The corner of a face by its local number; null beyond the last.
const FaceCorner* cornerAt(const Face& face, int32_t local);

// Dissolves the edges of shape that join a listed pair of vertices (either
// way round) and have two faces, merging the faces on both sides; an edge
// left with one face is flagged as a border. The faces, edges and vertices
// that leave the shape go back to their pools.
void dissolveEdges(Shape& shape, const std::vector<std::pair<Vertex*, Vertex*>>& pairs);

// The notice of a reader that left out a face of more than maxFaceCorners
// corners: "<file name>: a face of more than 100000 corners was left out."
String tooManyCornersNotice(const String& path);

// A coordinate read from a file: NaN and the infinities become 0.
float finiteOrZero(float value);

// A name as a text format writes it: every control character becomes "_",
// so that a name cannot begin a new statement.
String nameForText(const String& name);

// A texture file named in a file read from folder: the path itself, then
// locateFile's candidates; when none exists, a file in the folder of the
// path or in folder whose name differs from the path's file name only in
// case. "" when nothing is found.
String locateTexture(const String& path, const String& folder);

// The records a line-based reader could not read: it skips each and goes
// on; the first one's line and reason are kept for the user.
class SkippedRecords
{
public:
    int32_t count = 0;
    int32_t firstLine = 0;
    String firstReason;

    void skip(int32_t line, const char* reason);
    // "<file name>: N records skipped, the first at line L: <reason>." for
    // the file at path; "" when nothing was skipped.
    String message(const String& path) const;
};

// Progress of one long read or write, reported through the status reporter
// as whole percentages, each rise once; finish (or the destructor) reports
// 100 so that the status bar never keeps a running entry.
class ProgressReport
{
public:
    ProgressReport(const String& text, int64_t total);
    ~ProgressReport();
    ProgressReport(const ProgressReport&) = delete;
    ProgressReport& operator=(const ProgressReport&) = delete;

    void update(int64_t done);
    void finish();

private:
    String text;
    int64_t total;
    int lastPercent = -1;
    bool finished = false;
};
