/*
 * Carries scenes between memory and files: it writes and reads files, picks the shapes and
 * materials to export, locates textures, words error notices and reports progress. An export runs
 * its format's writer inside an atomic file write, and the reason given on failure comes from
 * whichever of the two has one. The mesh helpers either edit a shape in place, as when edges are
 * dissolved, or describe a face by local corner numbers, which run through the outline first and
 * then through the holes in order. Splitting a face with holes borrows the marks of its vertices
 * and puts them back before returning.
 */
#include "io/Interchange.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <unordered_set>

#include "core/AtomicFile.h"
#include "core/ElementFlags.h"
#include "core/ImageLoaderSaver.h"
#include "core/RegularFile.h"
#include "core/StatusReporter.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/Scene.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "shapes/Shape.h"
#include "shapes/ShapeInstance.h"
#include "shapes/SubdivisionLevels.h"

namespace fs = std::filesystem;

bool exportThroughWriter(const String& path, Scene& scene, bool selectedOnly, String* reason,
                         bool (*write)(std::FILE* file, const String& path, Scene& scene, bool selectedOnly,
                                       String& reason))
{
    String writerReason;
    String systemReason;
    const bool written = writeFileAtomically(
        path, [&](std::FILE* file) { return write(file, path, scene, selectedOnly, writerReason); }, &systemReason);
    // The writer's own reason wins, being the more specific. It is empty when the writer succeeded
    // but the file operation around it failed, and then the system's reason is used. A caller may
    // pass null for reason, and on success reason is left untouched.
    if (!written && reason)
        *reason = writerReason.isEmpty() ? systemReason : writerReason;
    return written;
}

bool readFileBytes(const String& path, std::vector<unsigned char>& bytes, String& reason, uint64_t limit)
{
    const FileRefusal refusal = readRegularFile(path, limit, bytes);
    if (refusal == FileRefusal::None)
        return true;
    reason = String("The file ") + refusalText(refusal, limit);
    return false;
}

String referencedFileFault(const char* what, const String& path, FileRefusal refusal, uint64_t limit)
{
    if (refusal == FileRefusal::None)
        return String();
    return String(what) + " \"" + nameForText(path.fileName()) + "\" " + refusalText(refusal, limit);
}

String imageFileFault(const char* what, const String& located)
{
    if (located.isEmpty())
        return String();
    const FileRefusal refusal = checkRegularFile(located, imageFileLimit);
    // A file that cannot be opened gives no fault text here, just like an empty path; every other
    // refusal is put into words with the image size limit.
    return refusal == FileRefusal::CannotOpen ? String() : referencedFileFault(what, located, refusal, imageFileLimit);
}

Array<ExportShape> chooseExportShapes(Scene& scene, bool selectedOnly, bool subdivisionMesh)
{
    Array<ExportShape> chosen;
    const Array<Shape*>& candidates = scene.objectManager->modelShapes;
    for (int32_t i = 0; i < candidates.count; ++i) {
        Shape* object = candidates[i];
        const int kind = object->shapeKind();
        if (kind != ShapeKind::Shape && kind != ShapeKind::Instance)
            continue;
        // Selection is tested on the listed object itself, so a selected instance is exported even
        // when its master is not selected, and the reverse.
        if (selectedOnly && !(object->flags & ElementFlags::Selected))
            continue;
        ExportShape entry;
        entry.object = object;
        entry.source = object;
        if (kind == ShapeKind::Instance) {
            entry.instance = static_cast<ShapeInstance*>(object);
            entry.source = entry.instance->master;
            // An instance without a master has no mesh to give and is left out.
            if (!entry.source)
                continue;
        }
        // The mesh comes from the source, so an instance exports its master's mesh, or the
        // master's current subdivision level, while entry.object remains the instance.
        entry.mesh = subdivisionMesh ? entry.source->currentLevelMesh() : entry.source;
        chosen.append(entry);
    }
    return chosen;
}

Point3D exportPosition(const ExportShape& shape, const Point3D& point)
{
    // An instance's points are stored in its master's coordinates and must pass through the
    // instance to reach the world; a plain shape's points are taken as they are.
    return shape.instance ? shape.instance->worldPosition(point) : Point3D(point.x, point.y, point.z);
}

Point3D exportDirection(const ExportShape& shape, const Point3D& direction)
{
    return shape.instance ? shape.instance->worldDirection(direction) : Point3D(direction.x, direction.y, direction.z);
}

Array<Material*> exportMaterials(Scene& scene, bool selectedOnly)
{
    if (selectedOnly)
        return scene.selectionManager->materialsOfSelectedShapes();
    Array<Material*> list;
    const Array<Material*>& materials = scene.objectManager->materials;
    for (int32_t i = 0; i < materials.count; ++i)
        list.append(materials[i]);
    return list;
}

// A quarter turn about x: (1, 2, 3) becomes (1, -3, 2), so the y axis lands on z. Being a rotation
// and no mirroring, it keeps the winding of faces.
Point3D toYUp(const Point3D& point) { return Point3D(point.x, -point.z, point.y); }

// The exact inverse of toYUp: (1, -3, 2) becomes (1, 2, 3) again.
Point3D fromYUp(const Point3D& point) { return Point3D(point.x, point.z, -point.y); }

namespace {

// Releases the elements of before that kept no longer lists.
template <class T>
void releaseDropped(const std::vector<T*>& before, const Array<T*>& kept)
{
    const std::unordered_set<T*> stays(kept.data, kept.data + kept.count);
    for (T* element : before)
        if (!stays.count(element))
            element->release();
}

} // namespace

void dissolveEdges(Shape& shape, const std::vector<std::pair<Vertex*, Vertex*>>& pairs)
{
    // An edge may run either way between its two vertices, so both orders must give one key.
    // std::less gives pointers a total order, which the plain < operator does not promise.
    auto ordered = [](Vertex* a, Vertex* b) {
        return std::less<Vertex*>()(a, b) ? std::make_pair(a, b) : std::make_pair(b, a);
    };
    std::map<std::pair<Vertex*, Vertex*>, Edge*> firstEdge;
    for (int32_t i = 0; i < shape.edges.count; ++i) {
        Edge* edge = shape.edges[i];
        // emplace keeps the entry already there, so of several edges between the same two vertices
        // only the first in the shape's array can be dissolved.
        firstEdge.emplace(ordered(edge->start, edge->end), edge);
    }
    Array<Edge*> dissolve;
    std::set<Edge*> taken;
    for (const auto& pair : pairs) {
        const auto edge = firstEdge.find(ordered(pair.first, pair.second));
        // Only an edge between exactly two faces can merge them. Pairs that match no edge are
        // passed over, and taken keeps a pair given twice, in either direction, from listing its
        // edge twice.
        if (edge != firstEdge.end() && edge->second->faces.count == 2 && taken.insert(edge->second).second)
            dissolve.append(edge->second);
    }
    if (dissolve.count == 0)
        return;
    // deleting only takes the merged-away faces, the dissolved edges and any
    // vertex left alone out of the arrays; no undo record keeps them here
    const std::vector<Vertex*> oldVertices(shape.vertices.data, shape.vertices.data + shape.vertices.count);
    const std::vector<Edge*> oldEdges(shape.edges.data, shape.edges.data + shape.edges.count);
    const std::vector<Face*> oldFaces(shape.faces.data, shape.faces.data + shape.faces.count);
    shape.deleteEdges(dissolve);
    // The copies made before the deletion are the only record of what the shape dropped, so the
    // release has to compare them with the arrays as they stand afterwards.
    releaseDropped(oldVertices, shape.vertices);
    releaseDropped(oldEdges, shape.edges);
    releaseDropped(oldFaces, shape.faces);
    // faces merged around a ring of dissolved edges can leave an edge with
    // one face unflagged
    for (int32_t i = 0; i < shape.edges.count; ++i)
        if (shape.edges[i]->faces.count <= 1)
            shape.edges[i]->flags |= ElementFlags::Border;
}

String tooManyCornersNotice(const String& path)
{
    return path.fileName() + ": a face of more than " + std::to_string(maxFaceCorners).c_str() +
           " corners was left out.";
}

float finiteOrZero(float value) { return std::isfinite(value) ? value : 0.0f; }

String nameForText(const String& name)
{
    String safe;
    for (int32_t i = 0; i < name.length(); ++i) {
        // Read as unsigned, bytes from 0x80 up stay above the control range, so UTF-8 names pass
        // unchanged; as negative chars they would all turn into underscores.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        safe += (c < 0x20 || c == 0x7f) ? '_' : char(c);
    }
    return safe;
}

namespace {

bool isFile(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool sameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A file in folder named like name but for case; "" when there is none.
std::string findIgnoringCase(const fs::path& folder, const std::string& name)
{
    std::error_code error;
    if (name.empty() || !fs::is_directory(folder, error))
        return std::string();
    // With the error code passed in, an unreadable folder ends the search with no match instead of
    // throwing.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (sameIgnoringCase(it->path().filename().string(), name) && isFile(it->path()))
            return it->path().string();
    return std::string();
}

} // namespace

// Tries the path as given, then what locateFile finds for the folder, then the bare file name in
// any case, first in the path's own folder and then in the given one. The result is an existing
// regular file or empty.
String locateTexture(const String& path, const String& folder)
{
    if (path.isEmpty())
        return String();
    if (isFile(fs::path(path.text())))
        return path;
    const String located = locateFile(path, folder);
    if (!located.isEmpty() && isFile(fs::path(located.text())))
        return located;

    // a file system that tells case apart: the same name in another case
    const std::string name = path.fileName().text();
    const fs::path own = fs::path(path.text()).parent_path();
    std::string found = own.empty() ? std::string() : findIgnoringCase(own, name);
    if (found.empty() && !folder.isEmpty())
        found = findIgnoringCase(fs::path(folder.text()), name);
    return String(found.c_str());
}

void SkippedRecords::skip(int32_t line, const char* reason)
{
    // Only the first skipped record leaves its line and reason; later ones just raise the count.
    if (count++ == 0) {
        firstLine = line;
        firstReason = reason;
    }
}

String SkippedRecords::message(const String& path) const
{
    if (count == 0)
        return String();
    const std::string text = std::string(path.fileName().text()) + ": " + std::to_string(count) +
                             (count == 1 ? " record" : " records") + " skipped, the first at line " +
                             std::to_string(firstLine) + ": " + firstReason.text() + ".";
    return String(text.c_str());
}

ProgressReport::ProgressReport(const String& text, int64_t total) : text(text), total(total) {}

// An early return in the code that owns the report still closes the entry at 100.
ProgressReport::~ProgressReport() { finish(); }

void ProgressReport::update(int64_t done)
{
    if (finished || total <= 0)
        return;
    // The product is formed in 64 bits before the division. With a total of 400, done 7 gives 1
    // and done 8 gives 2, while done 400 gives 100 and is held at 99.
    int percent = int(done * 100 / total);
    if (percent > 99)
        percent = 99; // 100 ends the entry: only finish says so
    // Only a rise in the whole percentage is reported, so calling this for every element stays
    // cheap and the shown value never falls.
    if (percent <= lastPercent)
        return;
    lastPercent = percent;
    if (statusReporter)
        statusReporter->report(text, percent);
}

void ProgressReport::finish()
{
    if (finished)
        return;
    finished = true;
    if (statusReporter)
        statusReporter->report(text, 100);
}

// With an outline of 4 corners and a first hole of 3, local 5 becomes 1 after the outline is
// subtracted and names the hole's second corner. A number outside the face gives null.
const FaceCorner* cornerAt(const Face& face, int32_t local)
{
    if (local < 0)
        return nullptr;
    if (local < face.corners.count)
        return &face.corners[local];
    local -= face.corners.count;
    for (int32_t h = 0; h < face.holes.count; ++h) {
        if (local < face.holes[h].corners.count)
            return &face.holes[h].corners[local];
        local -= face.holes[h].corners.count;
    }
    return nullptr;
}

// Fills pieces with runs of a corner count followed by that many local numbers; a plain quad gives
// 4, 0, 1, 2, 3. A face with holes is split into cells, or into triangles when the cells cannot be
// used.
void holeFreePieces(const Face& face, std::vector<int32_t>& pieces)
{
    pieces.clear();
    if (face.holes.count == 0) {
        pieces.push_back(face.corners.count);
        for (int32_t c = 0; c < face.corners.count; ++c)
            pieces.push_back(c);
        return;
    }
    // local numbers by vertex (the first corner of a vertex met twice)
    std::map<Vertex*, int32_t> local;
    std::vector<std::pair<Vertex*, int32_t>> saved;
    int32_t count = 0;
    forEachCorner(face, [&](const FaceCorner& corner) {
        // count rises even when the vertex is already listed, so the numbers stay in step with the
        // corner order cornerAt uses.
        local.emplace(corner.vertex, count++);
        saved.emplace_back(corner.vertex, corner.vertex->mark);
    });

    // the division of a copy, so that the mesh's edges and the face's kept
    // division stay as they are
    Face copy(face);
    copy.normal = face.normal;
    {
        HoleCells cells;
        if (cells.divide(&copy)) {
            const HoleCells::Division* division = cells.find(&copy);
            bool whole = division != nullptr;
            for (int32_t i = 0; whole && i < division->cellCount; ++i) {
                const Face& cell = cells.cells[size_t(division->firstCell + i)];
                pieces.push_back(cell.corners.count);
                for (int32_t c = 0; c < cell.corners.count && whole; ++c) {
                    const auto found = local.find(cell.corners[c].vertex);
                    // A cell corner at a vertex the face does not have cannot be given a local
                    // number, so the whole division is given up and the pieces gathered so far are
                    // cleared.
                    whole = found != local.end();
                    pieces.push_back(whole ? found->second : -1);
                }
            }
            if (whole)
                return;
            pieces.clear();
        }
    }

    // the tessellation, in local numbers through the vertex marks
    for (const auto& [vertex, number] : local)
        vertex->mark = number;
    Array<int32_t> triangles;
    copy.triangulate(triangles);
    // The copy shares its vertices with the real mesh, so their marks must be restored. All were
    // saved before the first was changed, so a vertex saved twice gets the same value both times.
    for (size_t i = saved.size(); i-- > 0;)
        saved[i].first->mark = saved[i].second;
    for (int32_t t = 0; t + 2 < triangles.count; t += 3) {
        // A triangle with an index outside the face's corners is dropped, so every number handed
        // out is one cornerAt can resolve. If no triangle remains, pieces ends up empty.
        if (triangles[t] < 0 || triangles[t] >= count || triangles[t + 1] < 0 || triangles[t + 1] >= count ||
            triangles[t + 2] < 0 || triangles[t + 2] >= count)
            continue;
        pieces.insert(pieces.end(), {3, triangles[t], triangles[t + 1], triangles[t + 2]});
    }
}
